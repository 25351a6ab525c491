#pragma once
// What the connected database's catalogue says: schemas, tables and views, the columns of a
// table with their type texts, a table's whole structure with keys and indexes, and the
// standard queries on a table. Every list or TTableInfo returned is new and the caller's.
#include "dataaccess/db/UDBHelper.h"
#include "dataaccess/db/UTableDesign.h"
#include "dataaccess/db/UTableInfo.h"
#include "platform/Object.h"
#include "platform/StringList.h"

#include <QHash>

#include <memory>

class TUniConnection;

class TDBDictionary : public TObject {
    MORVANE_OBJECT(TDBDictionary)
public:
    TDBDictionary();
    ~TDBDictionary() override;

    // Keeps the connection (not owned) and creates the dialect helper of its provider.
    void SetConnection(TUniConnection* connection);
    TUniConnection* Connection() const { return m_connection; }
    TDBHelper* DBHelper() const { return m_dbHelper.get(); }

    // Written by the object tree and read by the create-table dialog; never read here.
    QString CurrentSchema;
    QString CurrentTable;

    virtual void AfterGetTableInfo(const QString& schema, const QString& table, TTableInfo& info) {}
    virtual QString NormalizeName(const QString& name) const { return name; }
    virtual QString GetConnectionCaption() const = 0;
    virtual TStringList GetSchemas() = 0;
    virtual QString GetDefaultSchema() = 0;
    virtual TStringList GetTables(const QString& schema) = 0;
    virtual TStringList GetViews(const QString& schema) = 0;
    // The tables and views of the schema whose rows the user may not read; none where the
    // database cannot tell.
    virtual QStringList GetUnreadableObjects(const QString& schema) { return {}; }
    // name=type lines, one per column.
    virtual TStringList GetDBFieldTypes(const QString& schema, const QString& table);
    virtual std::unique_ptr<TTableInfo> GetTableInfo(const QString& schema, const QString& table);
    // The table's design as its statements would create it again; here the design of
    // GetTableInfo.
    virtual TTableDesign GetTableDesign(const QString& schema, const QString& table);
    // The table a result column comes from, by the table's OID (TUniField::TableOid): its
    // schema, its name and its columns by number; false when the database cannot tell or the
    // OID names no table (a view, a dropped table).
    virtual bool GetTableOfOid(unsigned oid, QString& schema, QString& table, QHash<int, QString>& columns)
    {
        return false;
    }

    // False for the providers "access" and "sqlite".
    bool HasSchemas() const;
    QString GetDatabaseName() const;
    QString GetQualifiedName(const QString& schema, const QString& table) const;
    QString GetSelectAllSql(const QString& schema, const QString& table) const;
    QString GetSelectCountSql(const QString& schema, const QString& table) const;
    // The column names of "select * ... where 1=0"; errors leave the list short, unreported.
    TStringList GetFieldNames(const QString& schema, const QString& table);
    bool CanUseRecordCount(const QString& statement) const;

protected:
    TUniConnection* m_connection = nullptr;
    std::unique_ptr<TDBHelper> m_dbHelper;
};
