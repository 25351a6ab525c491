#include "dataaccess/postgres/UPostgresDBDictionary.h"

#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "platform/UniQuery.h"

namespace {

TStringList firstColumn(TUniConnection* conn, const QString& sql)
{
    TStringList out;
    TUniQuery q(conn);
    q.SetSQL(sql);
    q.Open();
    for (; !q.Eof(); q.Next())
        out << q.Fields(0).AsString();
    return out;
}

bool isCharacterType(const QString& type)
{
    return type == QLatin1String("char") || type == QLatin1String("varchar") || type == QLatin1String("character varying")
        || type == QLatin1String("character");
}

}  // namespace

TStringList TPostgresDBDictionary::GetSchemas()
{
    return firstColumn(m_connection, QStringLiteral("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA"));
}

QString TPostgresDBDictionary::GetDefaultSchema()
{
    QString schema = QStringLiteral("public");
    try {
        TUniQuery q(m_connection);
        q.SetSQL(QStringLiteral("select current_schema()"));
        q.Open();
        if (!q.Eof() && !q.Fields(0).IsNull())
            schema = q.Fields(0).AsString().trimmed();
    } catch (const Exception&) {
    }
    return schema;
}

TStringList TPostgresDBDictionary::GetDatabases()
{
    return firstColumn(m_connection, QStringLiteral("SELECT datname FROM pg_database WHERE datistemplate = false"));
}

TStringList TPostgresDBDictionary::GetDBFieldTypes(const QString& schema, const QString& table)
{
    TStringList out;
    TUniQuery q(m_connection);
    // The rows INFORMATION_SCHEMA.COLUMNS gives for the table, by the view's own expressions
    // over the catalogue: the view joins every column of the database before it filters, which
    // takes a new session's first run tens of milliseconds.
    q.SetSQL(QStringLiteral(
        "SELECT a.attname AS COLUMN_NAME, "
        "CASE WHEN t.typtype = 'd' THEN "
        "  CASE WHEN bt.typelem <> 0 AND bt.typlen = -1 THEN 'ARRAY' "
        "       WHEN nbt.nspname = 'pg_catalog' THEN format_type(t.typbasetype, null) ELSE 'USER-DEFINED' END "
        "ELSE "
        "  CASE WHEN t.typelem <> 0 AND t.typlen = -1 THEN 'ARRAY' "
        "       WHEN nt.nspname = 'pg_catalog' THEN format_type(a.atttypid, null) ELSE 'USER-DEFINED' END "
        "END AS DATA_TYPE, "
        "information_schema._pg_char_max_length(information_schema._pg_truetypid(a.*, t.*), "
        "  information_schema._pg_truetypmod(a.*, t.*)) AS CHARACTER_MAXIMUM_LENGTH, "
        "information_schema._pg_numeric_precision(information_schema._pg_truetypid(a.*, t.*), "
        "  information_schema._pg_truetypmod(a.*, t.*)) AS NUMERIC_PRECISION, "
        "information_schema._pg_numeric_scale(information_schema._pg_truetypid(a.*, t.*), "
        "  information_schema._pg_truetypmod(a.*, t.*)) AS NUMERIC_SCALE "
        "FROM pg_attribute a JOIN pg_class c ON a.attrelid = c.oid JOIN pg_namespace nc ON c.relnamespace = nc.oid "
        "JOIN pg_type t ON a.atttypid = t.oid JOIN pg_namespace nt ON t.typnamespace = nt.oid "
        "LEFT JOIN (pg_type bt JOIN pg_namespace nbt ON bt.typnamespace = nbt.oid) "
        "  ON t.typtype = 'd' AND t.typbasetype = bt.oid "
        "WHERE nc.nspname = :p_schema AND c.relname = :p_table AND NOT pg_is_other_temp_schema(nc.oid) "
        "AND a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'v', 'f', 'p') "
        "AND (pg_has_role(c.relowner, 'USAGE') OR has_column_privilege(c.oid, a.attnum, 'SELECT, INSERT, UPDATE, REFERENCES')) "
        "ORDER BY a.attnum"));
    q.ParamByName(QStringLiteral("p_schema")).SetAsString(schema);
    q.ParamByName(QStringLiteral("p_table")).SetAsString(table);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString type = q.FieldByName(QStringLiteral("DATA_TYPE")).AsString().toLower();
        QString text = type;
        if (type == QLatin1String("decimal") || type == QLatin1String("numeric"))
            text += u'(' + q.FieldByName(QStringLiteral("NUMERIC_PRECISION")).AsString() + u','
                    + q.FieldByName(QStringLiteral("NUMERIC_SCALE")).AsString() + u')';
        else if (isCharacterType(type))
            text += u'(' + q.FieldByName(QStringLiteral("CHARACTER_MAXIMUM_LENGTH")).AsString() + u')';
        out << q.FieldByName(QStringLiteral("COLUMN_NAME")).AsString() + u'=' + text;
    }
    return out;
}

std::unique_ptr<TTableInfo> TPostgresDBDictionary::GetTableInfo(const QString& schema, const QString& table)
{
    TLog::Global()->Info(QStringLiteral("TPostgresDBDictionary.GetTableInfo: ") + schema + u'.' + table);
    auto info = std::make_unique<TTableInfo>();
    info->Schema = schema;
    info->TableName = table;

    TUniQuery q(m_connection);
    q.SetSQL(QStringLiteral(
        "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, "
        "NUMERIC_SCALE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:p_schema and TABLE_NAME =:p_table "
        "ORDER BY ORDINAL_POSITION"));
    q.ParamByName(QStringLiteral("p_schema")).SetAsString(schema);
    q.ParamByName(QStringLiteral("p_table")).SetAsString(table);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString name = q.FieldByName(QStringLiteral("COLUMN_NAME")).AsString();
        const QString type = q.FieldByName(QStringLiteral("DATA_TYPE")).AsString().toLower();
        QString text = type;
        if (type.contains(QLatin1String("decimal")) || type.contains(QLatin1String("numeric")))
            text += u'(' + q.FieldByName(QStringLiteral("NUMERIC_PRECISION")).AsString() + u','
                    + q.FieldByName(QStringLiteral("NUMERIC_SCALE")).AsString() + u')';
        else if (isCharacterType(type))
            text += u'(' + q.FieldByName(QStringLiteral("CHARACTER_MAXIMUM_LENGTH")).AsString() + u')';
        info->FieldNames << name;
        info->FieldTypes.SetValue(name, text);
        info->NotNulls.SetValue(name, TTableInfo::FlagText(q.FieldByName(QStringLiteral("IS_NULLABLE")).AsString()
                                                           == QLatin1String("NO")));
        info->DefaultValues.SetValue(name, q.FieldByName(QStringLiteral("COLUMN_DEFAULT")).AsString());
    }

    // Index columns in their order within the index.
    q.SetSQL(QStringLiteral(
        "select i.relname as index_name, a.attname as column_name,  ix.indisunique, ix.indisprimary  "
        "from pg_class t, pg_class i, pg_index ix, pg_attribute a, pg_namespace n  "
        "where t.oid = ix.indrelid and i.oid = ix.indexrelid and a.attrelid = t.oid  "
        "and a.attnum = ANY(ix.indkey) and n.oid=t.relnamespace and t.relkind in ('r', 'p')  "
        "and t.relname=:p_table and n.nspname=:p_schema "
        "order by i.relname, array_position(ix.indkey::int2[], a.attnum)"));
    q.ParamByName(QStringLiteral("p_schema")).SetAsString(schema);
    q.ParamByName(QStringLiteral("p_table")).SetAsString(table);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString column = q.FieldByName(QStringLiteral("column_name")).AsString();
        if (q.FieldByName(QStringLiteral("indisprimary")).AsBoolean()) {
            info->PrimaryKeys.SetValue(column, QStringLiteral("-1"));
            continue;
        }
        const QString index = q.FieldByName(QStringLiteral("index_name")).AsString();
        const QString cols = info->IndexColumns.Value(index);
        info->IndexColumns.SetValue(index, cols.isEmpty() ? column : cols + u',' + column);
        info->IndexKinds.SetValue(index, q.FieldByName(QStringLiteral("indisunique")).AsBoolean()
                                             ? QStringLiteral("UNIQUE")
                                             : QStringLiteral("NON_UNIQUE"));
    }
    return info;
}

bool TPostgresDBDictionary::GetTableOfOid(unsigned oid, QString& schema, QString& table, QHash<int, QString>& columns)
{
    columns.clear();
    TUniQuery q(m_connection);
    q.SetSQL(QStringLiteral("select n.nspname, c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                            "where c.oid = :p_oid and c.relkind in ('r', 'p')"));
    q.ParamByName(QStringLiteral("p_oid")).SetAsInteger(oid);
    q.Open();
    if (q.Eof())
        return false;
    schema = q.Fields(0).AsString();
    table = q.Fields(1).AsString();
    q.SetSQL(QStringLiteral("select attnum, attname from pg_attribute where attrelid = :p_oid and attnum > 0 "
                            "and not attisdropped"));
    q.ParamByName(QStringLiteral("p_oid")).SetAsInteger(oid);
    q.Open();
    for (; !q.Eof(); q.Next())
        columns.insert(int(q.Fields(0).AsLargeInt()), q.Fields(1).AsString());
    return true;
}
