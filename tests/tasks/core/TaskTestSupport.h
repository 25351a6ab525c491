#pragma once
// Test support of the scheduler: a CommandRunner that never runs systemctl or crontab (it
// records every call and serves an in-memory crontab), a clock that the test moves, and the
// real systemd-analyze for calendars and unit files.
#include "platform/CommandRunner.h"
#include "support/TestEnv.h"
#include "tasks/core/UTaskRunner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

namespace tasktest {

struct RecordedCommand {
    QString program;
    QStringList arguments;
    QByteArray input;
    QString line() const { return (QStringList{program} + arguments).join(u' '); }
};

class FakeCommandRunner : public CommandRunner {
public:
    bool systemdAnswers = true;
    bool crontabInstalled = true;
    bool crontabExists = false;   // "no crontab for ..." until the first write
    QByteArray crontab;
    // A command line (program and arguments joined by blanks) starting with this fails.
    QString failing;
    std::vector<RecordedCommand> calls;
    std::vector<RecordedCommand> detached;

    CommandResult run(const QString& program, const QStringList& arguments, const QByteArray& input) override
    {
        calls.push_back({program, arguments, input});
        CommandResult r;
        const QString line = calls.back().line();
        if (!failing.isEmpty() && line.startsWith(failing)) {
            r.started = true;
            r.exitCode = 1;
            r.standardError = "Failed to disable unit: Access denied";
            return r;
        }
        if (program == QStringLiteral("systemctl")) {
            if (!systemdAnswers) {
                r.started = true;
                r.exitCode = 1;
                r.standardError = "Failed to connect to bus: No medium found";
                return r;
            }
            r.started = true;
            r.exitCode = 0;
            return r;
        }
        if (program == QStringLiteral("crontab")) {
            if (!crontabInstalled) {
                r.errorText = QStringLiteral("Cannot run crontab: No such file or directory");
                return r;
            }
            r.started = true;
            if (arguments == QStringList{QStringLiteral("-l")}) {
                if (!crontabExists) {
                    r.exitCode = 1;
                    r.standardError = "no crontab for tester";
                } else {
                    r.exitCode = 0;
                    r.standardOutput = crontab;
                }
            } else if (arguments == QStringList{QStringLiteral("-")}) {
                crontab = input;
                crontabExists = true;
                r.exitCode = 0;
            }
            return r;
        }
        r.errorText = QStringLiteral("unexpected program ") + program;
        return r;
    }

    bool startDetached(const QString& program, const QStringList& arguments, QString*) override
    {
        detached.push_back({program, arguments, {}});
        return true;
    }

    QStringList systemctlLines() const
    {
        QStringList out;
        for (const RecordedCommand& c : calls) {
            if (c.program == QStringLiteral("systemctl") && c.arguments.value(1) != QStringLiteral("show-environment"))
                out << c.line();
        }
        return out;
    }
};

// Time that the test sets and that sleeps move on; each sleep also waits a little real time
// so that child processes get on.
class FakeClock : public TTaskClock {
public:
    explicit FakeClock(const QDateTime& start) : m_now(start) {}
    QDateTime now() override { return m_now; }
    void sleepFor(qint64 ms) override
    {
        QThread::msleep(5);
        m_now = m_now.addMSecs(ms);
        slept += ms;
    }
    void set(const QDateTime& t) { m_now = t; }
    qint64 slept = 0;

private:
    QDateTime m_now;
};

inline QString runnerBinary()
{
    return QStringLiteral(MORVANE_TASK_BINARY);
}

inline void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions perms = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    f.close();
    if (perms)
        f.setPermissions(perms);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// systemd-analyze: fails the test (in CI as everywhere) when it is missing.
struct AnalyzeResult {
    int exitCode = -1;
    QString out, err;
};
inline AnalyzeResult systemdAnalyze(const QStringList& args, const QString& folder = QString())
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(QStringLiteral("systemd-analyze"), args);
    AnalyzeResult r;
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "systemd-analyze is missing (package systemd; scripts/deps.sh installs it)";
        return r;
    }
    p.waitForFinished(60000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace tasktest
