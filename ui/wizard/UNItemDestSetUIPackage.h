#pragma once
// The destination area of an N-to-N session: the package of the destination-set container of
// the item type (the factory's "DestSetContainUIPackage": a TFolderContainUIPackage for a
// file type that registers "FolderContainUIPackage"), owned; InitByForm binds it. The
// factory's errors for a type without one. Made by the session UI factory
// (UConvertSessionUIFactory.h) for N-to-N convert types, which no wizard of this program
// asks for.
#include "ui/wizard/UPartUIPackage.h"

#include <memory>

class TConvertSessionObjectFactory;

class TNItemDestSetUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TNItemDestSetUIPackage)
public:
    TNItemDestSetUIPackage(TConvertSessionObjectFactory& factory, const QString& itemType);
    ~TNItemDestSetUIPackage() override;

    void InitByForm(QWidget* form) override;

    TPartUIPackage* DestSetContainUIPackage() const { return m_contain.get(); }
    const QString& ItemType() const { return m_itemType; }

private:
    std::unique_ptr<TPartUIPackage> m_contain;
    QString m_itemType;
};
