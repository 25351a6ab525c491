#pragma once
// The folder page ("Open Source", 624 x 442), the first page of the folder wizard: the data
// folder, the filter of its workbooks, whether subfolders are searched, Preview (how many
// workbooks and the first one), and whether each workbook converted without errors is then
// moved into another folder. The page only lays the controls out; what they do is the folder
// choice's view and controller (UFolderChoiceView.h, UFolderChoiceController.h), bound by the
// wizard through TFolderChoiceUIPackage.
//
// Object names: lbl1 "Data Folder", edtDataFolder (folder combo edit with the recent folders),
// lbl5 "Filter", cbbFilter (editable; SetFilters fills its list, its text stays "*.*"),
// chkRecursive "Recursive Folders", btnPreview "Preview", lblFileCount "Files :",
// lblFirstFile "First File :", chkMoveFiles "After Converting, move successful files to
// another folder", Label1 "Move To Folder", edtMoveToFolder (folder edit, disabled until the
// box is ticked); the frame's wimg1, btnNext, btnCancel (btnBack hidden: it is the first page).
//
// Registered as the form class "TOpenFolderDlg" (RegisterWizardPages): the page of
// ("ExcelSet", "SourceSet").
#include "ui/wizard/UWizardDlg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TDirectoryComboEdit;

class TOpenFolderDlg : public TWizardDlg {
    Q_OBJECT
    MORVANE_OBJECT(TOpenFolderDlg)
public:
    explicit TOpenFolderDlg(QWidget* parent = nullptr);

    // The filter list from a ";"-separated text whose entries may be in double quotes
    // ("*.*;*.xls;*.xlsx"); the text shown stays what it was.
    void SetFilters(const QString& filters);

    QLabel* lbl1;
    TDirectoryComboEdit* edtDataFolder;
    QLabel* lbl5;
    QComboBox* cbbFilter;
    QCheckBox* chkRecursive;
    QPushButton* btnPreview;
    QLabel* lblFileCount;
    QLabel* lblFirstFile;
    QCheckBox* chkMoveFiles;
    QLabel* Label1;
    TDirectoryComboEdit* edtMoveToFolder;
};
