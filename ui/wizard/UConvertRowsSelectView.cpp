/*
 * Keeps the count and skip controls in step with the combo and passes user edits on. The
 * constructor copies its pointers from the package, so InitByForm must have filled that first.
 */
#include "ui/wizard/UConvertRowsSelectView.h"

#include "ui/wizard/UConvertRowsSelectUIPackage.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

TConvertRowsSelectView::TConvertRowsSelectView(TConvertRowsSelectUIPackage* package)
    : cbbConvertRows(package->cbbConvertRows),
      edtConvertRows(package->edtConvertRows),
      edtSkipRows(package->edtSkipRows),
      lblSkipRows(package->lblSkipRows)
{
    HookCombo(cbbConvertRows, [this](QObject* sender) { ComboChanged(sender); });
    HookSpin(edtConvertRows);
    HookSpin(edtSkipRows);
    TViewEventsOff off(this);
    cbbConvertRows->setCurrentIndex(0);
    ShowPartControls();
}

void TConvertRowsSelectView::ShowPartControls()
{
    // Index 0 hides the three, and so does -1, when the combo has no selection.
    const bool part = cbbConvertRows->currentIndex() > 0;
    edtConvertRows->setVisible(part);
    edtSkipRows->setVisible(part);
    lblSkipRows->setVisible(part);
}

void TConvertRowsSelectView::ComboChanged(QObject* sender)
{
    ShowPartControls();
    DoChange(sender);
}
