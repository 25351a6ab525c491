#pragma once
// The table part of the destination page: the table (cbbDestTable) of the schema the page
// shows (Schema), "Create New Table" (btnNewTable), "Refresh Tables" (btnRefreshTables), the
// load type (cbbLoadType: "Append", "Replace", "Update") and, for "Update" only, the key field
// (lblUpdateKey, cbbUpdateKey: the chosen table's columns, or typed).
//
// | the user / the program | the page                                                       |
// |------------------------|----------------------------------------------------------------|
// | chooses a table        | the key list from its columns; OnChange                         |
// | chooses a load type    | the key shown exactly for "Update"; OnChange                    |
// | chooses or types a key | OnChange                                                        |
// | Create New Table       | the create-table dialog, proposed from the source's columns and |
// |                        | named after it (TDestTableCreator); once it created a table:   |
// |                        | the wizard's frame says so (TWizardFrame::tableCreated: the     |
// |                        | main window refills its object tree), its schema shown          |
// |                        | (OnSchemaChosen when it is another), the tables anew, the new   |
// |                        | one chosen and taken as the user's choice, OnChange. Cancelled: |
// |                        | nothing changes                                                 |
// | Refresh Tables         | the tables anew, the chosen one kept                            |
// | SetSchema (schema      | the tables of the new schema; a table of the same name (any     |
// |  changed)              | case) stays chosen, else none                                   |
// | SourceChanged(name)    | a table named like the source (its sheet), any case, chosen and |
// |                        | OnChange, unless the user chose a table (picked or created it,  |
// |                        | or it came with an opened session: SetUserTable), which stays   |
// |                        | (TDestTableChoice::TableForSource); without one the choice stays|
//
// Validate: "select table name", "select load type", "select update key" (for "Update"),
// each in a message box with the focus on its field (TDestTableChoice::Problem).
#include "ui/wizard/UDataConvertView.h"

#include <functional>
#include <memory>

class QAbstractButton;
class QComboBox;
class QLabel;
class TCreateTableCommand;
class TDBDictionary;
class TDBObjectFactory;
class TDestTableCreator;
class TDestTableUIPackage;
class TSourceOptions;

class TDestTableView : public TDataConvertView {
    MORVANE_OBJECT(TDestTableView)
public:
    // The factory is the destination database's (not owned): its dictionary lists the tables
    // and columns, its logon's connection creates tables.
    TDestTableView(TDestTableUIPackage* package, TDBObjectFactory* factory);
    ~TDestTableView() override;

    // A table was created in another schema than the page's: show that schema.
    std::function<void(const QString& schema)> OnSchemaChosen;

    TDestTableCreator& SetSource(TSourceOptions* source);
    void FillTables();
    void NewTable();
    void RefreshTables();
    void SourceChanged(const QString& sourceName);
    void FillUpdateKeys();
    void SetSchema(const QString& name);
    const QString& Schema() const { return m_schemaName; }
    QString GetTable() const;
    void SetTable(const QString& name);
    // The table as the user's own choice (an opened session's), which a new source keeps.
    void SetUserTable(const QString& name);
    bool TableChosenByUser() const { return m_tableChosenByUser; }
    QString GetLoadType() const;
    void SetLoadType(const QString& name);
    QString GetUpdateKey() const;
    void SetUpdateKey(const QString& name);
    bool Validate() override;

    TDestTableCreator& TableCreator() const { return *m_creator; }

private:
    void TableChanged(QObject* sender);
    void LoadTypeChanged();
    QStringList Tables() const;

    QComboBox* m_table;
    QComboBox* m_loadType;
    QLabel* m_updateKeyLabel;
    QComboBox* m_updateKey;
    TDBObjectFactory* m_factory;
    TDBDictionary* m_dictionary;
    QString m_schemaName;
    bool m_tableChosenByUser = false;
    std::unique_ptr<TDestTableCreator> m_creator;
    std::unique_ptr<TCreateTableCommand> m_command;  // made at the first creation
};
