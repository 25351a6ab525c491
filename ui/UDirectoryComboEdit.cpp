/*
 * Starts the folder dialog at the folder now entered and returns what it gives.
 */
#include "ui/UDirectoryComboEdit.h"

#include "ui/UPrompter.h"

TDirectoryComboEdit::TDirectoryComboEdit(QWidget* parent) : TRecentComboEdit(parent) {}

QString TDirectoryComboEdit::AskBrowse()
{
    return Prompter().ExistingDirectory(QStringLiteral("Select Folder"), Directory());
}
