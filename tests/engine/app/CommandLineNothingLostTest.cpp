// Nothing lost, nothing overwritten, through the real program on the test PostgreSQL: appends,
// replaces and updates of a workbook with bad rows at random places (values that cannot be
// set, rows the server refuses, keys that are not in the table or empty), under error limits
// 0, 1 and 5, stopped by a signal at a random row, and two runs at once. Each run is checked
// against the outcome the source rows call for:
//  - rows in the table + rows in the bad-row files = the source rows read, each exactly once
//    (an update: the rows whose values the table holds);
//  - a replace leaves the old table or the new one, never a mix: one that ends early keeps
//    the old rows exactly, and its bad-row file the rows rejected before it ended.
// The seed of the random places is printed with every failure.
#include "CommandLineFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <random>
#include <set>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace {
using e2e::RunResult;

constexpr int kRows = 2000;

enum class Mode { Append = 0, Replace = 1, Update = 2 };

const char* NameOf(Mode m)
{
    return m == Mode::Append ? "append" : m == Mode::Replace ? "replace" : "update";
}

// One source row: id, qty, note "row <n>" (n, its place, names it everywhere).
struct SourceRow {
    QString id, qty;
    bool refused = false;  // by the program or by the server, in every mode
    bool noKey = false;    // an update finds no row for it
};

class NothingLost : public e2e::CommandLineWithSchema {
protected:
    NothingLost() : CommandLineWithSchema("lost") {}

    void SetUp() override
    {
        CommandLineWithSchema::SetUp();
        if (!conn.Connected())
            return;
        seed = std::random_device()();
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> percent(0, 999);
        for (int n = 1; n <= kRows; ++n) {
            SourceRow row{QString::number(n), QString::number(n)};
            const int p = percent(random);
            if (p < 10) {
                row.qty = QStringLiteral("x%1").arg(n);  // cannot be set into an integer
                row.refused = true;
            } else if (p < 20) {
                row.qty = QStringLiteral("-1");  // the server's check refuses it
                row.refused = true;
            } else if (p < 27) {
                row.id = QString::number(100000 + n);  // no such key in the table
                row.noKey = true;
            } else if (p < 30) {
                row.id = QString();  // an empty key
                row.noKey = true;
            }
            source.push_back(row);
        }
        QList<QStringList> rows{{QStringLiteral("id"), QStringLiteral("qty"), QStringLiteral("note")}};
        for (int n = 1; n <= kRows; ++n)
            rows << QStringList{source[size_t(n - 1)].id, source[size_t(n - 1)].qty, QStringLiteral("row %1").arg(n)};
        book = m_work + QStringLiteral("/book.xlsx");
        writeWorkbook(book, QStringLiteral("Data"), rows);
        conn.ExecSQL(QStringLiteral("create table %1 (id int, qty int check (qty >= 0), note text)").arg(table()));
    }

    // The table before every run: old rows of ids no source row has (for an update, every
    // source id instead, with the note "old").
    void resetTable(Mode mode)
    {
        conn.ExecSQL(QStringLiteral("truncate %1").arg(table()));
        if (mode == Mode::Update)
            conn.ExecSQL(QStringLiteral("insert into %1 select i, 0, 'old' from generate_series(1, %2) i").arg(table()).arg(kRows));
        else
            conn.ExecSQL(QStringLiteral("insert into %1 select i, 0, 'old ' || i from generate_series(900001, 900050) i").arg(table()));
        for (const QString& f : QDir(m_work).entryList({QStringLiteral("book_bad*")}, QDir::Files))
            QFile::remove(m_work + u'/' + f);
    }

    QString sessionOf(Mode mode, int errors)
    {
        return writeSession(QStringLiteral("%1-%2.xlf").arg(QLatin1String(NameOf(mode))).arg(errors), book, int(mode), errors,
                            mode == Mode::Update ? QStringLiteral("UpdateKey=id\r\n") : QString());
    }

    bool fails(Mode mode, int n) const
    {
        const SourceRow& row = source[size_t(n - 1)];
        return row.refused || (mode == Mode::Update && row.noKey);
    }
    // The last source row a run with this error limit reads: the one whose failure passes it.
    int lastRowRead(Mode mode, int errors) const
    {
        int failures = 0;
        for (int n = 1; n <= kRows; ++n)
            if (fails(mode, n) && errors > 0 && ++failures > errors)
                return n;
        return kRows;
    }

    // The notes of the rows the table holds from the source (an update: the rows it changed),
    // and the old rows it still has.
    void tableRows(std::multiset<int>& fromSource, int& old)
    {
        TUniQuery q(&conn);
        q.SetSQL(QStringLiteral("select note from %1").arg(table()));
        q.Open();
        fromSource.clear();
        old = 0;
        for (; !q.Eof(); q.Next()) {
            const QString note = q.Fields(0).AsString();
            if (note.startsWith(QLatin1String("row ")))
                fromSource.insert(note.mid(4).toInt());
            else
                ++old;
        }
    }
    // The rows of the run's bad-row files, by their notes.
    std::multiset<int> badRows()
    {
        std::multiset<int> out;
        for (const QString& f : QDir(m_work).entryList({QStringLiteral("book_bad*")}, QDir::Files)) {
            const QList<QStringList> records = parseCsv(readFile(m_work + u'/' + f));
            EXPECT_FALSE(records.isEmpty());
            for (qsizetype i = 1; i < records.size(); ++i) {
                EXPECT_EQ(records[i].size(), 3);
                out.insert(records[i].value(2).mid(4).toInt());
            }
        }
        return out;
    }
    static QList<QStringList> parseCsv(const QString& text)
    {
        QList<QStringList> records;
        QStringList record;
        QString field;
        bool quoted = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                    field += c;
                    ++i;
                } else if (c == u'"') {
                    quoted = false;
                } else {
                    field += c;
                }
            } else if (c == u'"') {
                quoted = true;
            } else if (c == u',') {
                record << field;
                field.clear();
            } else if (c == u'\n') {
                record << field;
                field.clear();
                records << record;
                record.clear();
            } else if (c != u'\r') {
                field += c;
            }
        }
        return records;
    }

    // Checks the table and the bad-row files after `runs` runs of `mode` that read source
    // rows 1 to `last` each; kept: whether the runs' rows stayed (false: a rolled-back replace).
    void check(Mode mode, int runs, int last, bool kept)
    {
        std::multiset<int> expectStored, expectBad;
        for (int r = 0; r < runs; ++r)
            for (int n = 1; n <= last; ++n)
                (fails(mode, n) ? expectBad : expectStored).insert(n);
        if (mode == Mode::Replace && runs > 1) {
            // Replaces one after another: the table holds the rows of the last one.
            expectStored.clear();
            for (int n = 1; n <= last; ++n)
                if (!fails(mode, n))
                    expectStored.insert(n);
        }
        std::multiset<int> stored;
        int old = 0;
        tableRows(stored, old);
        const std::multiset<int> bad = badRows();
        if (!kept) {
            EXPECT_TRUE(stored.empty()) << stored.size() << " rows of the source in the table of a rolled-back replace";
            EXPECT_EQ(old, 50) << "the old rows of a rolled-back replace";
        } else {
            EXPECT_TRUE(stored == expectStored) << stored.size() << " rows in the table, " << expectStored.size() << " expected";
            EXPECT_EQ(old, mode == Mode::Append ? 50 : mode == Mode::Update ? kRows - int(expectStored.size()) : 0);
        }
        EXPECT_TRUE(bad == expectBad) << bad.size() << " rows in the bad-row files, " << expectBad.size() << " expected";
    }

    std::uint32_t seed = 0;
    std::vector<SourceRow> source;
    QString book;
};

TEST_F(NothingLost, EveryModeUnderEveryErrorLimit)
{
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // On both roads of the table writer (appends and replaces take the COPY road unless told).
    for (const char* road : {"", "insert"}) {
        m_road = QLatin1String(road);
        for (Mode mode : {Mode::Append, Mode::Replace, Mode::Update}) {
            for (int errors : {0, 1, 5}) {
                SCOPED_TRACE(testing::Message() << NameOf(mode) << ", ErrorsToAllow=" << errors << ", road '" << road << "'");
                resetTable(mode);
                const RunResult r = run(QStringList{QStringLiteral("session=") + sessionOf(mode, errors)} + logonParams(pg));
                const int last = lastRowRead(mode, errors);
                const bool rolledBack = mode == Mode::Replace && last < kRows;
                EXPECT_EQ(r.exitCode, rolledBack ? 2 : 1) << r.err.toStdString();
                if (rolledBack)
                    EXPECT_TRUE(r.err.contains(QStringLiteral("The replace was rolled back"))) << r.err.toStdString();
                check(mode, 1, last, !rolledBack);
            }
        }
    }
}

TEST_F(NothingLost, AStopSignalAtARandomRow)
{
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // A server that takes its time over every row, and counts the rows it was given where
    // every session sees it (a sequence is outside the transactions), so that the signal
    // comes at the row chosen, also while a replace holds its rows unseen.
    conn.ExecSQL(QStringLiteral("create sequence %1.progress").arg(schema->quoted()));
    conn.ExecSQL(QStringLiteral("create function %1.slow() returns trigger language plpgsql as "
                                "$$ begin perform nextval('%1.progress'); perform pg_sleep(0.0005); return new; end $$")
                     .arg(schema->quoted()));
    conn.ExecSQL(QStringLiteral("create trigger slow before insert on %1 for each row execute function %2.slow()")
                     .arg(table(), schema->quoted()));
    std::mt19937 random(seed);
    const struct {
        Mode mode;
        int signal;
        int exitCode;
        const char* name;
    } cases[] = {{Mode::Append, SIGINT, 130, "SIGINT"}, {Mode::Replace, SIGTERM, 143, "SIGTERM"}};
    // On both roads: the stop cancels what the server runs, on the COPY road a chunk, on the
    // INSERT road pipelined groups (also rows of a refused chunk sent again).
    for (const char* road : {"", "insert"})
    for (const auto& c : cases) {
        const int at = std::uniform_int_distribution<int>(100, kRows - 500)(random);
        SCOPED_TRACE(testing::Message() << NameOf(c.mode) << ", " << c.name << " after row " << at << ", road '" << road << "'");
        m_road = QLatin1String(road);
        resetTable(c.mode);
        const qint64 before = conn.ExecScalar(QStringLiteral("select nextval('%1.progress')").arg(schema->quoted())).toLongLong();
        const QString log = m_work + QStringLiteral("/signal.log");
        QFile::remove(log);
        QProcess p;
        start(p, QStringList{QStringLiteral("session=") + sessionOf(c.mode, 0), QStringLiteral("logfile=") + log} + logonParams(pg));
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        auto progress = [&] {
            return conn.ExecScalar(QStringLiteral("select last_value from %1.progress").arg(schema->quoted())).toLongLong() - before;
        };
        while (progress() < at && waited.elapsed() < 60000 && p.state() == QProcess::Running)
            QThread::msleep(5);
        ASSERT_EQ(p.state(), QProcess::Running) << "the run ended before the signal";
        ::kill(pid_t(p.processId()), c.signal);
        if (!p.waitForFinished(60000)) {
            p.kill();
            FAIL() << "the run did not stop";
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
        const QString text = readFile(log);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Interrupted by signal %1: (\\d+) rows committed, last source row (\\d+)( \\([^)]*\\))?\r\n")
                                   .arg(QLatin1String(c.name)))
                .match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        const int last = m.captured(2).toInt();
        if (c.mode != Mode::Replace) {
            EXPECT_LT(last, kRows);
            check(c.mode, 1, last, true);
            continue;
        }
        // A rolled-back replace goes on from where it began, not from where it stopped: its
        // table is as it was, its bad-row file holds the rows rejected before it ended.
        EXPECT_EQ(m.captured(1), QStringLiteral("0"));
        EXPECT_EQ(last, 0);
        EXPECT_TRUE(text.contains(QStringLiteral("last source row 0 (rolled back: run the whole workbook again)"))) << text.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("The run was stopped. The replace was rolled back"))) << err.toStdString();
        const std::multiset<int> bad = badRows();
        check(c.mode, 1, bad.empty() ? 0 : *bad.rbegin(), false);
    }
}

TEST_F(NothingLost, AFullBadRowDiskEndsTheRunAtTheRowItCouldNotRecord)
{
    // The workbook and its bad-row file on a file system of 256 KiB: every other row is refused
    // by the server, with a long note, until the file can take no more.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString small = m_work + QStringLiteral("/small");
    QDir().mkpath(small);
    ASSERT_EQ(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                          QStringLiteral("size=256k"), QStringLiteral("tmpfs"), small}),
              0);
    struct Unmount {
        QString dir;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {dir}); }
    } unmount{small};
    constexpr int kFullRows = 3000;
    QList<QStringList> rows{{QStringLiteral("id"), QStringLiteral("qty"), QStringLiteral("note")}};
    for (int n = 1; n <= kFullRows; ++n)
        rows << QStringList{QString::number(n), n % 2 ? QString::number(n) : QStringLiteral("-1"),
                            QStringLiteral("row %1 ").arg(n) + QString(200, u'y')};
    const QString full = small + QStringLiteral("/full.xlsx");
    writeWorkbook(full, QStringLiteral("Data"), rows);
    const QString session = writeSession(QStringLiteral("full.xlf"), full, 0);
    static const QRegularExpression lostRow(QStringLiteral("the run ends at the rejected row it could not record, Sheet Data Row \\d+: "
                                                           "\"(\\d+)\",\"-1\",\"row \\d+ y+\" \\(new row for relation"));
    static const QRegularExpression kept(QStringLiteral("The rows written before it stay: (\\d+) rows committed, last source row (\\d+)\\."));
    for (const char* road : {"", "insert"}) {
        SCOPED_TRACE(testing::Message() << "road '" << road << "'");
        m_road = QLatin1String(road);
        resetTable(Mode::Append);
        for (const QString& f : QDir(small).entryList({QStringLiteral("full_bad*")}, QDir::Files))
            QFile::remove(small + u'/' + f);
        const RunResult r = run(QStringList{QStringLiteral("session=") + session} + logonParams(pg));
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("No space left on device"))) << r.err.toStdString();
        // The row the file could not take is named with its values; the file ends with whole rows.
        const QRegularExpressionMatch lost = lostRow.match(r.err);
        ASSERT_TRUE(lost.hasMatch()) << r.err.toStdString();
        const int lostNo = lost.captured(1).toInt();
        const QStringList files = QDir(small).entryList({QStringLiteral("full_bad*")}, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        const QString text = readFile(small + u'/' + files[0]);
        EXPECT_TRUE(text.endsWith(QStringLiteral("\"\r\n")));
        const QList<QStringList> records = parseCsv(text);
        std::multiset<int> bad;
        for (qsizetype i = 1; i < records.size(); ++i) {
            EXPECT_EQ(records[i].size(), 3);
            EXPECT_EQ(records[i].value(2).size(), QStringLiteral("row %1 ").arg(records[i].value(0)).size() + 200);
            bad.insert(records[i].value(0).toInt());
        }
        // It counts the rejected rows, not the rows in the file.
        EXPECT_TRUE(r.err.contains(QStringLiteral("%1 rows rejected, %2 of them in").arg(bad.size() + 1).arg(bad.size()))) << r.err.toStdString();
        std::multiset<int> refusedBefore;
        for (int n = 2; n < lostNo; n += 2)
            refusedBefore.insert(n);
        EXPECT_TRUE(bad == refusedBefore) << bad.size() << " rows in the bad-row file, the run ended at row " << lostNo;
        std::multiset<int> stored;
        for (const QString& id : values(QStringLiteral("select id from %1 where note like 'row %'").arg(table())))
            stored.insert(id.toInt());
        EXPECT_EQ(values(QStringLiteral("select count(*) from %1 where note like 'old %'").arg(table())), QStringList{QStringLiteral("50")});
        if (m_road.isEmpty()) {
            // One transaction: nothing of the run stays.
            EXPECT_TRUE(r.err.contains(QStringLiteral("The append was rolled back"))) << r.err.toStdString();
            EXPECT_TRUE(stored.empty());
            continue;
        }
        // Groups committed on their own: the rows before the lost one stay, and the run says
        // where to go on.
        const QRegularExpressionMatch m = kept.match(r.err);
        ASSERT_TRUE(m.hasMatch()) << r.err.toStdString();
        EXPECT_EQ(m.captured(2).toInt(), lostNo);
        EXPECT_EQ(m.captured(1).toInt(), int(stored.size()));
        std::multiset<int> goodBefore;
        for (int n = 1; n < lostNo; n += 2)
            goodBefore.insert(n);
        EXPECT_TRUE(stored == goodBefore) << stored.size() << " rows in the table";
    }
}

TEST_F(NothingLost, AnErrorOfTheRunItselfRejectsNoRow)
{
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // A logon that may read the table but not write it: the first row written ends the run on
    // both roads and in every mode; no row counts as rejected for it.
    const QString role = QStringLiteral("%1_reader").arg(schema->name());
    conn.ExecSQL(QStringLiteral("create role %1 login password 'pw'").arg(role));
    struct DropRole {
        TUniConnection& conn;
        QString role, schema;
        ~DropRole()
        {
            conn.ExecSQL(QStringLiteral("drop owned by %1").arg(role));
            conn.ExecSQL(QStringLiteral("drop role if exists %1").arg(role));
        }
    } dropRole{conn, role, schema->quoted()};
    conn.ExecSQL(QStringLiteral("grant usage on schema %1 to %2").arg(schema->quoted(), role));
    conn.ExecSQL(QStringLiteral("grant select on %1 to %2").arg(table(), role));
    const QStringList reader{QStringLiteral("server=") + pg.host, QStringLiteral("port=") + pg.port,
                             QStringLiteral("database=") + pg.database, QStringLiteral("username=") + role, QStringLiteral("password=pw")};
    for (const char* road : {"", "insert"}) {
        m_road = QLatin1String(road);
        for (Mode mode : {Mode::Append, Mode::Replace, Mode::Update}) {
            SCOPED_TRACE(testing::Message() << NameOf(mode) << ", road '" << road << "'");
            resetTable(mode);
            const RunResult r = run(QStringList{QStringLiteral("session=") + sessionOf(mode, 0)} + reader);
            EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("permission denied"))) << r.err.toStdString();
            // Only rows refused for their own values can have reached the bad-row file; the
            // table is as it was.
            for (int n : badRows())
                EXPECT_TRUE(source[size_t(n - 1)].qty.startsWith(u'x')) << "row " << n;
            std::multiset<int> stored;
            int old = 0;
            tableRows(stored, old);
            EXPECT_TRUE(stored.empty());
            EXPECT_EQ(old, mode == Mode::Update ? kRows : 50);
        }
    }
    // The same when the server ends the run's session half-way: the rows committed before
    // stay, and the run names where to go on.
    conn.ExecSQL(QStringLiteral("create sequence %1.progress").arg(schema->quoted()));
    conn.ExecSQL(QStringLiteral("create sequence %1.writer").arg(schema->quoted()));  // its session's process
    conn.ExecSQL(QStringLiteral("create function %1.slow() returns trigger language plpgsql as $$ begin perform "
                                "nextval('%1.progress'); perform setval('%1.writer', pg_backend_pid()); perform pg_sleep(0.0005); "
                                "return new; end $$")
                     .arg(schema->quoted()));
    conn.ExecSQL(QStringLiteral("create trigger slow before insert or update on %1 for each row execute function %2.slow()")
                     .arg(table(), schema->quoted()));
    static const QRegularExpression kept(QStringLiteral("The rows written before it stay: (\\d+) rows committed, last source row (\\d+)\\."));
    m_road = QStringLiteral("insert");
    for (Mode mode : {Mode::Append, Mode::Update}) {
        SCOPED_TRACE(testing::Message() << NameOf(mode) << ", its session ended by the server");
        resetTable(mode);
        const qint64 before = conn.ExecScalar(QStringLiteral("select nextval('%1.progress')").arg(schema->quoted())).toLongLong();
        QProcess p;
        start(p, QStringList{QStringLiteral("session=") + sessionOf(mode, 0)} + logonParams(pg));
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (conn.ExecScalar(QStringLiteral("select last_value from %1.progress").arg(schema->quoted())).toLongLong() - before < 800 &&
               waited.elapsed() < 60000 && p.state() == QProcess::Running)
            QThread::msleep(5);
        ASSERT_EQ(p.state(), QProcess::Running) << "the run ended before its session did";
        conn.ExecSQL(QStringLiteral("select pg_terminate_backend(last_value::int) from %1.writer").arg(schema->quoted()));
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 2) << err.toStdString();
        const QRegularExpressionMatch m = kept.match(err);
        ASSERT_TRUE(m.hasMatch()) << err.toStdString();
        const int last = m.captured(2).toInt();
        EXPECT_GT(last, 0);
        EXPECT_LT(last, kRows);
        check(mode, 1, last, true);
    }
}

TEST_F(NothingLost, TwoRunsAtOnce)
{
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    for (Mode mode : {Mode::Append, Mode::Replace}) {
        SCOPED_TRACE(NameOf(mode));
        resetTable(mode);
        const QString s = sessionOf(mode, 0);
        QProcess a, b;
        start(a, QStringList{QStringLiteral("session=") + s} + logonParams(pg));
        start(b, QStringList{QStringLiteral("session=") + s} + logonParams(pg));
        ASSERT_TRUE(a.waitForFinished(120000));
        ASSERT_TRUE(b.waitForFinished(120000));
        EXPECT_EQ(a.exitCode(), 1) << a.readAllStandardError().toStdString();
        EXPECT_EQ(b.exitCode(), 1) << b.readAllStandardError().toStdString();
        EXPECT_EQ(QDir(m_work).entryList({QStringLiteral("book_bad*")}, QDir::Files).size(), 2);
        // Two appends: every good row twice. Two replaces: the second waited for the first and
        // replaced its rows, so every good row once.
        check(mode, 2, kRows, true);
    }
}

}  // namespace
