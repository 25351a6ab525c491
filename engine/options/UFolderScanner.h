#pragma once
// Finds the files of a folder that match a file mask ("*.xls"; several masks separated by
// ";"), optionally in its subfolders: the files of a folder first, in name order, then those
// of each subfolder, depth first. "*.*" takes every file. An extension is matched with case
// and exactly ("*.xls" takes neither "b.xlsx" nor "C.XLS"). Symbolic links to folders are
// not followed.
#include "platform/Object.h"

#include <QString>
#include <QStringList>

class TFolderScanner : public TObject {
    MORVANE_OBJECT(TFolderScanner)
public:
    TFolderScanner() = default;

    void SetFolder(const QString& folder) { Folder = folder; }
    void SetFilter(const QString& filter) { Filter = filter; }
    void SetRecursive(bool value) { Recursive = value; }
    void Clear();
    void Scan();

    QString Folder;  // with a trailing "/"
    QString Filter;
    bool Recursive = false;
    int Count = 0;
    QString FirstFile;  // the first non-empty file found
    QStringList FileList;

    // Whether a file name matches one mask.
    static bool Matches(const QString& mask, const QString& name);
    // Whether a scan would take the file of that path, there or still to be written: its name
    // matches the filter and its folder is the folder (or, recursive, one below it), folders
    // compared as one file (IsSameFile).
    bool WouldTake(const QString& path) const;

private:
    QStringList masks() const;
    static bool matchesAny(const QStringList& masks, const QString& name);
    void scanFolder(const QString& folder, const QStringList& masks);
};
