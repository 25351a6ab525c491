// What a sheet is, through the real program: the source column that feeds a field decides
// its date layout under every column selection; a sheet's extent is the cells that hold a
// value, whatever it declares (also while the workbook is still being read); an empty sheet
// is named as such and changes nothing.
#include "CommandLineFixture.h"

namespace {
using e2e::CommandLineWithSchema;
using e2e::RunResult;
using testbook::Cell;

class SheetShape : public CommandLineWithSchema {
protected:
    SheetShape() : CommandLineWithSchema("shape") {}

    QString logonAndRun(const QString& session)
    {
        const RunResult r = run(QStringList{QStringLiteral("session=") + session} + logonParams(pg));
        m_last = r;
        return r.err;
    }
    void writeBook(const QString& path, const testbook::Book& book)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(path.endsWith(QLatin1String(".xls")) ? testbook::XlsFile(book) : testbook::XlsxFile(book));
    }
    RunResult m_last;
};

}  // namespace

// Columns: id, month-first dates, day-first dates, a text. Whichever columns a session
// selects, in whatever order, an "auto detect" field's layout comes from its own column.
TEST_F(SheetShape, DateLayoutComesFromTheColumnThatFeedsTheField)
{
    const QString book = m_work + QStringLiteral("/dates.xlsx");
    writeWorkbook(book, QStringLiteral("Data"),
                  {{"id", "us", "eu", "note"},
                   {"1", "03/05/2023", "03/05/2023", "x"},
                   {"2", "12/31/1999", "31/12/1999", "y"},
                   {"3", "01/02/2020", "01/02/2020", "z"}});
    conn.ExecSQL(QStringLiteral("create table %1 (id integer, d date, note text)").arg(table()));
    struct Case {
        const char* columns;
        const char* fields;
        const char* stored;  // d by id
        const char* trap;
    } cases[] = {
        {"1|3", "id***|d**auto detect*", "2023-05-03,1999-12-31,2020-02-01", "skips the month-first column at the field's place"},
        {"3|1", "d**auto detect*|id***", "2023-05-03,1999-12-31,2020-02-01", "reordered: the field's place holds the ids"},
        {"2|1", "d**auto detect*|id***", "2023-03-05,1999-12-31,2020-01-02", "the month-first column, reordered"},
        {"4|3|1", "note***|d**auto detect*|id***", "2023-05-03,1999-12-31,2020-02-01", "the field's place holds month-first texts"},
    };
    for (const Case& c : cases) {
        const QString session = writeSession(QStringLiteral("dates.xlf"), book, 1, 0,
                                             QStringLiteral("Columns=%1\r\nDestFields=%2\r\n").arg(QLatin1String(c.columns), QLatin1String(c.fields)));
        const QString err = logonAndRun(session);
        EXPECT_EQ(m_last.exitCode, 0) << c.trap << ": " << err.toStdString();
        EXPECT_EQ(values(QStringLiteral("select coalesce(d::text, 'NULL') from %1 order by id").arg(table())).join(u','),
                  QString::fromLatin1(c.stored))
            << c.trap;
    }
}

// A sheet that declares the whole sheet (A1:XFD1048576), styles its columns from L on and
// has styled empty cells past its values holds 11 columns and 2 rows, as a spreadsheet
// program shows it; so does a sheet declaring less than its cells. Both file formats, read
// while the rows go to the table and read whole.
TEST_F(SheetShape, ExtentIsTheCellsThatHoldValues)
{
    QString create = QStringLiteral("create table %1 (").arg(table());
    std::vector<Cell> header, row;
    for (int c = 0; c < 11; ++c) {
        create += QStringLiteral("%1c%2 integer").arg(c ? QStringLiteral(", ") : QString()).arg(c);
        header.push_back(Cell::Text(QStringLiteral("c%1").arg(c)));
        row.push_back(Cell::Number(c * 10));
    }
    conn.ExecSQL(create + u')');
    struct Case {
        int declaredRows, declaredCols;
        const char* trap;
    } cases[] = {
        {1048576, 16384, "the whole sheet declared"},
        {1, 1, "less declared than the cells"},
    };
    for (const Case& c : cases) {
        for (const char* ext : {".xlsx", ".xls"}) {
            for (const char* read : {"", "whole"}) {
                const bool xls = QLatin1String(ext) == QLatin1String(".xls");
                testbook::Sheet sheet{QStringLiteral("Data"), {header, row}};
                sheet.rows[0].push_back(Cell::Blank());  // L1
                sheet.rows.resize(6);
                sheet.rows[5].resize(xls ? 200 : 300);
                sheet.rows[5].back() = Cell::Blank();
                sheet.declaredRows = xls ? std::min(c.declaredRows, 65536) : c.declaredRows;
                sheet.declaredCols = xls ? std::min(c.declaredCols, 256) : c.declaredCols;
                sheet.styledColumnsFrom = 12;
                const QString book = m_work + QStringLiteral("/wide") + QLatin1String(ext);
                writeBook(book, testbook::Book{{sheet}});
                m_env.insert(QStringLiteral("MORVANE_WORKBOOK_READ"), QLatin1String(read));
                const QString err = logonAndRun(writeSession(QStringLiteral("wide.xlf"), book, 1));
                const std::string where = std::string(c.trap) + ", " + ext + (*read ? ", read whole" : "");
                EXPECT_EQ(m_last.exitCode, 0) << where << ": " << err.toStdString();
                EXPECT_EQ(values(QStringLiteral("select c10::text || ':' || count(*) over () from %1").arg(table())),
                          QStringList{QStringLiteral("100:1")})
                    << where;
            }
        }
    }
}

// An empty sheet: the run fails naming the sheet and the workbook (status 2), and a replace
// leaves the table as it was.
TEST_F(SheetShape, EmptySheetIsNamedAndChangesNothing)
{
    conn.ExecSQL(QStringLiteral("create table %1 (a integer)").arg(table()));
    conn.ExecSQL(QStringLiteral("insert into %1 values (7)").arg(table()));
    for (const char* ext : {".xlsx", ".xls"}) {
        testbook::Sheet sheet{QStringLiteral("Data"), {}};
        sheet.rows.resize(3);
        sheet.rows[2] = {Cell::Blank(), Cell::Blank()};  // styled, yet empty
        const QString book = m_work + QStringLiteral("/empty") + QLatin1String(ext);
        writeBook(book, testbook::Book{{sheet}});
        const QString err = logonAndRun(writeSession(QStringLiteral("empty.xlf"), book, 1));
        EXPECT_EQ(m_last.exitCode, 2) << ext << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Sheet \"Data\" of %1 holds no rows").arg(book))) << ext << ": " << err.toStdString();
        EXPECT_EQ(values(QStringLiteral("select a::text from %1").arg(table())), QStringList{QStringLiteral("7")}) << ext;
    }
}
