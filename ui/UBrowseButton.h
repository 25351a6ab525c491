#pragma once
// The browse button "..." at the right of the file and folder edits, and the file dialog a
// file-name edit opens with it:
//
//   m_button = AddBrowseButton(this, m_edit);   // "btnBrowse", laid out after the field
//   const QString picked = AskFileName(TFileDialogKind::Save, FileName(), Filter, DefaultExt);
#include <QString>

class QToolButton;
class QWidget;

// Lays the field and a new browse button out in the owner (no margins); the button.
QToolButton* AddBrowseButton(QWidget* owner, QWidget* field);

enum class TFileDialogKind { Open, Save };
// Prompter's open or save dialog, starting at the current name (its folder for Open), with the
// filter and the extension a picked name without one gets ("xls" or ".xls"); empty when
// cancelled.
QString AskFileName(TFileDialogKind kind, const QString& current, const QString& filter, const QString& defaultExt);
