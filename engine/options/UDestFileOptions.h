#pragma once
// The output file of a file destination and whether it is written as UTF-16.
#include "engine/options/UDataConvertModel.h"

class TDestFileOptions : public TDataConvertModel {
    MORVANE_OBJECT(TDestFileOptions)
public:
    // "DestFile" and "UseUnicode" ("-1" / "0").
    void SaveToFile(const QString& fileName, const QString& section) override;
    // "DestFile" (older key "DataFile"), "UseUnicode" (a flag, FlagOf: off when missing;
    // a text that is no flag is refused).
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;

    QString DestFile;
    bool UseUnicode = false;
};
