/*
 * Shows and checks the destination file name, which lives in the edit or, on a page without one,
 * in m_fileName. SetFileType and SetFileBaseName reach it through GetDataFile and SetDataFile, so
 * they work for both kinds of page. The package is read on nearly every call and must stay alive
 * as long as the view is used.
 */
#include "ui/wizard/UDestFileView.h"

#include "engine/wizard/UDestFileCheck.h"
#include "engine/wizard/UFileTypeNames.h"
#include "foundation/USystemUtil.h"
#include "ui/UFilenameComboEdit.h"
#include "ui/UPrompter.h"
#include "ui/wizard/UDestFileUIPackage.h"

#include <QCheckBox>

TDestFileView::TDestFileView(TDestFileUIPackage* package) : m_package(package)
{
    HookCheck(package->chkUnicode);
    if (TFilenameComboEdit* edit = package->edtDataFile) {
        HookRecentEdit(edit);
        edit->SetRegKey(RecentKeys::FileList());
    }
}

QString TDestFileView::GetDataFile() const
{
    return m_package->edtDataFile ? m_package->edtDataFile->FileName() : m_fileName;
}

void TDestFileView::SetDataFile(const QString& fileName)
{
    if (m_package->edtDataFile)
        m_package->edtDataFile->SetFileName(fileName);
    else
        m_fileName = fileName;
}

bool TDestFileView::GetUnicode() const
{
    return m_package->chkUnicode->isChecked();
}

void TDestFileView::SetUnicode(bool value)
{
    m_package->chkUnicode->setChecked(value);
}

void TDestFileView::SetFileType(const QString& type)
{
    // Kept for SetFileBaseName too, so the type should be set before the base name; until then
    // that method passes on an empty extension.
    m_defaultExt = FileExtOfType(type);
    if (TFilenameComboEdit* edit = m_package->edtDataFile) {
        edit->DefaultExt = m_defaultExt;
        edit->Filter = FileFilterOfType(type);
    }
    const QString current = GetDataFile();
    const QString typed = FileNameOfType(current, type);
    // A name that already fits, such as out.xls for "Xls (Excel)", is not written again and so
    // raises no change.
    if (typed != current)
        SetDataFile(typed);
}

void TDestFileView::SetFileBaseName(const QString& name)
{
    SetDataFile(FileBaseName(name, GetDataFile(), GetMyDocumentsFolder(), m_defaultExt));
}

bool TDestFileView::Validate()
{
    TFilenameComboEdit* edit = m_package->edtDataFile;
    if (!edit)
        return true;
    const QString problem = DestFileProblem(edit->FileName());
    if (!problem.isEmpty()) {
        Prompter().ShowMessage(problem);
        edit->setFocus();
        return false;
    }
    // Another part's check may still keep the user on the page after this; the name is then
    // already in the recent list.
    edit->AddToRecent();
    return true;
}
