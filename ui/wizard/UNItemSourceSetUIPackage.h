#pragma once
// The source area of a session over several workbooks: the set choice's part (the folder
// page's, the factory's "SourceSetChoiceUIPackage" of the item type) and the part of the
// first workbook's source page (the factory's "SourceUIPackage", its SetType set to this
// package's: "SetTypeNTo1" disables the page's file edit, the folder chooses the file). The
// source part exists unless the set is "SetTypeNToN" over an item type that is no file type.
//
// InitByForm binds both parts to one form; the folder wizard instead binds each to its own
// page (SetChoiceUIPackage() to the folder page, SourceUIPackage() to the first-workbook
// page). Owns both parts; raises the factory's errors for an item type without them.
#include "ui/wizard/USourceUIPackage.h"

#include <memory>

class TConvertSessionObjectFactory;

class TNItemSourceSetUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TNItemSourceSetUIPackage)
public:
    TNItemSourceSetUIPackage(TConvertSessionObjectFactory& factory, const QString& itemType, const QString& setType);
    ~TNItemSourceSetUIPackage() override;

    void InitByForm(QWidget* form) override;

    TPartUIPackage* SetChoiceUIPackage() const { return m_setChoice.get(); }
    // Null when the set has no source part.
    TSourceUIPackage* SourceUIPackage() const { return m_source.get(); }
    const QString& ItemType() const { return m_itemType; }
    const QString& SetType() const { return m_setType; }

    // Whether a set of this type over this item type has a source part (and controller).
    static bool HasSourcePart(const QString& itemType, const QString& setType);

private:
    std::unique_ptr<TPartUIPackage> m_setChoice;
    std::unique_ptr<TSourceUIPackage> m_source;
    QString m_itemType;
    QString m_setType;
};
