// The server ends the run, through the real program on the test PostgreSQL: a statement
// time-out (the logon's statement_timeout) and an administrator's cancel (pg_cancel_backend)
// are the run's end on both roads of the table writer, in an append and a replace, never a
// row's own failure: the run fails with the server's words (exit status 2), rejects no row,
// sends no row again, and says what stays (rolled back, or the rows committed and where to go
// on), in the user's words. The program's own cancel (a stop signal) stays a stop
// (CommandLineRejectedRowsTest, CommandLineStopTest).
#include "CommandLineFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

namespace {
using e2e::RunResult;

constexpr int kRows = 3000;
constexpr int kSlowRow = 2000;  // takes the server two seconds
constexpr int kOldRows = 10;    // in the table before a replace

class ServerEndsTheRun : public e2e::CommandLineWithSchema {
protected:
    ServerEndsTheRun() : CommandLineWithSchema("srvend") {}

    void SetUp() override
    {
        CommandLineWithSchema::SetUp();
        if (conn.Connected())
            book = slowTableAndBook(kRows, kEveryRow);
    }

    // Every row costs the server a millisecond: a COPY of them all passes the time-out, no
    // INSERT of the INSERT road does.
    const QString kEveryRow = QStringLiteral("0.001");
    // And one row two seconds: its INSERT passes it too.
    const QString kOneSlowRow = QStringLiteral("case when new.id = %1 then 2 else 0.001 end").arg(kSlowRow);

    QString book;
};

TEST_F(ServerEndsTheRun, ATimeOutOrAnAdministratorsCancelEndsTheRunOnBothRoads)
{
    // A logon whose statements time out after 1.5 s.
    const ScopedRole role = makeRole(QStringLiteral("tmo"), QStringLiteral("statement_timeout = '1500ms'"));
    const QStringList timedLogon = roleLogon(role);
    static const QRegularExpression kept(QStringLiteral("The rows written before it stay: (\\d+) rows committed, last source row (\\d+)\\."));
    const struct {
        const char* road;  // MORVANE_TABLE_ROAD: "" the COPY road
        int loadType;
        bool cancel;       // an administrator's cancel 800 rows in; else the time-out
        const char* trap;
    } cases[] = {
        {"", 0, false, "a COPY chunk passes the time-out: once sent again row by row, the run went on"},
        {"", 1, false, "the same in a replace"},
        {"", 0, true, "a cancelled COPY chunk was sent again"},
        {"", 1, true, "the same in a replace"},
        {"insert", 0, false, "an INSERT of several rows passes the time-out"},
        {"insert", 1, false, "the same in a replace"},
        {"insert", 0, true, "a cancelled INSERT of several rows: its rows were sent again one by one"},
        {"insert", 1, true, "the same in a replace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trap << " (road '" << c.road << "', LoadType " << c.loadType << ")");
        conn.ExecSQL(QStringLiteral("truncate %1").arg(table()));
        if (c.loadType == 1)
            conn.ExecSQL(QStringLiteral("insert into %1 select i, 'old' from generate_series(900001, %2) i").arg(table()).arg(900000 + kOldRows));
        for (const QString& f : QDir(m_work).entryList({QStringLiteral("book_bad*")}, QDir::Files))
            QFile::remove(m_work + u'/' + f);
        m_road = QLatin1String(c.road);
        // A time-out on the COPY road with rows that each take the server a millisecond: once its
        // chunk went again row by row, nothing passed the time-out and the run went on.
        setDelay(c.cancel || *c.road != '\0' ? kOneSlowRow : kEveryRow);
        const QStringList args = QStringList{QStringLiteral("session=") + writeSession(QStringLiteral("s.xlf"), book, c.loadType)} +
                                 (c.cancel ? logonParams(pg) : timedLogon);
        const qint64 before = progress();
        QProcess p;
        start(p, args);
        ASSERT_TRUE(p.waitForStarted());
        if (c.cancel) {
            QElapsedTimer waited;
            waited.start();
            while (progress() - before < 800 && waited.elapsed() < 60000 && p.state() == QProcess::Running)
                QThread::msleep(5);
            ASSERT_EQ(p.state(), QProcess::Running) << "the run ended before the cancel";
            conn.ExecSQL(QStringLiteral("select pg_cancel_backend(pid) from pg_stat_activity where pid = %1 and state = 'active'")
                             .arg(writer()));
        }
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 2) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Convert Failed: "))) << err.toStdString();
        EXPECT_TRUE(err.contains(c.cancel ? QStringLiteral("canceling statement due to user request")
                                          : QStringLiteral("canceling statement due to statement timeout")))
            << err.toStdString();
        // No row was rejected for it, and the statements are the program's own business.
        EXPECT_FALSE(err.contains(QStringLiteral("Write Data Error"))) << err.toStdString();
        EXPECT_TRUE(QDir(m_work).entryList({QStringLiteral("book_bad*")}, QDir::Files).isEmpty());
        EXPECT_FALSE(err.contains(QStringLiteral("insert into"), Qt::CaseInsensitive)) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("copy "), Qt::CaseInsensitive)) << err.toStdString();
        const QStringList ids = values(QStringLiteral("select id from %1 order by id").arg(table()));
        if (c.loadType == 1 || *c.road == '\0') {
            // One transaction: rolled back, the table as it was.
            EXPECT_TRUE(err.contains(c.loadType == 1 ? QStringLiteral("The replace was rolled back") : QStringLiteral("The append was rolled back")))
                << err.toStdString();
            EXPECT_EQ(ids.size(), c.loadType == 1 ? kOldRows : 0);
            if (c.loadType == 1)
                EXPECT_EQ(ids.value(0), QStringLiteral("900001"));
            continue;
        }
        // The INSERT road's append keeps its groups: exactly the rows up to the one it names.
        const QRegularExpressionMatch m = kept.match(err);
        ASSERT_TRUE(m.hasMatch()) << err.toStdString();
        const int last = m.captured(2).toInt();
        EXPECT_EQ(m.captured(1).toInt(), last);
        EXPECT_LT(last, c.cancel ? kRows : kSlowRow);
        ASSERT_EQ(ids.size(), last);
        EXPECT_TRUE(last == 0 || ids.last() == QString::number(last)) << ids.last().toStdString();
    }
}

TEST_F(ServerEndsTheRun, RejectedRowsSpeakOfTheRowAndTheServersReasonNotTheStatement)
{
    conn.ExecSQL(QStringLiteral("drop trigger slow on %1").arg(table()));
    conn.ExecSQL(QStringLiteral("alter table %1 add check (id % 1000 <> 7)").arg(table()));
    const QString log = m_work + QStringLiteral("/run.log");
    for (const char* road : {"", "insert"}) {
        SCOPED_TRACE(testing::Message() << "road '" << road << "'");
        conn.ExecSQL(QStringLiteral("truncate %1").arg(table()));
        QFile::remove(log);
        m_road = QLatin1String(road);
        const RunResult r = run(QStringList{QStringLiteral("session=") + writeSession(QStringLiteral("c.xlf"), book, 0, 10),
                                            QStringLiteral("logfile=") + log} +
                                logonParams(pg));
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_EQ(count(conn, table()), kRows - 3);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Sheet Data Row 8: new row for relation \"t\" violates check constraint")))
            << r.err.toStdString();
        const QString text = readFile(log);
        for (const QString& out : {r.err, text}) {
            EXPECT_FALSE(out.contains(QStringLiteral("insert into"), Qt::CaseInsensitive)) << out.toStdString();
            EXPECT_FALSE(out.contains(QStringLiteral(":p_"))) << out.toStdString();
        }
    }
}

}  // namespace
