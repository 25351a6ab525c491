// The table writer's two roads side by side through the real program on the test PostgreSQL:
// the same sessions on the COPY road (the default for appends and replaces) and on the INSERT
// road (MORVANE_TABLE_ROAD=insert) give the same table, the same bad-row file, the same log
// (times masked) and the same exit status. Rows cover every typed value kind taken from
// cells and from texts, texts with tabs, backslashes, line ends and characters outside the
// BMP, NULL texts, and rows the server refuses at the start, middle and end of a chunk, under
// error limits 0, 1 and 5. Chunks are small here (MORVANE_COPY_CHUNK_ROWS) so that rows land
// on their edges. A damaged workbook (its sheet's CRC) leaves the table as it was on both
// roads. Fields without a column (also fields DestFields names past the sheet's last column)
// get their defaults, a row that breaks a deferred constraint
// is rejected alone, and a refused row's bad-row line holds the values the table takes, alike
// on both roads.
#include "CommandLineFixture.h"

#include "support/TestWorkbook.h"

#include "platform/UniCopy.h"

#include <QDir>

namespace {

constexpr int kChunkRows = 100;
constexpr int kRows = 1200;

// Rows the server refuses (a check fails): the first, a middle and the last of the first
// chunk, the first of the second, the last of the run; a repeated key; a value the program
// refuses; a text holding NUL.
bool refusedByServer(int n) { return n == 1 || n == 50 || n == kChunkRows || n == kChunkRows + 1 || n == kRows; }
constexpr int kRepeatedKey = 777;  // holds the key of row 200
constexpr int kBadValue = 1100;
constexpr int kNulText = 1150;

QString textOf(int n)
{
    switch (n % 9) {
    case 0: return QStringLiteral("tab\there, back\\slash \\N and \\. too");
    case 1: return QStringLiteral("line\nfeed and\r\nCR LF\rand CR");
    case 2: return QStringLiteral("outside the BMP: \U0001F600 \U0001D11E \u00e9\u4e2d");
    case 3: return QStringLiteral("(none)");  // the NULL text of the field
    case 4: return QStringLiteral("quotes ' \" and , ;");
    case 5: return QStringLiteral("\\");
    default: return QStringLiteral("row %1").arg(n);
    }
}

QByteArray workbook()
{
    using testbook::Cell;
    using testbook::NumFmt;
    testbook::Sheet s{QStringLiteral("Data"), {}};
    s.rows.push_back({Cell::Text("id"), Cell::Text("t"), Cell::Text("n"), Cell::Text("i"), Cell::Text("f"), Cell::Text("d"),
                      Cell::Text("ts"), Cell::Text("tm"), Cell::Text("b")});
    for (int n = 1; n <= kRows; ++n) {
        std::vector<Cell> row;
        row.push_back(Cell::Number(n == kRepeatedKey ? 200 : n));
        row.push_back(Cell::Text(n == kNulText ? QStringLiteral("nul") + QChar(0) + u'x' : textOf(n)));
        row.push_back(n == kBadValue ? Cell::Text("12x") : Cell::Number(n * 1.0001 - 5000.5, NumFmt::Builtin(2)));
        row.push_back(Cell::Number(refusedByServer(n) ? -1 : n % 1000));
        const double reals[] = {0.1, 1.0 / 3, 1e300, -2.5e-300, 123456789.125, -0.0};
        row.push_back(Cell::Number(reals[n % 6] * (n % 2 ? 1 : -1)));
        if (n % 4 == 0)
            row.push_back(Cell::Text(QStringLiteral("2024-02-%1").arg(1 + n % 29, 2, 10, QChar(u'0'))));  // a text date
        else
            row.push_back(Cell::Number(testbook::Serial(1990 + n % 40, 1 + n % 12, 1 + n % 28, 0, false), NumFmt::Builtin(14)));
        row.push_back(Cell::Number(testbook::Serial(2020, 1 + n % 12, 1 + n % 28, qint64(n % 86400) * 1000000 + (n % 7) * 125000, false),
                                   NumFmt::Code(QStringLiteral("yyyy-mm-dd hh:mm:ss.000"))));
        if (n % 5 == 0)
            row.push_back(Cell::Text(QStringLiteral("%1:%2:%3").arg(n % 24).arg(n % 60, 2, 10, QChar(u'0')).arg(n % 59, 2, 10, QChar(u'0'))));
        else
            row.push_back(Cell::Number(testbook::Serial(0, 0, 0, qint64(n % 86400) * 1000000, false), NumFmt::Builtin(21)));
        if (n % 3 == 0)
            row.push_back(Cell::Text(n % 2 ? QStringLiteral("true") : QStringLiteral("0")));
        else if (n % 7 == 0)
            row.push_back(Cell());  // empty: NULL
        else
            row.push_back(Cell::Boolean(n % 2));
        s.rows.push_back(std::move(row));
    }
    return testbook::XlsxFile(testbook::Book{{s}});
}

struct Outcome {
    int exitCode = -1;
    QStringList table;
    QByteArray bad;
    QString log;
    QString err;
};

class CopyRoad : public e2e::CommandLineWithSchema {
protected:
    CopyRoad() : CommandLineWithSchema("copyroad") {}

    void SetUp() override
    {
        CommandLineWithSchema::SetUp();
        if (!conn.Connected())
            return;
        book = m_work + QStringLiteral("/book.xlsx");
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(workbook());
        f.close();
        conn.ExecSQL(QStringLiteral("create table %1 (id int primary key, t text, n numeric(14,4), i int check (i >= 0), "
                                    "f double precision, d date, ts timestamp(3), tm time, b boolean)")
                         .arg(table()));
    }

    void resetTable()
    {
        conn.ExecSQL(QStringLiteral("truncate %1").arg(table()));
        conn.ExecSQL(QStringLiteral("insert into %1 (id, t) select i, 'old' from generate_series(900001, 900010) i").arg(table()));
        for (const QString& f : QDir(m_work).entryList({QStringLiteral("book_bad*"), QStringLiteral("*.log")}, QDir::Files))
            QFile::remove(m_work + u'/' + f);
    }

    QStringList tableRows()
    {
        TUniQuery q(&conn);
        q.SetSQL(QStringLiteral("select id, t, n, i, f, d, ts, tm, b from %1 order by id").arg(table()));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            QStringList cells;
            for (int i = 0; i < q.FieldCount(); ++i)
                cells << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
            out << cells.join(u'|');
        }
        return out;
    }

    Outcome runOn(const char* road, int loadType, int errors, const QString& file = QString())
    {
        resetTable();
        m_road = QLatin1String(road);
        m_env.insert(QStringLiteral("MORVANE_COPY_CHUNK_ROWS"), QString::number(kChunkRows));
        const QString s = writeSession(QStringLiteral("s.xlf"), file.isEmpty() ? book : file, loadType, errors,
                                       QStringLiteral("DestFields=id***|t***(none)|n***|i***|f***|d**yyyy-mm-dd*|ts**auto detect*|tm***|b***\r\n"));
        const QString log = m_work + QStringLiteral("/run.log");
        const e2e::RunResult r = run(QStringList{QStringLiteral("session=") + s, QStringLiteral("logfile=") + log} + logonParams(pg));
        Outcome o;
        o.exitCode = r.exitCode;
        o.err = r.err;
        o.table = tableRows();
        const QStringList bad = QDir(m_work).entryList({QStringLiteral("book_bad*")}, QDir::Files);
        EXPECT_LE(bad.size(), 1);
        if (!bad.isEmpty()) {
            QFile f(m_work + u'/' + bad[0]);
            if (f.open(QIODevice::ReadOnly))
                o.bad = f.readAll();
        }
        // Times and durations masked.
        static const QRegularExpression times(QStringLiteral("^\\[[^\\]\\n]*\\]|Elapsed: [^\\r\\n]*|\\d+(\\.\\d+)? ?(ms|s|sec|seconds)\\b"),
                                              QRegularExpression::MultilineOption);
        o.log = readFile(log).replace(times, QStringLiteral("<time>"));
        return o;
    }

    QString book;
};

TEST_F(CopyRoad, BothRoadsGiveTheSameOutcome)
{
    for (int loadType : {0, 1}) {
        for (int errors : {0, 1, 5}) {
            SCOPED_TRACE(testing::Message() << (loadType ? "replace" : "append") << ", ErrorsToAllow=" << errors);
            const Outcome ins = runOn("insert", loadType, errors);
            const Outcome copy = runOn("", loadType, errors);
            EXPECT_FALSE(ins.bad.isEmpty());
            EXPECT_EQ(copy.bad, ins.bad);
            EXPECT_EQ(copy.exitCode, ins.exitCode) << copy.err.toStdString();
            EXPECT_EQ(copy.err.toStdString(), ins.err.toStdString());
            EXPECT_TRUE(copy.table == ins.table) << copy.table.size() << " rows vs " << ins.table.size();
            for (qsizetype i = 0; i < qMin(copy.table.size(), ins.table.size()); ++i)
                if (copy.table[i] != ins.table[i]) {
                    ADD_FAILURE() << copy.table[i].toStdString() << "\n vs \n" << ins.table[i].toStdString();
                    break;
                }
            EXPECT_EQ(copy.log.toStdString(), ins.log.toStdString());
            const bool endedEarly = errors > 0;
            if (!endedEarly) {
                // Every value reached the table (the NULL text, the typed values, the texts).
                EXPECT_EQ(ins.table.size(), kRows - 8 + (loadType ? 0 : 10));
                const QStringList expected{
                    QStringLiteral("10|line\nfeed and\r\nCR LF\rand CR|-4990.4990|10|-123456789.125|2000-11-11|2020-11-11 00:00:10.375|10:10:10|f"),
                    QStringLiteral("11|outside the BMP: \U0001F600 \U0001D11E \u00e9\u4e2d|-4989.4989|11|-0|2001-12-12|2020-12-12 00:00:11.5|00:00:11|t"),
                    QStringLiteral("12|<null>|-4988.4988|12|-0.1|2024-02-13|2020-01-13 00:00:12.625|00:00:12|f"),
                    QStringLiteral("18|tab\there, back\\slash \\N and \\. too|-4982.4982|18|-0.1|2008-07-19|2020-07-19 00:00:18.5|00:00:18|f")};
                for (const QString& row : expected) {
                    const QStringList same = ins.table.filter(QRegularExpression(u'^' + row.section(u'|', 0, 0) + QStringLiteral("\\|")));
                    EXPECT_EQ(same.value(0).toStdString(), row.toStdString());
                }
            }
        }
    }
}

// The workbook with a sheet entry whose CRC does not match its data: found only at its end.
QByteArray withBadCrc(QByteArray zip)
{
    const QByteArray name("xl/worksheets/sheet1.xml");
    int damaged = 0;
    for (qsizetype at = zip.indexOf(name); at >= 0; at = zip.indexOf(name, at + 1)) {
        if (at >= 30 && zip.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4)) {
            zip[at - 16] = char(zip[at - 16] ^ 0x5a);
            ++damaged;
        } else if (at >= 46 && zip.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4)) {
            zip[at - 30] = char(zip[at - 30] ^ 0x5a);
            ++damaged;
        }
    }
    EXPECT_EQ(damaged, 2);
    return zip;
}

TEST_F(CopyRoad, ADamagedWorkbookLeavesTheTableAsItWas)
{
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString broken = m_work + QStringLiteral("/broken.xlsx");
    writeFile(broken, QString());
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(withBadCrc(f.readAll()));
    out.close();
    for (const char* road : {"insert", ""}) {
        for (int loadType : {0, 1}) {
            SCOPED_TRACE(testing::Message() << (loadType ? "replace" : "append") << " on road '" << road << "'");
            const Outcome o = runOn(road, loadType, 0, broken);
            EXPECT_EQ(o.exitCode, 2) << o.err.toStdString();
            EXPECT_EQ(o.table.size(), 10) << o.err.toStdString();  // the old rows, exactly
            EXPECT_TRUE(o.err.contains(QStringLiteral("broken.xlsx"))) << o.err.toStdString();
        }
    }
}

// A workbook of one sheet "Data": a header row, then the rows.
QByteArray bookOf(const QStringList& header, const std::vector<std::vector<testbook::Cell>>& rows)
{
    testbook::Sheet s{QStringLiteral("Data"), {}};
    std::vector<testbook::Cell> names;
    for (const QString& h : header)
        names.push_back(testbook::Cell::Text(h));
    s.rows.push_back(names);
    for (const auto& row : rows)
        s.rows.push_back(row);
    return testbook::XlsxFile(testbook::Book{{s}});
}

// Rows 1..n of one number column, with row `at` holding `value` instead.
std::vector<std::vector<testbook::Cell>> numbers(int n, int at = 0, double value = 0)
{
    std::vector<std::vector<testbook::Cell>> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({testbook::Cell::Number(i == at ? value : i)});
    return rows;
}

TEST_F(CopyRoad, DefaultsDeferredKeysAndRejectedValuesAlikeOnBothRoads)
{
    using testbook::Cell;
    using testbook::NumFmt;
    const double stamp = testbook::Serial(2023, 3, 15, (7 * 3600 + 30 * 60 + 45) * qint64(1000000), false);
    const std::vector<std::vector<Cell>> valued = {
        {Cell::Number(2), Cell::Number(stamp, NumFmt::Code(QStringLiteral("yyyy-mm-dd hh:mm"))),
         Cell::Number(1234.5678, NumFmt::Code(QStringLiteral("#,##0.00"))), Cell::Number(12345678901234567890.0),
         Cell::Number(1234.5678, NumFmt::Code(QStringLiteral("#,##0.00"))), Cell::Text(QStringLiteral("15/03/2023"))},
        {Cell::Number(3), Cell::Number(stamp, NumFmt::Code(QStringLiteral("yyyy-mm-dd hh:mm"))),
         Cell::Number(1234.5678, NumFmt::Code(QStringLiteral("#,##0.00"))), Cell::Number(12345678901234567890.0),
         Cell::Number(1234.5678, NumFmt::Code(QStringLiteral("#,##0.00"))), Cell::Text(QStringLiteral("15/03/2023"))}};
    const struct {
        const char* trap;
        QStringList ddl;  // the columns of "t", then more statements ($t: the table, $s: its schema)
        QByteArray book;
        QString more;  // more of the session
        int exitCode;
        QString query;     // the table after the run, one text a row
        QStringList rows;  // what the query gives
        QString bad;       // the bad-row file ('' : none)
    } cases[] = {
        {"the fields after the sheet's last column get their defaults, also a serial",
         {QStringLiteral("(a int, b text default 'dflt', c int default 42, s serial)")}, bookOf({"a"}, numbers(3)), QString(), 0,
         QStringLiteral("select concat_ws('|', a, b, c, s) from $t order by a"), {"1|dflt|42|1", "2|dflt|42|2", "3|dflt|42|3"}, QString()},
        {"DestFields naming more fields than the sheet has columns: those fields are not written, not given NULL",
         {QStringLiteral("(a int, b text default 'dflt', c int not null default 42)")}, bookOf({"a"}, numbers(3)),
         QStringLiteral("DestFields=a***|b***|c***\r\n"), 0, QStringLiteral("select concat_ws('|', a, b, c) from $t order by a"),
         {"1|dflt|42", "2|dflt|42", "3|dflt|42"}, QString()},
        {"a deferred unique key refuses the repeated row alone, in a chunk after the first",
         {QStringLiteral("(id int, constraint uq unique (id) deferrable initially deferred)")}, bookOf({"id"}, numbers(300, 250, 100)),
         QString(), 1, QStringLiteral("select count(*) || '|' || count(distinct id) from $t"), {"299|299"}, QStringLiteral("\"id\"\r\n\"100\"\r\n")},
        {"a deferred constraint trigger refuses its row alone",
         {QStringLiteral("(id int)"),
          QStringLiteral("create function $s.no150() returns trigger language plpgsql as $$ begin if new.id = 150 then "
                         "raise exception 'no 150'; end if; return null; end $$"),
          QStringLiteral("create constraint trigger no150 after insert on $t deferrable initially deferred for each row "
                         "execute function $s.no150()")},
         bookOf({"id"}, numbers(300)), QString(), 1, QStringLiteral("select count(*) || '|' || max(id) from $t"), {"299|300"},
         QStringLiteral("\"id\"\r\n\"150\"\r\n")},
        {"a refused row keeps the values the table takes, and the texts of text fields and of text cells",
         {QStringLiteral("(id int check (id <> 2), ts timestamp, amt numeric, big numeric, txt text, d date)")},
         bookOf({"id", "ts", "amt", "big", "txt", "d"}, valued), QStringLiteral("DestFields=id***|ts***|amt***|big***|txt***|d**dd/mm/yyyy*\r\n"), 1,
         QStringLiteral("select concat_ws('|', id, ts, amt, big, txt, d) from $t"), {"3|2023-03-15 07:30:45|1234.5678|12345678901234567168|1,234.57|2023-03-15"},
         QStringLiteral("\"id\",\"ts\",\"amt\",\"big\",\"txt\",\"d\"\r\n\"2\",\"2023-03-15 07:30:45\",\"1234.5678\",\"12345678901234567168\","
                        "\"1,234.57\",\"15/03/2023\"\r\n")},
    };
    const QString file = m_work + QStringLiteral("/case.xlsx");
    m_env.insert(QStringLiteral("MORVANE_COPY_CHUNK_ROWS"), QString::number(kChunkRows));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.book);
        f.close();
        const QString query = QString(c.query).replace(QStringLiteral("$t"), table());
        for (const char* road : {"insert", ""}) {
            SCOPED_TRACE(testing::Message() << "road '" << road << "'");
            conn.ExecSQL(QStringLiteral("drop table if exists %1 cascade").arg(table()));
            conn.ExecSQL(QStringLiteral("drop function if exists %1.no150()").arg(schema->quoted()));
            QStringList ddl = c.ddl;
            ddl[0].prepend(QStringLiteral("create table $t "));
            for (const QString& sql : ddl)
                conn.ExecSQL(QString(sql).replace(QStringLiteral("$t"), table()).replace(QStringLiteral("$s"), schema->quoted()));
            for (const QString& old : QDir(m_work).entryList({QStringLiteral("case_bad*")}, QDir::Files))
                QFile::remove(m_work + u'/' + old);
            m_road = QLatin1String(road);
            const e2e::RunResult r =
                run(QStringList{QStringLiteral("session=") + writeSession(QStringLiteral("case.xlf"), file, 0, 0, c.more)} + logonParams(pg));
            EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
            EXPECT_EQ(values(query).join(u','), QStringList(c.rows).join(u','));
            EXPECT_EQ(readFile(m_work + QStringLiteral("/case_bad.csv")), c.bad);
        }
    }
}


// Whatever refuses a row (the program, for a value; the server, for a repeated key, a check,
// an update that finds no row), its bad-row line holds each field as the table would have
// been given it: numbers with every digit, dates and times ISO to the microsecond, text as it
// is, also for fields with a NULL text (the import window gives every field "NULL"), whose
// cells the engine reads as texts as well. So the file loads back into a copy of the table
// and gives the values an import of the same rows stores.
TEST_F(CopyRoad, EveryRefusedRowHoldsTheValuesTheTableTakesAndLoadsBack)
{
    using testbook::Cell;
    using testbook::NumFmt;
    const double day = testbook::Serial(2023, 3, 15, 0, false);
    const double time = testbook::Serial(0, 0, 0, (7 * 3600 + 30 * 60 + 45) * qint64(1000000) + 123456, false);
    const double stamp = testbook::Serial(2023, 3, 15, (7 * 3600 + 30 * 60 + 45) * qint64(1000000) + 500000, false);
    auto row = [&](int id, const Cell& amount) {
        return std::vector<Cell>{Cell::Number(id),
                                 amount,
                                 Cell::Number(day, NumFmt::Code(QStringLiteral("dd/mm/yyyy"))),
                                 Cell::Number(time, NumFmt::Code(QStringLiteral("h:mm AM/PM"))),
                                 Cell::Boolean(id % 2 == 0),
                                 Cell::Text(QStringLiteral("say \"hi\", %1").arg(id)),
                                 Cell::Number(stamp, NumFmt::Code(QStringLiteral("yyyy-mm-dd hh:mm")))};
    };
    auto amount = [](int id) { return Cell::Number(4144.3217 + id, NumFmt::Code(QStringLiteral("#,##0.00"))); };
    const QStringList header{"id", "amt", "d", "tm", "b", "txt", "ts"};
    const QByteArray book = bookOf(header, {row(1, amount(1)), row(2, amount(2)), row(3, amount(3))});
    const QByteArray bookWithText = bookOf(header, {row(1, amount(1)), row(2, Cell::Text(QStringLiteral("12x"))), row(3, amount(3))});
    // The line of row id (its amount as the file holds it).
    auto line = [](int id, const QString& amt) {
        return QStringLiteral("\"%1\",\"%2\",\"2023-03-15\",\"07:30:45.123456\",\"%3\",\"say \"\"hi\"\", %1\",\"2023-03-15 07:30:45.500000\"\r\n")
            .arg(id)
            .arg(amt, id % 2 == 0 ? QStringLiteral("true") : QStringLiteral("false"));
    };
    const QString head = QStringLiteral("\"id\",\"amt\",\"d\",\"tm\",\"b\",\"txt\",\"ts\"\r\n");
    const struct {
        const char* trap;
        QString check;       // a constraint of "t" beside its key
        QString before;      // what "t" holds before the run ($r: every row of the workbook as an import stores it)
        int loadType;
        bool textAmount;     // row 2's amount is a text the numeric field refuses
        QString bad;         // the bad-row file
        QList<int> loadsBack;  // the refused rows whose lines load back to the stored values
    } cases[] = {
        {"an append whose every row is a repeated key", QString(), QStringLiteral("insert into $t select * from $r"), 0, false,
         head + line(1, "4145.3217") + line(2, "4146.3217") + line(3, "4147.3217"), {1, 2, 3}},
        {"a check the server refuses (amt < 4147)", QStringLiteral(", check (amt < 4147)"), QString(), 0, false,
         head + line(3, "4147.3217"), {3}},
        {"an update that finds no row (row 2 was deleted)", QString(), QStringLiteral("insert into $t select * from $r where id <> 2"), 2,
         false, head + line(2, "4146.3217"), {2}},
        {"a value the program refuses: the other fields hold their values", QString(), QString(), 0, true,
         head + line(2, "12x"), {}},
    };
    const QString file = m_work + QStringLiteral("/case.xlsx");
    const QString ref = schema->quoted() + QStringLiteral(".ref");
    const QString back = schema->quoted() + QStringLiteral(".back");
    const QString columns = QStringLiteral("(id int primary key, amt numeric, d date, tm time, b boolean, txt text, ts timestamp");
    const QString select = QStringLiteral("select concat_ws('|', id, amt, d, tm, b, txt, ts) from %1 where id = any('{%2}') order by id");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.textAmount ? bookWithText : book);
        f.close();
        QStringList ids;
        for (int id : c.loadsBack)
            ids << QString::number(id);
        for (const char* nullIf : {"", "NULL"}) {
            const QString fields = QStringLiteral("DestFields=id***%1|amt***%1|d***%1|tm***%1|b***%1|txt***%1|ts***%1\r\nUpdateKey=id\r\n").arg(nullIf);
            for (const char* road : {"insert", ""}) {
                SCOPED_TRACE(testing::Message() << "road '" << road << "', NULL texts '" << nullIf << "'");
                for (const QString& t : {table(), ref, back})
                    conn.ExecSQL(QStringLiteral("drop table if exists %1").arg(t));
                conn.ExecSQL(QStringLiteral("create table %1 %2%3)").arg(table(), columns, c.check));
                conn.ExecSQL(QStringLiteral("create table %1 %2)").arg(ref, columns));
                for (const QString& old : QDir(m_work).entryList({QStringLiteral("case_bad*")}, QDir::Files))
                    QFile::remove(m_work + u'/' + old);
                m_road = QLatin1String(road);
                // The rows as an import stores them, into a table that refuses none of them.
                const QString refSession = m_work + QStringLiteral("/ref.xlf");
                writeFile(refSession, session(file, schema->name(), QStringLiteral("ref"), 0, 0, fields));
                run(QStringList{QStringLiteral("session=") + refSession} + logonParams(pg));
                QFile::remove(m_work + QStringLiteral("/case_bad.csv"));
                if (!c.before.isEmpty())
                    conn.ExecSQL(QString(c.before).replace(QStringLiteral("$t"), table()).replace(QStringLiteral("$r"), ref));

                const e2e::RunResult r = run(
                    QStringList{QStringLiteral("session=") + writeSession(QStringLiteral("case.xlf"), file, c.loadType, 0, fields)} +
                    logonParams(pg));
                EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
                const QString bad = readFile(m_work + QStringLiteral("/case_bad.csv"));
                EXPECT_EQ(bad.toStdString(), c.bad.toStdString());

                // The file into a copy of the table: the values the import stored.
                conn.ExecSQL(QStringLiteral("create table %1 (like %2)").arg(back, ref));
                TUniCopyStream copy(conn);
                copy.Begin(QStringLiteral("copy %1 from stdin (format csv, header true)").arg(back).toUtf8());
                copy.Put(bad.toUtf8());
                QString error;
                if (c.loadsBack.isEmpty()) {
                    EXPECT_FALSE(copy.End(error)) << "the text 12x went into a numeric column";
                    continue;
                }
                EXPECT_TRUE(copy.End(error)) << error.toStdString();
                const QStringList expected = values(select.arg(ref, ids.join(u',')));
                EXPECT_EQ(expected.size(), c.loadsBack.size());
                EXPECT_EQ(values(select.arg(back, ids.join(u','))).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
            }
        }
    }
}

}  // namespace
