/*
 * Answers questions about the database's tables, columns and indexes by running a fixed catalogue
 * query as an ordinary TUniQuery. Open turns MetaDataKind into SQL through RequestSql, gives it to
 * SetSQL so that the named parameters exist, fills them from Restrictions and opens the query. In
 * the SQL an empty parameter switches its own condition off, so one text serves wide and narrow
 * requests alike.
 */
#include "platform/UniMetaData.h"

#include "platform/Exceptions.h"

namespace {

// The filter on the type repeats the case expression of the result column, so a restriction of
// TABLE finds base tables and BASE TABLE finds nothing. Its upper() lets "view" match VIEW; the
// other restrictions compare case-sensitively.
const char* const kTables = R"(select table_catalog::text as "TABLE_CATALOG",
 table_schema::text as "TABLE_SCHEMA", table_name::text as "TABLE_NAME",
 (case table_type when 'BASE TABLE' then 'TABLE' else table_type end)::text as "TABLE_TYPE"
from information_schema.tables
where (:TABLE_CATALOG::text = '' or table_catalog::text = :TABLE_CATALOG::text)
 and (:TABLE_SCHEMA::text = '' or table_schema::text = :TABLE_SCHEMA::text)
 and (:TABLE_NAME::text = '' or table_name::text = :TABLE_NAME::text)
 and (:TABLE_TYPE::text = ''
      or (case table_type when 'BASE TABLE' then 'TABLE' else table_type end)::text = upper(:TABLE_TYPE::text))
order by table_schema, table_name)";

const char* const kColumns = R"(select c.table_catalog::text as "TABLE_CATALOG",
 c.table_schema::text as "TABLE_SCHEMA", c.table_name::text as "TABLE_NAME",
 c.column_name::text as "COLUMN_NAME", c.ordinal_position::int as "POSITION",
 (case c.udt_name when 'bpchar' then 'char' else c.udt_name end)::text as "DATA_TYPE", c.character_maximum_length::int as "DATA_LENGTH",
 c.numeric_precision::int as "DATA_PRECISION", c.numeric_scale::int as "DATA_SCALE",
 (case c.is_nullable when 'YES' then 1 else 0 end) as "NULLABLE",
 c.column_default::text as "DEFAULT_VALUE"
from information_schema.columns c
where (:TABLE_CATALOG::text = '' or c.table_catalog::text = :TABLE_CATALOG::text)
 and (:TABLE_SCHEMA::text = '' or c.table_schema::text = :TABLE_SCHEMA::text)
 and (:TABLE_NAME::text = '' or c.table_name::text = :TABLE_NAME::text)
 and (:COLUMN_NAME::text = '' or c.column_name::text = :COLUMN_NAME::text)
order by c.table_schema, c.table_name, c.ordinal_position)";

// information_schema describes no indexes, so this request and the next read the pg_catalog
// tables.
const char* const kIndexes = R"(select current_database()::text as "TABLE_CATALOG",
 n.nspname::text as "TABLE_SCHEMA", t.relname::text as "TABLE_NAME",
 current_database()::text as "INDEX_CATALOG", n.nspname::text as "INDEX_SCHEMA",
 i.relname::text as "INDEX_NAME", (case when ix.indisunique then 1 else 0 end) as "UNIQUE",
 (case when ix.indisprimary then 1 else 0 end) as "PRIMARY"
from pg_index ix
 join pg_class t on t.oid = ix.indrelid
 join pg_class i on i.oid = ix.indexrelid
 join pg_namespace n on n.oid = t.relnamespace
where (:TABLE_SCHEMA::text = '' or n.nspname::text = :TABLE_SCHEMA::text)
 and (:TABLE_NAME::text = '' or t.relname::text = :TABLE_NAME::text)
 and (:INDEX_NAME::text = '' or i.relname::text = :INDEX_NAME::text)
order by n.nspname, t.relname, i.relname)";

// k.ord counts from 1 but indoption from 0, hence the - 1: the second index column reads
// indoption[1], whose lowest bit means descending. An expression in an index has attnum 0, which
// matches no pg_attribute row, so it gives no row and leaves a gap in COLUMN_POSITION.
const char* const kIndexColumns = R"(select current_database()::text as "TABLE_CATALOG",
 n.nspname::text as "TABLE_SCHEMA", t.relname::text as "TABLE_NAME",
 current_database()::text as "INDEX_CATALOG", n.nspname::text as "INDEX_SCHEMA",
 i.relname::text as "INDEX_NAME", a.attname::text as "COLUMN_NAME",
 k.ord::int as "COLUMN_POSITION",
 (case when (ix.indoption[k.ord - 1] & 1) = 1 then 'DESC' else 'ASC' end) as "SORT_ORDER"
from pg_index ix
 join pg_class t on t.oid = ix.indrelid
 join pg_class i on i.oid = ix.indexrelid
 join pg_namespace n on n.oid = t.relnamespace
 cross join lateral unnest(ix.indkey::int2[]) with ordinality as k(attnum, ord)
 join pg_attribute a on a.attrelid = t.oid and a.attnum = k.attnum
where (:TABLE_SCHEMA::text = '' or n.nspname::text = :TABLE_SCHEMA::text)
 and (:TABLE_NAME::text = '' or t.relname::text = :TABLE_NAME::text)
 and (:INDEX_NAME::text = '' or i.relname::text = :INDEX_NAME::text)
order by n.nspname, t.relname, i.relname, k.ord)";

}  // namespace

QString TUniMetaData::RequestSql(const QString& kind)
{
    if (kind.compare(QLatin1String("Tables"), Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(kTables);
    if (kind.compare(QLatin1String("Columns"), Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(kColumns);
    if (kind.compare(QLatin1String("Indexes"), Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(kIndexes);
    if (kind.compare(QLatin1String("IndexColumns"), Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(kIndexColumns);
    return QString();
}

void TUniMetaData::Open()
{
    const QString sql = RequestSql(MetaDataKind);
    // Checked before SetSQL, so an unknown kind leaves the previous text and rows as they were.
    if (sql.isEmpty())
        throw EUniError(QStringLiteral("Unknown metadata kind: ") + MetaDataKind);
    SetSQL(sql);
    for (int i = 0; i < ParamCount(); ++i) {
        TUniParam& p = Param(i);
        // An empty string must be sent here, not NULL: NULL = '' is not true in SQL and would
        // filter out every row. The loop goes by the parameters of the text, so a restriction the
        // kind does not know is ignored.
        p.SetAsString(Restrictions.Value(p.Name()));
    }
    // Qualified, because a plain Open() would call this method again.
    TUniQuery::Open();
}
