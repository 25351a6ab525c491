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
//
// Every read of the server (the default schema and its tables, the tables of a schema, the
// columns of the chosen table for the key list) is waited for off the window thread
// (TServerWaitDlg), into a list of its own that the controls take over once it is whole. What
// the page shows after each change it settled (Settle) is kept: a change whose reading the user
// cancelled (ECancelledWork, here or in the options that follow it) puts that back
// (ShowSettled), the table list, the chosen table, the load type and the key list and key as
// they were, without reading anything, and then tells OnTakenBack (the options follow the page).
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
    // A cancelled change put the page back as it was (ShowSettled).
    std::function<void()> OnTakenBack;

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

    // What the page shows now becomes what a cancelled change puts back.
    void Settle();
    void ShowSettled();
    // A change of the user's, of the source or of the schema: settled when it went through; when
    // its reading was cancelled the page as it was (ShowSettled, OnTakenBack), and the cancel
    // goes on to the caller.
    void Changing(const std::function<void()>& change);

    TDestTableCreator& TableCreator() const { return *m_creator; }

private:
    // What the page shows of the destination.
    struct TShown {
        QString Schema;
        QStringList Tables;
        int Table = -1;
        bool ChosenByUser = false;
        QString LoadType;
        QStringList Keys;
        int Key = -1;
        QString KeyText;
    };

    void TableChanged(QObject* sender);
    void LoadTypeChanged();
    QStringList Tables() const;
    void ShowNewTable();
    // A list the server gives, read off the window thread (doing: what the wait box says).
    QStringList Read(const QString& doing, const std::function<QStringList()>& read) const;
    QString ColumnsDoing() const;

    QComboBox* m_table;
    QComboBox* m_loadType;
    QLabel* m_updateKeyLabel;
    QComboBox* m_updateKey;
    TDBObjectFactory* m_factory;
    TDBDictionary* m_dictionary;
    QString m_schemaName;
    bool m_tableChosenByUser = false;
    TShown m_settled;
    std::unique_ptr<TDestTableCreator> m_creator;
    std::unique_ptr<TCreateTableCommand> m_command;  // made at the first creation
};
