// A connection lost in the middle of a run on the INSERT road (an append, an update by key),
// through the real program: an SSH tunnel whose sshd dies (the server goes on running what it
// received, commits too, and learns of the loss only later), and a session the server ends
// itself (pg_terminate_backend: it answers everything it ran first). Once the server is done
// with the lost session, the table holds every source row up to the "last source row" the run
// names, and after it only rows the run names as in doubt, in order: doing what the line says
// never imports a row twice or skips one. Serial: the tunnel's local ports are fixed.
#include "CommandLineFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <iostream>
#include <set>

#include <sys/types.h>

namespace {
using e2e::RunResult;

constexpr int kRows = 20000;

// The processes below pid (children, their children...), read from /proc.
std::set<pid_t> Descendants(pid_t pid)
{
    std::set<pid_t> out{pid};
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool isPid = false;
            const pid_t child = pid_t(entry.toInt(&isPid));
            if (!isPid || out.count(child))
                continue;
            QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold blanks, so read after its ')'.
            const QByteArray text = stat.readAll();
            const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1 && out.count(pid_t(rest[1].toInt()))) {
                out.insert(child);
                grew = true;
            }
        }
    }
    out.erase(pid);
    return out;
}

class LostConnection : public e2e::CommandLineWithSchema {
protected:
    LostConnection() : CommandLineWithSchema("lostconn") {}

    void SetUp() override
    {
        CommandLineWithSchema::SetUp();
        // A millisecond a row: groups take about a second, so some are on their way at the loss.
        if (conn.Connected())
            book = slowTableAndBook(kRows, QStringLiteral("0.001"), QStringLiteral("insert or update"));
    }

    qint64 scalar(const QString& sql) { return conn.ExecScalar(sql.arg(schema->quoted())).toLongLong(); }

    // The [TargetDB] section of a logon through the tunnel to the test sshd, its host key known
    // beforehand (as after a first logon from the window); the sshd's listening process in sshd.
    QString tunnelLogon(const testenv::SshParams& ssh, pid_t& sshd)
    {
        QFile pidFile(ssh.pidFile);
        EXPECT_TRUE(pidFile.open(QIODevice::ReadOnly)) << "TEST_SSH_PID_FILE: " << ssh.pidFile.toStdString();
        sshd = pid_t(pidFile.readAll().trimmed().toInt());
        QProcess scan;
        scan.start(QStringLiteral("ssh-keyscan"), {QStringLiteral("-p"), ssh.port, ssh.host});
        EXPECT_TRUE(scan.waitForFinished(30000));
        QDir().mkpath(m_dir.filePath(QStringLiteral("config/Morvane")));
        writeFile(m_dir.filePath(QStringLiteral("config/Morvane/known_hosts")), QString::fromUtf8(scan.readAllStandardOutput()));
        return targetDB(pg, false) + QStringLiteral("UseSSH=1\r\nSSHHost=%1\r\nSSHPort=%2\r\nSSHUserName=%3\r\n"
                                                    "SSHPassword=%4\r\nSSHPasswordEncrypted=0\r\n")
                                         .arg(ssh.host, ssh.port, ssh.user, ssh.password);
    }
    // The tunnel drops: every session process of the sshd dies.
    static void killSessions(pid_t sshd)
    {
        const std::set<pid_t> sessions = Descendants(sshd);
        EXPECT_FALSE(sessions.empty()) << "no session of the sshd";
        for (pid_t pid : sessions)
            ::kill(pid, SIGKILL);
    }
    // Until the server has ended the session of that process (60 s at most).
    void waitForSessionEnd(qint64 pid)
    {
        QElapsedTimer waited;
        waited.start();
        while (conn.ExecScalar(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid)) != QLatin1String("0") &&
               waited.elapsed() < 60000)
            QThread::msleep(20);
    }

    QString book;
};

TEST_F(LostConnection, TheLineNamesTheRowsStoredAndTheRowsInDoubt)
{
    REQUIRE_SSH(ssh);
    pid_t sshd = 0;
    const QString tunnel = tunnelLogon(ssh, sshd);
    ASSERT_GT(sshd, 0);

    static const QRegularExpression kept(QStringLiteral("The rows written before it stay: (\\d+) rows committed, last source row (\\d+)\\."));
    static const QRegularExpression doubt(QStringLiteral("Source rows (\\d+) to (\\d+) were on their way when the connection was lost"));
    m_road = QStringLiteral("insert");
    const struct {
        bool tunnel;  // the tunnel's sshd dies; else the server ends the session
        int loadType;
        const char* trap;
    } cases[] = {
        {true, 0, "the groups the server still commits after the loss are counted as not stored"},
        {true, 2, "the same in an update by key"},
        {false, 0, "the server's own end of the session: every row is known, none in doubt"},
        {false, 2, "the same in an update by key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        conn.ExecSQL(QStringLiteral("truncate %1").arg(table()));
        if (c.loadType == 2) {
            conn.ExecSQL(QStringLiteral("alter table %1 disable trigger slow").arg(table()));
            conn.ExecSQL(QStringLiteral("insert into %1 select i, 'old' from generate_series(1, %2) i").arg(table()).arg(kRows));
            conn.ExecSQL(QStringLiteral("alter table %1 enable trigger slow").arg(table()));
        }
        for (const QString& f : QDir(m_work).entryList({QStringLiteral("book_bad*")}, QDir::Files))
            QFile::remove(m_work + u'/' + f);
        const QString session = m_work + QStringLiteral("/s.xlf");
        writeFile(session, CommandLineEndToEnd::session(book, schema->name(), QStringLiteral("t"), c.loadType, 0,
                                                        (c.loadType == 2 ? QStringLiteral("UpdateKey=id\r\n") : QString()) +
                                                            (c.tunnel ? tunnel : QString())));
        const qint64 before = progress();
        QProcess p;
        start(p, QStringList{QStringLiteral("session=") + session} + (c.tunnel ? QStringList() : logonParams(pg)));
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        // A group committed, the next ones on their way.
        while (progress() - before < 1500 && waited.elapsed() < 60000 && p.state() == QProcess::Running)
            QThread::msleep(5);
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        const qint64 backend = writer();
        if (c.tunnel) {
            killSessions(sshd);
        } else {
            conn.ExecSQL(QStringLiteral("select pg_terminate_backend(%1)").arg(backend));
        }
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 2) << err.toStdString();
        waitForSessionEnd(backend);  // nothing it received is still to come
        const QStringList stored =
            values(QStringLiteral("select id from %1 where %2 order by id")
                       .arg(table(), c.loadType == 2 ? QStringLiteral("note <> 'old'") : QStringLiteral("true")));
        // Rows go in row order: the table holds source rows 1 to g.
        ASSERT_TRUE(stored.isEmpty() || stored.last() == QString::number(stored.size())) << stored.size() << " rows";
        const int held = int(stored.size());
        const QRegularExpressionMatch m = kept.match(err);
        ASSERT_TRUE(m.hasMatch()) << err.toStdString();
        const int last = m.captured(2).toInt();
        EXPECT_EQ(m.captured(1).toInt(), last) << err.toStdString();
        EXPECT_GE(held, last) << err.toStdString();
        const QRegularExpressionMatch d = doubt.match(err);
        if (!c.tunnel)
            EXPECT_FALSE(d.hasMatch()) << err.toStdString();
        // Where the line says a later run goes on.
        int resume = last;
        if (d.hasMatch()) {
            EXPECT_EQ(d.captured(1).toInt(), last + 1) << err.toStdString();
            EXPECT_LE(held, d.captured(2).toInt()) << err.toStdString();
            // The session the server goes on with, and what to do once it has ended.
            EXPECT_TRUE(err.contains(QStringLiteral("until it ends the lost session (server process %1).").arg(backend)))
                << err.toStdString();
            if (c.loadType == 2) {
                EXPECT_TRUE(err.contains(QStringLiteral("go on after row %1: an update repeated").arg(last))) << err.toStdString();
            } else {
                EXPECT_TRUE(err.contains(QStringLiteral("find the last of those rows %1 holds and go on after it (after row %2 when")
                                             .arg(schema->quoted() + QStringLiteral(".\"t\""))
                                             .arg(last)))
                    << err.toStdString();
                resume = held;  // the last of them the table holds
            }
        } else {
            EXPECT_EQ(held, last) << err.toStdString();
        }
        EXPECT_FALSE(err.contains(QStringLiteral("insert into"), Qt::CaseInsensitive)) << err.toStdString();
        std::cout << "      " << (c.tunnel ? "tunnel" : "terminated") << " LoadType " << c.loadType << ": line " << last
                  << (d.hasMatch() ? " in doubt to " + d.captured(2).toStdString() : std::string()) << ", table " << held << "\n";

        // Doing what the line says: every source row once in the table, none rejected.
        conn.ExecSQL(QStringLiteral("alter table %1 disable trigger slow").arg(table()));
        writeFile(session, CommandLineEndToEnd::session(book, schema->name(), QStringLiteral("t"), c.loadType, 0,
                                                        QStringLiteral("LoadRowsType=Part\r\nLoadRows=%1\r\nSkipRows=%2\r\n%3")
                                                            .arg(kRows)
                                                            .arg(resume)
                                                            .arg(c.loadType == 2 ? QStringLiteral("UpdateKey=id\r\n") : QString())));
        const RunResult again = run(QStringList{QStringLiteral("session=") + session} + logonParams(pg));
        conn.ExecSQL(QStringLiteral("alter table %1 enable trigger slow").arg(table()));
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_EQ(values(QStringLiteral("select count(*) from %1 where note = 'row ' || id").arg(table())).value(0), QString::number(kRows));
    }
}

TEST_F(LostConnection, ACommitWhoseAnswerIsLostIsNotCalledRolledBack)
{
    REQUIRE_SSH(ssh);
    pid_t sshd = 0;
    const QString tunnel = tunnelLogon(ssh, sshd);
    ASSERT_GT(sshd, 0);
    // A replace (one transaction) whose COMMIT takes the server three seconds: a deferred
    // trigger of its first row.
    const QString s = schema->quoted(), c = s + QStringLiteral(".c");
    conn.ExecSQL(QStringLiteral("create table %1 (id int primary key, note text)").arg(c));
    conn.ExecSQL(QStringLiteral("insert into %1 values (900001, 'old')").arg(c));
    conn.ExecSQL(QStringLiteral("create sequence %1.committing").arg(s));
    conn.ExecSQL(QStringLiteral("select nextval('%1.committing')").arg(s));  // its last value moves from here on
    conn.ExecSQL(QStringLiteral("create function %1.late() returns trigger language plpgsql as $$ begin if new.id = 1 then "
                                "perform setval('%1.writer', pg_backend_pid()); perform nextval('%1.committing'); "
                                "perform pg_sleep(3); end if; return null; end $$")
                     .arg(s));
    conn.ExecSQL(QStringLiteral("create constraint trigger late after insert on %1 deferrable initially deferred for each row "
                                "execute function %2.late()")
                     .arg(c, s));
    QList<QStringList> rows{{QStringLiteral("id"), QStringLiteral("note")}};
    for (int i = 1; i <= 100; ++i)
        rows << QStringList{QString::number(i), QStringLiteral("row %1").arg(i)};
    const QString small = m_work + QStringLiteral("/small.xlsx");
    writeWorkbook(small, QStringLiteral("Data"), rows);
    const QString session = m_work + QStringLiteral("/c.xlf");
    writeFile(session, CommandLineEndToEnd::session(small, schema->name(), QStringLiteral("c"), 1, 0, tunnel));
    const qint64 before = scalar(QStringLiteral("select last_value from %1.committing"));
    QProcess p;
    start(p, {QStringLiteral("session=") + session});
    ASSERT_TRUE(p.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (scalar(QStringLiteral("select last_value from %1.committing")) == before && waited.elapsed() < 60000 &&
           p.state() == QProcess::Running)
        QThread::msleep(5);
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    ASSERT_NE(scalar(QStringLiteral("select last_value from %1.committing")), before) << "the commit did not begin";
    const qint64 backend = writer();
    killSessions(sshd);
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 2) << err.toStdString();
    waitForSessionEnd(backend);
    // The server finished the commit it had begun: the new rows. The run cannot know it, and
    // must not say the table holds its old rows.
    const qint64 held = count(conn, c);
    EXPECT_TRUE(held == 1 || held == 100) << held;
    EXPECT_FALSE(err.contains(QStringLiteral("holds the rows it had before the run."))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("holds either the rows it had before the run or the rows of this run")))
        << err.toStdString();
}

}  // namespace
