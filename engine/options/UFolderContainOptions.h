#pragma once
// A folder that holds one output file per item (N-to-N sessions writing files).
#include "engine/options/UDestFolderOptions.h"
#include "engine/options/UDestSetContainOptions.h"
#include "engine/options/UFileExportOptions.h"

#include <memory>

class TConvertSessionObjectFactory;

class TFolderContainOptions : public TDestSetContainOptions {
    MORVANE_OBJECT(TFolderContainOptions)
public:
    TFolderContainOptions(TConvertSessionObjectFactory* factory, const QString& fileType);
    ~TFolderContainOptions() override;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;
    // The item's file: folder + "/" + item name + "." + the export model's extension, with the
    // folder's Unicode flag and a copy of the folder's export settings.
    void ConfigDestOptions(TDestOptions* destOptions, const QString& itemName) override;
    QString ContainText() override { return m_folder.DestFolder; }

    TDestFolderOptions* FolderOptions() { return &m_folder; }
    TFileExportOptions* ExportOptions() const { return m_export.get(); }

private:
    QString m_fileType;
    TDestFolderOptions m_folder;
    std::unique_ptr<TFileExportOptions> m_export;
};
