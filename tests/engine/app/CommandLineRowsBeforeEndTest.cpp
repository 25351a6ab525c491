// Rows that leave a workbook while it is still read, through the real program on the test
// PostgreSQL: every run is made twice, once so and once with the workbook read whole first
// (MORVANE_WORKBOOK_READ=whole), and the two must not differ in anything the user sees: exit
// status, table, bad-row file, log (times masked), console. A workbook whose sheet entry fails
// its CRC at its end (an .xls: whose last record is broken, that is cut short, or whose sheet
// ends inside a chart that lacks its EOF) leaves the table as it was, on either table road.
#include "CommandLineFixture.h"
#include "support/TallWorkbook.h"

#include <QDir>
#include <QRegularExpression>

namespace {
using e2e::RunResult;

struct ScopedEnv {
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// What a run leaves for the user to see.
struct Seen {
    int exitCode = -1;
    QStringList table, bad;
    QString log, err;
};

class RowsBeforeEndRun : public e2e::CommandLineWithSchema {
protected:
    RowsBeforeEndRun() : CommandLineWithSchema("rbe") {}

    static QString masked(QString text)
    {
        static const QRegularExpression stamp(QStringLiteral("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\]"));
        static const QRegularExpression elapsed(QStringLiteral("Elapsed: \\d\\d:\\d\\d:\\d\\d"));
        return text.replace(stamp, QStringLiteral("[time]")).replace(elapsed, QStringLiteral("Elapsed: -"));
    }

    // The table t (one row before the run) filled from the workbooks by a session of `source`
    // lines, with the workbook read whole first or not.
    Seen runOnce(const QString& source, int loadType, int errorsToAllow, bool whole)
    {
        conn.ExecSQL(QStringLiteral("drop table if exists %1.t").arg(schema->quoted()));
        conn.ExecSQL(QStringLiteral("create table %1.t (id integer primary key, name text, qty numeric(8,2))").arg(schema->quoted()));
        conn.ExecSQL(QStringLiteral("insert into %1.t values (-1, 'before', 0)").arg(schema->quoted()));
        if (m_countSentFrom > 0)
            countSentRows();
        for (const QString& folder : {m_work, m_work + QStringLiteral("/in")})
            for (const QString& f : QDir(folder).entryList({QStringLiteral("*_bad*")}, QDir::Files))
                QFile::remove(folder + u'/' + f);
        const QString session = m_work + QStringLiteral("/t.xlf");
        writeFile(session, QStringLiteral("[Load]\r\nDestType=Table\r\n") + source +
                               QStringLiteral("Sheet=Data\r\nHeader=-1\r\nDestSchema=%1\r\nDestTable=t\r\nLoadType=%2\r\nErrorsToAllow=%3\r\n")
                                   .arg(schema->name())
                                   .arg(loadType)
                                   .arg(errorsToAllow));
        const QString logFile = m_work + QStringLiteral("/t.log");
        QFile::remove(logFile);
        ScopedEnv read("MORVANE_WORKBOOK_READ", whole ? QByteArray("whole") : QByteArray());
        const RunResult r = run(QStringList{QStringLiteral("session=") + session, QStringLiteral("logfile=") + logFile} + logonParams(pg));
        Seen seen;
        seen.exitCode = r.exitCode;
        seen.table = values(QStringLiteral("select count(*) || ' ' || coalesce(md5(string_agg(t::text, ',' order by id)), '') from %1.t")
                                .arg(schema->quoted()));
        for (const QString& folder : {m_work, m_work + QStringLiteral("/in")})
            for (const QString& f : QDir(folder).entryList({QStringLiteral("*_bad*")}, QDir::Files, QDir::Name))
                seen.bad << f << readFile(folder + u'/' + f);
        seen.log = masked(readFile(logFile));
        seen.err = masked(r.err);
        return seen;
    }

    // Runs both ways; the run with rows before the end, for checks of its own.
    Seen bothWays(const QString& source, int loadType, int errorsToAllow)
    {
        const Seen whole = runOnce(source, loadType, errorsToAllow, true);
        const Seen early = runOnce(source, loadType, errorsToAllow, false);
        EXPECT_EQ(early.exitCode, whole.exitCode) << early.err.toStdString();
        EXPECT_EQ(early.table, whole.table);
        EXPECT_EQ(early.bad, whole.bad);
        EXPECT_EQ(early.log.toStdString(), whole.log.toStdString());
        EXPECT_EQ(early.err.toStdString(), whole.err.toStdString());
        return early;
    }

    QString workbook(const QString& name, const tallbook::Spec& spec)
    {
        const QString path = m_work + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(tallbook::build(spec));
        return path;
    }

    // From the next run on, every 1000th row from id m_countSentFrom on that reaches t is
    // counted as it is inserted, by a sequence, which a rollback does not undo (the server's
    // statistics would tell the same only once the run's sessions have handed them over).
    qint64 m_countSentFrom = 0;
    void countSentRows()
    {
        const QString s = schema->quoted();
        conn.ExecSQL(QStringLiteral("drop sequence if exists %1.sent").arg(s));
        conn.ExecSQL(QStringLiteral("create sequence %1.sent minvalue 0 start 0").arg(s));
        conn.ExecSQL(QStringLiteral("create or replace function %1.count_sent() returns trigger language plpgsql as "
                                    "$$ begin perform nextval('%1.sent'); return null; end $$")
                         .arg(s));
        conn.ExecSQL(QStringLiteral("create trigger count_sent after insert on %1.t for each row when (new.id >= %2 and new.id % 1000 = 0) "
                                    "execute function %1.count_sent()")
                         .arg(s)
                         .arg(m_countSentFrom));
    }
    // Counted rows that reached t in the last run, the rolled back ones too.
    qint64 sentRows() { return values(QStringLiteral("select last_value from %1.sent").arg(schema->quoted())).value(0).toLongLong(); }

    QString tableBefore()
    {
        return values(QStringLiteral("select count(*) || ' ' || md5(string_agg(t::text, ',' order by id)) from (values (-1, 'before', 0.00)) t(id, name, qty)"))
            .value(0);
    }
};

struct Case {
    const char* trap;
    tallbook::Spec spec;
    int errorsToAllow = 0;
    bool untouched = false;  // the table keeps its row of before whatever the load type
};

TEST_F(RowsBeforeEndRun, RunsAreThoseOfAWholeReadOnBothRoads)
{
    const Case cases[] = {
        {"a clean workbook", {}},
        {"the sheet's entry fails its CRC at its end: nothing written stays", {.rows = 100000, .crcFails = true}, 0, true},
        {"a damaged workbook with rows the table refuses before its end", {.rows = 100000, .textIds = {5, 40000}, .crcFails = true}, 10, true},
        {"fewer rows declared than written: the run starts again from the whole read", {.dimension = "A1:C100"}},
        {"more rows declared than written", {.dimension = "A1:C70001"}},
        {"a row written after later rows", {.lateRow = 30}},
        {"refused rows at the start, middle and end, under the error limit", {.textIds = {1, 30000, 60000}}, 5},
        {"refused rows past the error limit", {.textIds = {1, 2, 3}}, 1},
        {"an .xls", {.xls = true}},
        {"an .xls with a record broken after its last row", {.rows = 65000, .crcFails = true, .xls = true}, 0, true},
        {"an .xls cut short inside the last sector of its stream", {.rows = 500, .xls = true, .cutBytes = 43}, 0, true},
        {"a small .xls cut short inside its stream in the mini stream", {.rows = 8, .xls = true, .cutBytes = 89}, 0, true},
        {"an .xls whose sheet holds a chart without its EOF", {.rows = 600, .xls = true, .chartAt = 300}, 0, true},
    };
    for (const char* road : {"", "insert"}) {
        ScopedEnv roadEnv("MORVANE_TABLE_ROAD", *road ? QByteArray(road) : QByteArray());
        for (const Case& c : cases) {
            const QString book = workbook(c.spec.xls ? QStringLiteral("tall.xls") : QStringLiteral("tall.xlsx"), c.spec);
            const QString source = QStringLiteral("ConvertType=ExcelToTable\r\nSourceType=Excel\r\nSourceFile=%1\r\n").arg(book);
            for (int loadType : {0, 1}) {
                SCOPED_TRACE(std::string(c.trap) + ", load type " + std::to_string(loadType) + ", road " + road);
                const Seen seen = bothWays(source, loadType, c.errorsToAllow);
                if (c.untouched) {
                    EXPECT_EQ(seen.exitCode, 2);
                    EXPECT_EQ(seen.table.value(0), tableBefore());
                    EXPECT_TRUE(seen.log.contains(QStringLiteral("Can not read file"))) << seen.log.toStdString();
                }
            }
        }
    }
}

// A folder of workbooks: each is its own run, and a damaged one among them leaves nothing of
// itself in the table while the others land.
TEST_F(RowsBeforeEndRun, AFolderRunIsThatOfWholeReads)
{
    const QString in = m_work + QStringLiteral("/in");
    QDir().mkpath(in);
    auto put = [&](const QString& name, tallbook::Spec spec) {
        QFile f(in + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(tallbook::build(spec));
    };
    put(QStringLiteral("a.xlsx"), {.rows = 30000});
    put(QStringLiteral("b.xlsx"), {.rows = 400000, .crcFails = true, .firstId = 1000001});
    put(QStringLiteral("c.xlsx"), {.rows = 20000, .textIds = {7}, .firstId = 200001});
    const QString source = QStringLiteral("ConvertType=ExcelSetToTable\r\nSourceType=ExcelSet\r\nDataFolder=%1\r\nFilter=*.xlsx\r\n").arg(in);
    m_countSentFrom = 1000001;  // b's rows
    for (int loadType : {0, 1}) {
        SCOPED_TRACE(loadType);
        const Seen seen = bothWays(source, loadType, 5);
        EXPECT_EQ(seen.exitCode, 2);
        // Nothing of b; a and c whole but c's refused row.
        const QStringList count = values(QStringLiteral("select count(*) filter (where id > 1000000) || ' ' || "
                                                        "count(*) filter (where id between 1 and 30000 or id between 200001 and 220000) from %1.t")
                                             .arg(schema->quoted()));
        EXPECT_EQ(count.value(0), QStringLiteral("0 49999"));
        // b's first rows went to the table while it was read, before its damage was found at
        // its end (the read keeps only a window of rows ahead of those written), and were undone.
        EXPECT_GT(sentRows(), 0);
    }
}

}  // namespace
