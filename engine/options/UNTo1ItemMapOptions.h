#pragma once
// N source items into one destination: the first item loads with the user's load mode, every
// later one continues it (a "Replace" becomes "Append" so that only the first item empties
// the table). The user's mode comes back when the run ends or starts again from item 0, so a
// second run replaces again and a save writes what the user chose.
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
        if (i == 0)
            m_destSet->RestoreLoadType();
        m_sourceSet->SelectItem(i);
        if (i > 0)
            m_destSet->ContinueLoadType();
    }
    void EndItems() override { m_destSet->RestoreLoadType(); }
};
