#pragma once
// The summary page ("Summary", 624 x 442) of a destination without a preview: what the session
// will do (memSummary, "From : ..." / "To : ..."), which rows to load, how many rejected rows
// to allow and the run log. Its Next starts the run. The page only lays the controls out; the
// rows-selection and miscellaneous controllers bind them (UConvertRowsSelectController.h,
// UConvertMiscController.h).
//
// Object names: lbl1 "Summary", memSummary; lbl2 "Convert Rows ", cbbConvertRows ("All",
// "Part"; "All" chosen), edtConvertRows (rows to load), lblSkipRows "Skip Rows", edtSkipRows
// (the three shown for "Part" only); lblErrorsToAllow "Errors to allow", edtErrorsToAllow (50
// to start with, as a session file without the key); Label1 "Log File", edtLogFile (a file
// name chosen with its browse button); and the frame's wimg1, btnBack, btnNext, btnCancel.
// TPreviewSummaryDlg adds Label2 "Preview" and grdPreview between the summary and the rows.
//
// Registered as the form class "TSimpleSummaryDlg" (RegisterWizardPages), which the session
// object factory names for destinations other than "Table"; this program's wizards show
// TPreviewSummaryDlg.
#include "ui/wizard/USummaryDlg.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class TFilenameEdit;

class TSimpleSummaryDlg : public TSummaryDlg {
    Q_OBJECT
    MORVANE_OBJECT(TSimpleSummaryDlg)
public:
    explicit TSimpleSummaryDlg(QWidget* parent = nullptr);

    void ShowSession(TConvertSession* session) override;

    QLabel* lbl1;
    QPlainTextEdit* memSummary;
    QLabel* lbl2;
    QComboBox* cbbConvertRows;
    QSpinBox* edtConvertRows;
    QLabel* lblSkipRows;
    QSpinBox* edtSkipRows;
    QLabel* lblErrorsToAllow;
    QSpinBox* edtErrorsToAllow;
    QLabel* Label1;
    TFilenameEdit* edtLogFile;

protected:
    // The page with a preview grid (null: none) between the summary and the rows.
    TSimpleSummaryDlg(QWidget* parent, QLabel* previewLabel, QTableWidget* preview);

private:
    void Build(QLabel* previewLabel, QTableWidget* preview);
};
