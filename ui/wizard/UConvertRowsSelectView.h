#pragma once
// The rows part of the summary page: cbbConvertRows ("All", "Part"), edtConvertRows (rows to
// load), edtSkipRows and its label lblSkipRows (rows to skip), taken from the rows-selection
// package. The count, the skip field and its label show only while "Part" is chosen; a choice
// of the combo, and a change of either field, is a user change (OnChange). The view starts
// with "All" and the three hidden, its events off meanwhile.
#include "ui/wizard/UDataConvertView.h"

class QComboBox;
class QLabel;
class QSpinBox;
class TConvertRowsSelectUIPackage;

class TConvertRowsSelectView : public TDataConvertView {
    MORVANE_OBJECT(TConvertRowsSelectView)
public:
    explicit TConvertRowsSelectView(TConvertRowsSelectUIPackage* package);

    // The three part controls visible exactly when the combo shows "Part" (not item 0).
    void ShowPartControls();

    QComboBox* cbbConvertRows;
    QSpinBox* edtConvertRows;
    QSpinBox* edtSkipRows;
    QLabel* lblSkipRows;

private:
    void ComboChanged(QObject* sender);
};
