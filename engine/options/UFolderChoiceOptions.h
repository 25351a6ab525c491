#pragma once
// The items of a set-of-workbooks session: the files of a data folder (optionally with its
// subfolders) that match a filter. After a run the workbooks converted without errors can be
// moved into a move-to folder; an existing file there is never replaced.
#include "engine/options/UFolderScanner.h"
#include "engine/options/USourceSetChoiceOptions.h"
#include "platform/FileAccess.h"

#include <map>

class TFolderChoiceOptions : public TSourceSetChoiceOptions {
    MORVANE_OBJECT(TFolderChoiceOptions)
public:
    TFolderChoiceOptions() = default;

    // "DataFolder", "Recursive", "Filter", "MoveFiles", "MoveToFolder"; loading reads the
    // older "Ext" when "Filter" is empty, then scans the folder.
    void SaveToFile(const QString& fileName, const QString& section) override;
    // ReadFromFile, then refuses (naming the file, section, key and text) a DataFolder that is
    // missing, a Filter of no mask (";"), and with MoveFiles a MoveToFolder that is missing.
    void LoadFromFile(const QString& fileName, const QString& section) override;
    // Before a run: why the folders cannot serve it (a DataFolder that is no existing folder;
    // with MoveFiles a MoveToFolder that is none, or the DataFolder itself), naming the file,
    // section, key and text; empty when they can.
    QString FoldersProblem() const override;
    // The keys as they stand, then the scan; nothing refused.
    void ReadFromFile(const QString& fileName, const QString& section);
    // Folder, filter and recursion; the move settings are not compared.
    bool SameAs(TDataConvertModel* other) override;
    // Scans the folder again.
    void AfterLoad() override;

    QString ToRelativeName(const QString& name) override;
    QString ToFullPath(const QString& name) override;
    QString FirstItem() override { return Scanner.FirstFile; }
    int ItemCount() override { return Scanner.Count; }
    void ConfigSourceOptions(TSourceOptions* sourceOptions, int i) override;
    int IndexOfItem(const QString& name) override;
    QStringList ItemNames() override { return m_itemNames; }
    QString ChoiceText() override { return DataFolder; }
    QString ItemTableName(const QString& name) override;
    // A workbook the scan found that the path is; else, for a name the scan would take (in the
    // folder or, recursive, below it, matching the filter), the path itself.
    QString ItemAt(const QString& path) override;
    // With MoveFiles: every path moves into MoveToFolder under its file name; a file that is
    // there already is not replaced: the workbook then stays where it is and the failure
    // names both (the next run would read it again). A name that leads to another file than
    // the one the run read, or to that file written again (ConfigSourceOptions noted its
    // device, inode, size and time: FileVersion), is not moved either: it stays for a later
    // run, and the failure says so.
    QStringList ProcessSucceeded(const QStringList& names) override;

    // Moves a file without ever replacing the target; across file systems it is copied,
    // synced and then removed. False when it was not moved.
    static bool MoveFileNoReplace(const QString& from, const QString& to, QString* error = nullptr);

    QString DataFolder;
    QString Filter;
    bool Recursive = false;
    bool MoveFiles = false;
    QString MoveToFolder;
    TFolderScanner Scanner;

private:
    QString folderWithSeparator() const;
    QStringList m_itemNames;
    // The file each workbook's name led to when its item was configured to be read.
    std::map<QString, FileVersion> m_readFiles;
};
