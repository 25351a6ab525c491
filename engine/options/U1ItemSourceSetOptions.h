#pragma once
// The source set of one item (one workbook): the one item is always current.
#include "engine/options/USourceSetOptions.h"

class T1ItemSourceSetOptions : public TSourceSetOptions {
    MORVANE_OBJECT(T1ItemSourceSetOptions)
public:
    using TSourceSetOptions::TSourceSetOptions;

    void SaveToFile(const QString& fileName, const QString& section) override;
    // The source options' load, then their AfterLoad (the sample of the workbook).
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;
    void SelectItem(int i) override {}
    int ItemCount() override { return 1; }
    QString SourceText() override { return SourceOptions()->SourceText(); }
    QString SourceName() override { return SourceOptions()->SourceName(); }
};
