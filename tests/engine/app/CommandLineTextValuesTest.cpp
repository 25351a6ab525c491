// Values whose displayed text decides, through the real program on the test PostgreSQL, alike
// on the COPY road, the INSERT road and in a SQL file run on the server: the NULL text against
// the padded zero of the accounting formats (US and European), ISO 8601 date-time texts into
// timestamptz, timestamp and date fields with "auto detect" (the server's own reading of the
// same text is the oracle), an offset a timestamp field would lose (the row is rejected), and
// the null dates.
#include "CommandLineFixture.h"

#include "support/TestWorkbook.h"

#include "platform/UniScript.h"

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
        if (sql) {
            TUniScript script(&conn);
            script.SetSQL(readFile(sqlFile));
            script.OnError = [](const QString& statement, const EUniError& e, TErrorAction& action) {
                ADD_FAILURE() << "a statement of the SQL file fails: " << e.message().toStdString() << "\n"
                              << statement.left(300).toStdString();
                action = eaContinue;
            };
            script.Execute();
        }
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
                                "d date, u text)")
                     .arg(table()));
    const QString fields = QStringLiteral("id***|n***-|t***-|e***- €|g***-|b***- €|d**auto detect*-|u***-");
    const auto s = sheet({
        {Cell::Text("id"), Cell::Text("n"), Cell::Text("t"), Cell::Text("e"), Cell::Text("g"), Cell::Text("b"),
         Cell::Text("d"), Cell::Text("u")},
        // the zeros; a date shown "-" by its own format; a text cell's own blanks count
        {Cell::Number(1), Cell::Number(0, us), Cell::Number(0, us), Cell::Number(0, eu), Cell::Number(0, de),
         Cell::Number(0, bracket), Cell::Number(45000, NumFmt::Code(QStringLiteral("_(* \"-\"_)"))), Cell::Text(" - ")},
        {Cell::Number(2), Cell::Number(1234.5, us), Cell::Number(5, us), Cell::Number(7.5, eu), Cell::Number(-1, de),
         Cell::Number(2.25, bracket), Cell::Number(45000, NumFmt::Builtin(14)), Cell::Text("-")},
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
    }
}

}  // namespace
