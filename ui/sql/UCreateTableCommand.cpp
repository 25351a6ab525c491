/*
 * Runs the create-table dialog for a proposal or for a whole table description, and reports
 * whether a table came out of it. The command keeps the name=type lines and the one dialog across
 * runs; each run loads the dialog, shows it modally and then reads the result back from it.
 */
#include "ui/sql/UCreateTableCommand.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UTableCreateHelper.h"
#include "dataaccess/db/UUniSqlExecutor.h"
#include "ui/sql/UCreateTableDlg.h"

TCreateTableCommand::TCreateTableCommand(QWidget* parent) : m_dialog(std::make_unique<TCreateTableDlg>(parent))
{
}

// Defined here, where TCreateTableDlg is complete, as unique_ptr needs. The dialog is destroyed
// before m_ownCreator, to which it may still point.
TCreateTableCommand::~TCreateTableCommand() = default;

void TCreateTableCommand::SetTableCreator(TTableCreator* creator)
{
    m_creator = creator;
    m_dialog->SetTableCreator(creator);
}

void TCreateTableCommand::SetDBObjectFactory(TDBObjectFactory& factory)
{
    m_dictionary = factory.GetDBDictionary();
    m_ownCreator = TDBObjectFactory::NewTableCreator(factory.GetDBName());
    m_ownCreator->SetSqlExecutor(factory.GetSqlExecutor());
    SetTableCreator(m_ownCreator.get());
}

void TCreateTableCommand::FillDefaultTypes()
{
    m_fieldTypes.clear();
    if (!m_proposal)
        return;
    const QString type = m_creator ? m_creator->DefaultType : QString();
    const TStringList& names = m_proposal->FieldNames;
    auto taken = [this](const QString& name) { return m_fieldTypes.IndexOfName(name) >= 0; };
    // Names "a", "a", "" give "a", "a_2", "Field_2": the position counts from 0.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString base = names[i].isEmpty() ? QStringLiteral("Field_") + QString::number(i) : names[i];
        QString name = base;
        // A repeated name takes the first suffix no other column has.
        for (int k = 2; taken(name); ++k)
            name = base + u'_' + QString::number(k);
        m_fieldTypes << name + u'=' + type;
    }
}

// The order matters: the dictionary fills the schema list before a schema is selected, and schema
// and name are set before the columns are filled, which carries both over.
bool TCreateTableCommand::Execute()
{
    m_dialog->SetDBDictionary(m_dictionary);
    if (!m_schema.isEmpty())
        m_dialog->SelectSchema(m_schema);
    m_dialog->SetTableName(m_proposal ? m_proposal->TableName : QString());
    if (m_proposal && !m_proposal->FieldTypes.isEmpty())
        m_fieldTypes = m_proposal->FieldTypes;
    else if (m_proposal && !m_proposal->FieldNames.isEmpty())
        FillDefaultTypes();
    else
        m_fieldTypes.clear();  // a proposal without columns starts without columns
    m_dialog->SetFieldTypes(&m_fieldTypes);
    m_dialog->FillColumnsFromFieldTypes();
    m_dialog->ShowModal();
    return m_dialog->Created();
}

bool TCreateTableCommand::ExecuteWithTableInfo(const TTableInfo& info)
{
    if (m_dictionary)
        m_dialog->SetDBDictionary(m_dictionary);
    m_dialog->LoadTableInfo(info);
    m_dialog->ShowModal();
    return m_dialog->Created();
}

QString TCreateTableCommand::GetTableName() const
{
    return m_dialog->GetTableName().trimmed();
}

QString TCreateTableCommand::GetSchemaName() const
{
    return m_dialog->SchemaName();
}

TDestTableCreator::TCreateTableCommand TCreateTableCommand::AsDestTableCommand()
{
    // The lambda holds this command by pointer, so the command must outlive it. The proposal is
    // borrowed for one call and dropped on both ways out. The name is also handed back after a
    // cancel.
    return [this](const QString& schema, TTableCreateHelper& proposal, QString& tableName) {
        SetSchema(schema);
        SetTableCreateHelper(&proposal);
        bool created = false;
        try {
            created = Execute();
        } catch (...) {
            SetTableCreateHelper(nullptr);
            throw;
        }
        SetTableCreateHelper(nullptr);
        tableName = GetTableName();
        return created;
    };
}
