// Named parameters and statement boundaries are found only in SQL code, never inside
// strings, quoted names, dollar quotes, comments or casts.
#include "platform/SqlLexer.h"

#include <gtest/gtest.h>

namespace {
// Feeds fixed SQL texts to the static functions of TSqlLexer and compares what comes back with
// literal expectations, so no database is needed. The parameter test walks a table of ParamCase
// rows, while the other tests split whole scripts or look for macros and the first keyword. Tests
// share no state, and each input is built to hold text that looks like a parameter, a separator or
// a macro but must be left alone.
struct ParamCase {
    const char* sql;
    const char* positional;
    // Names stand in order of first use, so the n-th one belongs to $n; an empty text means no
    // parameter was found.
    const char* names;  // joined by ","
};
}

TEST(SqlLexer, NamedParametersBecomePositional)
{
    // Each row sets one trap. In "a=:p_a where k=:p_k and j=:P_A" the third parameter gives $1
    // again, because names match whatever their case, and the list keeps only the first spelling.
    // A lone colon, := and the slice 1:2 are not parameters, and a $1 already in the text stays as
    // it is.
    const ParamCase cases[] = {
        {"insert into t (a,d) values (:p_a,to_timestamp(:p_d,'YYYY-MM-DD HH24:MI:SS'))",
         "insert into t (a,d) values ($1,to_timestamp($2,'YYYY-MM-DD HH24:MI:SS'))", "p_a,p_d"},
        {"select to_timestamp(:p_d,'YYYY-MM-DD HH24:MI:SS')", "select to_timestamp($1,'YYYY-MM-DD HH24:MI:SS')", "p_d"},
        {"select x::int from t", "select x::int from t", ""},
        {"select :a::int", "select $1::int", "a"},
        {"select \"we:ird\" from t", "select \"we:ird\" from t", ""},
        {"select 'it''s :x' , :y", "select 'it''s :x' , $1", "y"},
        {"select E'\\' :x' , :y", "select E'\\' :x' , $1", "y"},
        {"select $$ :x $$, $tag$ :y $ $tag$, :z", "select $$ :x $$, $tag$ :y $ $tag$, $1", "z"},
        {"select 1 -- :x\n, :y", "select 1 -- :x\n, $1", "y"},
        {"select /* :x /* :nested */ :still */ :y", "select /* :x /* :nested */ :still */ $1", "y"},
        {"update t set a=:p_a where k=:p_k and j=:P_A", "update t set a=$1 where k=$2 and j=$1", "p_a,p_k"},
        {"select a[1:2], :_x1", "select a[1:2], $1", "_x1"},
        {"select :p_größe", "select $1", "p_größe"},
        {"select x:=1, :", "select x:=1, :", ""},
        {"select $1, a$b", "select $1, a$b", ""},
    };
    for (const ParamCase& c : cases) {
        QStringList names;
        // Both the SQL and the expected texts go through fromUtf8 because one parameter name holds
        // letters outside ASCII.
        const QString out = TSqlLexer::ToPositional(QString::fromUtf8(c.sql), names);
        EXPECT_EQ(out, QString::fromUtf8(c.positional)) << c.sql;
        EXPECT_EQ(names.join(u','), QString::fromUtf8(c.names)) << c.sql;
    }
}

TEST(SqlLexer, ScriptSplitsAtTopLevelSemicolons)
{
    // The stretch with " ; ;" holds only empty statements, which are dropped, so the script gives
    // five parts; the last one needs no closing semicolon.
    const QString script = QStringLiteral(
        "create table t (a text default ';');\n"
        "-- a comment; with a semicolon\n"
        "insert into t values ('x;y');\n"
        "create function f() returns int as $$ begin return 1; end $$ language plpgsql;\n"
        "select \"a;b\" from t /* ; */;\n"
        " ; ;\n"
        "select E'\\';'");
    const QStringList parts = TSqlLexer::SplitStatements(script);
    // An assertion, not an expectation: the checks below index into the list and must not run on a
    // shorter one.
    ASSERT_EQ(parts.size(), 5) << parts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(parts[0], QStringLiteral("create table t (a text default ';')"));
    // A comment ahead of a statement stays part of it, while the separating semicolon and the line
    // break around the statement are cut off.
    EXPECT_EQ(parts[1], QStringLiteral("-- a comment; with a semicolon\ninsert into t values ('x;y')"));
    EXPECT_TRUE(parts[2].endsWith(QStringLiteral("language plpgsql")));
    EXPECT_EQ(parts[3], QStringLiteral("select \"a;b\" from t /* ; */"));
    EXPECT_EQ(parts[4], QStringLiteral("select E'\\';'"));
    EXPECT_TRUE(TSqlLexer::SplitStatements(QStringLiteral(" -- only a comment\n /* x */ ")).isEmpty());
}

TEST(SqlLexer, RoutineBodiesInBeginAtomicStayWhole)
{
    // The end of the case expression must not be taken for the end of the body, or the function
    // would be split before "select a". A plain "begin;" opens a transaction and does split, so
    // the last three lines give four parts.
    const QString script = QStringLiteral(
        "CREATE OR REPLACE FUNCTION f(a int) RETURNS int LANGUAGE sql\n"
        "BEGIN ATOMIC\n  select case when a > 0 then 1 else 0 end;\n  select a;\nEND;\n"
        "create procedure p() language sql begin atomic insert into t values (1); end;\n"
        "begin; insert into t values (2); end;\n"
        "create table begin_end (a int)");
    const QStringList parts = TSqlLexer::SplitStatements(script);
    ASSERT_EQ(parts.size(), 6) << parts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(parts[0].startsWith(QStringLiteral("CREATE OR REPLACE FUNCTION")));
    EXPECT_TRUE(parts[0].endsWith(QStringLiteral("select a;\nEND")));
    EXPECT_EQ(parts[1], QStringLiteral("create procedure p() language sql begin atomic insert into t values (1); end"));
    EXPECT_EQ(parts[2], QStringLiteral("begin"));
    EXPECT_EQ(parts[3], QStringLiteral("insert into t values (2)"));
    EXPECT_EQ(parts[4], QStringLiteral("end"));
    // The words begin and end inside a longer identifier do not count as keywords.
    EXPECT_EQ(parts[5], QStringLiteral("create table begin_end (a int)"));
}

TEST(SqlLexer, MacrosAndFirstKeyword)
{
    // Only &a and &c_1 are macros here: '&b' lies in a string and && is an operator.
    const auto macros = TSqlLexer::FindMacros(QStringLiteral("select &a, '&b', a && b, &c_1 from t"));
    ASSERT_EQ(macros.size(), 2u);
    EXPECT_EQ(macros[0].name, QStringLiteral("a"));
    EXPECT_EQ(macros[1].name, QStringLiteral("c_1"));
    // The keyword comes back in lower case, after leading blanks and both kinds of comment are
    // skipped.
    EXPECT_EQ(TSqlLexer::FirstKeyword(QStringLiteral(" /* c */ -- x\n  SELECT 1")), QStringLiteral("select"));
    EXPECT_EQ(TSqlLexer::FirstKeyword(QStringLiteral("(select 1)")), QString());
}
