// A stop signal during a run whose rows cost the server time, through the real program on the
// test PostgreSQL: the statement on its way is cancelled, nothing queued is sent, what is not
// committed is rolled back, and the log line names the rows committed and where to go on, in
// agreement with the table, on both roads of the table writer. A second signal ends the
// process at once, and the server does not go on with the rows it was sent.
//
// The server counts every row it is given where every session sees it (a sequence is outside
// the transactions), so that the tests see what it did after the signal and after the exit.
#include "CommandLineFixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <sys/types.h>

namespace {

constexpr int kRows = 20000;
constexpr int kOldRows = 100;
// Rows the server may still take after a signal, while the stop reaches the statement on its
// way: far fewer than the rows the run has on their way (three chunks of 1,000 on the COPY
// road, up to 4,000 pipelined on the INSERT road).
constexpr int kRowsAfterSignal = 500;

enum class Mode { Append = 0, Replace = 1 };

// A database of the test's own, so that the program's sessions on it are the only ones.
class StopSignal : public e2e::CommandLineEndToEnd {
protected:
    void SetUp() override
    {
        CommandLineEndToEnd::SetUp();
        REQUIRE_PG_IN(pg);
        db = std::make_unique<ScopedPgDatabase>(pg, QStringLiteral("stop"));
        pg = db->params();
        testenv::configure(conn, pg);
        conn.Connect();
        conn.ExecSQL(QStringLiteral("create table t (id integer, note text)"));
        conn.ExecSQL(QStringLiteral("create sequence progress"));
        conn.ExecSQL(QStringLiteral("create function slow() returns trigger language plpgsql as "
                                    "$$ begin perform nextval('progress'); perform pg_sleep(0.005); return new; end $$"));
        conn.ExecSQL(QStringLiteral("create trigger slow before insert on t for each row execute function slow()"));
        QList<QStringList> rows{{QStringLiteral("id"), QStringLiteral("note")}};
        for (int i = 1; i <= kRows; ++i)
            rows << QStringList{QString::number(i), QStringLiteral("row %1").arg(i)};
        book = m_work + QStringLiteral("/slow.xlsx");
        writeWorkbook(book, QStringLiteral("Data"), rows);
        // Chunks of a size that leaves several of them queued behind the one the server takes.
        m_env.insert(QStringLiteral("MORVANE_COPY_CHUNK_ROWS"), QStringLiteral("1000"));
    }

    void resetTable()
    {
        conn.ExecSQL(QStringLiteral("alter table t disable trigger slow"));
        conn.ExecSQL(QStringLiteral("truncate t"));
        conn.ExecSQL(QStringLiteral("insert into t select -g, 'old' from generate_series(1, %1) g").arg(kOldRows));
        conn.ExecSQL(QStringLiteral("alter table t enable trigger slow"));
    }

    // Rows the server was given so far.
    qint64 progress() { return conn.ExecScalar(QStringLiteral("select last_value from progress")).toLongLong(); }

    // The program's sessions on the database (all of them, or those running a statement).
    int sessions(bool running)
    {
        return conn.ExecScalar(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                              "and application_name = 'Morvane' and pid <> pg_backend_pid()") +
                               (running ? QStringLiteral(" and state <> 'idle'") : QString()))
            .toInt();
    }

    QString scalar(const QString& sql) { return conn.ExecScalar(sql); }

    // Starts the run and waits until the server has taken the rows of its first chunk or group
    // and some more.
    void startAndWaitForRows(QProcess& p, Mode mode, const QString& log)
    {
        const QString session = m_work + QStringLiteral("/slow.xlf");
        writeFile(session, e2e::CommandLineEndToEnd::session(book, QStringLiteral("public"), QStringLiteral("t"), int(mode), 0));
        QFile::remove(log);
        start(p, QStringList{QStringLiteral("session=") + session, QStringLiteral("logfile=") + log} + logonParams(pg));
        ASSERT_TRUE(p.waitForStarted());
        const qint64 before = progress();
        QElapsedTimer waited;
        waited.start();
        while (progress() - before < 1300 && waited.elapsed() < 60000 && p.state() == QProcess::Running)
            QThread::msleep(20);
        ASSERT_EQ(p.state(), QProcess::Running) << "the run ended before the signal: " << p.readAllStandardError().toStdString();
    }

    testenv::PgParams pg;
    std::unique_ptr<ScopedPgDatabase> db;
    TUniConnection conn;
    QString book;
};

TEST_F(StopSignal, TheFirstSignalCancelsWhatTheServerRunsOnBothRoads)
{
    const struct {
        const char* road;
        Mode mode;
        int signal;
        const char* name;
    } cases[] = {
        {"", Mode::Append, SIGINT, "SIGINT"},
        {"", Mode::Replace, SIGTERM, "SIGTERM"},
        {"insert", Mode::Append, SIGTERM, "SIGTERM"},
        {"insert", Mode::Replace, SIGINT, "SIGINT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.mode == Mode::Append ? "append" : "replace") << " on the road '" << c.road
                                        << "', " << c.name);
        m_road = QLatin1String(c.road);
        resetTable();
        const QString log = m_work + QStringLiteral("/slow.log");
        QProcess p;
        startAndWaitForRows(p, c.mode, log);
        if (HasFatalFailure())
            return;
        const qint64 atSignal = progress();
        ::kill(pid_t(p.processId()), c.signal);
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            FAIL() << "the run did not end";
        }
        // The moment the process has ended: the server runs nothing of it and took none of
        // the rows that were queued behind the statement it was on.
        const int stillRunning = sessions(true);
        const qint64 afterExit = progress();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + c.signal) << err.toStdString();
        EXPECT_EQ(stillRunning, 0);
        EXPECT_LT(afterExit - atSignal, kRowsAfterSignal) << "rows the server took after the signal";

        const QString text = readFile(log);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Interrupted by signal %1: (\\d+) rows committed, last source row (\\d+)( \\([^)]*\\))?\r\n")
                                   .arg(QLatin1String(c.name)))
                .match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        const qint64 committed = m.captured(1).toLongLong(), last = m.captured(2).toLongLong();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from t where id < 0")).toInt(), kOldRows);
        const QString stored = scalar(QStringLiteral("select count(*) || ' ' || coalesce(min(id), 0) || ' ' || coalesce(max(id), 0) from t where id > 0"));
        if (c.mode == Mode::Replace) {
            // Rolled back: the table as it was, and the run goes on from where it began.
            EXPECT_EQ(committed, 0);
            EXPECT_EQ(last, 0);
            EXPECT_EQ(stored.toStdString(), "0 0 0");
            EXPECT_TRUE(text.contains(QStringLiteral("(rolled back: run the whole workbook again)"))) << text.toStdString();
            continue;
        }
        // The rows committed are the source rows 1 to the resume point, each once, and the
        // table holds them once the process has ended, not more later.
        EXPECT_GT(committed, 0);
        EXPECT_LT(last, kRows);
        EXPECT_EQ(committed, last);
        EXPECT_EQ(stored.toStdString(), QStringLiteral("%1 1 %1").arg(last).toStdString());
        EXPECT_EQ(scalar(QStringLiteral("select count(distinct id) from t where id > 0")).toLongLong(), last);
    }
}

TEST_F(StopSignal, ASecondSignalEndsTheProcessAndTheServerDoesNotGoOnWithTheRowsSent)
{
    // The COPY road, with the rows of several chunks on their way to the server.
    resetTable();
    const QString log = m_work + QStringLiteral("/slow.log");
    QProcess p;
    startAndWaitForRows(p, Mode::Append, log);
    if (HasFatalFailure())
        return;
    // Two signals of different kinds, so that the second is never merged into the first.
    const pid_t pid = pid_t(p.processId());
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGINT);
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        FAIL() << "the process did not end";
    }
    const qint64 atExit = progress();
    // Killed by the second signal, as without the program's own handling.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    // The server ends the session of a process that is gone once it reads past what was
    // sent: rows it took after the exit are rows it went on with.
    QElapsedTimer waited;
    waited.start();
    while (sessions(false) > 0 && waited.elapsed() < 120000)
        QThread::msleep(20);
    EXPECT_LT(progress() - atExit, kRowsAfterSignal) << "rows the server took after the process had ended";
    // What stays is what the first signal's stop committed before the second ended the process:
    // the old rows and the source rows from the first on, each once, or none.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t where id < 0")).toInt(), kOldRows);
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct id) = count(*) and coalesce(max(id), 0) = count(*) from t where id > 0")),
              QStringLiteral("t"));
}

}  // namespace
