#pragma once
// A file name typed or chosen through the file dialog of the browse button at its right
// (Prompter().SaveFileName or OpenFileName with Filter and DefaultExt), without a list of
// recent files: the "Save To" file of the URL page, a log file.
//
// EditChange is emitted on every change of the text (typed, browsed or set in code);
// UserChange only on the user's: typing and a browse pick; Picked only on a browse pick, first
// (the save dialog has asked before a file there is replaced). EditDone once the user has a name
// in the field: after a browse pick, and after typing when the edit is left (Tab, a click
// elsewhere) or Return is pressed with a text other than the one of the last EditDone or
// SetFileName, so that a name is checked once, whole, not at every key. With
// SetReturnTakesName(true), Return that takes a new name only takes it: the page's default
// button is not pressed with it (a second Return presses it).
//
// Object names: the line edit "edt", the browse button "btnBrowse". Disabling the control
// disables both.
#include "ui/UBrowseButton.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

class TFilenameEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFilenameEdit(QWidget* parent = nullptr);

    QString FileName() const;
    void SetFileName(const QString& fileName);

    TFileDialogKind DialogKind = TFileDialogKind::Open;
    // "Excel Files (*.xls;*.xlsx)|*.xls;*.xlsx".
    QString Filter;
    // Added to a name picked in the dialog without an extension ("xls", no point).
    QString DefaultExt;
    // False: the name can only be browsed, not typed.
    void SetDirectInput(bool value);
    void SetReturnTakesName(bool value) { m_returnTakesName = value; }
    bool DirectInput() const;

    QLineEdit* LineEdit() const { return m_edit; }
    QToolButton* BrowseButton() const { return m_button; }

signals:
    void EditChange();
    void Picked();
    void UserChange();
    void EditDone();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Browse();
    // True when it emitted EditDone.
    bool TypingDone();
    QString m_done;  // the text of the last EditDone or SetFileName
    bool m_returnTakesName = false;
    QLineEdit* m_edit;
    QToolButton* m_button;
};
