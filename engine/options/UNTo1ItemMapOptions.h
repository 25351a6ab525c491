#pragma once
// N source items into one destination: items load with the user's load mode until one was
// converted, every later one continues it (a "Replace" becomes "Append", so that only one item
// empties the table, and an item that failed or was rolled back leaves the replace to the next
// one: the table never holds old rows beside new ones). The user's mode comes back when the
// run ends or starts again from item 0, so a second run replaces again and a save writes what
// the user chose.
#include "engine/options/UItemMapOptions.h"

class TNTo1ItemMapOptions : public TItemMapOptions {
    MORVANE_OBJECT(TNTo1ItemMapOptions)
public:
    // The map stores no keys of its own.
    void SaveToFile(const QString& fileName, const QString& section) override {}
    void LoadFromFile(const QString& fileName, const QString& section) override {}
    bool SameAs(TDataConvertModel* other) override { return true; }
    void SelectItem(int i) override
    {
        if (i == 0) {
            m_destSet->RestoreLoadType();
            m_converted = false;
        }
        m_sourceSet->SelectItem(i);
        if (i > 0 && m_converted)
            m_destSet->ContinueLoadType();
    }
    void ItemConverted() override { m_converted = true; }
    void EndItems() override { m_destSet->RestoreLoadType(); }

private:
    bool m_converted = false;  // an item of this run was converted
};
