// The PostgreSQL dictionary on a fixture schema with an awkward name: columns in table
// order with their type texts and flags, keys, indexes, tables, views and schemas, and a
// table's design as its statements would write it.
#include "support/PgTestSchema.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "dataaccess/postgres/UPostgresDBDictionary.h"
#include "dataaccess/db/UTableDesign.h"
#include "platform/UniConnection.h"
#include "platform/UniQuery.h"

#include <gtest/gtest.h>

// Every test gets a table, a view and three indexes made anew in its own schema, and a dictionary
// over one open connection. Members are destroyed in the reverse of their declaration order, so
// dict goes before the conn it was made from, and conn before schema; keep that order when adding
// members.
class PostgresDictionary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because pg is what the schema and the connection below are set up from.
        REQUIRE_PG_IN(pg)
        RegisterPostgresDBClasses();
        // The blank and the capitals mean that a statement must quote this name. Statements take
        // schema->quoted(), while the dictionary is given the bare schema->name() and has to do
        // its own quoting.
        schema = std::make_unique<ScopedPgSchema>(pg, QStringLiteral("Sales Data"));
        testenv::configure(conn, pg);
        conn.Connect();
        const QString s = schema->quoted();
        // The columns cover the cases the tests compare: a two-column key whose columns are not
        // declared not null, numeric and varchar both with and without a size, both timestamp
        // kinds, and a default holding a doubled quote.
        conn.ExecSQL(QStringLiteral(
            "create table %1.\"Orders\" (id int, line int, code varchar(50) not null, a int, b int, "
            "amount numeric(10,2), price numeric, note varchar, ts timestamp default now(), "
            "tstz timestamp with time zone, flag char(3) default 'x''y', primary key (id, line))").arg(s));
        // On (b, a), against the table's order of a before b. Together with ux_a_b on (a, b), this
        // shows whether index columns come in the index's order: a dictionary listing them in
        // table order would report both indexes as a,b.
        conn.ExecSQL(QStringLiteral("create unique index ux_ab on %1.\"Orders\" (b, a)").arg(s));
        conn.ExecSQL(QStringLiteral("create index ix_code on %1.\"Orders\" (code)").arg(s));
        conn.ExecSQL(QStringLiteral("create unique index ux_a_b on %1.\"Orders\" (a, b)").arg(s));
        conn.ExecSQL(QStringLiteral("create view %1.v_orders as select id from %1.\"Orders\"").arg(s));
        dict = TDBObjectFactory::NewDBDictionary(&conn);
    }

    testenv::PgParams pg;
    std::unique_ptr<ScopedPgSchema> schema;
    TUniConnection conn;
    std::unique_ptr<TDBDictionary> dict;
};

TEST_F(PostgresDictionary, TableInfoOfAFixtureTable)
{
    auto info = dict->GetTableInfo(schema->name(), QStringLiteral("Orders"));
    EXPECT_EQ(info->Schema, schema->name());
    EXPECT_EQ(info->TableName, QStringLiteral("Orders"));
    EXPECT_EQ(info->FieldNames.join(u','), QStringLiteral("id,line,code,a,b,amount,price,note,ts,tstz,flag"));
    // The types come back in the server's long spelling: int as integer, varchar(50) as character
    // varying(50), char(3) as character(3). An unsized numeric or varchar has no parentheses here,
    // unlike in GetDBFieldTypes, which writes numeric(,) for it.
    EXPECT_EQ(info->FieldTypes.join(u'|'),
              QStringLiteral("id=integer|line=integer|code=character varying(50)|a=integer|b=integer|"
                             "amount=numeric(10,2)|price=numeric|note=character varying|"
                             "ts=timestamp without time zone|tstz=timestamp with time zone|flag=character(3)"));
    // Flags are texts, "-1" for yes and "0" for no. The id column was created without "not null"
    // and gets its flag from being part of the primary key.
    EXPECT_EQ(info->NotNulls.Value(QStringLiteral("id")), QStringLiteral("-1"));
    EXPECT_EQ(info->NotNulls.Value(QStringLiteral("code")), QStringLiteral("-1"));
    EXPECT_EQ(info->NotNulls.Value(QStringLiteral("note")), QStringLiteral("0"));
    EXPECT_EQ(info->PrimaryKeys.join(u'|'), QStringLiteral("id=-1|line=-1"));
    // The list is in order of index name, not of creation: ux_ab was made first and comes last.
    // The index behind the primary key is left out, whereas the base class's road does report it
    // as Orders_pkey.
    EXPECT_EQ(info->IndexColumns.join(u'|'), QStringLiteral("ix_code=code|ux_a_b=a,b|ux_ab=b,a"));
    EXPECT_EQ(info->IndexKinds.join(u'|'), QStringLiteral("ix_code=NON_UNIQUE|ux_a_b=UNIQUE|ux_ab=UNIQUE"));
    EXPECT_EQ(info->DefaultValues.Value(QStringLiteral("ts")), QStringLiteral("now()"));
    // A default is read back as the server's own expression, not as it was typed: the quote stays
    // doubled and a cast is added, bpchar being the server's internal name for char(n).
    EXPECT_EQ(info->DefaultValues.Value(QStringLiteral("flag")), QStringLiteral("'x''y'::bpchar"));
    EXPECT_TRUE(info->AutoIncrements.isEmpty());

    EXPECT_EQ(dict->GetDBFieldTypes(schema->name(), QStringLiteral("Orders")).mid(0, 3).join(u'|'),
              QStringLiteral("id=integer|line=integer|code=character varying(50)"));
    // Names are compared with their case, so "orders" does not find "Orders". An unknown table
    // gives an info object with empty lists rather than null, which is why the result is used
    // without a check.
    EXPECT_TRUE(dict->GetTableInfo(schema->name(), QStringLiteral("orders"))->FieldNames.isEmpty());
}

// What a design reads as the statements would write it: serial for a column with the
// sequence a serial column gets, identity and generated columns, a collation, the key's own
// name and order, the other constraints, an index's definition; names with blanks and case.
TEST_F(PostgresDictionary, TheDesignOfATableIsAsItsStatementsWouldWriteIt)
{
    const QString s = schema->quoted();
    // The serial column makes the sequence "Order Lines_id_seq", which the seq column then uses in
    // its default; the schema goes into both places marked %1. "Who" and who differ only in case,
    // so any lookup that ignores case would mix the two up.
    conn.ExecSQL(QStringLiteral(
        "create table %1.\"Order Lines\" (id serial, \"Who\" varchar(40) not null default 'n/a', "
        "who text collate \"C\", seq int default nextval('%1.\"Order Lines_id_seq\"'), "
        "ident bigint generated always as identity, qty int default 1, total int generated always as (qty * 2) stored, "
        "constraint \"Key of Lines\" primary key (\"Who\", id), constraint qty_positive check (qty > 0), "
        "constraint who_once unique (who))").arg(s));
    // A descending column, an expression and a condition, none of which a plain list of column
    // names can hold; Definition has to carry them.
    conn.ExecSQL(QStringLiteral("create index \"ix Who\" on %1.\"Order Lines\" (\"Who\" desc, lower(who)) where qty > 1").arg(s));
    const TTableDesign d = dict->GetTableDesign(schema->name(), QStringLiteral("Order Lines"));
    QStringList columns;
    // Each column becomes one text of name, type, default and "nn". The four values go into a
    // single arg call, which fills all places in one pass, so a percent sign in a default would
    // not be taken for a place to fill.
    for (const TColumnDesign& c : d.Columns)
        columns << QStringLiteral("%1|%2|%3|%4").arg(c.Name, c.Type, c.Default, c.NotNull ? "nn" : "");
    // For id the nextval default is folded back into "serial" and its default stays empty.
    // Collation, identity and generation expression are part of the type text, not of the default.
    // The ident column is not null without having been declared so, since an identity column
    // implies it.
    EXPECT_EQ(columns, QStringList({
                           "id|serial||nn",
                           "Who|character varying(40)|'n/a'::character varying|nn",
                           "who|text collate \"C\"||",
                           // another column's use of the sequence is a default like any other
                           QStringLiteral("seq|integer|nextval('%1.\"Order Lines_id_seq\"'::regclass)|").arg(s),
                           "ident|bigint generated always as identity||nn",
                           "qty|integer|1|",
                           "total|integer generated always as ((qty * 2)) stored||",
                       }));
    EXPECT_EQ(d.PrimaryKeyName, QStringLiteral("Key of Lines"));
    // The key's order, "Who" before id, is the reverse of the order in the table.
    EXPECT_EQ(d.PrimaryKeyColumns(), QStringList({"Who", "id"}));
    // An ASSERT and not an EXPECT, since the lines below index into the list. The primary key is
    // not counted here; it has its own fields in the design.
    ASSERT_EQ(d.Constraints.size(), 2);
    EXPECT_EQ(d.Constraints[0].Name + u'|' + d.Constraints[0].Definition, QStringLiteral("qty_positive|CHECK ((qty > 0))"));
    EXPECT_EQ(d.Constraints[1].Name + u'|' + d.Constraints[1].Definition, QStringLiteral("who_once|UNIQUE (who)"));
    ASSERT_EQ(d.Indexes.size(), 1) << "the key's and the constraint's indexes are theirs";
    EXPECT_EQ(d.Indexes[0].Name, QStringLiteral("ix Who"));
    // Columns keeps the expression but drops the sort direction and the condition. Definition
    // keeps all of it and starts at USING, so the index's name and table are not in it.
    EXPECT_EQ(d.Indexes[0].Columns, QStringLiteral("\"Who\",lower(who)"));
    EXPECT_EQ(d.Indexes[0].Kind, TIndexKind::NonUnique);
    EXPECT_EQ(d.Indexes[0].Definition, QStringLiteral("USING btree (\"Who\" DESC, lower(who)) WHERE (qty > 1)"));
    EXPECT_TRUE(dict->GetTableDesign(schema->name(), QStringLiteral("order lines")).Columns.isEmpty());
}

TEST_F(PostgresDictionary, ListsAndStandardQueries)
{
    const QString s = schema->name();
    // The view must not turn up among the tables, nor the table among the views.
    EXPECT_EQ(dict->GetTables(s).join(u','), QStringLiteral("Orders"));
    EXPECT_EQ(dict->GetViews(s).join(u','), QStringLiteral("v_orders"));
    EXPECT_TRUE(dict->GetSchemas().contains(s));
    EXPECT_EQ(dict->GetDefaultSchema(), QStringLiteral("public"));
    // GetDatabases is called through the PostgreSQL class. The cast is unchecked and relies on the
    // factory having made a TPostgresDBDictionary for this connection.
    EXPECT_TRUE(static_cast<TPostgresDBDictionary*>(dict.get())->GetDatabases().contains(pg.database));
    EXPECT_EQ(dict->GetSelectAllSql(s, QStringLiteral("Orders")), QStringLiteral("select * from \"%1\".\"Orders\"").arg(s));
    // With no schema, the prefix and its dot are both left out.
    EXPECT_EQ(dict->GetSelectCountSql(QString(), QStringLiteral("t")), QStringLiteral("select count(1) from \"t\""));
    EXPECT_EQ(dict->GetFieldNames(s, QStringLiteral("Orders")).size(), 11);
    EXPECT_TRUE(dict->GetFieldNames(s, QStringLiteral("missing")).isEmpty());
    EXPECT_EQ(dict->GetConnectionCaption(),
              QStringLiteral("%1@%2:%3:%4").arg(pg.user, pg.host, pg.port, pg.database));
    EXPECT_TRUE(dict->HasSchemas());
    // HasSchemas follows the connection's provider name as it is at the time of the call, not as
    // it was when the dictionary was made. The name is put back afterwards, before the connection
    // is destroyed.
    conn.ProviderName = QStringLiteral("SQLite");
    EXPECT_FALSE(dict->HasSchemas());
    conn.ProviderName = QStringLiteral("PostgreSQL");
}

// The qualified call skips the PostgreSQL override and runs the base version. The two differ in
// spelling: this road gives varchar(50) and char(3) where the override gives character varying(50)
// and character(3).
TEST_F(PostgresDictionary, MetadataRoadOfTheBaseClass)
{
    // The catalogue-request road that other kinds take gives the same columns and indexes.
    auto info = dict->TDBDictionary::GetTableInfo(schema->name(), QStringLiteral("Orders"));
    EXPECT_EQ(info->FieldNames.join(u','), QStringLiteral("id,line,code,a,b,amount,price,note,ts,tstz,flag"));
    EXPECT_EQ(info->FieldTypes.Value(QStringLiteral("amount")), QStringLiteral("numeric(10,2)"));
    EXPECT_EQ(info->FieldTypes.Value(QStringLiteral("code")), QStringLiteral("varchar(50)"));
    EXPECT_EQ(info->FieldTypes.Value(QStringLiteral("flag")), QStringLiteral("char(3)"));
    EXPECT_EQ(info->NotNulls.Value(QStringLiteral("code")), QStringLiteral("-1"));
    EXPECT_EQ(info->IndexColumns.Value(QStringLiteral("ux_ab")), QStringLiteral("b,a"));
    EXPECT_EQ(info->IndexKinds.Value(QStringLiteral("Orders_pkey")), QStringLiteral("UNIQUE"));
}

// The dictionary's answer is checked twice: against the server's own view, and against a fixed
// text, so that a mistake shared by the dictionary and the loop building the expected list still
// shows.
TEST_F(PostgresDictionary, FieldTypesAreThoseOfTheInformationSchema)
{
    // Every kind of column the view names its own way: domains (over a built-in type and over
    // an array), arrays, enums, sized and unsized texts and numbers, a dropped column.
    const QString s = schema->name();
    const QString quoted = schema->quoted();
    conn.ExecSQL(QStringLiteral("create domain %1.code as varchar(12)").arg(quoted));
    conn.ExecSQL(QStringLiteral("create domain %1.codes as int[]").arg(quoted));
    conn.ExecSQL(QStringLiteral("create type %1.mood as enum ('ok', 'sad')").arg(quoted));
    conn.ExecSQL(QStringLiteral(
        "create table %1.kinds (a smallint, b bigint, c real, d double precision, e numeric, f numeric(7,3), "
        "g char(2), h varchar, i varchar(9), j text, k bytea, l int[], m %1.code, n %1.codes, o %1.mood, "
        "p timestamptz(3), q time(2), r interval, gone int, s boolean)").arg(quoted));
    // The gone column stood between r and s. The server keeps a dropped column's place in its
    // numbering, so s stays at position 20, and the list must neither show gone nor stop at the
    // gap.
    conn.ExecSQL(QStringLiteral("alter table %1.kinds drop column gone").arg(quoted));
    TUniQuery q(&conn);
    q.SetSQL(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE "
                            "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = :s AND TABLE_NAME = 'kinds' "
                            "ORDER BY ORDINAL_POSITION"));
    q.ParamByName(QStringLiteral("s")).SetAsString(s);
    q.Open();
    // The view's rows written as the dictionary writes them: types in lower case, numbers with
    // precision and scale, characters with their length.
    QStringList expected;
    for (; !q.Eof(); q.Next()) {
        // The view writes some kinds in capitals, such as ARRAY and USER-DEFINED.
        const QString type = q.Fields(1).AsString().toLower();
        QString text = q.Fields(0).AsString() + u'=' + type;
        // Only numeric takes precision and scale, though the view fills the precision for integers
        // as well. The prefix "character" covers both the fixed and the varying kind. A null size
        // reads as an empty text, hence numeric(,) for e and character varying() for h.
        if (type == QLatin1String("numeric"))
            text += u'(' + q.Fields(3).AsString() + u',' + q.Fields(4).AsString() + u')';
        else if (type.startsWith(QLatin1String("character")))
            text += u'(' + q.Fields(2).AsString() + u')';
        expected << text;
    }
    const QStringList got = dict->GetDBFieldTypes(s, QStringLiteral("kinds"));
    EXPECT_EQ(got.join(u','), expected.join(u','));
    // A domain shows the type under it: m is character varying(12), and n, a domain over int[], is
    // array just like l. The enum is only user-defined, and the precision of p and q is not shown.
    EXPECT_EQ(got.join(u','), QStringLiteral(
        "a=smallint,b=bigint,c=real,d=double precision,e=numeric(,),f=numeric(7,3),g=character(2),"
        "h=character varying(),i=character varying(9),j=text,k=bytea,l=array,m=character varying(12),n=array,"
        "o=user-defined,p=timestamp with time zone,q=time without time zone,r=interval,s=boolean"));
}

TEST(PostgresDictionaryNames, QuotesInSchemaAndTableNamesAreOnlyNames)
{
    REQUIRE_PG(pg);
    RegisterPostgresDBClasses();
    ScopedPgSchema schema(pg, QStringLiteral("it's"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    // Inside double quotes this is a plain table name. Inside a single-quoted text of a catalogue
    // query it would end that text and add a condition, so the queries below find the table only
    // if the name is passed as a value.
    const QString table = QStringLiteral("o'k' or '1'='1");
    auto dict = TDBObjectFactory::NewDBDictionary(&conn);
    // GetQualifiedName does the quoting of schema and table here, so the table is created through
    // the same class that then reads it.
    conn.ExecSQL(QStringLiteral("create table %1 (a int primary key, \"b'\" varchar(5))")
                     .arg(dict->GetQualifiedName(schema.name(), table)));
    auto info = dict->GetTableInfo(schema.name(), table);
    EXPECT_EQ(info->FieldNames.join(u','), QStringLiteral("a,b'"));
    EXPECT_EQ(info->PrimaryKeys.join(u','), QStringLiteral("a=-1"));
    EXPECT_EQ(dict->GetDBFieldTypes(schema.name(), table).join(u','), QStringLiteral("a=integer,b'=character varying(5)"));
    EXPECT_EQ(dict->GetTables(schema.name()).join(u','), table);
    EXPECT_EQ(dict->GetFieldNames(schema.name(), table).join(u','), QStringLiteral("a,b'"));
    // A name that would widen the query if it were pasted in finds nothing.
    EXPECT_TRUE(dict->GetTableInfo(schema.name(), QStringLiteral("x' or '1'='1"))->FieldNames.isEmpty());
}
