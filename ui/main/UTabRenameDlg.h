#pragma once
// "Rename Tab Name": the current name of a tab and an edit for the new one. OK sets Accepted
// and closes, Cancel (or the close box, or Escape) clears it. The pager applies the new name
// only when Accepted and the name is not blank.
// Object names: TabRenameDlg, Label1, lblCurrentName, Label2, edtNewName, OKBtn, CancelBtn.
#include <QDialog>

class QLabel;
class QLineEdit;

class TTabRenameDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTabRenameDlg(QWidget* parent = nullptr);

    QLabel* lblCurrentName;
    QLineEdit* edtNewName;
    bool Accepted = false;

    void OKBtnClick();
    void CancelBtnClick();
};
