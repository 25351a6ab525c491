#pragma once
// A destination that is one file per item, in the format of a file-export model made by the
// session object factory for the file type.
#include "engine/options/UDestFileOptions.h"
#include "engine/options/UDestOptions.h"
#include "engine/options/UFileExportOptions.h"

class TConvertSessionObjectFactory;

class TFileDestOptions : public TDestOptions {
    MORVANE_OBJECT(TFileDestOptions)
public:
    TFileDestOptions(TConvertSessionObjectFactory* factory, const QString& fileType);
    ~TFileDestOptions() override;

    // The file model's keys, the export model's keys, and "Fields": for each field
    // name "*" "*" format "*" NULLIF text, joined by "|".
    void SaveToFile(const QString& fileName, const QString& section) override;
    // The same keys; a "Fields" entry of fewer than 4 parts raises "TFileDestOptions.
    // LoadFromFile, Parse Fields Error.".
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;

    void FreeWriters() override;
    void PrepareWriter() override;
    // "File: " + the file + " " + the export model's extra text.
    QString DestText() override;
    // The file's name without folder.
    QString DestName() override;
    void ContinueLoadType() override {}
    void FillDefaultFields() override {}

    static std::vector<TDestFieldEntry> ParseFileFieldsText(const QString& value);

    const QString& FileType() const { return m_fileType; }
    TDestFileOptions* FileOptions() { return &m_fileOptions; }
    TFileExportOptions* ExportOptions() const { return m_export.get(); }
    // Set by the folder container for the items of a folder.
    bool InFolder = false;

private:
    QString m_fileType;
    TDestFileOptions m_fileOptions;
    std::unique_ptr<TFileExportOptions> m_export;
    std::unique_ptr<TDateFormatMatcher> m_matcher;
};
