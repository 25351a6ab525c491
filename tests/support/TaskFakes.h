#pragma once
// Stand-ins of the scheduler's services for every suite that schedules tasks (the scheduler
// core, the task windows, the batch-file dialog): a CommandRunner that never runs systemctl,
// crontab or loginctl (it records every call, serves an in-memory crontab, answers the
// lingering question, the runner's "--can-watch" and lists the programs running), a clock that
// the test moves, and the words of a unit's ExecStart line as systemd reads them.
//
//   tasktest::FakeCommandRunner commands;          // systemd answers; crontab empty
//   TTaskScheduler::Setup setup;  setup.commands = &commands;  setup.clock = &clock;
#include "platform/CommandRunner.h"
#include "tasks/core/UTaskRunner.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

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
    // What "loginctl show-user <user> --property=Linger --value" answers: "yes", "no", or
    // empty for a loginctl that fails with lingerError.
    QByteArray linger = "no";
    QByteArray lingerError = "Failed to connect to bus: No such file or directory";
    QByteArray crontab;
    // What runs on the machine (runningPrograms): a cron daemon among others; nothing for a
    // system that does not list every process.
    std::optional<QStringList> programs = QStringList{QStringLiteral("systemd"), QStringLiteral("cron")};
    // What the runner's "--can-watch" says: empty when the session watcher can follow the
    // login manager, else why not ("no system bus: ...").
    QByteArray watchProblem;
    // A command line (program and arguments joined by blanks) starting with this fails.
    QString failing;
    // Programs run for real (recorded all the same): the runner, which the task windows ask
    // whether the login manager answers.
    QStringList realPrograms;
    std::vector<RecordedCommand> calls;
    std::vector<RecordedCommand> detached;

    CommandResult run(const QString& program, const QStringList& arguments, const QByteArray& input) override
    {
        calls.push_back({program, arguments, input});
        if (realPrograms.contains(program))
            return ProcessCommandRunner().run(program, arguments, input);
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
        if (arguments == QStringList{QStringLiteral("--can-watch")}) {
            r.started = true;
            r.exitCode = watchProblem.isEmpty() ? 0 : 1;
            r.standardOutput = watchProblem.isEmpty() ? QByteArray() : watchProblem + '\n';
            return r;
        }
        if (program == QStringLiteral("loginctl")) {
            r.started = true;
            r.exitCode = linger.isEmpty() ? 1 : 0;
            if (linger.isEmpty())
                r.standardError = lingerError;
            else
                r.standardOutput = linger + '\n';
            return r;
        }
        r.errorText = QStringLiteral("unexpected program ") + program;
        return r;
    }

    std::optional<QStringList> runningPrograms() override { return programs; }

    bool startDetached(const QString& program, const QStringList& arguments, QString*) override
    {
        detached.push_back({program, arguments, {}});
        return true;
    }

    // The systemctl calls but "show-environment"; the time that tells apart the units of runs
    // started by hand ("@0-20240304T073000123.service") reads "@0-<time>.service".
    QStringList systemctlLines() const
    {
        static const QRegularExpression stamp(QStringLiteral("@0-\\d{8}T\\d{9}\\.service"));
        QStringList out;
        for (const RecordedCommand& c : calls) {
            if (c.program == QStringLiteral("systemctl") && c.arguments.value(1) != QStringLiteral("show-environment"))
                out << c.line().replace(stamp, QStringLiteral("@0-<time>.service"));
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

// The words of an ExecStart line as systemd reads them, "%i" given the instance.
inline QStringList execStartWords(const QString& line, const QString& instance)
{
    QStringList words;
    for (qsizetype i = 0; i < line.size();) {
        while (i < line.size() && line[i] == u' ')
            ++i;
        if (i >= line.size())
            break;
        EXPECT_EQ(line[i], u'"') << line.toStdString();
        QString word;
        for (++i; i < line.size() && line[i] != u'"'; ++i) {
            if (line[i] == u'\\' && i + 1 < line.size())
                word += line[++i];
            else if ((line[i] == u'%' || line[i] == u'$') && i + 1 < line.size() && line[i + 1] == line[i])
                word += line[i++];
            else if (line[i] == u'%' && i + 1 < line.size() && line[i + 1] == u'i')
                word += instance, ++i;
            else
                word += line[i];
        }
        ++i;
        words << word;
    }
    return words;
}

}  // namespace tasktest
