#pragma once
// Catalogue requests of the data-access layer by kind: "Tables", "Columns", "Indexes" and
// "IndexColumns", each a parameterised catalogue query whose result columns carry the
// names callers read (TABLE_NAME, COLUMN_NAME, DATA_TYPE ...). Restrictions narrow the
// request; an empty or absent restriction does not.
//
// Tables:       TABLE_CATALOG TABLE_SCHEMA TABLE_NAME TABLE_TYPE ("TABLE", "VIEW" ...)
//               restrictions TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
// Columns:      TABLE_CATALOG TABLE_SCHEMA TABLE_NAME COLUMN_NAME POSITION DATA_TYPE (the
//               server's short type name: int4, varchar, char, numeric, timestamptz ...)
//               DATA_LENGTH DATA_PRECISION DATA_SCALE NULLABLE (1/0) DEFAULT_VALUE
//               restrictions TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME
// Indexes:      TABLE_CATALOG TABLE_SCHEMA TABLE_NAME INDEX_CATALOG INDEX_SCHEMA INDEX_NAME
//               UNIQUE (1/0) PRIMARY (1/0); restrictions TABLE_SCHEMA, TABLE_NAME, INDEX_NAME
// IndexColumns: TABLE_CATALOG TABLE_SCHEMA TABLE_NAME INDEX_CATALOG INDEX_SCHEMA INDEX_NAME
//               COLUMN_NAME COLUMN_POSITION SORT_ORDER ("ASC"/"DESC")
//               restrictions TABLE_SCHEMA, TABLE_NAME, INDEX_NAME
// Rows come in schema, table, (index,) position order.
#include "platform/UniQuery.h"

class TUniMetaData : public TUniQuery {
    MORVANE_OBJECT(TUniMetaData)
public:
    explicit TUniMetaData(TUniConnection* connection = nullptr) : TUniQuery(connection) {}

    QString MetaDataKind;
    TSpecificOptions Restrictions;

    // Runs the request; an unknown kind raises EUniError.
    void Open();

    // The request text of a kind (with ":name" parameters); '' for an unknown kind.
    static QString RequestSql(const QString& kind);
};
