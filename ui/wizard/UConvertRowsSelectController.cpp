/*
 * Copies the rows choice between the view's controls and the session's options. Loading and saving
 * do nothing until a model is set and CreateView has built the view.
 */
#include "ui/wizard/UConvertRowsSelectController.h"

#include "engine/options/UConvertRowsSelectOptions.h"
#include "ui/wizard/UConvertRowsSelectUIPackage.h"
#include "ui/wizard/UConvertRowsSelectView.h"

#include <QComboBox>
#include <QSpinBox>

void TConvertRowsSelectController::SetModel(TDataConvertModel* model)
{
    TDataConvertController::SetModel(model);
    m_options = ModelAs<TConvertRowsSelectOptions>(model);
}

TConvertRowsSelectView* TConvertRowsSelectController::RowsView() const
{
    // An unchecked cast: it relies on CreateView installing this view type.
    return static_cast<TConvertRowsSelectView*>(View());
}

void TConvertRowsSelectController::CreateView()
{
    if (auto* package = PartAs<TConvertRowsSelectUIPackage>(UIPackage()))
        SetView(std::make_unique<TConvertRowsSelectView>(package));
}

void TConvertRowsSelectController::DoSaveSessionOptions()
{
    if (!m_options || !View())
        return;
    TConvertRowsSelectView* v = RowsView();
    m_options->LoadRowsType = v->cbbConvertRows->currentText();
    // With 500 in the count field, "Part" saves 500 and "All" saves 0, so a count left in the
    // hidden field has no effect.
    m_options->LoadRows = m_options->LoadRowsType == QLatin1String("All") ? 0 : v->edtConvertRows->value();
    m_options->SkipRows = v->edtSkipRows->value();
}

void TConvertRowsSelectController::DoLoadSessionOptions()
{
    if (!m_options || !View())
        return;
    TConvertRowsSelectView* v = RowsView();
    TViewEventsOff off(v);
    const int item = v->cbbConvertRows->findText(m_options->LoadRowsType, Qt::MatchFixedString);
    if (item >= 0) {
        v->cbbConvertRows->setCurrentIndex(item);
        // Called directly, because with the events off the combo's own handler is not there to
        // update the visibility.
        v->ShowPartControls();
    }
    v->edtConvertRows->setValue(m_options->LoadRows);
    v->edtSkipRows->setValue(m_options->SkipRows);
}
