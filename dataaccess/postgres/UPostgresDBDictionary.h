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
    // current_schema(), else "public" (errors too).
    QString GetDefaultSchema() override;
    TStringList GetDBFieldTypes(const QString& schema, const QString& table) override;
    // Column types as the catalogue names them, with "(precision,scale)" for numeric and
    // decimal and "(length)" for character types; an unconstrained column keeps the empty
    // parts ("numeric(,)", "character varying()"). The primary key's own index shows only
    // as key flags.
    std::unique_ptr<TTableInfo> GetTableInfo(const QString& schema, const QString& table) override;
    // Ordinary and partitioned tables only.
    bool GetTableOfOid(unsigned oid, QString& schema, QString& table, QHash<int, QString>& columns) override;
    // The databases of the server that are not templates.
    TStringList GetDatabases();
};
