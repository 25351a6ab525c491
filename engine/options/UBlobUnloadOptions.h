#pragma once
// Where the BLOB values of a database source go when each is unloaded into a file of its
// own: FolderRoot, then numbered subfolders of FolderFileCount files each.
#include "engine/options/ULobConvertOptions.h"

class TBlobUnloadOptions : public TLobConvertOptions {
    MORVANE_OBJECT(TBlobUnloadOptions)
public:
    static constexpr int DefaultFolderFileCount = 1000;

    // The base keys, then "ToSeparateFile" ("1" / "0"), "FolderRoot", "FolderFileCount".
    void SaveToFile(const QString& fileName, const QString& section) override;
    // FolderFileCount defaults to 1000.
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;
    void Assign(const TLobConvertOptions& other) override;

    bool UnloadToSeparateFile() const override { return ToSeparateFile; }
    // FolderRoot + "/" + %08d (index / FolderFileCount) + "/" + %08d index. A count below 1
    // (a hand-edited file) counts as 1000 rather than dividing by it.
    QString GetFilePath(int index) const override;
    // Creates FolderRoot when missing (one level), then the index's numbered folder.
    void ForceFolders(int index) const override;

    bool ToSeparateFile = false;
    QString FolderRoot;
    int FolderFileCount = DefaultFolderFileCount;

private:
    QString folderOf(int index) const;
};
