#pragma once
// The miscellaneous part of the summary page. Controls, both required: edtErrorsToAllow (the
// run's error limit) and edtLogFile (the run log, a file-name edit).
#include "ui/wizard/UPartUIPackage.h"

class QSpinBox;
class TFilenameEdit;

class TConvertMiscUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TConvertMiscUIPackage)
public:
    void InitByForm(QWidget* form) override;

    QSpinBox* edtErrorsToAllow = nullptr;
    TFilenameEdit* edtLogFile = nullptr;
};
