#pragma once
// The PostgreSQL catalogue: schemas, the default schema, the server's databases, column
// types and a table's structure with keys and indexes. Schema and table names travel as
// statement parameters; columns come in their table order.
#include "dataaccess/db/UUniDBDictionary.h"

class TPostgresDBDictionary : public TUniDBDictionary {
    MORVANE_OBJECT(TPostgresDBDictionary)
public:
    TPostgresDBDictionary() = default;

    TStringList GetSchemas() override;
    // Every table (ordinary, partitioned, foreign) / view (also materialized) of the schema
    // the catalogue has, by name, also those the user has no privilege on.
    TStringList GetTables(const QString& schema) override;
    TStringList GetViews(const QString& schema) override;
    // Those without the SELECT privilege.
    QStringList GetUnreadableObjects(const QString& schema) override;
    // current_schema(), else "public" (errors too).
    QString GetDefaultSchema() override;
    TStringList GetDBFieldTypes(const QString& schema, const QString& table) override;
    // The description of GetTableDesign.
    std::unique_ptr<TTableInfo> GetTableInfo(const QString& schema, const QString& table) override;
    // The table exactly as the catalogue has it, so that its statements create it again:
    // columns in table order with the server's own type texts ("numeric(10,2)", "character
    // varying", "timestamp(3) with time zone", a collation other than the type's), "serial"
    // (bigserial, smallserial) for a column whose default is the next value of the sequence
    // it owns under the serial name, identity and generated columns in their own words, NOT
    // NULL, defaults as expressions; the key with its name and column order; the other
    // constraints (check, unique, foreign key, exclusion) as the server writes them; the
    // indexes that are no constraint's, with their definitions. A table or view that does not
    // exist gives an empty design.
    TTableDesign GetTableDesign(const QString& schema, const QString& table) override;
    // Ordinary and partitioned tables only.
    bool GetTableOfOid(unsigned oid, QString& schema, QString& table, QHash<int, QString>& columns) override;
    // The databases of the server that are not templates.
    TStringList GetDatabases();
};
