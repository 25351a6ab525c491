#pragma once
// Whether a database source exports its BLOB and CLOB values. The base never unloads a value
// into a file of its own; TBlobUnloadOptions does when asked.
#include "dataaccess/db/UDBReader.h"
#include "engine/options/UDataConvertModel.h"

class TLobConvertOptions : public TDataConvertModel, public ILobUnloadOptions {
    MORVANE_OBJECT(TLobConvertOptions)
public:
    // "ExportBlob", "ExportClob" ("1" / "0").
    void SaveToFile(const QString& fileName, const QString& section) override;
    // Both default to False.
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;
    virtual void Assign(const TLobConvertOptions& other);

    bool UnloadToSeparateFile() const override { return false; }
    QString GetFilePath(int index) const override { return QString(); }
    void ForceFolders(int index) const override {}

    bool ExportBlob = false;
    bool ExportClob = false;
};
