// Values whose displayed text decides, through the real program on the test PostgreSQL, alike
// on the COPY road, the INSERT road and in a SQL file run on the server: the NULL text against
// the padded zero of the accounting formats (US and European), ISO 8601 date-time texts into
// timestamptz, timestamp and date fields with "auto detect" (the server's own reading of the
// same text is the oracle), an offset a timestamp field would lose (the row is rejected), and
// the null dates.
#include "CommandLineFixture.h"

#include "support/TestWorkbook.h"

namespace {
using testbook::Cell;
using testbook::NumFmt;

// The roads a table is filled by: COPY (the default for a replace), INSERT, a SQL file.
const char* const kRoads[] = {"copy", "insert", "sql"};

class TextValues : public e2e::CommandLineWithSchema {
protected:
    TextValues() : CommandLineWithSchema("textvalues") {}

    struct Outcome {
        int exitCode = -1;
        QString log, err, bad;
    };

    // The sheet "Data" (its first row the header) into the table t, replaced, on the road,
    // with these DestFields; a SQL file's statements are run on the server afterwards.
    Outcome import(const char* road, const testbook::Sheet& sheet, const QString& fields, int errorsToAllow = 0)
    {
        const QString name = QString::fromLatin1(road);
        const QString book = m_work + QStringLiteral("/%1.xlsx").arg(name);
        {
            QFile f(book);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(testbook::XlsxFile(testbook::Book{{sheet}}));
        }
        const bool sql = name == QLatin1String("sql");
        const QString sqlFile = m_work + QStringLiteral("/out.sql");
        QFile::remove(sqlFile);
        m_road = name == QLatin1String("insert") ? name : QString();
        const QString session = writeSession(name + QStringLiteral(".xlf"), book, 1, errorsToAllow,
                                             QStringLiteral("DestFields=%1\r\n").arg(fields) +
                                                 (sql ? QStringLiteral("SaveToSqlFile=%1\r\n").arg(sqlFile) : QString()));
        const QString log = m_work + u'/' + name + QStringLiteral(".log");
        const e2e::RunResult r = run(QStringList{QStringLiteral("session=") + session, QStringLiteral("logfile=") + log} +
                                     logonParams(pg));
        Outcome o{r.exitCode, readFile(log), r.err, readFile(m_work + u'/' + name + QStringLiteral("_bad.csv"))};
        if (sql)
            runSqlFile(conn, sqlFile);
        return o;
    }

    static testbook::Sheet sheet(std::vector<std::vector<Cell>> rows)
    {
        return testbook::Sheet{QStringLiteral("Data"), std::move(rows)};
    }
};

TEST_F(TextValues, NullTextMatchesTheAccountingZeroWithoutItsPadding)
{
    // The zero of each format shows the dash padded by its "_x", "?" and "*" ("  -   ",
    // " -   € "); the NULL text is what the sheet shows without that padding.
    const NumFmt us = NumFmt::Builtin(43, QStringLiteral("_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"));
    const NumFmt eu = NumFmt::Code(QStringLiteral("_-* #,##0.00\\ \"€\"_-;\\-* #,##0.00\\ \"€\"_-;_-* \"-\"??\\ \"€\"_-;_-@_-"));
    const NumFmt de = NumFmt::Code(QStringLiteral("_-* #,##0.00 _€_-;-* #,##0.00 _€_-;_-* \"-\"?? _€_-;_-@_-"));
    const NumFmt bracket = NumFmt::Code(
        QStringLiteral("_-* #,##0.00 [$€-407]_-;-* #,##0.00 [$€-407]_-;_-* \"-\"?? [$€-407]_-;_-@_-"));
    conn.ExecSQL(QStringLiteral("create table %1 (id int, n numeric, t text, e numeric, g numeric, b double precision, "
                                "d date, u text, w text)")
                     .arg(table()));
    const QString fields = QStringLiteral("id***|n***-|t***-|e***- €|g***-|b***- €|d**auto detect*-|u***-|w***-");
    const auto s = sheet({
        {Cell::Text("id"), Cell::Text("n"), Cell::Text("t"), Cell::Text("e"), Cell::Text("g"), Cell::Text("b"),
         Cell::Text("d"), Cell::Text("u"), Cell::Text("w")},
        // the zeros; a date shown "-" by its own format; a text cell's own blanks count, those
        // of its format's text section do not
        {Cell::Number(1), Cell::Number(0, us), Cell::Number(0, us), Cell::Number(0, eu), Cell::Number(0, de),
         Cell::Number(0, bracket), Cell::Number(45000, NumFmt::Code(QStringLiteral("_(* \"-\"_)"))), Cell::Text(" - "),
         Cell::Text("-", us)},
        {Cell::Number(2), Cell::Number(1234.5, us), Cell::Number(5, us), Cell::Number(7.5, eu), Cell::Number(-1, de),
         Cell::Number(2.25, bracket), Cell::Number(45000, NumFmt::Builtin(14)), Cell::Text("-"), Cell::Text(" - ", us)},
    });
    for (const char* road : kRoads) {
        SCOPED_TRACE(road);
        const Outcome o = import(road, s, fields);
        ASSERT_EQ(o.exitCode, 0) << o.err.toStdString() << o.log.toStdString();
        const auto col = [&](const char* c) {
            return values(QStringLiteral("select %1::text from %2 order by id").arg(QLatin1String(c), table()));
        };
        EXPECT_EQ(col("n"), QStringList({"<NULL>", "1234.5"}));
        // A text field takes NULL for the zero too; any other number keeps its padded text.
        EXPECT_EQ(col("t"), QStringList({"<NULL>", " 5.00 "}));
        EXPECT_EQ(col("e"), QStringList({"<NULL>", "7.5"}));
        EXPECT_EQ(col("g"), QStringList({"<NULL>", "-1"}));
        EXPECT_EQ(col("b"), QStringList({"<NULL>", "2.25"}));
        EXPECT_EQ(col("d"), QStringList({"<NULL>", "2023-03-15"}));
        EXPECT_EQ(col("u"), QStringList({" - ", "<NULL>"}));
        EXPECT_EQ(col("w"), QStringList({"<NULL>", "  -  "}));
    }
}

// The ISO 8601 shapes the server's own input takes (T or a blank, minutes with or without
// seconds, fractions up to nine digits, Z or an offset of hours, hours and minutes with or
// without a colon; the basic form without separators, ordinal dates, 24:00:00 and second 60),
// into fields with "auto detect": each stored value equals the server's reading of the same
// text, the offset applied in timestamptz and the date as written in a date field. tz and d
// read each text by itself; tzt, tzb and tzo hold the texts of one shape each (the extended
// form with T, the basic form, the ordinal date with T), so that one layout fits each column's
// every sample; ts (timestamp) the texts without an offset.
TEST_F(TextValues, IsoDateTimeTextsAreStoredAsTheServerReadsThem)
{
    // Both separators and each shape among the first ten rows (the samples), so that the
    // mixed columns read each value by itself.
    const char* const texts[] = {
        "2023-03-15 07:30Z", "20230315T073000.5+0530", "2023-074T07:30:00.5Z", "2023-03-15 07:30:00.5",
        "2023-03-15T07:30:00.5Z", "2023-07-01T12:00+05:30", "2023-12-31T23:59:59.999999+00:00", "2023-03-15T07:30",
        "2023-03-15T07:30:00Z", "2023-03-15t07:30:00z", "2023-03-15T07:30:00+05", "2023-03-15T07:30:00-0530",
        "2023-03-15T07:30:00.1234567Z", "2023-03-15T07:30:00 +05:30", "2023-03-15T07:30-05",
        "2023-03-15 07:30:15.123+01:00", "2023-03-15", "2023-03-15T07:30:05.25",
        // the basic form
        "20230315T073000", "20230315t0730Z", "20231231T2400-08", "20230630T235960Z", "20230315T073000.123456789",
        // ordinal dates
        "2023-074", "2024-366", "2023-365 07:30+05:30", "2024-060T07:30", "2023-074T23:59:60",
        // 24:00:00 and second 60
        "2023-03-15T24:00:00", "2023-12-31T24:00+05:30", "2023-03-15 24:00", "2023-06-30T23:59:60Z",
        "2023-03-15T07:59:60", "2023-03-15T07:59:60.5", "2023-03-15 23:59:60.000+01:00",
    };
    conn.ExecSQL(QStringLiteral("create table %1 (id int, src text, tz timestamptz, tzt timestamptz, tzb timestamptz, "
                                "tzo timestamptz, d date, ts timestamp)")
                     .arg(table()));
    std::vector<std::vector<Cell>> rows{{Cell::Text("id"), Cell::Text("src"), Cell::Text("tz"), Cell::Text("tzt"),
                                         Cell::Text("tzb"), Cell::Text("tzo"), Cell::Text("d"), Cell::Text("ts")}};
    int id = 0, withoutOffset = 0;
    int ofShape[3] = {0, 0, 0};
    static const QRegularExpression offset(QStringLiteral("([zZ]|[+-]\\d\\d(:?\\d\\d)?)$"));
    static const QRegularExpression shapes[3] = {QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d[Tt]")),
                                                 QRegularExpression(QStringLiteral("^\\d{8}[Tt]")),
                                                 QRegularExpression(QStringLiteral("^\\d{4}-\\d{3}[Tt]"))};
    for (const char* t : texts) {
        const QString text = QString::fromLatin1(t);
        const bool hasOffset = offset.match(text).hasMatch() && text.size() > 10;
        withoutOffset += hasOffset ? 0 : 1;
        std::vector<Cell> row{Cell::Number(++id), Cell::Text(text), Cell::Text(text)};
        for (int k = 0; k < 3; ++k) {
            const bool ofThis = shapes[k].match(text).hasMatch();
            ofShape[k] += ofThis ? 1 : 0;
            row.push_back(ofThis ? Cell::Text(text) : Cell());
        }
        row.push_back(Cell::Text(text));
        row.push_back(hasOffset ? Cell() : Cell::Text(text));
        rows.push_back(row);
    }
    const QString fields = QStringLiteral("id***|src***|tz**auto detect*|tzt**auto detect*|tzb**auto detect*|"
                                          "tzo**auto detect*|d**auto detect*|ts**auto detect*");
    for (const char* road : kRoads) {
        SCOPED_TRACE(road);
        const Outcome o = import(road, sheet(rows), fields);
        ASSERT_EQ(o.exitCode, 0) << o.err.toStdString() << o.log.toStdString();
        EXPECT_EQ(values(QStringLiteral("select concat_ws(' ', count(*), count(tzt), count(tzb), count(tzo), count(ts)) "
                                        "from %1")
                             .arg(table())),
                  QStringList({QStringLiteral("%1 %2 %3 %4 %5").arg(id).arg(ofShape[0]).arg(ofShape[1]).arg(ofShape[2]).arg(withoutOffset)}));
        // Every value as the server reads its text; "<NULL>" is no disagreement.
        EXPECT_EQ(values(QStringLiteral("select src || ': ' || concat_ws(', ', "
                                        "case when tz is distinct from src::timestamptz then 'tz ' || tz end, "
                                        "case when tzt <> src::timestamptz then 'tzt ' || tzt end, "
                                        "case when tzb <> src::timestamptz then 'tzb ' || tzb end, "
                                        "case when tzo <> src::timestamptz then 'tzo ' || tzo end, "
                                        "case when d is distinct from src::date then 'd ' || d end, "
                                        "case when ts <> src::timestamp then 'ts ' || ts end) from %1 "
                                        "where tz is distinct from src::timestamptz or tzt <> src::timestamptz "
                                        "or tzb <> src::timestamptz or tzo <> src::timestamptz "
                                        "or d is distinct from src::date or ts <> src::timestamp")
                             .arg(table())),
                  QStringList());
    }
}

// A timestamp field has no zone: the server would keep the clock time of a text with an offset
// and drop the offset, another instant than the text's. The row is rejected instead, naming
// the field and the text; a date field takes the date as written.
TEST_F(TextValues, AnOffsetATimestampFieldWouldLoseRejectsItsRow)
{
    conn.ExecSQL(QStringLiteral("create table %1 (id int, ts timestamp, d date)").arg(table()));
    const auto s = sheet({
        {Cell::Text("id"), Cell::Text("ts"), Cell::Text("d")},
        {Cell::Number(1), Cell::Text("2023-07-01T12:00+05:30"), Cell::Text("2023-07-01T23:00-05:00")},
        {Cell::Number(2), Cell::Text("2023-07-01T12:00:00Z"), Cell::Text("2023-07-01")},
        {Cell::Number(3), Cell::Text("2023-07-01T12:00"), Cell::Text("2023-07-01T23:00-05:00")},
    });
    for (const char* road : kRoads) {
        SCOPED_TRACE(road);
        const Outcome o = import(road, s, QStringLiteral("id***|ts**auto detect*|d**auto detect*"));
        EXPECT_EQ(o.exitCode, 1) << o.err.toStdString();
        EXPECT_EQ(values(QStringLiteral("select id || ' ' || ts || ' ' || d from %1 order by id").arg(table())),
                  QStringList({"3 2023-07-01 12:00:00 2023-07-01"}));
        EXPECT_TRUE(o.log.contains(QStringLiteral("[ts], Value: 2023-07-01T12:00+05:30"))) << o.log.toStdString();
        EXPECT_TRUE(o.log.contains(QStringLiteral("zone offset +05:30, which a timestamp field without time zone cannot keep")))
            << o.log.toStdString();
        EXPECT_TRUE(o.log.contains(QStringLiteral("[ts], Value: 2023-07-01T12:00:00Z"))) << o.log.toStdString();
        EXPECT_EQ(o.bad.count(QStringLiteral("2023-07-01T12:00")), 2) << o.bad.toStdString();
    }
}

// The null dates the writers keep: these texts are NULL in a date, timestamp or time field,
// whatever its format, as "null" and "N/A" are.
TEST_F(TextValues, NullDatesAreNull)
{
    conn.ExecSQL(QStringLiteral("create table %1 (id int, d date, dd date, ts timestamp)").arg(table()));
    std::vector<std::vector<Cell>> rows{{Cell::Text("id"), Cell::Text("d"), Cell::Text("dd"), Cell::Text("ts")}};
    int id = 0;
    for (const char* t : {"1899-12-30", "1899-12-30 00:00:00", "0000-00-00 00:00:00.0", "00-00-0000", "N/A", "null"}) {
        const Cell c = Cell::Text(QString::fromLatin1(t));
        rows.push_back({Cell::Number(++id), c, c, c});
    }
    rows.push_back({Cell::Number(++id), Cell::Text("2023-03-15"), Cell::Text("15.03.2023"), Cell::Text("2023-03-15")});
    for (const char* road : kRoads) {
        SCOPED_TRACE(road);
        const Outcome o = import(road, sheet(rows), QStringLiteral("id***|d**auto detect*|dd**DD.MM.YYYY*|ts**auto detect*"));
        ASSERT_EQ(o.exitCode, 0) << o.err.toStdString() << o.log.toStdString();
        EXPECT_EQ(values(QStringLiteral("select concat_ws(' ', id, d, dd, ts) from %1 order by id").arg(table())),
                  QStringList({"1", "2", "3", "4", "5", "6"}) << QStringLiteral("7 2023-03-15 2023-03-15 2023-03-15 00:00:00"));
    }
}

}  // namespace
