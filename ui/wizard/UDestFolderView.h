#pragma once
// The view of a folder destination's folder (UDestFolderUIPackage.h): the folder the item
// files go to and whether they are written as UTF-16. A new view proposes
// TDestFolderOptions::DefaultFolder() ("export_tables" in the documents folder: $XDG_DOCUMENTS_DIR,
// else ~/Documents, else the home folder) and creates it when it is missing; a folder that
// cannot be created is still proposed (the run names it when it cannot write there).
//
// Hooks: the folder edit's "OnEditChange" and the check box's "OnClick" report a change
// (DoChange). The folder edit's recent list is RecentKeys::FileFolderList().
#include "ui/wizard/UDataConvertView.h"

class TDestFolderUIPackage;

class TDestFolderView : public TDataConvertView {
    MORVANE_OBJECT(TDestFolderView)
public:
    explicit TDestFolderView(TDestFolderUIPackage* package);

    QString GetDataFolder() const;
    void SetDataFolder(const QString& folder);
    bool GetUnicode() const;
    void SetUnicode(bool value);

private:
    TDestFolderUIPackage* m_package;  // not owned; its controls belong to the page
};
