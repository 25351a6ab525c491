/*
 * Keeps the column map grid in step with a source and a destination table. A source change resets
 * the rows and maps them again; a destination change does so too, but also replaces the field
 * list, and only when the schema and table key differs from the one remembered in m_builtFor.
 * Field choices coming from the view end in a format written back to the same model. Without a
 * view or the needed options, the fill methods do nothing.
 */
#include "ui/wizard/UTableFieldMapController.h"

#include "engine/options/USourceOptions.h"
#include "engine/options/UTableDestOptions.h"
#include "foundation/UDateFormatMatcher.h"
#include "ui/UPrompter.h"
#include "ui/wizard/UFieldMapUIPackage.h"
#include "ui/wizard/UTableFieldMapView.h"

void TTableFieldMapController::SetDestOptions(TDestOptions* options)
{
    // The cast comes first, so options of another class raise before the base class receives them.
    m_tableDest = ModelAs<TTableDestOptions>(options);
    TFieldMapController::SetDestOptions(options);
}

TTableFieldMapView* TTableFieldMapController::TableView() const
{
    return static_cast<TTableFieldMapView*>(View());
}

void TTableFieldMapController::CreateView()
{
    auto* package = PartAs<TFieldMapUIPackage>(UIPackage());
    if (!package)
        return;
    auto view = std::make_unique<TTableFieldMapView>(package);
    view->FieldChosen = [this](int row) { FieldChosen(row); };
    view->CellSelected = [this](QObject* sender, int column, int row) {
        if (CellSelected)
            CellSelected(sender, column, row);
    };
    SetView(std::move(view));
    RefreshFormatList();
}

QString TTableFieldMapController::DestKey() const
{
    if (!m_tableDest)
        return {};
    // Schema " HR " and table "Emp" give "hr.emp", so a change in case or outer blanks alone does
    // not rebuild the grid.
    return (m_tableDest->DestSchema.trimmed() + u'.' + m_tableDest->DestTable.trimmed()).toLower();
}

bool TTableFieldMapController::HasDateField() const
{
    if (!m_tableDest)
        return false;
    const TDateFormatMatcher* matcher = m_tableDest->DateFormatMatcher;
    for (const QString& field : m_tableDest->TableFieldNames())
        if (matcher && matcher->IsDateField(field))
            return true;
    return false;
}

void TTableFieldMapController::FillSourceColumns()
{
    if (TTableFieldMapView* view = TableView(); view && SourceOptions())
        view->Model()->Change([this](TColumnMap& map) { map.Reset(SourceOptions()->ColumnNames); });
}

void TTableFieldMapController::FillDestFields()
{
    TTableFieldMapView* view = TableView();
    if (!view || !m_tableDest)
        return;
    const QStringList fields = m_tableDest->TableFieldNames();
    view->Model()->Change([&fields](TColumnMap& map) { map.SetFieldList(fields); });
    RefreshFormatList();
    // Set only after a real fill: when the method returned early, the old key stays and the next
    // DestChanged tries again.
    m_builtFor = DestKey();
}

void TTableFieldMapController::AutoMap()
{
    TTableFieldMapView* view = TableView();
    // Fewer source names than grid rows means the two are out of step: with 3 names and 5 rows
    // nothing is mapped.
    if (!view || !SourceOptions() || SourceOptions()->ColumnNames.size() < view->Map().RowCount())
        return;
    view->Model()->Change([this](TColumnMap& map) {
        map.AutoMap([this](const QString& field, int row) { return MatchFieldFormat(field, row); });
    });
}

void TTableFieldMapController::SourceChanged()
{
    TViewEventsOff off(View());
    FillSourceColumns();
    AutoMap();
}

void TTableFieldMapController::DestChanged()
{
    if (DestKey() == m_builtFor)
        return;
    TViewEventsOff off(View());
    // AutoMap comes last because it matches the new rows against the new field list.
    FillSourceColumns();
    FillDestFields();
    AutoMap();
}

void TTableFieldMapController::FieldChosen(int row)
{
    TTableFieldMapView* view = TableView();
    if (!view || row < 0 || row >= view->Map().RowCount())
        return;
    view->Model()->SetCell(row, TColumnMapModel::clmDataFormat, MatchFieldFormat(view->Map().Row(row).Field, row));
}

bool TTableFieldMapController::CheckOptions()
{
    if (!m_tableDest || !TableView())
        return true;
    const QString problem = TableView()->Map().UpdateKeyProblem(m_tableDest->LoadType, m_tableDest->UpdateKey);
    if (problem.isEmpty())
        return true;
    Prompter().ShowMessage(problem);
    return false;
}

void TTableFieldMapController::DoLoadSessionOptions()
{
    TFieldMapController::DoLoadSessionOptions();
    // The loaded map counts as built for this table, so a DestChanged for the same table does not
    // overwrite it with automatic mappings.
    m_builtFor = DestKey();
}
