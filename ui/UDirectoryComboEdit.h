#pragma once
// A folder chosen by typing, from the recently used folders, or through the folder dialog
// (Prompter().ExistingDirectory). The folder of the workbook-set source (RegKey
// RecentKeys::FolderList()) and of a folder destination (RecentKeys::FileFolderList()). See
// URecentComboEdit.h for when entries are stored.
#include "ui/URecentComboEdit.h"

class TDirectoryComboEdit : public TRecentComboEdit {
    Q_OBJECT
public:
    explicit TDirectoryComboEdit(QWidget* parent = nullptr);

    QString Directory() const { return Text(); }
    void SetDirectory(const QString& directory) { SetText(directory); }

protected:
    QString AskBrowse() override;
};
