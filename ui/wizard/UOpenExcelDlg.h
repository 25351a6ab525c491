#pragma once
// The Excel source page ("Source", 624 x 442): the workbook, its sheet, whether the first row
// holds the column names, the row count and the first rows. The page only lays the controls
// out; what they do is the Excel source view and controller's (UExcelSourceView.h,
// UExcelSourceController.h), bound by the wizard through TExcelSourceUIPackage.
//
// Object names: lblDataFile "Open an Excel file", edtDataFile (file-name combo edit), lbl2
// "Sheet", cbbSheet, lblRows, chkHeader "Fieldname in Header", lblHeaderNotice (blue, under
// the box, shown only while it says why the tick changed), grdSheet (the preview), and
// the frame's wimg1, btnBack, btnNext, btnCancel.
//
// Registered as the form class "TOpenExcelDlg" (RegisterWizardPages): the page of ("Excel",
// "Source") and of the first workbook of a folder ("ExcelSet", "SourceFirst").
#include "ui/wizard/UWizardDlg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;
class TFilenameComboEdit;

class TOpenExcelDlg : public TWizardDlg {
    Q_OBJECT
    MORVANE_OBJECT(TOpenExcelDlg)
public:
    explicit TOpenExcelDlg(QWidget* parent = nullptr);

    QLabel* lblDataFile;
    TFilenameComboEdit* edtDataFile;
    QLabel* lbl2;
    QComboBox* cbbSheet;
    QLabel* lblRows;
    QCheckBox* chkHeader;
    QLabel* lblHeaderNotice;
    QTableWidget* grdSheet;
};
