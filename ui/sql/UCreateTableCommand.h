#pragma once
// The create-table command: proposes a new table in the create-table dialog and reports
// whether the user created it. A proposal (TTableCreateHelper) brings a table name and
// either name=type lines or bare column names; bare names all get the creator's default
// type (the "DefaultFieldType" of config.ini, else the kind's own), an empty name becomes
// "Field_" + its position, and a name met again gets the first free "_2", "_3", ... suffix,
// so every source column keeps a column of its own. A whole table description can be
// edited instead (ExecuteWithTableInfo).
//
// One command, and its one dialog, may serve many executions. The destination page hands
// AsDestTableCommand() to TDestTableCreator::SetCreateTableCommand: the same dialog, no
// second road. Errors of the dialog and of the statements pass to the caller.
//
//   TCreateTableCommand command(parentWindow);
//   command.SetDBObjectFactory(*factory);            // dictionary + a creator of its kind
//   destCreator.SetCreateTableCommand(command.AsDestTableCommand());
#include "dataaccess/db/UTableCreator.h"
#include "engine/options/UDestTableCreator.h"
#include "platform/Object.h"
#include "platform/StringList.h"

#include <memory>

class QWidget;
class TCreateTableDlg;
class TDBDictionary;
class TDBObjectFactory;
class TTableCreateHelper;
class TTableInfo;

class TCreateTableCommand : public TObject {
    MORVANE_OBJECT(TCreateTableCommand)
public:
    // The dialog is created now, with `parent` as its parent window (centred on it).
    explicit TCreateTableCommand(QWidget* parent = nullptr);
    ~TCreateTableCommand() override;

    void SetDBDictionary(TDBDictionary* dictionary) { m_dictionary = dictionary; }
    void SetTableCreateHelper(TTableCreateHelper* proposal) { m_proposal = proposal; }
    // Not owned; handed to the dialog (type list, which columns show).
    void SetTableCreator(TTableCreator* creator);
    // The factory's dictionary, and a table creator of its kind (owned) on its statement
    // executor.
    void SetDBObjectFactory(TDBObjectFactory& factory);
    // The schema chosen when the dialog opens ('' = the dictionary's current or default one).
    void SetSchema(const QString& schema) { m_schema = schema; }

    // Shows the dialog for the proposal, modally; true when a table was created.
    bool Execute();
    // Shows the dialog over a whole description, modally; true when a table was created.
    bool ExecuteWithTableInfo(const TTableInfo& info);
    // The table name and schema the dialog ended with (the name trimmed, as created).
    QString GetTableName() const;
    QString GetSchemaName() const;

    // FieldTypes := one name=DefaultType line per proposed column name (see above).
    void FillDefaultTypes();
    const TStringList& FieldTypes() const { return m_fieldTypes; }
    TCreateTableDlg* Dialog() const { return m_dialog.get(); }
    TTableCreator* TableCreator() const { return m_creator; }

    // This command as the destination-table creator takes it; the proposal's schema is
    // chosen in the dialog and the table name comes back.
    TDestTableCreator::TCreateTableCommand AsDestTableCommand();

private:
    TStringList m_fieldTypes;
    TTableCreateHelper* m_proposal = nullptr;
    TTableCreator* m_creator = nullptr;
    std::unique_ptr<TTableCreator> m_ownCreator;
    std::unique_ptr<TCreateTableDlg> m_dialog;
    TDBDictionary* m_dictionary = nullptr;
    QString m_schema;
};
