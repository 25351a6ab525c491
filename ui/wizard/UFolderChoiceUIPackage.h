#pragma once
// The part of the folder page that chooses the workbooks (TOpenFolderDlg): edtDataFolder,
// cbbFilter, chkRecursive, lblFileCount, btnPreview, chkMoveFiles and edtMoveToFolder are
// required ("Can not find '<name>' in '<page>'"), lblFirstFile may be missing. The hint after
// a change is a balloon at btnPreview (ShowBalloonHint), not a control of the page.
//
// Made by class name: "UFolderChoiceUIPackage.TFolderChoiceUIPackage" (registerUiClasses).
#include "ui/wizard/UPartUIPackage.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class TDirectoryComboEdit;

class TFolderChoiceUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TFolderChoiceUIPackage)
public:
    void InitByForm(QWidget* form) override;

    TDirectoryComboEdit* edtDataFolder = nullptr;
    QComboBox* cbbFilter = nullptr;
    QCheckBox* chkRecursive = nullptr;
    QLabel* lblFileCount = nullptr;
    QAbstractButton* btnPreview = nullptr;
    QCheckBox* chkMoveFiles = nullptr;
    TDirectoryComboEdit* edtMoveToFolder = nullptr;
    QLabel* lblFirstFile = nullptr;
};
