#pragma once
// One source item into one destination.
#include "engine/options/UItemMapOptions.h"

class T1To1ItemMapOptions : public TItemMapOptions {
    MORVANE_OBJECT(T1To1ItemMapOptions)
public:
    // The map stores no keys of its own.
    void SaveToFile(const QString& fileName, const QString& section) override {}
    void LoadFromFile(const QString& fileName, const QString& section) override {}
    bool SameAs(TDataConvertModel* other) override { return true; }
    void SelectItem(int i) override {}
};
