#pragma once
// "Select Convert Type": asked before the one-workbook wizard, whether the workbook is a file
// or is downloaded from a URL. A wizard page shown alone (ShowModal).
//
// Object names: lblFileType "Import File Type" with cbbSourceFileType (hidden by
// ShowSourceFromOnly, as this program imports one kind of file), lblFrom "Source File From"
// with cbbFrom ("File", "Url"; "File" selected), btnNext "OK" (the default button).
//
// Execute shows it and answers true when OK closed it; its close box (or Escape) cancels the
// import: false. GetSourceFrom is the text of cbbFrom.
#include "ui/wizard/UWizardDlg.h"

class QComboBox;
class QLabel;
class QPushButton;

class TSelectSourceFileTypeDlg : public TWizardDlg {
    Q_OBJECT
    MORVANE_OBJECT(TSelectSourceFileTypeDlg)
public:
    static constexpr int ClientWidth = 320;
    static constexpr int ClientHeight = 132;

    explicit TSelectSourceFileTypeDlg(QWidget* parent = nullptr);

    void ShowSourceFromOnly();
    QString GetSourceFrom() const;
    bool Execute();
    void btnNextClick();

    QLabel* lblFileType;
    QComboBox* cbbSourceFileType;
    QLabel* lblFrom;
    QComboBox* cbbFrom;
    QPushButton* btnNext;

private:
    bool m_accepted = false;
};
