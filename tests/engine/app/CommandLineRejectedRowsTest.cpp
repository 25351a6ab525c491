// The real program's road for rows that cannot be stored and runs that end early: every run
// records its rejected rows in a bad-row file of its own (never an existing name, never
// through a link, line breaks kept), says so on stderr, stops before the first write when no
// such file can be made, reports workbooks it could not move, and ends in order on SIGINT or
// SIGTERM with rows in the table + rows in the bad-row file = the source rows read.
#include "CommandLineFixture.h"

#include "support/StopSignalCases.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <sys/types.h>

namespace {
using e2e::CommandLineEndToEnd;
using e2e::RunResult;

class RejectedRows : public e2e::CommandLineWithSchema {
protected:
    RejectedRows() : CommandLineWithSchema("rej") {}
    void SetUp() override
    {
        CommandLineWithSchema::SetUp();
        if (!conn.Connected())
            return;
        conn.ExecSQL(QStringLiteral("create table %1.t (id integer, note text)").arg(schema->quoted()));
    }

    // Rows "id, note" from 1 to n; every row whose number is a multiple of badEvery holds a
    // text where the number belongs.
    static QList<QStringList> rows(int n, int badEvery)
    {
        QList<QStringList> out{{QStringLiteral("id"), QStringLiteral("note")}};
        for (int i = 1; i <= n; ++i)
            out << QStringList{badEvery > 0 && i % badEvery == 0 ? QStringLiteral("x%1").arg(i) : QString::number(i),
                               QStringLiteral("row %1").arg(i)};
        return out;
    }
    static QStringList badFiles(const QString& folder, const QString& base)
    {
        return QDir(folder).entryList({base + QStringLiteral("_bad*")}, QDir::Files | QDir::System, QDir::Name);
    }
    // Rows of a bad-row file after its header (a quoted value may hold line breaks).
    static int badRows(const QString& file)
    {
        const QString text = readFile(file);
        int records = 0;
        bool quoted = false;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == u'"')
                quoted = !quoted;
            else if (!quoted && text[i] == u'\n')
                ++records;
        }
        return records - 1;
    }

};

TEST_F(RejectedRows, EveryRunHasABadRowFileOfItsOwnAndSaysSoOnStderr)
{
    const QString book = m_work + QStringLiteral("/book.xlsx");
    QList<QStringList> data = rows(10, 0);
    for (int i = 2; i <= 9; ++i)
        data[i][0] = QStringLiteral("x");
    data[2][1] = QStringLiteral("line 1\nline 2");
    writeWorkbook(book, QStringLiteral("Data"), data);
    // A planted link where the bad-row file is expected: its target must stay as it is.
    const QString precious = m_work + QStringLiteral("/precious.txt");
    writeFile(precious, QStringLiteral("precious"));
    ASSERT_TRUE(QFile::link(precious, m_work + QStringLiteral("/book_bad.csv")));

    const RunResult r = run(QStringList{QStringLiteral("session=") + writeSession(QStringLiteral("a.xlf"), book, 0)} + logonParams(pg));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(count(conn, table()), 2);
    EXPECT_EQ(readFile(precious), QStringLiteral("precious"));
    const QStringList files = badFiles(m_work, QStringLiteral("book"));
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();  // the link and this run's file
    const QString ownName = files[0] == QLatin1String("book_bad.csv") ? files[1] : files[0];
    const QString own = m_work + u'/' + ownName;
    EXPECT_TRUE(ownName.startsWith(QStringLiteral("book_bad-"))) << ownName.toStdString();
    EXPECT_EQ(badRows(own), 8);
    // The value keeps its line break inside its quotes.
    EXPECT_TRUE(readFile(own).contains(QStringLiteral("\"x\",\"line 1\nline 2\"\r\n"))) << readFile(own).toStdString();
    // stderr: the first five rejected rows, then the count and the file.
    EXPECT_EQ(r.err.count(QStringLiteral("Set Value Error")), 5) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("8 rows rejected, see ") + own + u'\n')) << r.err.toStdString();
}

TEST_F(RejectedRows, ConcurrentRunsOverOneWorkbookLoseNoRejectedRow)
{
    const QString book = m_work + QStringLiteral("/cc.xlsx");
    writeWorkbook(book, QStringLiteral("Data"), rows(20000, 100));
    const QString s = writeSession(QStringLiteral("cc.xlf"), book, 0);
    QProcess a, b;
    start(a, QStringList{QStringLiteral("session=") + s} + logonParams(pg));
    start(b, QStringList{QStringLiteral("session=") + s} + logonParams(pg));
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 1) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 1) << b.readAllStandardError().toStdString();
    const QStringList files = badFiles(m_work, QStringLiteral("cc"));
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    // Rows in the table + rows in the bad-row files = the source rows of both runs.
    EXPECT_EQ(count(conn, table()), 2 * 19800);
    EXPECT_EQ(badRows(m_work + u'/' + files[0]), 200);
    EXPECT_EQ(badRows(m_work + u'/' + files[1]), 200);
}

TEST_F(RejectedRows, NoPlaceForTheBadRowFileStopsTheRunBeforeItsFirstWrite)
{
    // A name the file system takes for the workbook but not with "_bad.csv" added, beside it
    // or in the documents folder.
    const QString book = m_work + u'/' + QString(250, u'b') + QStringLiteral(".xlsx");
    writeWorkbook(book, QStringLiteral("Data"), rows(3, 2));
    conn.ExecSQL(QStringLiteral("insert into %1 values (1, 'keep me')").arg(table()));
    const RunResult r = run(QStringList{QStringLiteral("session=") + writeSession(QStringLiteral("long.xlf"), book, 1)} + logonParams(pg));
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Convert Failed: Cannot create the bad-row file \"") + m_work + u'/' + QString(250, u'b') +
                               QStringLiteral("_bad.csv\"")))
        << r.err.toStdString();
    // The replace did not begin: the table holds its old row only.
    EXPECT_EQ(count(conn, table()), 1);
}

TEST_F(RejectedRows, AFolderRunNamesWorkbooksItCouldNotMoveOrRead)
{
    const QString in = m_work + QStringLiteral("/in"), done = m_work + QStringLiteral("/done");
    QDir().mkpath(in);
    QDir().mkpath(done);
    writeWorkbook(in + QStringLiteral("/a.xlsx"), QStringLiteral("Data"), rows(3, 0));
    writeWorkbook(in + QStringLiteral("/b.xlsx"), QStringLiteral("Data"), rows(2, 0));
    writeFile(done + QStringLiteral("/a.xlsx"), QStringLiteral("older file"));
    auto folderSession = [&](const QString& name, const QString& moveTo) {
        const QString path = m_work + u'/' + name;
        writeFile(path, QStringLiteral("[Load]\r\nConvertType=ExcelSetToTable\r\nSourceType=ExcelSet\r\nDestType=Table\r\n"
                                       "DataFolder=%1\r\nFilter=*.xlsx\r\nMoveFiles=1\r\nMoveToFolder=%2\r\nSheet=Data\r\n"
                                       "Header=-1\r\nDestSchema=%3\r\nDestTable=t\r\nLoadType=0\r\nErrorsToAllow=0\r\n")
                            .arg(in, moveTo, schema->name()));
        return path;
    };
    // A file of the same name in the move-to folder: the workbook stays, and the run says so.
    RunResult r = run(QStringList{QStringLiteral("session=") + folderSession(QStringLiteral("f.xln"), done)} + logonParams(pg));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot move the converted file \"%1/a.xlsx\" to \"%2/a.xlsx\": File exists").arg(in, done)))
        << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(in + QStringLiteral("/a.xlsx")));
    EXPECT_FALSE(QFile::exists(in + QStringLiteral("/b.xlsx")));
    EXPECT_EQ(readFile(done + QStringLiteral("/a.xlsx")), QStringLiteral("older file"));
    EXPECT_EQ(count(conn, table()), 5);
    // A move-to folder that is not there: refused before a row is written (it once loaded the
    // workbooks, left them where a later run reads them again, and said so afterwards).
    const QString gone = folderSession(QStringLiteral("g.xln"), m_work + QStringLiteral("/gone"));
    r = run(QStringList{QStringLiteral("session=") + gone} + logonParams(pg));
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("MoveToFolder \"%1/gone\" in [Load] of %2 does not exist").arg(m_work, gone)))
        << r.err.toStdString();
    EXPECT_EQ(count(conn, table()), 5);
    // A damaged workbook in the folder: the failure reaches stderr with the workbook's name.
    writeFile(in + QStringLiteral("/c.xlsx"), QStringLiteral("not a workbook"));
    r = run(QStringList{QStringLiteral("session=") + folderSession(QStringLiteral("h.xln"), done)} + logonParams(pg));
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Convert Failed: ")) && r.err.contains(in + QStringLiteral("/c.xlsx"))) << r.err.toStdString();
}

TEST_F(RejectedRows, AStopSignalEndsTheRunInOrder)
{
    // A server that takes its time over every row, so that the signal comes mid-run, and
    // counts the rows it was given where every session sees it (a sequence is outside the
    // transactions: the rows of a run on the COPY road are seen only once it commits).
    conn.ExecSQL(QStringLiteral("create sequence %1.progress").arg(schema->quoted()));
    conn.ExecSQL(QStringLiteral("create function %1.slow() returns trigger language plpgsql as "
                                "$$ begin perform nextval('%1.progress'); perform pg_sleep(0.0005); return new; end $$")
                     .arg(schema->quoted()));
    conn.ExecSQL(QStringLiteral("create trigger slow before insert on %1 for each row execute function %2.slow()")
                     .arg(table(), schema->quoted()));
    const QString book = m_work + QStringLiteral("/big.xlsx");
    writeWorkbook(book, QStringLiteral("Data"), rows(100000, 700));
    const QString s = writeSession(QStringLiteral("big.xlf"), book, 0);
    for (const stopsignal::Case& c : stopsignal::kCases) {
        SCOPED_TRACE(c.name);
        conn.ExecSQL(QStringLiteral("truncate %1").arg(table()));
        for (const QString& f : badFiles(m_work, QStringLiteral("big")))
            QFile::remove(m_work + u'/' + f);
        const QString log = m_work + QStringLiteral("/big.log");
        QFile::remove(log);
        const qint64 before = conn.ExecScalar(QStringLiteral("select nextval('%1.progress')").arg(schema->quoted())).toLongLong();
        auto progress = [&] {
            return conn.ExecScalar(QStringLiteral("select last_value from %1.progress").arg(schema->quoted())).toLongLong() - before;
        };
        QProcess p;
        start(p, QStringList{QStringLiteral("session=") + s, QStringLiteral("logfile=") + log} + logonParams(pg));
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (progress() < 3000 && waited.elapsed() < 60000 && p.state() == QProcess::Running)
            QThread::msleep(20);
        ASSERT_EQ(p.state(), QProcess::Running) << "the run ended before the signal";
        ::kill(pid_t(p.processId()), c.signal);
        if (!p.waitForFinished(60000)) {
            p.kill();
            FAIL() << "the run did not stop";
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
        const QString text = readFile(log);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Interrupted by signal %1: (\\d+) rows committed, last source row (\\d+)\r\n")
                                   .arg(QLatin1String(c.name)))
                .match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        const qint64 committed = m.captured(1).toLongLong(), last = m.captured(2).toLongLong();
        EXPECT_TRUE(err.contains(m.captured(0).trimmed())) << err.toStdString();
        // The run stopped well before its end, with its rows committed and its rejects recorded.
        EXPECT_LT(last, 100000);
        EXPECT_EQ(count(conn, table()), committed);
        const QStringList files = badFiles(m_work, QStringLiteral("big"));
        const int rejected = files.isEmpty() ? 0 : badRows(m_work + u'/' + files[0]);
        EXPECT_EQ(rejected, last / 700);
        EXPECT_EQ(committed + rejected, last);
    }
}

TEST_F(RejectedRows, AStopSignalEndsAWaitForALock)
{
    // Another session holds a lock on the table and keeps it: the run waits for it before its
    // first row (reading the table's columns, preparing its INSERT, a replace's own lock), where
    // it cannot look at a signal. The signal cancels that wait and the run ends at once, having
    // written nothing. That is a stop, not a failure: stderr holds the interrupted line alone
    // and the log says what the stop cancelled.
    const QString book = m_work + QStringLiteral("/wait.xlsx");
    writeWorkbook(book, QStringLiteral("Data"), rows(3, 0));
    TUniConnection watcher;
    testenv::configure(watcher, pg);
    watcher.Connect();
    const struct {
        const char* lock;
        int loadType;
        int signal;
        int exitCode;
        const char* trap;
    } cases[] = {
        {"access exclusive", 0, SIGINT, 130, "the columns cannot be read"},
        {"access exclusive", 1, SIGTERM, 143, "the columns of a replace cannot be read"},
        {"share", 0, SIGTERM, 143, "the INSERT cannot be prepared"},
        {"share", 1, SIGINT, 130, "the replace cannot lock the table"},
    };
    const QString log = m_work + QStringLiteral("/wait.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        const QString s = writeSession(QStringLiteral("wait.xlf"), book, c.loadType);
        conn.StartTransaction();
        conn.ExecSQL(QStringLiteral("lock table %1 in %2 mode").arg(table(), QLatin1String(c.lock)));
        QFile::remove(log);
        QProcess p;
        start(p, QStringList{QStringLiteral("session=") + s, QStringLiteral("logfile=") + log} + logonParams(pg));
        ASSERT_TRUE(p.waitForStarted());
        auto waiting = [&] {
            return watcher.ExecScalar(QStringLiteral("select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                                                     "and position('%1' in query) > 0")
                                          .arg(schema->name())) == QLatin1String("1");
        };
        QElapsedTimer waited;
        waited.start();
        while (!waiting() && waited.elapsed() < 30000 && p.state() == QProcess::Running)
            QThread::msleep(20);
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        ::kill(pid_t(p.processId()), c.signal);
        const bool ended = p.waitForFinished(10000);  // the lock is still held
        conn.Rollback();
        if (!ended) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the run waited for the lock";
            continue;
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QString text = readFile(log);
        EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
        const QString name = QLatin1String(c.exitCode == 130 ? "SIGINT" : "SIGTERM");
        EXPECT_EQ(err.trimmed().split(u'\n').size(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Interrupted by signal ") + name + u':')) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("Convert Failed"))) << err.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("The run was stopped."))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("canceling statement due to user request"))) << text.toStdString();
        // What it cancelled in the user's words (the table), not the program's statement.
        EXPECT_TRUE(text.contains(schema->quoted() + QStringLiteral(".\"t\""))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("failed: canceling statement due to user request"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("insert into"), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("lock table"), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_EQ(count(conn, table()), 0);
    }
}

TEST_F(RejectedRows, ATimeOutBeforeTheFirstRowNamesTheTableAndTheStep)
{
    // A logon whose statements time out after 300 ms meets a table locked elsewhere.
    const ScopedRole role = makeRole(QStringLiteral("timeout"), QStringLiteral("statement_timeout = '300ms'"));
    const QString book = m_work + QStringLiteral("/late.xlsx");
    writeWorkbook(book, QStringLiteral("Data"), rows(3, 0));
    const QString s = writeSession(QStringLiteral("late.xlf"), book, 0);
    const QString quoted = schema->quoted() + QStringLiteral(".\"t\"");
    const struct {
        const char* lock;
        QString named;  // the step and the table
    } cases[] = {
        {"access exclusive",
         QStringLiteral("Convert Failed: Reading the columns of table %1 failed: canceling statement due to statement timeout").arg(quoted)},
        {"share", QStringLiteral("Convert Failed: Writing into %1 failed: canceling statement due to statement timeout").arg(quoted)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        conn.StartTransaction();
        conn.ExecSQL(QStringLiteral("lock table %1 in %2 mode").arg(table(), QLatin1String(c.lock)));
        const RunResult r = run(QStringList{QStringLiteral("session=") + s} + roleLogon(role));
        conn.Rollback();
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.named)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("statement timeout"))) << r.err.toStdString();
        EXPECT_EQ(count(conn, table()), 0);
    }
}

}  // namespace
