#include "ui/wizard/UFieldMapController.h"

#include "engine/options/UDestOptions.h"
#include "engine/options/USourceOptions.h"
#include "foundation/UDateFormatMatcher.h"
#include "ui/wizard/UFieldMapView.h"

TFieldMapView* TFieldMapController::FieldMapView() const
{
    return dynamic_cast<TFieldMapView*>(View());
}

void TFieldMapController::SetDestOptions(TDestOptions* options)
{
    m_destOptions = options;
    if (options && options->DateFormatMatcher && options->DateFormatMatcher->IsEnabled())
        RefreshFormatList();
}

void TFieldMapController::RefreshFormatList()
{
    TFieldMapView* view = FieldMapView();
    if (!view || !m_destOptions)
        return;
    TDateFormatMatcher* matcher = m_destOptions->DateFormatMatcher;
    view->SetFormatList(matcher && HasDateField() ? matcher->GetFormatList() : QStringList());
}

QString TFieldMapController::MatchFieldFormat(const QString& field, int row) const
{
    if (!m_destOptions || !m_sourceOptions)
        return {};
    return DetectedFieldFormat(*m_destOptions, *m_sourceOptions, field, row);
}

void TFieldMapController::DoSaveSessionOptions()
{
    TFieldMapView* view = FieldMapView();
    if (!view || !m_sourceOptions || !m_destOptions)
        return;
    view->Map().SaveTo(*m_sourceOptions, *m_destOptions);
}

void TFieldMapController::DoLoadSessionOptions()
{
    TFieldMapView* view = FieldMapView();
    if (!view || !m_sourceOptions || !m_destOptions)
        return;
    TViewEventsOff off(view);
    FillDestFields();
    bool filledFromTable = false;
    view->Model()->Change([this, &filledFromTable](TColumnMap& map) {
        filledFromTable = map.LoadFrom(*m_sourceOptions, *m_destOptions);
    });
    // A session that names no fields runs into the table's first ones: the options hold that
    // map from now on, so that the preview, the run and a save all see what the grid shows.
    if (filledFromTable)
        view->Map().SaveTo(*m_sourceOptions, *m_destOptions);
}
