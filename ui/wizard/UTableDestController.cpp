/*
 * Keeps the destination page and one TTableDestOptions in step through two sub-controllers: the
 * schema part writes DestSchema, the table part the table, load type and update key. A schema
 * chosen in the schema part goes through SchemaChosen to the table part, which reads it back from
 * the shared options. A schema chosen in the table part comes back through OnSchemaChosen to
 * ShowSchema. Views are set with their events off, so that such updates do not circle between the
 * parts.
 */
#include "ui/wizard/UTableDestController.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "engine/options/USourceOptions.h"
#include "engine/options/UTableDestOptions.h"
#include "foundation/URttiUtil.h"
#include "ui/sql/USqlForm.h"
#include "ui/wizard/UDestSchemaView.h"
#include "ui/wizard/UDestTableView.h"
#include "ui/wizard/UTableDestUIPackage.h"
#include "ui/wizard/UWizardFrame.h"

#include <QComboBox>

namespace {

// Raises an error instead of returning null, so callers use the result unchecked. The factory is
// asked for at each call and not kept here.
TDBObjectFactory& destFactory()
{
    TDBObjectFactory* factory = TTableDestOptions::DestDBObjectFactory();
    if (!factory)
        throw Exception(QStringLiteral("No destination database"));
    return *factory;
}

}  // namespace

// -- schema part

void TDestSchemaController::SetModel(TDataConvertModel* model)
{
    m_options = ModelAs<TTableDestOptions>(model);
}

TDestSchemaView* TDestSchemaController::SchemaView() const
{
    // The cast relies on CreateView setting no other class of view. It gives null while there is
    // no view, so callers test View() first.
    return static_cast<TDestSchemaView*>(View());
}

void TDestSchemaController::CreateView()
{
    // Without a package no view is made, and the load, save and show methods then do nothing.
    if (auto* package = PartAs<TDestSchemaUIPackage>(UIPackage()))
        SetView(std::make_unique<TDestSchemaView>(package, destFactory().GetDBDictionary()));
}

void TDestSchemaController::DoSaveSessionOptions()
{
    if (m_options && View())
        m_options->DestSchema = SchemaView()->GetSchema();
}

void TDestSchemaController::DoLoadSessionOptions()
{
    if (!m_options || !View())
        return;
    // Loading must not look like a choice by the user, which would be reported as a change.
    TViewEventsOff off(View());
    SchemaView()->SetSchema(m_options->DestSchema);
}

// Shows a schema that was chosen in the table part. It does not call OnChange, so the table part
// is not told of its own choice again.
void TDestSchemaController::ShowSchema(const QString& schema)
{
    if (!View())
        return;
    {
        TViewEventsOff off(View());
        SchemaView()->SetSchema(schema);
    }
    // With the events off nothing has stored the new schema, so it is saved explicitly.
    DoSaveSessionOptions();
}

// -- table part

void TDestTableController::SetModel(TDataConvertModel* model)
{
    TDataConvertController::SetModel(model);
    m_options = ModelAs<TTableDestOptions>(model);
}

TDestTableView* TDestTableController::TableView() const
{
    return static_cast<TDestTableView*>(View());
}

void TDestTableController::CreateView()
{
    auto* package = PartAs<TDestTableUIPackage>(UIPackage());
    if (!package)
        return;
    auto view = std::make_unique<TDestTableView>(package, &destFactory());
    // SetSource may have been called before there was a view; the source kept since then is handed
    // over here.
    view->SetSource(m_source);
    view->OnSchemaChosen = [this](const QString& schema) {
        if (OnSchemaChosen)
            OnSchemaChosen(schema);
    };
    // A change whose reading was cancelled: the options hold again what the page shows, its
    // schema too.
    view->OnTakenBack = [this] {
        // The table part's own values are stored first; the schema then goes to the schema part,
        // which writes DestSchema.
        DoSaveSessionOptions();
        if (OnSchemaChosen)
            OnSchemaChosen(TableView()->Schema());
    };
    SetView(std::move(view));
}

void TDestTableController::SetSource(TSourceOptions* source)
{
    m_source = source;
    if (View())
        TableView()->SetSource(source);
}

// DestSchema is left alone here because the schema part writes it.
void TDestTableController::DoSaveSessionOptions()
{
    if (!m_options || !View())
        return;
    m_options->DestTable = TableView()->GetTable();
    m_options->LoadType = TableView()->GetLoadType();
    m_options->UpdateKey = TableView()->GetUpdateKey();
}

void TDestTableController::DoLoadSessionOptions()
{
    if (!m_options || !View())
        return;
    // Taken first: what the view does on the way must not reach the options.
    const QString schema = m_options->DestSchema, table = m_options->DestTable;
    const QString loadType = m_options->LoadType, key = m_options->UpdateKey;
    TViewEventsOff off(View());
    // The schema goes in before the table that belongs to it, and Settle is called once all four
    // values are in place.
    TableView()->SetSchema(schema);
    TableView()->SetUserTable(table);  // the session's choice, kept as the user's
    TableView()->SetLoadType(loadType);
    TableView()->SetUpdateKey(key);
    TableView()->Settle();
}

// Takes the new schema from the shared options, so the schema part must have stored it before this
// is called.
void TDestTableController::SchemaChanged()
{
    if (!m_options || !View())
        return;
    TableView()->Changing([this] {
        {
            TViewEventsOff off(View());
            TableView()->SetSchema(m_options->DestSchema);
        }
        // Outside the inner block, so events are on again and the schema and its effects are
        // reported as one change.
        ViewChanged(nullptr);
    });
}

void TDestTableController::SourceChanged()
{
    if (View() && m_source)
        TableView()->SourceChanged(m_source->DisplayName);
}

// -- the page's destination controller

TTableDestController::TTableDestController()
    : m_schema(std::make_unique<TDestSchemaController>()), m_table(std::make_unique<TDestTableController>())
{
    AddSubController(m_schema.get());
    AddSubController(m_table.get());
    // The callbacks capture this; that holds because both parts are owned here and go away with
    // this controller. A chosen schema is not reported from here but handed to the table part,
    // whose OnChange carries changes on.
    m_schema->OnChange = [this](QObject*) { SchemaChosen(); };
    // The table part's options re-read the table already: the change goes straight on.
    m_table->OnChange = [this](QObject* sender) {
        if (OnChange)
            OnChange(sender);
    };
    m_table->OnSchemaChosen = [this](const QString& schema) { m_schema->ShowSchema(schema); };
}

TTableDestController::~TTableDestController() = default;

void TTableDestController::SetModel(TDataConvertModel* model)
{
    TDestController::SetModel(model);
    m_options = ModelAs<TTableDestOptions>(model);
    // Both parts get the same object, which is how one sees what the other has stored.
    m_schema->SetModel(model);
    m_table->SetModel(model);
}

void TTableDestController::InitUIForSubControllers()
{
    auto* package = PartAs<TTableDestUIPackage>(UIPackage());
    // Set before Init so that the table view is created with its source.
    m_table->SetSource(SourceOptions());
    m_schema->Init(package ? &package->SchemaUIPackage : nullptr);
    m_table->Init(package ? &package->TableUIPackage : nullptr);
}

void TTableDestController::SchemaChosen()
{
    m_table->SchemaChanged();
}

void TTableDestController::SourceChanged()
{
    // The new source must be in place first, because the next call reads its DisplayName.
    m_table->SetSource(SourceOptions());
    m_table->SourceChanged();
}

// Does nothing while no table is chosen; a name of blanks counts as none. Schema and table are
// trimmed, so " orders " queries "orders".
void TTableDestController::ViewData()
{
    if (!m_options || m_options->DestTable.trimmed().isEmpty())
        return;
    TDBObjectFactory& factory = destFactory();
    const QString table = m_options->DestTable.trimmed();
    const QString sql = factory.GetDBDictionary()->GetSelectAllSql(m_options->DestSchema.trimmed(), table);
    // Asked of the window that runs the wizard (the main window opens a tab, as the object
    // tree's "View Table Data" does): a window of its own would stand over the wizard and take
    // every click until it was closed.
    auto* package = PartAs<TTableDestUIPackage>(UIPackage());
    // A true result means the window has taken the request, and no form is opened here.
    if (TWizardFrame* frame = TWizardFrame::Of(package ? package->TableUIPackage.cbbDestTable : nullptr);
        frame && frame->RequestViewTable(sql, table))
        return;
    auto* form = new TSqlForm;  // nobody took it (a wizard on its own): frees itself when closed
    // The form gets its database and its query before it is told to show data.
    form->SetDBObjectFactory(&factory);
    form->SetSqlText(sql);
    form->ShowTableData();
}

// Has to run before either class is looked up by these names, which are spelled without the
// leading T of the class names.
void RegisterTableDestClasses()
{
    TRttiUtil::RegisterType<TTableDestUIPackage>(QStringLiteral("UTableDestUIPackage"));
    TRttiUtil::RegisterType<TTableDestController>(QStringLiteral("UTableDestController"));
}
