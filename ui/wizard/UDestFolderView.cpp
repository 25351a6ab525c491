/*
 * Gives a folder page its starting folder, reports the user's changes, and reads and writes its
 * two controls directly, so the controls themselves hold the state.
 */
#include "ui/wizard/UDestFolderView.h"

#include "engine/options/UDestFolderOptions.h"
#include "platform/Folders.h"
#include "ui/UDirectoryComboEdit.h"
#include "ui/wizard/UDestFolderUIPackage.h"

#include <QCheckBox>

TDestFolderView::TDestFolderView(TDestFolderUIPackage* package) : m_package(package)
{
    const QString folder = TDestFolderOptions::DefaultFolder();
    makeFolderPath(folder);
    package->edtDataFolder->SetDirectory(folder);
    TDirectoryComboEdit* edit = package->edtDataFolder;
    // The hooks come after SetDirectory, so proposing the default folder is not reported as a
    // change.
    HookRecentEdit(edit);
    HookCheck(package->chkUnicode);
    edit->SetRegKey(RecentKeys::FileFolderList());
}

QString TDestFolderView::GetDataFolder() const
{
    return m_package->edtDataFolder->Directory();
}

void TDestFolderView::SetDataFolder(const QString& folder)
{
    m_package->edtDataFolder->SetDirectory(folder);
}

bool TDestFolderView::GetUnicode() const
{
    return m_package->chkUnicode->isChecked();
}

void TDestFolderView::SetUnicode(bool value)
{
    m_package->chkUnicode->setChecked(value);
}
