// A table's design without a widget: the first fault CheckDesign finds against the
// PostgreSQL creator's rules (its text and where it is), the editing rules, the round trip
// through a table description, and the statements built from a design.
#include "support/PgTestSchema.h"

#include "dataaccess/db/UTableDesign.h"
#include "dataaccess/db/UTableInfo.h"
#include "dataaccess/postgres/UPostgresTableCreator.h"
#include "platform/Exceptions.h"
#include "platform/SqlLexer.h"

#include <gtest/gtest.h>

namespace {

using Part = TTableDesign::Part;

// Fields are assigned as given, with no trimming and no check, so faulty input such as a blank
// name or "int); drop table x; --" reaches CheckDesign unchanged. AutoIncrement keeps its default
// value.
TColumnDesign col(const QString& name, const QString& type, const QString& def = QString(), bool key = false)
{
    TColumnDesign c;
    c.Name = name;
    c.Type = type;
    c.Default = def;
    c.PrimaryKey = key;
    // A key column is NOT NULL. The design's own SetFlag keeps that rule, but this helper writes
    // the fields directly and must keep it itself. The "not null" after id and no in the expected
    // create statement below depends on it.
    c.NotNull = key;
    return c;
}

}  // namespace

// Each row: a design's trap and the fault that stops it ('' = it passes), with where the
// dialog puts the cursor.
TEST(TableDesign, CheckDesignGivesTheFirstFaultAndWhereItIs)
{
    // The creator is given no connection, so these cases are judged by its rules alone.
    TPostgresTableCreator creator;
    // Rows are filled by position, so the member order is part of the table. The last three
    // members have defaults, which lets a row that expects no position stop after its message.
    struct Case {
        const char* trap;
        QString table;
        QList<TColumnDesign> columns;
        // An index row gives the name and the column list and leaves the rest at its defaults. The
        // list is one comma-separated text whose names are matched with regard to case: "id, ID"
        // finds id and stops at ID, while a quoted "Who" matches the column Who.
        QList<TIndexDesign> indexes;
        // A definition holds the whole clause with its leading keyword, so "id > 0" alone is
        // refused although it would be a valid condition.
        QList<TConstraintDesign> constraints;
        QString message;
        Part part = Part::Columns;
        // Rows count from 0 here and from 1 in the message: the second column is row 1 and its
        // text says "Row: 2". For duplicates the position is that of the later entry. A table
        // without columns has no row to name, so it expects -1.
        int row = -1;
        int field = -1;
    };
    // One valid column for the cases whose fault lies elsewhere. Since only the first fault is
    // reported, a fault in this column could hide the one a case is about.
    const QList<TColumnDesign> one = {col(QStringLiteral("id"), QStringLiteral("integer"))};
    // Lengths count in bytes, not characters: 32 times U+00E9 is only 32 characters but 64 bytes
    // in UTF-8, one more than the 63 allowed. Names are compared trimmed but with their case, so
    // "id" and "id " collide while "Who" and "who" do not.
    const QList<Case> cases = {
        {"blank table name", QStringLiteral("  "), one, {}, {}, QStringLiteral("Please input Table Name")},
        {"a blank and capitals in the table name are taken: names are quoted", QStringLiteral("Order Lines"), one, {}, {},
         QString()},
        {"a tab in the table name", QStringLiteral("a\tb"), one, {}, {},
         QStringLiteral("Table Name can not contain the control character U+0009.")},
        {"a table name of 64 bytes", QString(32, QChar(0xE9)), one, {}, {},
         QStringLiteral("Table Name length can not > 63 bytes.")},
        {"no columns", QStringLiteral("t"), {}, {}, {}, QStringLiteral("No Field, Please add"), Part::Columns, -1, 0},
        {"empty field name", QStringLiteral("t"), {col("id", "integer"), col("  ", "integer")}, {}, {},
         QStringLiteral("Please input Field Name, Row: 2"), Part::Columns, 1, TTableDesign::FieldName},
        {"a new line in a field name", QStringLiteral("t"), {col("id", "integer"), col("a\nb", "integer")}, {}, {},
         QStringLiteral("Field Name can not contain the control character U+000A. Row: 2"), Part::Columns, 1,
         TTableDesign::FieldName},
        {"empty type", QStringLiteral("t"), {col("id", "")}, {}, {}, QStringLiteral("Please select Data Type, Row: 1"),
         Part::Columns, 0, TTableDesign::DataType},
        {"a text key", QStringLiteral("t"), {col("id", "text", "", true)}, {}, {},
         QStringLiteral("can not set primary key to data type text"), Part::Columns, 0, TTableDesign::PrimaryKey},
        {"a bit varying key with a length", QStringLiteral("t"), {col("id", "bit varying(8)", "", true)}, {}, {},
         QStringLiteral("can not set primary key to data type bit varying(8)"), Part::Columns, 0, TTableDesign::PrimaryKey},
        {"a type that ends the statement", QStringLiteral("t"), {col("id", "int); drop table x; --")}, {}, {},
         QStringLiteral("The Data Type \"int); drop table x; --\" must be one piece of SQL: every quote and parenthesis "
                        "closed, no \";\" and no comment, Row: 1"),
         Part::Columns, 0, TTableDesign::DataType},
        {"a default that is a quoted text with a semicolon is one expression", QStringLiteral("t"),
         {col("a", "text", "'a;b -- c'")}, {}, {}, QString()},
        {"an unclosed quote in a default", QStringLiteral("t"), {col("a", "text", "'n/a")}, {}, {},
         QStringLiteral("The Default \"'n/a\" must be one piece of SQL: every quote and parenthesis closed, no \";\" "
                        "and no comment, Row: 1"),
         Part::Columns, 0, TTableDesign::DefaultValue},
        {"a comment in a default would hide the rest of its line", QStringLiteral("t"), {col("a", "integer", "0 -- x")},
         {}, {},
         QStringLiteral("The Default \"0 -- x\" must be one piece of SQL: every quote and parenthesis closed, no \";\" "
                        "and no comment, Row: 1"),
         Part::Columns, 0, TTableDesign::DefaultValue},
        {"names that differ in case are two columns", QStringLiteral("t"), {col("Who", "text"), col("who", "text")}, {},
         {}, QString()},
        {"names equal once trimmed", QStringLiteral("t"), {col("id", "integer"), col("id ", "integer")}, {}, {},
         QStringLiteral("Duplicate column name \"id\" at row 1 and row 2"), Part::Columns, 1, TTableDesign::FieldName},
        {"empty index name", QStringLiteral("t"), one, {{"", "id"}}, {}, QStringLiteral("Please input Index Name, Row: 1"),
         Part::Indexes, 0, TTableDesign::IndexName},
        {"index without columns", QStringLiteral("t"), one, {{"ix", " "}}, {}, QStringLiteral("Please input Columns, Row: 1"),
         Part::Indexes, 0, TTableDesign::IndexColumns},
        {"an index on a column the table lacks", QStringLiteral("t"), one, {{"ix", "id, ID"}}, {},
         QStringLiteral("The table has no column \"ID\" for the index \"ix\", Row: 1"), Part::Indexes, 0,
         TTableDesign::IndexColumns},
        {"a quoted column name of an index", QStringLiteral("t"), {col("Who", "text")}, {{"ix", "\"Who\""}}, {}, QString()},
        {"duplicate index", QStringLiteral("t"), one, {{"ix", "id"}, {"ix ", "id"}}, {},
         QStringLiteral("Duplicate index name \"ix\" at row 1 and row 2"), Part::Indexes, 1, TTableDesign::IndexName},
        {"a check", QStringLiteral("t"), one, {}, {{"positive", "CHECK (id > 0)"}}, QString()},
        {"empty constraint name", QStringLiteral("t"), one, {}, {{" ", "CHECK (id > 0)"}},
         QStringLiteral("Please input Constraint Name, Row: 1"), Part::Constraints, 0, TTableDesign::ConstraintName},
        {"a condition without its kind", QStringLiteral("t"), one, {}, {{"positive", "id > 0"}},
         QStringLiteral("A constraint begins with CHECK, UNIQUE, FOREIGN KEY or EXCLUDE, as in CHECK (amount > 0), "
                        "Row: 1"),
         Part::Constraints, 0, TTableDesign::ConstraintDefinition},
        {"a check left open", QStringLiteral("t"), one, {}, {{"positive", "CHECK (id > 0"}},
         QStringLiteral("The Definition \"CHECK (id > 0\" must be one piece of SQL: every quote and parenthesis closed, "
                        "no \";\" and no comment, Row: 1"),
         Part::Constraints, 0, TTableDesign::ConstraintDefinition},
        {"duplicate constraint", QStringLiteral("t"), one, {}, {{"c", "CHECK (id > 0)"}, {"c", "UNIQUE (id)"}},
         QStringLiteral("Duplicate constraint name \"c\" at row 1 and row 2"), Part::Constraints, 1,
         TTableDesign::ConstraintName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        // A fresh design for each case, so no row inherits anything from the one before. The key
        // order and key name stay unset; the key cases rest on the PrimaryKey flag alone.
        TTableDesign d;
        d.TableName = c.table;
        d.Columns = c.columns;
        d.Indexes = c.indexes;
        d.Constraints = c.constraints;
        const TTableDesign::Fault fault = d.CheckDesign(creator);
        EXPECT_EQ(fault.Message, c.message);
        // A passing design has no position to compare, and a fault marked as the table's own is
        // not tied to a row. Any other fault is held to all three values, including the defaults
        // of a row that gave none.
        if (!c.message.isEmpty() && !fault.Table) {
            EXPECT_EQ(fault.Where, c.part);
            EXPECT_EQ(fault.Row, c.row);
            EXPECT_EQ(fault.Field, c.field);
        }
    }
}

// The rules live in InsertRow, SetFlag and SetText, which adjust dependent fields. Plain
// assignments to Columns and Indexes bypass them, and the test uses those to set up a starting
// state.
TEST(TableDesign, EditingRules)
{
    TTableDesign d;
    d.InsertRow(Part::Columns, 0);
    d.SetFlag(0, TTableDesign::PrimaryKey, true);
    EXPECT_TRUE(d.Columns[0].NotNull) << "a key is NOT NULL";
    // Switched on so that clearing NOT NULL has something to take away; otherwise the
    // AutoIncrement check below could pass without the rule.
    d.SetFlag(0, TTableDesign::AutoIncrement, true);
    // One call clears three flags: NotNull itself, then PrimaryKey and AutoIncrement, which cannot
    // stand on a column that allows NULL.
    d.SetFlag(0, TTableDesign::NotNull, false);
    EXPECT_FALSE(d.Columns[0].PrimaryKey) << "a column that allows NULL is no key";
    EXPECT_FALSE(d.Columns[0].AutoIncrement);
    // InsertRow returns the row it filled, which Text then reads. The new index already shows a
    // type although none was chosen.
    EXPECT_EQ(d.Text(Part::Indexes, d.InsertRow(Part::Indexes, 0), TTableDesign::IndexType), QStringLiteral("NON_UNIQUE"));
    // An index the catalogue wrote keeps its definition until it is edited.
    d.Indexes[0] = TIndexDesign{QStringLiteral("ix"), QStringLiteral("a"), TIndexKind::NonUnique, QStringLiteral("USING btree (a DESC)")};
    // The name is already "ix". If this counted as an edit, the DESC, which stands only in
    // Definition and not in Columns, would be lost.
    d.SetText(Part::Indexes, 0, TTableDesign::IndexName, QStringLiteral("ix"));
    EXPECT_FALSE(d.Indexes[0].Definition.isEmpty()) << "the same text is no change";
    // A real change must drop Definition: it would still describe an index on a alone while
    // Columns says "a, b".
    d.SetText(Part::Indexes, 0, TTableDesign::IndexColumns, QStringLiteral("a, b"));
    EXPECT_TRUE(d.Indexes[0].Definition.isEmpty());
    // Renaming a key column keeps its place in the key.
    d.Columns = {col("b", "integer", "", true), col("a", "integer", "", true)};
    // The key order a, b is the reverse of the row order b, a, so an answer taken from the rows
    // would show.
    d.PrimaryKeyOrder = {QStringLiteral("a"), QStringLiteral("b")};
    // The stored order refers to columns by name, so the rename has to reach it too. The result is
    // A2, b; taken from the rows it would be b, A2.
    d.SetText(Part::Columns, 1, TTableDesign::FieldName, QStringLiteral("A2"));
    EXPECT_EQ(d.PrimaryKeyColumns(), QStringList({"A2", "b"}));
}

// A description and back: key order, the key's name, an index's definition and the
// constraints survive; columns come back in their order.
TEST(TableDesign, ThroughATableDescriptionAndBack)
{
    TTableDesign d;
    d.Schema = QStringLiteral("s");
    d.TableName = QStringLiteral("Order Lines");
    d.Columns = {col("id", "serial", "", true), col("Who", "text", "'n/a'::text"), col("no", "integer", "", true)};
    d.PrimaryKeyName = QStringLiteral("Order Lines_pkey");
    // Opposite to the column order on purpose of the check: id comes before no among the columns,
    // so a key order lost on the way would come back as id, no.
    d.PrimaryKeyOrder = {QStringLiteral("no"), QStringLiteral("id")};
    d.Indexes = {TIndexDesign{QStringLiteral("ix"), QStringLiteral("lower(\"Who\")"), TIndexKind::Unique,
                              QStringLiteral("USING btree (lower(\"Who\"))")}};
    d.Constraints = {TConstraintDesign{QStringLiteral("who_set"), QStringLiteral("CHECK ((\"Who\" <> ''::text))")}};
    const auto info = d.ToTableInfo();
    // The order of the entries carries the key order; each entry is the column name, an equals
    // sign and a number.
    EXPECT_EQ(info->PrimaryKeys, QStringList({"no=-1", "id=-1"}));
    // Only a column with a default gets an entry, so id and no are absent. The default stays SQL
    // text, with its quotes and its cast.
    EXPECT_EQ(info->DefaultValues, QStringList{"Who='n/a'::text"});
    // The new design is built from the description alone, so whatever is found in it below has
    // survived both conversions.
    const TTableDesign back = TTableDesign::FromTableInfo(*info);
    EXPECT_EQ(back.PrimaryKeyColumns(), QStringList({"no", "id"}));
    EXPECT_EQ(back.PrimaryKeyName, d.PrimaryKeyName);
    // A wrong size ends the test here, before the lines below index into the list.
    ASSERT_EQ(back.Columns.size(), 3);
    EXPECT_EQ(back.Columns[1].Name, QStringLiteral("Who"));
    EXPECT_EQ(back.Columns[1].Default, QStringLiteral("'n/a'::text"));
    ASSERT_EQ(back.Indexes.size(), 1);
    EXPECT_EQ(back.Indexes[0].Definition, d.Indexes[0].Definition);
    EXPECT_EQ(back.Indexes[0].Kind, TIndexKind::Unique);
    ASSERT_EQ(back.Constraints.size(), 1);
    EXPECT_EQ(back.Constraints[0].Definition, d.Constraints[0].Definition);

    // The statements: defaults as written, the key by its name and in its order, the
    // constraint, the catalogue's index under its own name.
    TPostgresTableCreator creator;
    // Built from the design that came back, not from the original, so the statements also depend
    // on the round trip. BuildSql must run first, as GetSql returns the text it prepared.
    creator.BuildSql(back);
    const QString crlf = QStringLiteral("\r\n");
    // The index statement joins the stored definition to the quoted table name, and "unique" comes
    // from the kind. Lines end in CR LF, the last one too.
    EXPECT_EQ(creator.GetSql(),
              QStringLiteral("create table \"s\".\"Order Lines\" (") + crlf + QStringLiteral("\"id\" serial not null ,") + crlf
                  + QStringLiteral("\"Who\" text DEFAULT 'n/a'::text ,") + crlf + QStringLiteral("\"no\" integer not null ,")
                  + crlf + QStringLiteral("CONSTRAINT \"Order Lines_pkey\" PRIMARY KEY(\"no\",\"id\"),") + crlf
                  + QStringLiteral("CONSTRAINT \"who_set\" CHECK ((\"Who\" <> ''::text))") + crlf + QStringLiteral(");")
                  + crlf
                  + QStringLiteral("create unique index \"ix\" on \"s\".\"Order Lines\" USING btree (lower(\"Who\"));")
                  + crlf);
    // Creating a design with a fault raises the fault's message before any statement runs.
    d.Columns[1].Default = QStringLiteral("'n/a");
    // The default now has an unclosed quote. The creator still has no connection, so the check has
    // to come before any use of the server. Comparing with CheckDesign's own message ties the two
    // together without repeating the text.
    EXPECT_EQ(testenv::messageOf([&] { creator.CreateTable(d); }), d.CheckDesign(creator).Message);
}

// A text is one piece if, placed inside a larger statement, it can neither end that statement nor
// swallow what follows. Semicolons count only outside quotes, so $$a;b$$ passes and 'a'; drop
// table t does not.
TEST(TableDesign, ClauseTexts)
{
    // | text                          | one piece |
    const QList<QPair<QString, bool>> cases = {
        {QStringLiteral("now()"), true},
        {QStringLiteral("'n/a'"), true},
        {QStringLiteral("'it''s'"), true},
        {QStringLiteral("E'a\\'b'"), true},
        {QStringLiteral("$$a;b$$"), true},
        {QStringLiteral("\"quoted;name\""), true},
        {QStringLiteral("'a'; drop table t"), false},
        {QStringLiteral("0 /* x */"), false},
        {QStringLiteral("(1 + 2"), false},
        {QStringLiteral("1)"), false},
        {QStringLiteral("'open"), false},
        {QStringLiteral("'ab''"), false},
        {QStringLiteral("$x$open"), false},
    };
    // Quote endings decide the close cases. In 'it''s' the doubled quote is a character and the
    // last one closes the text; in 'ab'' the final pair is again one character, so the text stays
    // open. $x$open lacks its second $x$, and "1)" closes a parenthesis that was never opened.
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(TSqlLexer::IsClauseText(text), ok) << text.toStdString();
}
