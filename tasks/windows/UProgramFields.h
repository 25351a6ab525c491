#pragma once
// The program of a task as the new-task wizard and the properties form edit it, in one form
// layout: "&Application:" edtApplicationName with btnBrowse "&Browse..." (the open dialog,
// "Shell scripts (*.sh)" or any file), "&Parameters:" edtParameters, "&Work Dir:" edtWorkDir,
// "&Creator:" edtCreator. A window adds its own rows below them through Form().
#include <QWidget>

class QFormLayout;
class QLineEdit;

class TProgramFields : public QWidget {
    Q_OBJECT
public:
    explicit TProgramFields(QWidget* parent = nullptr);

    QLineEdit* Application() const { return edtApplicationName; }
    QLineEdit* Parameters() const { return edtParameters; }
    QLineEdit* WorkDir() const { return edtWorkDir; }
    QLineEdit* Creator() const { return edtCreator; }
    QFormLayout* Form() const { return m_form; }

    // The open dialog on the program's file; a file chosen becomes the program.
    void btnBrowseClick();

signals:
    // The program changed: typed or chosen.
    void ApplicationChanged();

private:
    QLineEdit *edtApplicationName, *edtParameters, *edtWorkDir, *edtCreator;
    QFormLayout* m_form;
};
