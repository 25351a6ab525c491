/*
 * Reads schemas, relations, columns, keys and indexes of a PostgreSQL database, mostly straight
 * from the system catalogue. Every query runs on the connection held in m_connection, and schema
 * and table names are bound as parameters, so they are matched exactly, including case. The list
 * methods return plain names through two small helpers. GetTableDesign does the largest part: it
 * finds the relation's OID, then fills columns, constraints, key and indexes in that order, and
 * GetTableInfo is derived from its result. Apart from GetDefaultSchema, the methods here catch no
 * query errors.
 */
#include "dataaccess/postgres/UPostgresDBDictionary.h"

#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "platform/UniQuery.h"

namespace {

// Runs a query without parameters and collects its first column as text, in the order the server
// returns the rows; no rows give an empty list.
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

// Expects the lower-case type name without a length, as GetDBFieldTypes has it. "text" is not in
// the list, so it gets no length in brackets.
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

namespace {

// The condition is spliced into the SQL text as it is, so callers pass fixed fragments only; the
// schema name travels as a parameter. An unknown schema gives an empty list.
TStringList relationsOfSchema(TUniConnection* conn, const QString& schema, const QString& condition)
{
    TStringList out;
    TUniQuery q(conn);
    q.SetSQL(QStringLiteral("select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                            "where n.nspname = :p_schema and ")
             + condition + QStringLiteral(" order by c.relname"));
    q.ParamByName(QStringLiteral("p_schema")).SetAsString(schema);
    q.Open();
    for (; !q.Eof(); q.Next())
        out << q.Fields(0).AsString();
    return out;
}

}  // namespace

TStringList TPostgresDBDictionary::GetTables(const QString& schema)
{
    // The kinds are ordinary, partitioned and foreign tables; partitions are ordinary tables or
    // foreign ones themselves and are listed beside their parent.
    return relationsOfSchema(m_connection, schema, QStringLiteral("c.relkind in ('r', 'p', 'f')"));
}

TStringList TPostgresDBDictionary::GetViews(const QString& schema)
{
    // Plain and materialized views are listed together.
    return relationsOfSchema(m_connection, schema, QStringLiteral("c.relkind in ('v', 'm')"));
}

QStringList TPostgresDBDictionary::GetUnreadableObjects(const QString& schema)
{
    // Covers the kinds of GetTables and GetViews together and keeps those on which the current
    // user has no SELECT privilege for the whole table; a grant on single columns does not count.
    return relationsOfSchema(m_connection, schema,
                             QStringLiteral("c.relkind in ('r', 'p', 'f', 'v', 'm') "
                                            "and not has_table_privilege(c.oid, 'SELECT')"));
}

QString TPostgresDBDictionary::GetDefaultSchema()
{
    // "public" stays the answer when the query fails and when current_schema() is null, which
    // happens if no schema of the search path exists. The caller gets no sign that the name is a
    // fallback.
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
    // Template databases such as template0 and template1 are left out.
    return firstColumn(m_connection, QStringLiteral("SELECT datname FROM pg_database WHERE datistemplate = false"));
}

TStringList TPostgresDBDictionary::GetDBFieldTypes(const QString& schema, const QString& table)
{
    // The result holds one "name=type" line per column, in column order. Materialized views are
    // not among the relation kinds of the query, so they give an empty list here although
    // GetTableDesign reads them.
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
        // Lower case also turns the query's 'ARRAY' and 'USER-DEFINED' into "array" and
        // "user-defined". A domain over a built-in type arrives under its base type.
        const QString type = q.FieldByName(QStringLiteral("DATA_TYPE")).AsString().toLower();
        QString text = type;
        // format_type was called with a null modifier and so leaves the size out, which is added
        // here: precision 10 and scale 2 give "numeric(10,2)", and length 20 gives "character
        // varying(20)".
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
    // Nothing is raised here for an unknown table; the result is then made from a design that
    // holds only the schema and the table name.
    return GetTableDesign(schema, table).ToTableInfo();
}

namespace {

// The name the server gives the sequence of a serial column: table_column_seq, the longer of
// the two names shortened first while the whole would pass 63 bytes (whole characters kept).
QString serialSequenceName(const QString& table, const QString& column)
{
    // Lengths are counted in UTF-8 bytes, because the server's limit is in bytes and not in
    // characters.
    const QByteArray a = table.toUtf8(), b = column.toUtf8();
    qsizetype na = a.size(), nb = b.size();
    // The 5 is the "_" between the names plus "_seq", leaving 58 bytes for both. Names of 40 and
    // 30 bytes shrink to 30 and 30 first, then in turns to 29 and 29, and the whole is 63 bytes
    // long. On a tie the column name gives way first.
    while (na + nb > 63 - 5) {
        if (na > nb)
            --na;
        else
            --nb;
    }
    // A byte of the form 10xxxxxx continues a character, so a cut in front of one would split it.
    // The cut moves back to that character's first byte, which drops the character whole; a name
    // that was not shortened is left alone.
    auto clip = [](const QByteArray& bytes, qsizetype n) {
        while (n > 0 && n < bytes.size() && (uchar(bytes[n]) & 0xC0) == 0x80)
            --n;
        return bytes.left(n);
    };
    return QString::fromUtf8(clip(a, na) + '_' + clip(b, nb) + "_seq");
}

// "serial" for a column whose default takes the next value of the sequence the column owns
// under the name a serial column's sequence gets; else the type as it is.
QString serialType(const QString& type)
{
    // The names are compared in the spelling format_type uses, so "int4" or "int8" would not
    // match.
    if (type == QLatin1String("integer"))
        return QStringLiteral("serial");
    if (type == QLatin1String("bigint"))
        return QStringLiteral("bigserial");
    if (type == QLatin1String("smallint"))
        return QStringLiteral("smallserial");
    // An empty result means the type has no serial form; GetTableDesign uses it to rule such
    // columns out before it looks at their default.
    return QString();
}

}  // namespace

TTableDesign TPostgresDBDictionary::GetTableDesign(const QString& schema, const QString& table)
{
    // Schema and name are filled in before the lookup, so an unknown relation returns a design
    // with these two and no columns. A caller can tell the case by the empty column list.
    TTableDesign design;
    design.Schema = schema;
    design.TableName = table;

    TUniQuery q(m_connection);
    // Unlike GetDBFieldTypes, this lookup includes materialized views.
    q.SetSQL(QStringLiteral("select c.oid from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                            "where n.nspname = :p_schema and c.relname = :p_table "
                            "and c.relkind in ('r', 'p', 'f', 'v', 'm')"));
    q.ParamByName(QStringLiteral("p_schema")).SetAsString(schema);
    q.ParamByName(QStringLiteral("p_table")).SetAsString(table);
    q.Open();
    if (q.Eof())
        return design;
    const qint64 oid = q.Fields(0).AsLargeInt();
    // Every further request is about the table's OID.
    auto openFor = [&q, oid](const QString& sql) {
        // One query object serves all requests, so each call replaces the previous result and a
        // loop must have read its rows before the next call. The parameter is bound after SetSQL
        // because it belongs to the new text.
        q.SetSQL(sql);
        q.ParamByName(QStringLiteral("p_oid")).SetAsInteger(oid);
        q.Open();
    };

    // Columns: the type with its modifiers as the server writes it, identity and generated
    // columns in their own words, a collation other than the type's, the default expression.
    openFor(QStringLiteral(
        "select a.attname, format_type(a.atttypid, a.atttypmod) as type_text, a.attnotnull, a.attidentity, "
        "a.attgenerated, pg_get_expr(d.adbin, d.adrelid) as default_expr, "
        "case when a.attcollation <> 0 and a.attcollation <> t.typcollation then "
        "  case when pg_collation_is_visible(co.oid) then quote_ident(co.collname) "
        "       else quote_ident(cn.nspname) || '.' || quote_ident(co.collname) end end as collation_name, "
        "(select format('nextval(%L::regclass)', s.oid::regclass::text) from pg_depend dep "
        "  join pg_class s on s.oid = dep.objid where dep.classid = 'pg_class'::regclass "
        "  and dep.refclassid = 'pg_class'::regclass and dep.refobjid = a.attrelid and dep.refobjsubid = a.attnum "
        "  and dep.deptype = 'a' and s.relkind = 'S' and s.relnamespace = c.relnamespace limit 1) as serial_default, "
        "(select s.relname from pg_depend dep join pg_class s on s.oid = dep.objid "
        "  where dep.classid = 'pg_class'::regclass and dep.refclassid = 'pg_class'::regclass "
        "  and dep.refobjid = a.attrelid and dep.refobjsubid = a.attnum and dep.deptype = 'a' and s.relkind = 'S' "
        "  and s.relnamespace = c.relnamespace limit 1) as serial_name "
        "from pg_attribute a join pg_class c on c.oid = a.attrelid join pg_type t on t.oid = a.atttypid "
        "left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
        "left join pg_collation co on co.oid = a.attcollation left join pg_namespace cn on cn.oid = co.collnamespace "
        "where a.attrelid = :p_oid and a.attnum > 0 and not a.attisdropped order by a.attnum"));
    for (; !q.Eof(); q.Next()) {
        TColumnDesign c;
        c.Name = q.FieldByName(QStringLiteral("attname")).AsString();
        c.Type = q.FieldByName(QStringLiteral("type_text")).AsString();
        c.NotNull = q.FieldByName(QStringLiteral("attnotnull")).AsBoolean();
        // pg_attrdef holds both ordinary defaults and the expressions of generated columns, so
        // what this text means is settled by the branches below.
        const QString expression = q.FieldByName(QStringLiteral("default_expr")).AsString();
        const QString identity = q.FieldByName(QStringLiteral("attidentity")).AsString();
        const QString generated = q.FieldByName(QStringLiteral("attgenerated")).AsString();
        // The collation goes directly behind the type, ahead of any identity or generated clause
        // appended further down.
        if (!q.FieldByName(QStringLiteral("collation_name")).IsNull())
            c.Type += QStringLiteral(" collate ") + q.FieldByName(QStringLiteral("collation_name")).AsString();
        // The server marks an identity column "a" for always and "d" for by default, and leaves
        // the mark empty for other columns.
        if (identity == QLatin1String("a") || identity == QLatin1String("d")) {
            c.Type += identity == QLatin1String("a") ? QStringLiteral(" generated always as identity")
                                                     : QStringLiteral(" generated by default as identity");
        } else if (generated == QLatin1String("s")) {
            // The expression becomes part of the type text and Default stays empty, so it is not
            // given a second time as a default.
            c.Type += QStringLiteral(" generated always as (") + expression + QStringLiteral(") stored");
        } else if (!serialType(c.Type).isEmpty() && !expression.isEmpty()
                   && expression == q.FieldByName(QStringLiteral("serial_default")).AsString()
                   && q.FieldByName(QStringLiteral("serial_name")).AsString() == serialSequenceName(table, c.Name)) {
            // All conditions must hold: for table "orders" and column "id" of type integer, the
            // default must be the next value of the owned sequence and that sequence must be named
            // "orders_id_seq". The column then becomes "serial" with no Default. With a sequence
            // of another name it stays "integer" and keeps its nextval default, so the name is not
            // lost.
            c.Type = serialType(c.Type);
        } else {
            c.Default = expression;
        }
        design.Columns << c;
    }

    // The key (its name and columns in key order) and the other constraints as the server
    // writes them.
    openFor(QStringLiteral("select con.conname, con.contype, pg_get_constraintdef(con.oid) as def "
                           "from pg_constraint con where con.conrelid = :p_oid "
                           "and con.contype in ('p', 'u', 'c', 'f', 'x') "
                           "order by case con.contype when 'p' then 0 else 1 end, con.conname"));
    for (; !q.Eof(); q.Next()) {
        const QString name = q.FieldByName(QStringLiteral("conname")).AsString();
        // Only the key's name is taken here; its columns come from the next query. Unique, check,
        // foreign key and exclusion constraints keep their full definition text.
        if (q.FieldByName(QStringLiteral("contype")).AsString() == QLatin1String("p"))
            design.PrimaryKeyName = name;
        else
            design.Constraints << TConstraintDesign{name, q.FieldByName(QStringLiteral("def")).AsString()};
    }
    openFor(QStringLiteral("select a.attname from pg_constraint con "
                           "cross join lateral unnest(con.conkey) with ordinality k(attnum, ord) "
                           "join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.attnum "
                           "where con.conrelid = :p_oid and con.contype = 'p' order by k.ord"));
    // The rows follow the position within the key, not within the table: a key (b, a) on columns
    // a, b gives PrimaryKeyOrder b, a.
    for (; !q.Eof(); q.Next()) {
        const QString key = q.Fields(0).AsString();
        design.PrimaryKeyOrder << key;
        // The columns must have been read by now, since the flag is set on the designs already in
        // the list.
        for (TColumnDesign& c : design.Columns)
            if (c.Name == key)
                c.PrimaryKey = true;
    }

    // Indexes other than those of the key and the constraints: their key columns (an
    // expression as the server writes it) and their definition after the table's name.
    openFor(QStringLiteral(
        "select i.relname, ix.indisunique, pg_get_indexdef(i.oid) as def, "
        "'CREATE ' || case when ix.indisunique then 'UNIQUE ' else '' end || 'INDEX ' || quote_ident(i.relname) "
        "  || ' ON ' as head, "
        "quote_ident(n.nspname) || '.' || quote_ident(t.relname) || ' ' as target, "
        "array_to_string(array(select pg_get_indexdef(i.oid, k, true) from generate_series(1, ix.indnkeyatts) k "
        "  order by k), ',') as cols "
        "from pg_index ix join pg_class i on i.oid = ix.indexrelid join pg_class t on t.oid = ix.indrelid "
        "join pg_namespace n on n.oid = t.relnamespace where ix.indrelid = :p_oid "
        "and not exists (select 1 from pg_constraint con where con.conindid = ix.indexrelid "
        "  and con.conrelid = ix.indrelid and con.contype in ('p', 'u', 'x')) "
        "order by i.relname"));
    for (; !q.Eof(); q.Next()) {
        TIndexDesign x;
        x.Name = q.FieldByName(QStringLiteral("relname")).AsString();
        // A comma-joined text of the key columns only; columns that merely ride along through
        // INCLUDE appear in Definition.
        x.Columns = q.FieldByName(QStringLiteral("cols")).AsString();
        x.Kind = q.FieldByName(QStringLiteral("indisunique")).AsBoolean() ? TIndexKind::Unique : TIndexKind::NonUnique;
        QString rest = q.FieldByName(QStringLiteral("def")).AsString();
        const QString head = q.FieldByName(QStringLiteral("head")).AsString();
        const QString target = q.FieldByName(QStringLiteral("target")).AsString();
        // The server's text is cut from the front in steps. "CREATE UNIQUE INDEX ix ON public.t
        // USING btree (a)" loses the head up to "ON ", then "public.t ", and leaves "USING btree
        // (a)". If a prefix does not match, Definition stays empty while name, columns and kind
        // are still reported.
        if (rest.startsWith(head)) {
            rest = rest.mid(head.size());
            // The server writes ONLY in front of the table name for an index of a partitioned
            // table; 5 is the length of the word with its blank.
            if (rest.startsWith(QLatin1String("ONLY ")))
                rest = rest.mid(5);
            if (rest.startsWith(target))
                x.Definition = rest.mid(target.size());
        }
        design.Indexes << x;
    }
    return design;
}

bool TPostgresDBDictionary::GetTableOfOid(unsigned oid, QString& schema, QString& table, QHash<int, QString>& columns)
{
    // The map is emptied even when the call goes on to return false; schema and table then keep
    // the caller's values.
    columns.clear();
    TUniQuery q(m_connection);
    // Only ordinary and partitioned tables count, so the OID of a view or a foreign table returns
    // false.
    q.SetSQL(QStringLiteral("select n.nspname, c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                            "where c.oid = :p_oid and c.relkind in ('r', 'p')"));
    q.ParamByName(QStringLiteral("p_oid")).SetAsInteger(oid);
    q.Open();
    if (q.Eof())
        return false;
    // Both names are read before the query object is given its second statement, which replaces
    // this row.
    schema = q.Fields(0).AsString();
    table = q.Fields(1).AsString();
    q.SetSQL(QStringLiteral("select attnum, attname from pg_attribute where attrelid = :p_oid and attnum > 0 "
                            "and not attisdropped"));
    q.ParamByName(QStringLiteral("p_oid")).SetAsInteger(oid);
    q.Open();
    // The map is keyed by the server's column number, not by a running position. Dropped columns
    // leave gaps: after the second of three is dropped, the keys are 1 and 3.
    for (; !q.Eof(); q.Next())
        columns.insert(int(q.Fields(0).AsLargeInt()), q.Fields(1).AsString());
    return true;
}
