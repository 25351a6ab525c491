/*
 * Keeps the table, load type and update key of the destination page consistent with each other and
 * with the server. User actions and source changes run through Changing, which calls Settle to
 * record the page on success and ShowSettled to bring back the last record on a cancelled read.
 * Lists are read from the server through Read before a combo is cleared. A table choice flows
 * through SetTable into FillUpdateKeys, so the key list follows the table, and m_tableChosenByUser
 * decides whether a new source may replace that choice.
 */
#include "ui/wizard/UDestTableView.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UServerWork.h"
#include "engine/options/UDestTableCreator.h"
#include "engine/wizard/UDestTableChoice.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"
#include "ui/UServerWaitDlg.h"
#include "ui/sql/UCreateTableCommand.h"
#include "ui/wizard/UTableDestUIPackage.h"
#include "ui/wizard/UWizardFrame.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

TDestTableView::TDestTableView(TDestTableUIPackage* package, TDBObjectFactory* factory)
    : m_table(package->cbbDestTable),
      m_loadType(package->cbbLoadType),
      m_updateKeyLabel(package->lblUpdateKey),
      m_updateKey(package->cbbUpdateKey),
      m_factory(factory),
      m_dictionary(factory->GetDBDictionary()),
      m_creator(std::make_unique<TDestTableCreator>())
{
    auto click = [this](QAbstractButton* button, std::function<void()> action) {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         guarded(RegisterEvent(button, QStringLiteral("OnClick"),
                                               {[action = std::move(action)](QObject*) { action(); }, {}})));
    };
    click(package->btnNewTable, [this] { NewTable(); });
    click(package->btnRefreshTables, [this] { RefreshTables(); });
    HookCombo(m_table, [this](QObject* sender) { TableChanged(sender); });
    HookCombo(m_loadType, [this](QObject* sender) {
        Changing([&] {
            LoadTypeChanged();
            DoChange(sender);
        });
    });
    HookCombo(m_updateKey, [this](QObject* sender) { Changing([&] { DoChange(sender); }); });
    // Nothing is settled yet, so this read runs outside Changing and a cancel leaves the
    // constructor. The schema is stored only after the read has returned.
    QString schema;
    const QStringList tables = Read(QStringLiteral("Reading the tables of the default schema"), [&] {
        schema = m_dictionary->GetDefaultSchema();
        return m_dictionary->GetTables(schema);
    });
    m_schemaName = schema;
    TViewEventsOff off(this);
    m_table->addItems(tables);
    // A QComboBox selects its first item when an empty list is filled; -1 keeps the page from
    // showing a table nobody chose.
    m_table->setCurrentIndex(-1);
    LoadTypeChanged();
    // Gives the first change a state to go back to.
    Settle();
}

TDestTableView::~TDestTableView() = default;

TDestTableCreator& TDestTableView::SetSource(TSourceOptions* source)
{
    return m_creator->SetSource(source);
}

QStringList TDestTableView::Tables() const
{
    QStringList items;
    for (int i = 0; i < m_table->count(); ++i)
        items << m_table->itemText(i);
    return items;
}

// The callback runs on another thread and must not touch widgets. Callers copy what they need from
// the controls beforehand, as FillUpdateKeys does with the table name.
QStringList TDestTableView::Read(const QString& doing, const std::function<QStringList()>& read) const
{
    QStringList list;
    TServerWaitDlg::Run(*m_factory->GetConnection(), doing, [&] { list = read(); });
    return list;
}

QString TDestTableView::ColumnsDoing() const
{
    return QStringLiteral("Reading the columns of table ") + m_dictionary->GetQualifiedName(m_schemaName, GetTable());
}

// Example: table A is settled and the user picks B, then cancels the reading of B's columns.
// ShowSettled brings back A with A's keys, and Settle is skipped, so A remains the recorded state.
void TDestTableView::Changing(const std::function<void()>& change)
{
    try {
        change();
    } catch (const ECancelledWork&) {
        // The page is restored before OnTakenBack, so the callback reads the old values and not
        // the half-made change.
        ShowSettled();
        if (OnTakenBack)
            OnTakenBack();
        throw;
    }
    Settle();
}

// The indexes are recorded together with their lists, because an index means nothing in a list
// read later.
void TDestTableView::Settle()
{
    m_settled.Schema = m_schemaName;
    m_settled.Tables = Tables();
    m_settled.Table = m_table->currentIndex();
    m_settled.ChosenByUser = m_tableChosenByUser;
    m_settled.LoadType = GetLoadType();
    m_settled.Keys.clear();
    for (int i = 0; i < m_updateKey->count(); ++i)
        m_settled.Keys << m_updateKey->itemText(i);
    m_settled.Key = m_updateKey->currentIndex();
    m_settled.KeyText = m_updateKey->currentText();
}

void TDestTableView::ShowSettled()
{
    TViewEventsOff off(this);
    m_schemaName = m_settled.Schema;
    m_table->clear();
    m_table->addItems(m_settled.Tables);
    // Sets the index directly: SetTable would refill the keys and so read the server again during
    // a cancel.
    m_table->setCurrentIndex(m_settled.Table);
    m_tableChosenByUser = m_settled.ChosenByUser;
    SetLoadType(m_settled.LoadType);
    m_updateKey->clear();
    m_updateKey->addItems(m_settled.Keys);
    m_updateKey->setCurrentIndex(m_settled.Key);
    // Index -1 means that no list entry stands for the key, so a typed key exists only as text and
    // is put back separately.
    if (m_settled.Key < 0)
        m_updateKey->setEditText(m_settled.KeyText);
}

void TDestTableView::FillTables()
{
    const QStringList tables =
        Read(QStringLiteral("Reading the tables of schema ") + m_dictionary->GetQualifiedName(QString(), m_schemaName),
             [&] { return m_dictionary->GetTables(m_schemaName); });
    m_table->clear();
    m_table->addItems(tables);
    m_table->setCurrentIndex(-1);
}

QString TDestTableView::GetTable() const
{
    return m_table->currentText();
}

// The keys are refilled even when the name is not found, so columns of the previous table never
// stay in the list.
void TDestTableView::SetTable(const QString& name)
{
    m_table->setCurrentIndex(TDestTableChoice::IndexOfName(Tables(), name));
    FillUpdateKeys();
}

void TDestTableView::SetUserTable(const QString& name)
{
    SetTable(name);
    // If no table ends up shown the flag is false, and the next source may still propose one.
    m_tableChosenByUser = !GetTable().isEmpty();
}

void TDestTableView::FillUpdateKeys()
{
    QStringList keys;
    // Without a chosen table there is nothing to read, and the key list is just emptied.
    if (m_table->currentIndex() >= 0) {
        const QString table = GetTable();
        keys = Read(ColumnsDoing(), [&] { return m_dictionary->GetFieldNames(m_schemaName, table); });
    }
    m_updateKey->clear();
    m_updateKey->addItems(keys);
    m_updateKey->setCurrentIndex(-1);
}

void TDestTableView::TableChanged(QObject* sender)
{
    Changing([&] {
        m_tableChosenByUser = true;  // only the user's picks reach this hook
        FillUpdateKeys();
        DoChange(sender);
    });
}

void TDestTableView::LoadTypeChanged()
{
    const bool update = GetLoadType() == QLatin1String("Update");
    m_updateKeyLabel->setVisible(update);
    m_updateKey->setVisible(update);
}

// Settles nothing itself: a cancelled read is put back only if the caller runs this inside
// Changing. The table name is taken before FillTables clears the selection.
void TDestTableView::SetSchema(const QString& name)
{
    if (name == m_schemaName)
        return;
    m_schemaName = name;
    const QString table = GetTable();
    FillTables();
    SetTable(table);
}

void TDestTableView::NewTable()
{
    // The command is made once and reused, while the schema is passed on each run because the page
    // may have moved to another since.
    if (!m_command) {
        m_command = std::make_unique<TCreateTableCommand>(m_table->window());
        m_command->SetDBObjectFactory(*m_factory);
    }
    m_creator->SetCreateTableCommand(m_command->AsDestTableCommand());
    m_creator->SetSchema(m_schemaName);
    if (!m_creator->Execute())
        return;
    Changing([&] { ShowNewTable(); });
}

void TDestTableView::ShowNewTable()
{
    // The frame is told before the lists are read again, as the table exists even if that reading
    // is then cancelled.
    const QString schema = m_command->GetSchemaName();
    // The window that runs the wizard hears of it (the main window's object tree lists the new
    // table at once, as after its own Create Table).
    if (TWizardFrame* frame = TWizardFrame::Of(m_table))
        emit frame->tableCreated(schema.isEmpty() ? m_schemaName : schema, m_creator->TableName());
    // An empty schema name, or one differing only in case, keeps the page's schema: "Sales"
    // against "SALES" is no switch.
    if (!schema.isEmpty() && schema.compare(m_schemaName, Qt::CaseInsensitive) != 0) {
        if (OnSchemaChosen)
            OnSchemaChosen(schema);
        m_schemaName = schema;
    }
    {
        TViewEventsOff off(this);
        // The list must be read first, or the new name would not be found in it.
        FillTables();
        SetUserTable(m_creator->TableName());
    }
    DoChange(m_table);
}

void TDestTableView::RefreshTables()
{
    Changing([&] {
        const QString table = GetTable();
        TViewEventsOff off(this);
        FillTables();
        SetTable(table);
    });
}

// Example: with tables "Orders" and "Items", source "items" and no choice by the user, i is 1 and
// "Items" is chosen. The user flag stays false, so a later source can replace it.
void TDestTableView::SourceChanged(const QString& sourceName)
{
    const int i = TDestTableChoice::TableForSource(Tables(), sourceName, GetTable(), m_tableChosenByUser);
    if (i < 0)
        return;
    Changing([&] {
        SetTable(m_table->itemText(i));
        DoChange(m_table);
    });
}

QString TDestTableView::GetLoadType() const
{
    return m_loadType->currentText();
}

void TDestTableView::SetLoadType(const QString& name)
{
    const int i = m_loadType->findText(name, Qt::MatchFixedString);
    if (i >= 0)
        m_loadType->setCurrentIndex(i);
    // Called directly because ShowSettled gets here with events off; the key's visibility must
    // still follow the load type.
    LoadTypeChanged();
}

QString TDestTableView::GetUpdateKey() const
{
    return m_updateKey->currentText();
}

// The match ignores case; a name not in the list is kept as typed text.
void TDestTableView::SetUpdateKey(const QString& name)
{
    const int i = m_updateKey->findText(name, Qt::MatchFixedString);
    if (i >= 0)
        m_updateKey->setCurrentIndex(i);
    else
        m_updateKey->setEditText(name);
}

bool TDestTableView::Validate()
{
    // One problem is reported at a time, and its field gets the focus once the message is closed.
    const auto problem = TDestTableChoice::Problem(GetTable(), GetLoadType(), GetUpdateKey());
    if (!problem)
        return true;
    Prompter().ShowMessage(problem.Text);
    switch (problem.Control) {
    case TDestTableChoice::Field::Table:
        m_table->setFocus();
        break;
    case TDestTableChoice::Field::LoadType:
        m_loadType->setFocus();
        break;
    default:
        m_updateKey->setFocus();
        break;
    }
    return false;
}
