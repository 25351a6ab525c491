/*
 * Keeps direct input solely as the line edit's read-only flag, inverted, and answers a browse with
 * the name the open-file dialog returns.
 */
#include "ui/UFilenameComboEdit.h"

#include "ui/UBrowseButton.h"

#include <QLineEdit>

TFilenameComboEdit::TFilenameComboEdit(QWidget* parent) : TRecentComboEdit(parent) {}

void TFilenameComboEdit::SetDirectInput(bool value)
{
    LineEdit()->setReadOnly(!value);
}

bool TFilenameComboEdit::DirectInput() const
{
    return !LineEdit()->isReadOnly();
}

QString TFilenameComboEdit::AskBrowse()
{
    return AskFileName(TFileDialogKind::Open, FileName(), Filter, DefaultExt);
}
