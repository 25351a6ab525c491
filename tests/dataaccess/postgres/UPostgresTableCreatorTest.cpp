// The table creator: name cleaning and checks, the statement texts byte for byte, and the
// statements run on the server.
#include "support/PgTestSchema.h"

#include "dataaccess/db/UDBImportSettings.h"
#include "dataaccess/db/UDBSettingsFile.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UUniSqlExecutor.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "dataaccess/postgres/UPostgresTableCreator.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"

#include <gtest/gtest.h>

namespace {

// Adds a column: name, type, flags "pk", "nn", default.
void addColumn(TTableInfo& info, const QString& name, const QString& type, const QString& flags = QString(),
               const QString& def = QString())
{
    // FieldNames alone holds the order of the columns; the other lists are keyed by name. A second
    // column of the same name would therefore overwrite the first one's type.
    info.FieldNames << name;
    info.FieldTypes.SetValue(name, type);
    if (flags.contains(QLatin1String("pk")))
        info.PrimaryKeys.SetValue(name, QStringLiteral("-1"));
    if (flags.contains(QLatin1String("nn")))
        info.NotNulls.SetValue(name, QStringLiteral("-1"));
    // A column without a default still gets an entry, with an empty text, and the creator must
    // then write no DEFAULT.
    info.DefaultValues.SetValue(name, def);
}

const QString CRLF = QStringLiteral("\r\n");

}  // namespace

TEST(TPostgresTableCreator, NameCleaningAndChecks)
{
    TPostgresTableCreator c;
    // Outer blanks are trimmed, capitals lowered, blanks and the hyphen become underscores, and
    // the brackets vanish.
    EXPECT_EQ(c.CleanTableName(QStringLiteral("  Sales-Data 2017 [x] ")), QStringLiteral("sales_data_2017_x"));
    // The euro sign stays, while the plain brackets and the quotes vanish. The full-width brackets
    // become an underscore each, so the blank and the bracket before "a" give two in a row:
    // neighbouring underscores are not merged.
    EXPECT_EQ(c.CleanFieldName(QStringLiteral("Unit(€)/Qty.#1 \"q\" \uFF08a\uFF09")), QStringLiteral("unit€_qty_1_q__a_"));
    EXPECT_EQ(c.CleanFieldName(QStringLiteral("a<br>b")), QStringLiteral("a_b"));
    // The server keeps 63 bytes of a name: longer ones are cut there, at a whole character.
    const QString longName(300, u'F');
    EXPECT_EQ(c.CleanFieldName(longName), QString(63, u'f'));
    // The character takes two bytes in UTF-8, so 40 of them are 80 bytes. 31 make 62 bytes and a
    // 32nd would make 64, which is why the cut falls one byte short of the limit.
    EXPECT_EQ(c.CleanTableName(QString(40, QChar(0xE9))), QString(31, QChar(0xE9)));
    // The checks shorten nothing: they return the message to show, or an empty text when the name
    // will do. Length counts in bytes here too, so 32 two-byte characters are one byte too many
    // while 63 plain letters pass.
    EXPECT_EQ(c.CheckFieldName(longName), QStringLiteral("Field Name length can not > 63 bytes."));
    EXPECT_EQ(c.CheckTableName(QString(32, QChar(0xE9))), QStringLiteral("Table Name length can not > 63 bytes."));
    EXPECT_EQ(c.CheckIndexName(QString(64, u'i')), QStringLiteral("Index Name length can not > 63 bytes."));
    EXPECT_EQ(c.CheckTableName(QString(63, u't')), QString());
    // Every name is quoted: blanks and signs are taken, control characters are not.
    EXPECT_EQ(c.CheckTableName(QStringLiteral("Order Lines (2024) #1")), QString());
    EXPECT_EQ(c.CheckFieldName(QStringLiteral("a b-c")), QString());
    EXPECT_EQ(c.CheckFieldName(QStringLiteral("a\tb")), QStringLiteral("Field Name can not contain the control character U+0009."));
    // Holds as long as no other default type is set in TDBImportSettings, since a creator takes
    // its default from there.
    EXPECT_EQ(c.DefaultType, QStringLiteral("varchar(255)"));
    EXPECT_EQ(c.DataTypes.size(), 31);
    EXPECT_EQ(c.TypesWithoutLength.join(u','), QStringLiteral("text,bytea,bit varying(n)"));
    EXPECT_FALSE(c.SupportsAutoIncrement());
    EXPECT_TRUE(c.SupportsDefaultValue());
}

TEST(TPostgresTableCreator, StatementTexts)
{
    // One creator builds all the cases, so each BuildSql has to start its texts afresh.
    // SetTableInfo keeps working on the caller's object, so the info must live until BuildSql is
    // done, and a new one must be set before the next build.
    TPostgresTableCreator c;
    {
        TTableInfo info;
        info.Schema = QStringLiteral("public");
        info.TableName = QStringLiteral("sales");
        // The key flag alone is enough for "not null"; the key itself is written as a constraint
        // after the columns, named pk_ and the table.
        addColumn(info, QStringLiteral("id"), QStringLiteral("integer"), QStringLiteral("pk"));
        addColumn(info, QStringLiteral("name"), QStringLiteral("varchar(50)"), QStringLiteral("nn"));
        c.SetTableInfo(&info);
        c.BuildSql();
        EXPECT_EQ(c.CreateTableSql, QStringLiteral("create table \"public\".\"sales\" (") + CRLF
                                        + QStringLiteral("\"id\" integer not null ,") + CRLF
                                        + QStringLiteral("\"name\" varchar(50) not null ,") + CRLF
                                        + QStringLiteral("CONSTRAINT \"pk_sales\" PRIMARY KEY(\"id\")") + CRLF + u')');
        EXPECT_TRUE(c.IndexStatements.isEmpty());
        EXPECT_EQ(c.GetSql(), c.CreateTableSql + u';' + CRLF) << "each statement ends as psql wants it";
    }
    {
        // No key; an empty type takes the default; a default is the expression typed.
        TTableInfo info;
        // BuildSql quotes the name as it stands and does no cleaning; a caller who wants a cleaned
        // name calls CleanTableName first. Without a schema there is no prefix.
        info.TableName = QStringLiteral("Big Table-1");
        addColumn(info, QStringLiteral("t"), QStringLiteral("timestamp"), QString(), QStringLiteral("'2020-01-01'"));
        addColumn(info, QStringLiteral("d"), QStringLiteral("date"), QString(), QStringLiteral("current_date"));
        addColumn(info, QStringLiteral("s"), QString(), QString(), QStringLiteral("'it''s \"q\"'"));
        c.SetTableInfo(&info);
        c.BuildSql();
        EXPECT_EQ(c.CreateTableSql, QStringLiteral("create table \"Big Table-1\" (") + CRLF
                                        + QStringLiteral("\"t\" timestamp DEFAULT '2020-01-01' ,") + CRLF
                                        + QStringLiteral("\"d\" date DEFAULT current_date ,") + CRLF
                                        + QStringLiteral("\"s\" varchar(255) DEFAULT 'it''s \"q\"' ") + CRLF + u')');
    }
    {
        // "primary key" in a default leaves the key alone; unique one-column index makes its
        // column NOT NULL, a two-column one does not; index names carry the table; an index
        // holding a key column is left out; an index without a kind is not unique.
        TTableInfo info;
        info.Schema = QStringLiteral("s");
        info.TableName = QStringLiteral("customers");
        addColumn(info, QStringLiteral("id"), QStringLiteral("integer"), QStringLiteral("pk"));
        addColumn(info, QStringLiteral("city"), QStringLiteral("text"), QString(), QStringLiteral("'no primary key'"));
        addColumn(info, QStringLiteral("a"), QStringLiteral("int"));
        addColumn(info, QStringLiteral("b"), QStringLiteral("int"));
        // Four rules at once. ix_city gets the table's name added, ix_customers already holds it
        // and stays. IX.Key covers the key column id and is dropped. ux_b has no entry in
        // IndexKinds, so it is not unique whatever its name suggests.
        info.IndexColumns << QStringLiteral("ix_city=city") << QStringLiteral("ix_customers=a,b")
                          << QStringLiteral("IX.Key=id,a") << QStringLiteral("ux_b=b");
        info.IndexKinds << QStringLiteral("ix_city=UNIQUE") << QStringLiteral("ix_customers=UNIQUE");
        c.SetTableInfo(&info);
        c.BuildSql();
        // Spacing is part of the comparison. A default ends with a blank and "not null" begins
        // with one, so city has two between them, while a and b, having neither, have none before
        // the comma.
        EXPECT_EQ(c.CreateTableSql, QStringLiteral("create table \"s\".\"customers\" (") + CRLF
                                        + QStringLiteral("\"id\" integer not null ,") + CRLF
                                        + QStringLiteral("\"city\" text DEFAULT 'no primary key'  not null ,") + CRLF
                                        + QStringLiteral("\"a\" int,") + CRLF + QStringLiteral("\"b\" int,") + CRLF
                                        + QStringLiteral("CONSTRAINT \"pk_customers\" PRIMARY KEY(\"id\")") + CRLF + u')');
        EXPECT_EQ(c.IndexStatements.join(u'|'),
                  QStringLiteral("create unique index \"ix_city_customers\" on \"s\".\"customers\" (\"city\")|"
                                 "create unique index \"ix_customers\" on \"s\".\"customers\" (\"a\",\"b\")|"
                                 "create index \"ux_b_customers\" on \"s\".\"customers\" (\"b\")"));
        // BuildSql writes the derived flag back into the caller's info, so the column grid and the
        // statement agree. Column a, in a unique index only together with b, is left untouched.
        EXPECT_EQ(info.NotNulls.Value(QStringLiteral("city")), QStringLiteral("-1"));
        EXPECT_EQ(info.NotNulls.Value(QStringLiteral("a")), QString());
    }
    {
        // A type that makes the column the key already: no second key.
        TTableInfo info;
        info.TableName = QStringLiteral("t");
        // The words count in the type, not in the default: here they suppress the constraint, even
        // with the key flag set, while 'no primary key' above did not.
        addColumn(info, QStringLiteral("id"), QStringLiteral("integer primary key"), QStringLiteral("pk"));
        c.SetTableInfo(&info);
        c.BuildSql();
        EXPECT_EQ(c.CreateTableSql, QStringLiteral("create table \"t\" (") + CRLF
                                        + QStringLiteral("\"id\" integer primary key not null ") + CRLF + u')');
    }
    {
        // A type text that would end the statement is refused.
        TTableInfo info;
        info.TableName = QStringLiteral("t");
        // Unlike a name, a type cannot be put in quotes, so its text goes into the statement bare
        // and has to be checked. The bracket and semicolon here would close the column list and
        // begin a second statement.
        addColumn(info, QStringLiteral("a"), QStringLiteral("int); drop table x; --"));
        c.SetTableInfo(&info);
        EXPECT_THROW(c.BuildSql(), EConvertError);
    }
}

TEST(TPostgresTableCreator, DuplicateIndexNamesGetASuffix)
{
    TPostgresTableCreator c;
    TTableInfo info;
    info.TableName = QStringLiteral("t");
    addColumn(info, QStringLiteral("a"), QStringLiteral("int"));
    // Both names clean to "ixa", and with the table's name to "ixa_t", which the server would take
    // only once. Both indexes are built, although they cover the same column.
    info.IndexColumns << QStringLiteral("ix a=a") << QStringLiteral("ixa=a");
    c.SetTableInfo(&info);
    c.BuildSql();
    ASSERT_EQ(c.IndexStatements.size(), 2);
    EXPECT_EQ(c.IndexStatements[0], QStringLiteral("create index \"ixa_t\" on \"t\" (\"a\")"));
    // Only the start of the second name is fixed, so the test compares that and that the two
    // statements differ.
    EXPECT_TRUE(c.IndexStatements[1].startsWith(QStringLiteral("create index \"ix_")));
    EXPECT_NE(c.IndexStatements[1], c.IndexStatements[0]);
}

TEST(TPostgresTableCreator, CreatesTheTableOnTheServer)
{
    REQUIRE_PG(pg);
    RegisterPostgresDBClasses();
    ScopedPgSchema schema(pg, QStringLiteral("tc_exec"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    // The creator is handed a plain pointer to the executor. Declared before the creator, exec is
    // destroyed after it and stays valid throughout.
    auto exec = TDBObjectFactory::NewSqlExecutor(&conn);
    auto creator = TDBObjectFactory::NewTableCreator(QStringLiteral("Postgres"));
    creator->SetSqlExecutor(exec.get());

    TTableInfo info;
    info.Schema = schema.name();
    info.TableName = creator->CleanTableName(QStringLiteral(" Sales-Data 2017 "));
    addColumn(info, QStringLiteral("id"), QStringLiteral("integer"), QStringLiteral("pk"));
    addColumn(info, QStringLiteral("line"), QStringLiteral("integer"), QStringLiteral("pk"));
    // The semicolon inside the literal must not be taken for the end of a statement when the text
    // is run.
    addColumn(info, QStringLiteral("code"), QStringLiteral("varchar(50)"), QString(), QStringLiteral("'a'';b'"));
    addColumn(info, QStringLiteral("at"), QStringLiteral("timestamptz"), QString(), QStringLiteral("now()"));
    // The quote in the name has to be doubled when the name is quoted; otherwise the name would
    // end there and the rest would run as a statement. Reading the same name back further down
    // shows it arrived whole.
    addColumn(info, QStringLiteral("x\";drop table y;--"), QStringLiteral("numeric(10,2)"));
    info.IndexColumns << QStringLiteral("IX_Code=code");
    info.IndexKinds << QStringLiteral("IX_Code=UNIQUE");
    creator->SetTableInfo(&info);
    EXPECT_TRUE(creator->CreateTable());

    auto dict = TDBObjectFactory::NewDBDictionary(&conn);
    auto back = dict->GetTableInfo(schema.name(), QStringLiteral("sales_data_2017"));
    EXPECT_EQ(back->FieldNames.join(u','), QStringLiteral("id,line,code,at,x\";drop table y;--"));
    EXPECT_EQ(back->PrimaryKeys.join(u','), QStringLiteral("id=-1,line=-1"));
    EXPECT_EQ(back->IndexColumns.join(u','), QStringLiteral("ix_code_sales_data_2017=code"));
    // Nothing above flagged code as not null: the flag comes from its unique one-column index, and
    // this shows it reached the server.
    EXPECT_EQ(back->NotNulls.Value(QStringLiteral("code")), QStringLiteral("-1"));
    EXPECT_EQ(back->FieldTypes.Value(QStringLiteral("at")), QStringLiteral("timestamp with time zone"));
    EXPECT_EQ(back->DefaultValues.Value(QStringLiteral("code")), QStringLiteral("'a'';b'::character varying"));
    // The regclass literal holds the schema with its double quotes, as the server parses it like a
    // name in a statement. The type 'p' picks the primary key.
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select conname from pg_constraint where conrelid = '%1.sales_data_2017'::regclass "
                                             "and contype = 'p'").arg(schema.quoted())),
              QStringLiteral("pk_sales_data_2017"));

    // A failing CREATE TABLE: the server's message, and no index statement runs.
    EXPECT_THROW(creator->CreateTable(), EUniError);
}

TEST(TPostgresTableCreator, ConfiguredDefaultTypeReachesNewCreators)
{
    ScopedTestHome home;
    // The setting is shared by the whole process, so it is kept here and put back at the end for
    // the tests that follow.
    const QString saved = TDBImportSettings::DefaultFieldType();
    // Made before the setting changes, to show at the end that a living creator keeps what it
    // read.
    TPostgresTableCreator before;
    EXPECT_EQ(before.DefaultType, QStringLiteral("varchar(255)"));

    // Stored as the options dialog does it, then read at the next start.
    TDBImportSettings::StoreDefaultFieldType(QStringLiteral("text"));
    // Emptied in memory, so the "text" seen below can only have come from what was stored and
    // loaded again.
    TDBImportSettings::SetDefaultFieldType(QString());
    LoadDBSettings();
    TPostgresTableCreator after;
    EXPECT_EQ(after.DefaultType, QStringLiteral("text"));
    TTableInfo info;
    info.TableName = QStringLiteral("t");
    // A column without a type is where the configured default shows in the statement.
    addColumn(info, QStringLiteral("a"), QString());
    after.SetTableInfo(&info);
    after.BuildSql();
    EXPECT_EQ(after.CreateTableSql, QStringLiteral("create table \"t\" (") + CRLF + QStringLiteral("\"a\" text") + CRLF + u')');
    EXPECT_EQ(before.DefaultType, QStringLiteral("varchar(255)")) << "a creator reads the setting once, when made";
    TDBImportSettings::SetDefaultFieldType(saved);
}
