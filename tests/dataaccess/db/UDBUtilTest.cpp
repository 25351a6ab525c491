// Database kinds, class names, parameter names, captions and the PostgreSQL dialect,
// including hostile names run against the server.
#include "support/PgTestSchema.h"

#include "dataaccess/db/UDBHelper.h"
#include "dataaccess/db/UDBUtil.h"
#include "dataaccess/postgres/UPostgresDBHelper.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "platform/UniQuery.h"

#include <gtest/gtest.h>

TEST(UDBUtil, KindsAndClassNames)
{
    // Provider names and kinds are both accepted, and a kind maps to itself, so a caller may pass
    // either. "postgres" in small letters is recognised as well.
    const std::pair<const char*, const char*> kinds[] = {
        {"PostgreSQL", "Postgres"}, {"postgres", "Postgres"}, {"Postgres", "Postgres"}, {"SQL Server", "MsSql"},
        {"MySQL", "Mysql"},         {"SQLite", "Sqlite"},     {"DB2", "DB2"},           {"Oracle", "Oracle"}};
    for (const auto& [in, out] : kinds)
        EXPECT_EQ(GetDBKind(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
    EXPECT_EQ(GetProviderNameOfKind(QStringLiteral("Postgres")), QStringLiteral("PostgreSQL"));
    // This direction matches with case, and a name it does not know comes back unchanged instead
    // of raising an error.
    EXPECT_EQ(GetProviderNameOfKind(QStringLiteral("postgres")), QStringLiteral("postgres"));
    EXPECT_EQ(GetKindOfShortName(QStringLiteral("PG")), QStringLiteral("Postgres"));
    EXPECT_EQ(GetKindOfShortName(QStringLiteral("Mdb")), QStringLiteral("Access"));
    // Short names follow the same rule: "PG" is known, "pg" is returned as it is.
    EXPECT_EQ(GetKindOfShortName(QStringLiteral("pg")), QStringLiteral("pg"));
    // The provider name is turned into the kind first, so the class name contains Postgres and not
    // PostgreSQL.
    EXPECT_EQ(GetDBClassName(QStringLiteral("PostgreSQL"), QStringLiteral("DBHelper")),
              QStringLiteral("UPostgresDBHelper.TPostgresDBHelper"));
    EXPECT_TRUE(IsLobFieldType(ftWideMemo));
    EXPECT_FALSE(IsLobFieldType(ftBytes));
    EXPECT_TRUE(IsDateTimeFieldType(ftTimeStampOffset));
    // The parenthesised length is what counts; the bare type name is not enough.
    EXPECT_TRUE(IsVarcharWithLength(QStringLiteral("varchar(20)")));
    EXPECT_FALSE(IsVarcharWithLength(QStringLiteral("varchar")));
}

// One table of numeric types for every use: a type that holds a number aligns right, is
// written bare and is bound as a number, with its range where it has one.
TEST(UDBUtil, NumericTypeClasses)
{
    struct Case {
        TFieldType type;
        TNumberBinding binding;
        // Equal limits stand for "no range", so the int8 row says 0, 0 although its binding is
        // Whole.
        qint64 low, high;  // low == high: no range checked
        const char* trap;
    } cases[] = {
        {ftSmallint, TNumberBinding::Whole, -32768, 32767, "int2"},
        {ftInteger, TNumberBinding::Whole, -2147483648LL, 2147483647LL, "int4"},
        {ftLargeint, TNumberBinding::Whole, 0, 0, "int8: 64 bits checked where the value is made"},
        {ftFloat, TNumberBinding::Real, 0, 0, "numeric, real, double precision"},
        {ftCurrency, TNumberBinding::Real, 0, 0, "money"},
        {ftFMTBcd, TNumberBinding::Real, 0, 0, "a decimal was written quoted as text"},
        {ftSingle, TNumberBinding::Real, 0, 0, "a real was written quoted as text"},
        {ftShortint, TNumberBinding::Whole, -128, 127, "was bound as unparsed text"},
        {ftByte, TNumberBinding::Whole, 0, 255, "was bound as unparsed text"},
        {ftLongWord, TNumberBinding::Whole, 0, 4294967295LL, "was bound as unparsed text"},
        {ftBoolean, TNumberBinding::None, 0, 0, "no number"},
        {ftString, TNumberBinding::None, 0, 0, ""},
        {ftDate, TNumberBinding::None, 0, 0, ""},
        {TFieldType(-1), TNumberBinding::None, 0, 0, "outside the enumeration"},
    };
    for (const Case& c : cases) {
        // Ties two answers together: a type is numeric exactly when it has a binding other than
        // None.
        EXPECT_EQ(IsNumericFieldType(c.type), c.binding != TNumberBinding::None) << c.trap;
        EXPECT_EQ(NumberBindingOf(c.type), c.binding) << c.trap;
        // Set to 0 for each row, because a type without a range is expected to leave both limits
        // at 0.
        qint64 low = 0, high = 0;
        // The result tells whether a range exists, not whether the type is whole: int8 is whole
        // and gives false.
        EXPECT_EQ(WholeNumberRange(c.type, low, high), c.low != c.high) << c.trap;
        EXPECT_EQ(low, c.low) << c.trap;
        EXPECT_EQ(high, c.high) << c.trap;
    }
    // Every number type of the server is one of them.
    for (unsigned oid : {pgoid::Int2, pgoid::Int4, pgoid::Int8, pgoid::Float4, pgoid::Float8, pgoid::Numeric, pgoid::Money})
        EXPECT_TRUE(IsNumericFieldType(FieldTypeOfPgOid(oid))) << oid;
}

TEST(UDBUtil, ParamNamesCanAlwaysBeReadBack)
{
    // The name is "p_" plus the column's letters and digits, other characters becoming "_". Line
    // breaks are dropped, and a slash ends the name, so price/unit gives p_price. The whole is cut
    // to 30 characters: 40 times a keeps 28 after the prefix. Letters outside ASCII stay, so ö and
    // ß survive while € becomes "_".
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Order Date"), QStringLiteral("p_Order_Date")},
        {QStringLiteral("price/unit"), QStringLiteral("p_price")},
        {QString(40, u'a'), QStringLiteral("p_") + QString(28, u'a')},
        {QStringLiteral("a(b)"), QStringLiteral("p_a_b_")},
        {QStringLiteral("a+b"), QStringLiteral("p_a_b")},
        {QStringLiteral("x';drop table t;--"), QStringLiteral("p_x__drop_table_t___")},
        {QStringLiteral("line\r\nbreak"), QStringLiteral("p_linebreak")},
        {QStringLiteral("Größe €"), QStringLiteral("p_Größe__")},
        {QStringLiteral("{a}=$1,#!"), QStringLiteral("p__a___1___")},
    };
    for (const auto& [column, param] : cases)
        EXPECT_EQ(GetParamName(column), param) << column.toStdString();
}

TEST(UDBUtil, ConnectionCaption)
{
    TUniConnection c;
    c.Username = QStringLiteral("u");
    c.Server = QStringLiteral("srv");
    c.Database = QStringLiteral("db");
    // The port has not been set and is left out together with its colon.
    EXPECT_EQ(GetConnectionCaption(c), QStringLiteral("u@srv:db"));
    c.Port = 5433;
    EXPECT_EQ(GetConnectionCaption(c), QStringLiteral("u@srv:5433:db"));
    TUniConnection s;
    s.Server = QStringLiteral("srv");
    // With only a server set, neither the "@" nor a trailing colon appears.
    EXPECT_EQ(GetConnectionCaption(s), QStringLiteral("srv"));
}

namespace {
// Says that it needs a date function but does not supply one, which leads the call into the base
// class's error. The macro gives it the class name that the error text quotes.
class TNamelessDateHelper : public TDBHelper {
    MORVANE_OBJECT(TNamelessDateHelper)
public:
    bool NeedStringToDateFunction() const override { return true; }
};
}  // namespace

TEST(TDBHelper, DialectAnswers)
{
    TPostgresDBHelper pg;
    EXPECT_FALSE(pg.UseTransaction());
    EXPECT_EQ(pg.GetCommitInterval(), 1000);
    // The type is passed in, but this dialect adds no cast: the result is the bare parameter with
    // its colon.
    EXPECT_EQ(pg.GetParamExpr(QStringLiteral("p_a"), QStringLiteral("int")), QStringLiteral(":p_a"));
    EXPECT_EQ(pg.GetStringToDateFunction(ftDateTime), QStringLiteral("to_timestamp"));
    EXPECT_EQ(pg.GetStringToDateFunction(ftTimeStampOffset), QStringLiteral("to_timestamp"));
    EXPECT_EQ(pg.GetTestSql(), QStringLiteral("select now()"));
    EXPECT_EQ(pg.GetLimitSql(QStringLiteral("select 1"), 10), QStringLiteral("select 1 limit 10"));
    EXPECT_EQ(pg.GetBlobTypeName(), QStringLiteral("BYTEA"));
    EXPECT_EQ(pg.GetClobTypeName(), QStringLiteral("TEXT"));
    // Inner quotes are doubled, but the enclosing ones are left to the caller, unlike with
    // QuoteName.
    EXPECT_EQ(pg.QuoteString(QStringLiteral("it's")), QStringLiteral("it''s"));
    // Names are trimmed, and a blank schema is dropped along with its dot, so the result is not an
    // empty quoted name followed by the table.
    EXPECT_EQ(pg.GetQualifiedName(QStringLiteral(" "), QStringLiteral(" t ")), QStringLiteral("\"t\""));
    EXPECT_EQ(pg.GetQualifiedName(QStringLiteral("public"), QStringLiteral("sales")), QStringLiteral("\"public\".\"sales\""));
    EXPECT_EQ(pg.GetQuotedNameList({QStringLiteral("a"), QStringLiteral("B")}), QStringLiteral("\"a\",\"B\""));

    TNamelessDateHelper nameless;
    try {
        nameless.GetStringToDateFunction(ftDate);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Class: TNamelessDateHelper Should implement GetStringToDateFunction"));
    }
}

TEST(TDBHelper, QuoteNameKeepsOnlyWellFormedQuotedIdentifiers)
{
    // A name already in quotes is kept only if each quote inside it is doubled; otherwise every
    // quote is doubled and the whole wrapped. "x";drop table y;-- starts with a quote but closes
    // too early, so it is treated as plain text. An empty pair of quotes names nothing and becomes
    // six quotes: two doubled and two around them.
    TPostgresDBHelper pg;
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("sales"), QStringLiteral("\"sales\"")},
        {QStringLiteral("Sales Data"), QStringLiteral("\"Sales Data\"")},
        {QStringLiteral("\"Already\""), QStringLiteral("\"Already\"")},
        {QStringLiteral("\"a\"\"b\""), QStringLiteral("\"a\"\"b\"")},
        {QStringLiteral("x\";drop table y;--"), QStringLiteral("\"x\"\";drop table y;--\"")},
        {QStringLiteral("\"x\";drop table y;--"), QStringLiteral("\"\"\"x\"\";drop table y;--\"")},
        {QStringLiteral("\"\""), QStringLiteral("\"\"\"\"\"\"")},
        {QStringLiteral("\"open"), QStringLiteral("\"\"\"open\"")},
    };
    for (const auto& [name, quoted] : cases)
        EXPECT_EQ(pg.QuoteName(name), quoted) << name.toStdString();
}

TEST(TDBHelper, HostileNamesAreJustNamesOnTheServer)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("dbh_hostile"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    TPostgresDBHelper h;
    // The table that the hostile names try to drop. It exists before they are used, so a drop that
    // got through would succeed and be noticed in the final count.
    const QString victim = h.GetQualifiedName(schema.name(), QStringLiteral("y"));
    conn.ExecSQL(QStringLiteral("create table %1 (a int)").arg(victim));
    // The two names cover both paths of QuoteName: one has a quote in the middle, the other looks
    // quoted from its first character.
    const QStringList hostile = {QStringLiteral("x\";drop table %1;--").arg(victim),
                                 QStringLiteral("\"x\";drop table %1;--").arg(victim)};
    // Each name holds a character with a meaning in SQL or in parameter parsing. The parameters
    // made from them are p_a_b, p_c_d, p_e_f and p_g_h, all different, so each value has its own
    // place.
    const QStringList columns = {QStringLiteral("a+b"), QStringLiteral("c'd"), QStringLiteral("e:f"), QStringLiteral("g\"h")};
    for (const QString& table : hostile) {
        const QString qt = h.GetQualifiedName(schema.name(), table);
        QStringList defs, params;
        for (const QString& c : columns) {
            defs << h.QuoteName(c) + QStringLiteral(" text");
            params << u':' + GetParamName(c);
        }
        conn.ExecSQL(QStringLiteral("create table %1 (%2)").arg(qt, defs.join(u',')));
        TUniQuery ins(&conn);
        ins.SetSQL(QStringLiteral("insert into %1 (%2) values (%3)").arg(qt, h.GetQuotedNameList(columns), params.join(u',')));
        // Four parameters for four columns. If the colon inside the quoted "e:f" were taken for a
        // parameter there would be one more. ASSERT stops here, as the lines below look the
        // parameters up by name.
        ASSERT_EQ(ins.ParamCount(), columns.size());
        for (const QString& c : columns)
            ins.ParamByName(GetParamName(c)).SetAsString(c);
        ins.Execute();
        // Each column was filled with its own name, so the value read back shows that both the
        // column and its parameter were matched correctly.
        EXPECT_EQ(conn.ExecScalar(QStringLiteral("select %1 from %2").arg(h.QuoteName(QStringLiteral("g\"h")), qt)),
                  QStringLiteral("g\"h"));
    }
    // The victim and the two hostile tables make 3. A drop that had run would leave fewer.
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select count(*) from pg_tables where schemaname = '%1'").arg(schema.name())),
              QStringLiteral("3"));
}

// A text written as a literal reads back as itself on the server, whatever it holds.
TEST(TDBHelper, StringLiteralsReadBackAsTheirText)
{
    REQUIRE_PG(pg);
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    // The texts include quotes, backslashes, comment marks, dollar quotes and things that look
    // like parameters. Inside a literal none of these may keep its special meaning, neither for
    // the server nor for the client that reads the statement first.
    const QStringList texts = {QStringLiteral("it's"),       QStringLiteral("''"),          QStringLiteral("'"),
                               QStringLiteral("a\\'b\\"),     QStringLiteral("$$x$$"),       QStringLiteral("-- no comment"),
                               QStringLiteral("/* nor */"),  QStringLiteral(":p_a &m ;"),   QStringLiteral("line\nbreak"),
                               QStringLiteral("\u00e9\u4e2d"), QString()};
    for (const QString& text : texts) {
        EXPECT_EQ(conn.ExecScalar(QStringLiteral("select ") + SqlStringLiteral(text)), text) << text.toStdString();
        // There are two ways to a literal, QuoteString with the quotes added by hand and
        // SqlStringLiteral, and they must give the same result.
        EXPECT_EQ(u'\'' + TPostgresDBHelper().QuoteString(text) + u'\'', SqlStringLiteral(text));
    }
}

TEST(UDBUtil, FieldValueToTextByType)
{
    REQUIRE_PG(pg);
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    TUniQuery q(&conn);
    // The fractions show that seconds are cut and not rounded: 05:06:07.5 gives 05:06:07, where
    // rounding would give 08. The numeric keeps its written scale, so 12.50 does not become 12.5,
    // and a null gives an empty text.
    q.SetSQL(QStringLiteral("select date '2017-03-04' as d, time '05:06:07.25' as t, "
                            "timestamp '2017-03-04 05:06:07.5' as ts, 12.50::numeric as n, null::date as z"));
    q.Open();
    EXPECT_EQ(FieldValueToText(q.FieldByName(QStringLiteral("d"))), QStringLiteral("2017-03-04"));
    EXPECT_EQ(FieldValueToText(q.FieldByName(QStringLiteral("t"))), QStringLiteral("05:06:07"));
    EXPECT_EQ(FieldValueToText(q.FieldByName(QStringLiteral("ts"))), QStringLiteral("2017-03-04 05:06:07"));
    EXPECT_EQ(FieldValueToText(q.FieldByName(QStringLiteral("n"))), QStringLiteral("12.50"));
    EXPECT_EQ(FieldValueToText(q.FieldByName(QStringLiteral("z"))), QString());
}

TEST(TDBHelper, StringToDateFunctionFillsTimestampWithTimeZone)
{
    REQUIRE_PG(pg);
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    // The session's time zone decides how to_timestamp reads a text without an offset and how the
    // result is shown. Fixing it makes the expected "+00" independent of the server's settings.
    conn.ExecSQL(QStringLiteral("set time zone 'UTC'"));
    // A temporary table belongs to this session, so the insert and the select must use the same
    // connection.
    conn.ExecSQL(QStringLiteral("create temp table tz (a timestamp with time zone, b timestamp)"));
    TPostgresDBHelper h;
    TUniQuery ins(&conn);
    // The colons in HH24:MI:SS stand inside a quoted text and must not be read as parameters. Both
    // columns use to_timestamp, whose result has a time zone; storing it in b drops the zone, and
    // under UTC the clock time stays the same.
    ins.SetSQL(QStringLiteral("insert into tz values (%1(:p_a,'YYYY-MM-DD HH24:MI:SS'), %2(:p_b,'YYYY-MM-DD HH24:MI:SS'))")
                   .arg(h.GetStringToDateFunction(ftTimeStampOffset), h.GetStringToDateFunction(ftDateTime)));
    ins.ParamByName(QStringLiteral("p_a")).SetAsString(QStringLiteral("2017-03-04 05:06:07"));
    ins.ParamByName(QStringLiteral("p_b")).SetAsString(QStringLiteral("2017-03-04 05:06:07"));
    ins.Execute();
    // Casting on the server compares what was stored, without the client's own formatting of
    // dates. Only a shows an offset.
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select a::text || '|' || b::text from tz")),
              QStringLiteral("2017-03-04 05:06:07+00|2017-03-04 05:06:07"));
}
