#pragma once
// The output folder of a folder destination (one file per item) and whether its files are
// written as UTF-16. A new model proposes "export_tables" in the user's documents folder.
#include "engine/options/UDataConvertModel.h"

class TDestFolderOptions : public TDataConvertModel {
    MORVANE_OBJECT(TDestFolderOptions)
public:
    TDestFolderOptions();
    // The folder a new folder destination proposes: "export_tables" in the user's documents
    // folder.
    static QString DefaultFolder();

    // "DestFolder" and "UseUnicode" ("-1" / "0").
    void SaveToFile(const QString& fileName, const QString& section) override;
    // "DestFolder" (older key "DataFolder"), "UseUnicode" (a flag, FlagOf: off when missing;
    // a text that is no flag is refused).
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;

    QString DestFolder;
    bool UseUnicode = false;
};
