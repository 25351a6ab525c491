#pragma once
// The data-file part of a file destination's page: edtDataFile (a file-name combo edit with
// the recent data files; a page may lack it) and chkUnicode (required: "Can not find
// 'chkUnicode' in '<page>'"). Made by class name: "UDestFileUIPackage.TDestFileUIPackage"
// (RegisterOtherSessionKindClasses).
#include "ui/wizard/UPartUIPackage.h"

class QCheckBox;
class TFilenameComboEdit;

class TDestFileUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TDestFileUIPackage)
public:
    void InitByForm(QWidget* form) override;

    TFilenameComboEdit* edtDataFile = nullptr;
    QCheckBox* chkUnicode = nullptr;
};
