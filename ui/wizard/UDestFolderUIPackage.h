#pragma once
// The folder part of a folder destination's page (one output file per item): edtDataFolder
// (a folder combo edit with the recent output folders) and chkUnicode, both required ("Can
// not find '<name>' in '<page>'"). Made by class name:
// "UDestFolderUIPackage.TDestFolderUIPackage" (RegisterOtherSessionKindClasses).
#include "ui/wizard/UPartUIPackage.h"

class QCheckBox;
class TDirectoryComboEdit;

class TDestFolderUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TDestFolderUIPackage)
public:
    void InitByForm(QWidget* form) override;

    TDirectoryComboEdit* edtDataFolder = nullptr;
    QCheckBox* chkUnicode = nullptr;
};
