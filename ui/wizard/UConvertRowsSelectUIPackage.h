#pragma once
// The rows-selection part of the summary page: which rows a run loads. Controls, all
// required: cbbConvertRows ("All", "Part"), edtConvertRows (rows to load), edtSkipRows (rows
// to skip), lblSkipRows.
#include "ui/wizard/UPartUIPackage.h"

class QComboBox;
class QLabel;
class QSpinBox;

class TConvertRowsSelectUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TConvertRowsSelectUIPackage)
public:
    void InitByForm(QWidget* form) override;

    QComboBox* cbbConvertRows = nullptr;
    QSpinBox* edtConvertRows = nullptr;
    QSpinBox* edtSkipRows = nullptr;
    QLabel* lblSkipRows = nullptr;
};
