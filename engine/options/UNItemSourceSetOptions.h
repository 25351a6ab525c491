#pragma once
// The source set of N items: a set choice (the folder) names the items, and the one source-
// options object is pointed at each in turn. The tag "SetTypeNTo1" or "SetTypeNToN" is
// copied into the source options.
#include "engine/options/USourceSetChoiceOptions.h"
#include "engine/options/USourceSetOptions.h"

class TNItemSourceSetOptions : public TSourceSetOptions {
    MORVANE_OBJECT(TNItemSourceSetOptions)
public:
    TNItemSourceSetOptions(TConvertSessionObjectFactory* factory, const QString& sourceType, const QString& setTypeTag);
    ~TNItemSourceSetOptions() override;

    // The choice's keys, then (SavesItemOptions) the source options' keys.
    void SaveToFile(const QString& fileName, const QString& section) override;
    // The choice loads (and finds its items); then, with SavesItemOptions, the source options
    // load and are pointed at the sample item (SelectSampleItem).
    void LoadFromFile(const QString& fileName, const QString& section) override;
    // Points the source options at the first item whose sample can be read, the choice's
    // first item tried first, and returns its path: an item that cannot be read fails alone
    // when the run comes to it, and keeps no other from giving the sample. None readable: the
    // first item (the run then says why for each). No items: '' and the source options are
    // left as they are. The folder wizard's first-workbook page shows the same item, and the
    // folder page names it (the choice's SampleItem).
    QString SelectSampleItem();
    bool SameAs(TDataConvertModel* other) override;
    void AfterLoad() override { m_choice->AfterLoad(); }
    QStringList ProcessSucceeded(const QStringList& names) override { return m_choice->ProcessSucceeded(names); }
    // The choice points the source options at item i; they then read its sample.
    void SelectItem(int i) override;
    int ItemCount() override { return m_choice->ItemCount(); }
    QString SourceText() override { return m_choice->ChoiceText(); }
    // An item of the choice (ItemAt), else the current item's data file.
    QString ReadFileAt(const QString& path) override;

    QStringList GetItemNames() { return m_choice->ItemNames(); }
    int IndexOfItem(const QString& name) { return m_choice->IndexOfItem(name); }
    QString ItemTableName(const QString& name) { return m_choice->ItemTableName(name); }
    // True for "SetTypeNTo1"; for "SetTypeNToN" only when the item type is a file type.
    bool SavesItemOptions() const;

    const QString& SetTypeTag() const { return m_setTypeTag; }
    TSourceSetChoiceOptions* SetChoice() const { return m_choice.get(); }

private:
    QString m_setTypeTag;
    std::unique_ptr<TSourceSetChoiceOptions> m_choice;
};
