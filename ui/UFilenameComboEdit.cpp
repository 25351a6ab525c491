#include "ui/UFilenameComboEdit.h"

#include "ui/UPrompter.h"

#include <QFileInfo>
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
    QString ext = DefaultExt;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    const QString start = FileName().isEmpty() ? QString() : QFileInfo(FileName()).absolutePath();
    return Prompter().OpenFileName(QStringLiteral("Open"), start, Filter, ext);
}
