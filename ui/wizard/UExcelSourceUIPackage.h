#pragma once
// The part of a source page that shows one workbook (TOpenExcelDlg): lblDataFile, edtDataFile
// (a file-name combo edit with the recent workbooks), cbbSheet, lblRows, chkHeader and
// grdSheet (the preview).
//
// InitByForm: for a page of one workbook (SetType "SetType1To1") edtDataFile is required;
// for the first workbook of a folder lblDataFile and edtDataFile may be missing, and the edit
// found is disabled (the folder page chooses the file). The other four are always required:
// "Can not find '<name>' in '<page>'". lblHeaderNotice (what changed the header tick) is
// optional.
//
// Made by class name: "UExcelSourceUIPackage.TExcelSourceUIPackage" (registerUiClasses).
#include "ui/wizard/USourceUIPackage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;
class TFilenameComboEdit;

class TExcelSourceUIPackage : public TSourceUIPackage {
    MORVANE_OBJECT(TExcelSourceUIPackage)
public:
    void InitByForm(QWidget* form) override;

    QLabel* lblDataFile = nullptr;
    TFilenameComboEdit* edtDataFile = nullptr;
    QComboBox* cbbSheet = nullptr;
    QLabel* lblRows = nullptr;
    QCheckBox* chkHeader = nullptr;
    QLabel* lblHeaderNotice = nullptr;
    QTableWidget* grdSheet = nullptr;
};
