// Cells of every kind into fields of every type on the test PostgreSQL: a typed field takes
// the cell's value (never its display-rounded text), any other pairing takes the displayed
// text, an error cell into a typed field is refused, and a NULL text compares with the
// displayed text. The SQL-file writer's literals, run on the server, store the same values.
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBTableStruct.h"
#include "dataaccess/db/UUniDBWriter.h"
#include "dataaccess/io/USqlWriter.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "foundation/UPostgresDateFormatParser.h"
#include "platform/UniConnection.h"
#include "platform/UniQuery.h"
#include "support/PgTestSchema.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A sheet cell as the writers meet it: the typed value and the text shown for it, set apart from
// each other so that a case can make them disagree. With 19.999 shown as "20.00", what the
// database holds afterwards tells which of the two the writer used.
struct Cell {
    TCellValue value;
    QString text;  // the displayed text
};

// The text is given by hand and not formatted from v, so it may round, group or shorten the number
// as a sheet's display would.
Cell Number(double v, const char* text)
{
    Cell c{{}, QString::fromUtf8(text)};
    c.value.SetNumber(v);
    return c;
}
// The serial counts days: the whole part is the date and the fraction the time of day. 45000.75 is
// 2023-03-15 at 18:00, and 0.75 alone is 18:00 with no date.
Cell Date(double serial, const char* text)
{
    Cell c{{}, QString::fromUtf8(text)};
    c.value.SetDateTime(serial, false);
    return c;
}
Cell Bool(bool v)
{
    Cell c{{}, v ? QStringLiteral("TRUE") : QStringLiteral("FALSE")};
    c.value.SetBoolean(v);
    return c;
}
// Every error cell here carries the same code, 7, whatever its text. Messages that tell "#N/A"
// from "#DIV/0!" can therefore come only from the displayed text.
Cell Error(const char* text)
{
    Cell c{{}, QString::fromUtf8(text)};
    c.value.SetError(7);
    return c;
}
// Marked empty explicitly, with an empty text beside it: a text field stores '' for it, while the
// numeric, date, boolean and interval fields store NULL.
Cell Empty()
{
    Cell c{{}, QString()};
    c.value.SetEmpty();
    return c;
}
// The value stays as default-constructed, so all the content is in the text and the writer has to
// parse or copy that.
Cell Text(const char* text)
{
    return Cell{{}, QString::fromUtf8(text)};
}

// Gives each test its own schema object and a connection owned by the factory, with helpers to
// build a table structure, push one row through a writer and read the result back. Members are
// destroyed in reverse order of declaration, so the factory goes before the schema and the schema
// before the parameters.
class CellValueBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stands first because the schema and the connection below are both set up from pg.
        REQUIRE_PG_IN(pg)
        RegisterPostgresDBClasses();
        // The registrations come before the factory is asked for by the name "Postgres" and before
        // a writer has a date text to parse.
        TPostgresDateFormatParser::RegisterClass();
        schema = std::make_unique<ScopedPgSchema>(pg, QStringLiteral("cellvalues"));
        factory = std::make_unique<TDBObjectFactory>(QStringLiteral("Postgres"));
        testenv::configure(*factory->GetConnection(), pg);
        factory->GetConnection()->Connect();
    }
    TUniConnection& conn() { return *factory->GetConnection(); }
    // Only the schema is quoted. PostgreSQL folds the bare table name to lower case, so names are
    // kept in lower case to match the TableName that structure() passes on.
    QString table(const QString& name) const { return schema->quoted() + u'.' + name; }
    // No row here is refused by the server.
    struct NoFailure : TWriteFailureSink {
        // Refusals the tests expect arrive as exceptions, which writeRow() catches. A row that
        // reaches this sink instead was not meant to fail, so it fails the test with the message.
        bool RowFailed(const TWriteFailure& f) override
        {
            ADD_FAILURE() << f.Message.toStdString();
            return true;
        }
    } noFailure;
    void exec(const QString& sql) { conn().ExecSQL(sql); }
    // First field of the first row as text. The two markers keep a missing row, a NULL and an
    // empty text apart, which matters because an empty cell is '' in a text column but NULL in a
    // numeric one.
    QString value(const QString& sql)
    {
        TUniQuery q(&conn());
        q.SetSQL(sql);
        q.Open();
        if (q.Eof())
            return QStringLiteral("<no row>");
        return q.Fields(0).IsNull() ? QStringLiteral("<null>") : q.Fields(0).AsString();
    }
    // The table must exist already: callers create it before asking for its structure. Schema and
    // table name are set after Reset() and before FillStruct(). The field list fixes the positions
    // writeRow() relies on: 0 is k, 1 is the field under test.
    std::unique_ptr<TDBTableStruct> structure(const QString& name, const QString& field)
    {
        auto st = std::make_unique<TDBTableStruct>();
        st->SetFactory(factory.get());
        st->Reset();
        st->Schema = schema->name();
        st->TableName = name;
        st->WriteMode = QStringLiteral("Append");
        st->FillStruct();
        // Set after FillStruct(), and in the order in which the cells of a record are passed.
        st->SetFieldNames({QStringLiteral("k"), field});
        return st;
    }
    // One row (k, cell) through a writer as the engine passes it: no text for a value the
    // field takes as it is. '' when it is stored, else the error.
    static QString writeRow(TDataWriter& w, int k, const Cell& cell)
    {
        w.BeginRecord();
        // Both the setting of a cell and the writing of the record are inside the try, so a
        // refusal at either point comes back as its message. When a cell is refused, Write() is
        // not reached for that record.
        try {
            // The key has no typed value and goes in as text, whatever kind of cell is being
            // tested.
            TCellValue key;
            w.SetCellValue(0, key, QString::number(k));
            // Withholding the text proves which road was taken. A numeric field lists numbers
            // among its kinds, so 19.999 arrives without its "20.00" and the stored 19.999 can
            // only come from the value. A text field does not take the number as it is, so "20.00"
            // is passed and stored.
            const bool textNeeded = !HasCellKind(w.ValueKinds(1), cell.value.Kind);
            w.SetCellValue(1, cell.value, textNeeded ? cell.text : QString());
            w.Write();
        } catch (const Exception& e) {
            return e.message();
        }
        return QString();
    }

    testenv::PgParams pg;
    std::unique_ptr<ScopedPgSchema> schema;
    std::unique_ptr<TDBObjectFactory> factory;
};

}  // namespace

TEST_F(CellValueBindingTest, EveryFieldTypeTakesTheCellsValueOrRefusesIt)
{
    // Stored value as the server shows it, or "!" and a part of the refusal.
    struct Case {
        // Goes into the create table statement as written, and also decides whether the case gets
        // a date format.
        const char* column;  // the column type
        Cell cell;
        const char* stored;
        // Used only as the failure message, to say which case broke and what it guards.
        const char* trap;
    } cases[] = {
        {"numeric", Number(123456.789, "1.23E+05"), "123456.789", "scientific display rounding is no data"},
        {"numeric", Number(19.999, "20.00"), "19.999", "fixed decimals round the display only"},
        {"numeric", Number(-12.25, "(12.25)"), "-12.25", "accounting parentheses keep the sign"},
        {"numeric", Number(1234567.4, "1,234,567"), "1234567.4", "thousands without decimals"},
        {"numeric", Number(0.1, "0.1"), "0.1", "the shortest text that reads back, not 0.1000000000000000055"},
        {"numeric", Number(1e20, "1E+20"), "100000000000000000000", "an exponent the server reads"},
        {"double precision", Number(0.1 + 0.2, "0.3"), "0.30000000000000004", "every bit of the double"},
        {"real", Number(2.5, "2.50"), "2.5", "a real field"},
        {"integer", Number(2.5, "3"), "3", "halves away from zero"},
        {"integer", Number(-2.5, "-3"), "-3", "negative halves away from zero"},
        {"integer", Number(19.4, "19"), "19", "below the half"},
        {"integer", Number(3000000000.0, "3000000000"), "!3000000000 lies outside the range of the field's type",
         "past the range: refused here, naming the value (a SQL file would hold a failing statement)"},
        {"integer", Number(-2147483648.0, "-2147483648"), "-2147483648", "the lowest integer"},
        {"integer", Number(-2147483648.5, "-2147483649"), "!outside the range", "rounded past the lowest"},
        {"integer", Text("3,000,000,000"), "!3,000,000,000 lies outside the range", "the text road too"},
        {"smallint", Number(40000, "40000"), "!(-32768 to 32767)", "a smallint's range"},
        {"bigint", Number(9007199254740992.0, "9.0072E+15"), "9007199254740992", "2^53 as is"},
        {"bigint", Number(1e19, "1E+19"), "!outside the range of an integer field", "past 64 bits"},
        {"date", Date(45000.75, "2023-03-15 18:00"), "2023-03-15", "the time of day dropped"},
        {"date", Date(45000, "15-Mar"), "2023-03-15", "a display without the year"},
        {"date", Date(0.75, "18:00"), "!a time of day without a date", "a time-only cell has no date"},
        {"date", Date(60, "1900-02-29"), "!a time of day without a date", "the fictitious leap day"},
        {"time", Date(0.75, "18:00"), "18:00:00", "a time-only cell"},
        {"time", Date(45000.3125, "7:30 AM"), "07:30:00", "a 12-hour display"},
        {"time", Date(0.5 + 1.0 / 86400000.0 * 1.5, "12:00"), "12:00:00.0015", "to the microsecond"},
        {"timestamp", Date(45000.3125, "3/15/2023 7:30:00 AM"), "2023-03-15 07:30:00", "date and time"},
        {"timestamp", Date(0.75, "18:00"), "!a time of day without a date", "no date to stand in"},
        {"boolean", Bool(true), "true", "a boolean cell"},
        {"boolean", Bool(false), "false", "false"},
        {"text", Number(19.999, "20.00"), "20.00", "a text field takes the displayed text"},
        {"text", Date(45000, "15-Mar"), "15-Mar", "dates too"},
        {"text", Bool(true), "TRUE", "booleans too"},
        {"text", Error("#N/A"), "#N/A", "an error shows its text"},
        {"text", Empty(), "", "an empty cell is an empty text"},
        {"text", Text("null"), "<null>", "the word null as it stands is NULL, in the SQL file too"},
        {"text", Text("(null)"), "<null>", "(null) is NULL"},
        {"text", Text("Null"), "Null", "Null in another case is a text, in the SQL file too"},
        {"text", Text("NULL"), "NULL", "capitals too"},
        {"text", Text(" null "), " null ", "blanks around it keep it a text"},
        {"text", Text("line 1\nline 2"), "line 1\nline 2", "a line break stays, also in a literal"},
        {"text", Text("a\r\nb\rc"), "a\r\nb\rc", "CR LF and a lone CR stay"},
        {"text", Text("it's \\ 'quoted'"), "it's \\ 'quoted'", "quotes doubled, a backslash as it is"},
        {"bytea", Text("a\\b'c"), "\\x615c622763", "bytes, backslash and quote among them"},
        {"numeric", Error("#N/A"), "!error value #N/A", "an error cell into a number field"},
        {"date", Error("#DIV/0!"), "!error value #DIV/0!", "an error cell into a date field"},
        {"boolean", Error("#N/A"), "!error value #N/A", "an error cell into a boolean field"},
        {"numeric", Empty(), "<null>", "an empty cell is NULL"},
        {"date", Empty(), "<null>", "an empty date"},
        {"boolean", Empty(), "<null>", "an empty boolean"},
        {"numeric", Text("12.5"), "12.5", "a text cell goes the text road"},
        // A text into a whole-number field is a whole number, every digit, or its row is refused:
        // a fraction rounded would store another value.
        {"bigint", Text("2.5"), "!'2.5' is not a valid integer value", "was rounded to even: 2"},
        {"bigint", Text("99999999999999999999.5"), "!not a valid integer value", "was a conversion past 64 bits"},
        {"bigint", Text("9,007,199,254,740,993"), "9007199254740993", "every digit of a grouped text"},
        {"bigint", Text("9223372036854775808"), "!outside the range of the field's type", "past 64 bits, named"},
        {"integer", Text("2.5"), "!'2.5' is not a valid integer value", "a fraction"},
        {"integer", Text("123456789.5"), "!'123456789.5' is not a valid integer value", "a long one too"},
        {"integer", Text("1.5E+3"), "1500", "an exponent that makes it whole"},
        {"numeric", Date(45000, "2023-03-15"), "!2023-03-15", "a date into a number field is its text"},
        {"boolean", Text("maybe"), "!not a valid boolean value", "a text that is no boolean is refused, never false"},
        {"boolean", Text("FALSE"), "false", "a boolean text"},
        {"date", Number(20230315, "20230315"), "2023-03-15", "a plain number into a date field: the text by the format"},
        {"boolean", Text("yes"), "true", "the server's words"},
        {"boolean", Text(" OFF "), "false", "any case, blanks around"},
        {"boolean", Text("2"), "!not a valid boolean value", "2 is not true"},
        {"boolean", Number(1, "1.00"), "true", "the number 1"},
        {"boolean", Number(0, "0"), "false", "the number 0"},
        {"boolean", Number(2, "2"), "!is no boolean", "any other number"},
        {"boolean", Text(" \t"), "<null>", "blanks alone are NULL"},
        {"numeric", Text("   "), "<null>", "blanks alone"},
        {"integer", Text("\u00a0"), "<null>", "a no-break space alone"},
        {"double precision", Text(" \r\n "), "<null>", "line breaks and blanks"},
        {"text", Text("  "), "  ", "a text field keeps them"},
        // Durations: a cell's value is days; its text under an elapsed format is no hours:minutes.
        {"interval", Date(5430.0 / 86400, "90:30"), "01:30:30", "[mm]:ss showing 90:30 is 90 minutes, not 90 hours"},
        {"interval", Date(30.0 / 86400, "00:30"), "00:00:30", "30 seconds under mm:ss"},
        {"interval", Number(1500.0 / 1440, "1500:00"), "1 day 01:00:00", "a day or more under [mm]:ss is a number cell"},
        {"interval", Date(3723.5 / 86400, "02:03.5"), "01:02:03.5", "the hour mm:ss.0 hides, the tenth it shows"},
        {"interval", Number(-1.5, "-1.5"), "-1 days -12:00:00", "a negative duration"},
        {"interval", Number(2.25, "2.25"), "2 days 06:00:00", "a plain number counts days"},
        {"interval", Number(1e7, "1E+07"), "!outside the durations", "past the days taken"},
        {"interval", Text("90:30"), "90:30:00", "a text is hours:minutes, as a spreadsheet reads it typed"},
        {"interval", Text(" 1 day 02:03:04.5 "), "1 day 02:03:04.5", "the server's own form"},
        {"interval", Text("-1 days -02:00:00"), "-1 days -02:00:00", "both parts backwards"},
        {"interval", Text("-1 days 02:00:00"), "!different signs", "a sign on one part only"},
        {"interval", Text("90"), "!not a valid interval value", "a bare number the server would take as seconds"},
        {"interval", Text("02:03.5"), "!not a valid interval value", "minutes:seconds the server would guess"},
        {"interval", Text("1 year"), "!not a valid interval value", "months and years have no fixed length"},
        {"interval", Text("1:60"), "!not a valid interval value", "60 minutes"},
        {"interval", Text(" "), "<null>", "blanks alone"},
        {"interval", Empty(), "<null>", "an empty cell"},
        {"interval", Bool(true), "!not a valid interval value", "a boolean is no duration"},
        {"interval", Error("#N/A"), "!error value #N/A", "an error cell"},
    };
    int k = 0;
    for (const Case& c : cases) {
        ++k;
        const QString type = QString::fromLatin1(c.column);
        // Both tables are made anew for each case because the column type changes. It also leaves
        // at most one row in each, which is why the selects below need no condition on k.
        exec(QStringLiteral("drop table if exists %1").arg(table("tv")));
        exec(QStringLiteral("drop table if exists %1").arg(table("sv")));
        exec(QStringLiteral("create table %1 (k int, v %2)").arg(table("tv"), type));
        exec(QStringLiteral("create table %1 (k int, v %2)").arg(table("sv"), type));
        auto st = structure(QStringLiteral("tv"), QStringLiteral("v"));
        // The format matters for text only. The number 20230315 is not a value a date field takes,
        // so its text is read as yyyymmdd and gives 2023-03-15; a date cell shown as "15-Mar"
        // still stores its value.
        if (type == QLatin1String("date"))
            st->DateFormats.SetValue(QStringLiteral("v"), QStringLiteral("yyyymmdd"));
        TUniDBWriter w;
        w.SetConnection(&conn());
        w.SetFailureSink(&noFailure);
        w.SetTableStruct(st.get());
        w.Flow = wfOneByOne;
        // Connection, sink, structure and flow are all set by now. AfterWork() follows even when
        // the row was refused, and the table is read only after it.
        w.BeforeWork();
        const QString error = writeRow(w, k, c.cell);
        w.AfterWork();
        const QString expected = QString::fromUtf8(c.stored);
        // The "!" is cut off and the rest has to occur somewhere in the message, so a case may
        // give just a fragment. An empty error, meaning the row was accepted, fails this check.
        // Refused cases end here and do not go on to the SQL file.
        if (expected.startsWith(u'!')) {
            EXPECT_TRUE(error.contains(expected.mid(1))) << c.trap << ": " << error.toStdString();
            continue;
        }
        EXPECT_EQ(error, QString()) << c.trap;
        // The server's own cast gives one comparable form for all types: true for a boolean,
        // 01:30:30 for an interval of 5430 seconds, and \x615c622763 for the bytes of a\b'c (61,
        // 5c, 62, 27, 63).
        const QString stored = value(QStringLiteral("select v::text from %1").arg(table("tv")));
        EXPECT_EQ(stored, expected) << c.trap;

        // The SQL file, run on the server, stores the same value.
        QTemporaryDir dir;
        auto sst = structure(QStringLiteral("sv"), QStringLiteral("v"));
        // The second structure is built from scratch, so the date format has to be carried over
        // for both writers to read a text alike.
        sst->DateFormats = st->DateFormats;
        TSqlWriter sw;
        sw.SetTableStruct(sst.get());
        sw.SetFileName(dir.filePath(QStringLiteral("out.sql")));
        sw.BeforeWork();
        // An assertion, unlike the checks above: without the row there is no statement to run, so
        // the whole test stops here.
        ASSERT_EQ(writeRow(sw, k, c.cell), QString()) << c.trap;
        sw.AfterWork();
        QFile file(dir.filePath(QStringLiteral("out.sql")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Trimming comes first so that the last character is the semicolon and not a line break.
        // Blanks and line breaks that belong to a value are inside its quoted literal and are not
        // touched.
        QString sql = QString::fromUtf8(file.readAll()).trimmed();
        sql.chop(1);  // the ";"
        exec(sql);
        // Compared with what the table writer stored, not with the expected text, so this check is
        // about the two writers agreeing.
        EXPECT_EQ(value(QStringLiteral("select v::text from %1").arg(table("sv"))), stored) << c.trap << ": " << sql.toStdString();
    }
}

// A field with a NULL text has to see the display even when it could take the value: 0 shown as
// "-" becomes NULL, while 0.004 shown as "0.00" is still stored as 0.004.
TEST_F(CellValueBindingTest, NullTextComparesWithTheDisplayedText)
{
    exec(QStringLiteral("create table %1 (k int, v numeric)").arg(table("nt")));
    auto st = structure(QStringLiteral("nt"), QStringLiteral("v"));
    st->NullTexts.SetValue(QStringLiteral("v"), QStringLiteral("-"));
    TUniDBWriter w;
    w.SetConnection(&conn());
    w.SetFailureSink(&noFailure);
    w.SetTableStruct(st.get());
    w.BeforeWork();
    // With a NULL text the field needs every displayed text.
    EXPECT_EQ(w.ValueKinds(1), TCellKinds(0));
    EXPECT_EQ(writeRow(w, 1, Number(0, "-")), QString());  // the accounting zero shown "-"
    // The text is passed here, since the field asks for every one, yet it serves only for the
    // comparison with "-". Had it been stored, the column would hold 0.00.
    EXPECT_EQ(writeRow(w, 2, Number(0.004, "0.00")), QString());
    EXPECT_EQ(writeRow(w, 3, Text("-")), QString());
    // What a refused row's bad-row line holds: the value the field takes, also with a NULL
    // text; the text where the field takes NULL for it or takes the text.
    const struct {
        Cell cell;
        // The expected return of TakenValueText(): true when the field takes the cell's value
        // itself, false when the cell becomes NULL or goes by its text.
        bool taken;
        const char* line;
    } lines[] = {{Number(0.004, "0.00"), true, "0.004"}, {Number(0, "-"), false, ""}, {Text("-"), false, ""}, {Empty(), false, ""}};
    for (const auto& l : lines) {
        QString out;
        // Only asks what would be taken and writes nothing: the final select still finds just the
        // three rows written above. The output text is checked only when the call returns true.
        EXPECT_EQ(w.TakenValueText(1, l.cell.value, l.cell.text, out), l.taken) << l.cell.text.toStdString();
        if (l.taken)
            EXPECT_EQ(out, QString::fromLatin1(l.line));
    }
    w.AfterWork();
    TUniQuery q(&conn());
    // The NULL is turned into a marker on the server, so the loop can read every row as text, and
    // the order by k makes the list follow the order of writing.
    q.SetSQL(QStringLiteral("select coalesce(v::text, '<null>') from %1 order by k").arg(table("nt")));
    q.Open();
    QStringList got;
    for (; !q.Eof(); q.Next())
        got << q.Fields(0).AsString();
    EXPECT_EQ(got, QStringList({"<null>", "0.004", "<null>"}));
}

// The comparison with the NULL text has to come before the refusal of error cells. With "#N/A" as
// the NULL text, an "#N/A" cell is stored as NULL, while "#DIV/0!" in the same numeric field is
// refused.
TEST_F(CellValueBindingTest, NullTextOfAnErrorCellComesFirst)
{
    exec(QStringLiteral("create table %1 (k int, v numeric)").arg(table("ne")));
    auto st = structure(QStringLiteral("ne"), QStringLiteral("v"));
    st->NullTexts.SetValue(QStringLiteral("v"), QStringLiteral("#N/A"));
    TUniDBWriter w;
    w.SetConnection(&conn());
    w.SetFailureSink(&noFailure);
    w.SetTableStruct(st.get());
    w.BeforeWork();
    EXPECT_EQ(writeRow(w, 1, Error("#N/A")), QString());  // the field stands "#N/A" for NULL
    EXPECT_TRUE(writeRow(w, 2, Error("#DIV/0!")).contains(QStringLiteral("error value #DIV/0!")));  // other errors stay refused
    w.AfterWork();
    // The two counts belong together: the first finds row 1 stored with a NULL, the second shows
    // that the refused row 2 left nothing behind.
    EXPECT_EQ(value(QStringLiteral("select count(*) from %1 where k = 1 and v is null").arg(table("ne"))), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from %1").arg(table("ne"))), QStringLiteral("1"));
}

TEST_F(CellValueBindingTest, AutoDetectReadsTheSamplesInBothWriters)
{
    // One 31/12/1999 among the samples makes the column day-first, in the SQL file as in the
    // table: 05/03/2023 is the 5th of March in both.
    exec(QStringLiteral("create table %1 (k int, v date)").arg(table("ad")));
    // Whole source rows, key first, in the order of the structure's fields. 05/03/2023 fits either
    // order of day and month; 31/12/1999 can only be day-first, as there is no month 31. The
    // second date is sample only and is never written.
    const TSampleRows samples = {{QStringLiteral("1"), QStringLiteral("05/03/2023")}, {QStringLiteral("2"), QStringLiteral("31/12/1999")}};
    auto st = structure(QStringLiteral("ad"), QStringLiteral("v"));
    st->DateFormats.SetValue(QStringLiteral("v"), QStringLiteral("auto detect"));
    TUniDBWriter w;
    w.SetConnection(&conn());
    w.SetFailureSink(&noFailure);
    w.SetTableStruct(st.get());
    // A field set to "auto detect" makes the writer ask for samples. They are handed over before
    // BeforeWork(), so the order of day and month is settled before the first row comes.
    ASSERT_TRUE(w.NeedReadSourceSample());
    w.ReadSourceSample(samples);
    w.BeforeWork();
    EXPECT_EQ(writeRow(w, 1, Text("05/03/2023")), QString());
    w.AfterWork();

    QTemporaryDir dir;
    // The same table as before, not a second one: the table writer has put in row 1 and the SQL
    // file adds row 2, so one query can compare both.
    auto sst = structure(QStringLiteral("ad"), QStringLiteral("v"));
    sst->DateFormats.SetValue(QStringLiteral("v"), QStringLiteral("auto detect"));
    TSqlWriter sw;
    sw.SetTableStruct(sst.get());
    sw.SetFileName(dir.filePath(QStringLiteral("out.sql")));
    ASSERT_TRUE(sw.NeedReadSourceSample());
    sw.ReadSourceSample(samples);
    sw.BeforeWork();
    EXPECT_EQ(writeRow(sw, 2, Text("05/03/2023")), QString());
    sw.AfterWork();
    QFile file(dir.filePath(QStringLiteral("out.sql")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString sql = QString::fromUtf8(file.readAll()).trimmed();
    sql.chop(1);
    exec(sql);
    // One line with both rows in key order. A writer reading the month first would show 2023-05-03
    // at its place.
    EXPECT_EQ(value(QStringLiteral("select string_agg(v::text, ',' order by k) from %1").arg(table("ad"))),
              QStringLiteral("2023-03-05,2023-03-05"));
}
