// morvane-task <task file> <trigger number> [step [<window start> [<step>]]]: runs a scheduled task
// once, as a timer, cron, an autostart entry or "run now" (trigger 0) asks; "step" starts one
// step of a trigger's repetition (UTaskRunner.h). A trigger number may carry a suffix after a
// "-" ("0-20240304T073000123"), which tells apart the units of runs started by hand. What it
// did goes to standard error (the journal or cron's mail), on one line, its control characters
// escaped as the command line writes them; the exit status is the program's. SIGTERM, SIGHUP
// and SIGINT stop the program the runner runs (TStopForwarding), which records how it ended, and
// then end the runner by that signal. An error nothing else catches ends it with its message and
// status 1, never an abort.
//
// Two switches of the environment, read here once: MORVANE_TASK_SYSTEM_ROOT (the folder read
// in place of "/" for the power supply and the network state) and MORVANE_TEST_TASK_CLOCK
// ("<milliseconds since 1970>:<speed>", a clock that runs faster; tests only).
//
// morvane-task --watch <store folder> [--logon]: the session watcher. It follows the login
// manager's sessions and idle hint and starts "morvane-task <task file> <n>" for each trigger
// of the store's tasks a logon or an event starts (USessionTriggers.h); it ends when no task of
// the store has such a trigger any more (asked at each event and every minute), and at once
// when another watcher of the store runs. With --logon (its autostart entry, at a desktop
// login) it first starts the logon triggers of its own session, once per session, also when
// another watcher runs or the login manager cannot be reached. Exit status 1 when the login
// manager cannot be reached, and when the bus connection is lost while it watches: a watcher
// that goes on deaf would keep every new one out, so it ends, and its user service (restarted
// on failure), the next login or the next save starts another.
// morvane-task --can-watch: exit status 0 when the session watcher can follow the login manager
// here, else 1 with why on standard output (for the windows, which do not talk to D-Bus).
#include "foundation/ULogLine.h"
#include "platform/CommandRunner.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/FileLock.h"
#include "platform/Folders.h"
#include "platform/SmtpMail.h"
#include "platform/StopForwarding.h"
#include "platform/SystemInfo.h"
#include "platform/dbus/DesktopNotification.h"
#include "platform/dbus/LoginManager.h"
#include "tasks/core/USessionTriggers.h"
#include "tasks/core/UTaskBackend.h"
#include "tasks/core/UTaskRunner.h"
#include "tasks/core/UTaskSettings.h"
#include "tasks/core/UTaskStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: morvane-task <task file> <trigger number> [step [<window start> [<step>]]]\n"
                         "       morvane-task --watch <task store folder> [--logon]\n"
                         "       morvane-task --can-watch\n");
    return 2;
}

// One line on standard error: line breaks as blanks, control characters escaped.
void say(const QString& text)
{
    QString line = text;
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    WriteErrorLine(stderr, QStringLiteral("morvane-task: ") + line);
}

TTriggerType triggerKindOf(LoginSessionEvent event)
{
    switch (event) {
    case LoginSessionEvent::Logon:
        return ttAtLogon;
    case LoginSessionEvent::Logoff:
        return ttUnknown;
    case LoginSessionEvent::Connect:
        return ttOnConnect;
    case LoginSessionEvent::Disconnect:
        return ttOnDisconnect;
    case LoginSessionEvent::Lock:
        return ttOnLock;
    case LoginSessionEvent::Unlock:
        return ttOnUnlock;
    }
    return ttUnknown;
}

QString eventName(TTriggerType kind)
{
    switch (kind) {
    case ttAtLogon:
        return QStringLiteral("logon");
    case ttOnIdle:
        return QStringLiteral("the computer is idle");
    case ttOnConnect:
        return QStringLiteral("connect");
    case ttOnDisconnect:
        return QStringLiteral("disconnect");
    case ttOnLock:
        return QStringLiteral("lock");
    case ttOnUnlock:
        return QStringLiteral("unlock");
    default:
        return QString();
    }
}

const QString kWatchedKinds = QStringLiteral("a logon, idle, lock, unlock, connect or disconnect trigger");

int canWatch()
{
    QString error;
    if (CanFollowLoginManager(&error))
        return 0;
    WriteErrorLine(stdout, error);  // on standard output: the answer, not a failure
    return 1;
}

int watch(QCoreApplication& app, const QString& folder, bool atLogon)
{
    const TTaskStore store(folder);
    ProcessCommandRunner commands;
    const QString runner = QCoreApplication::applicationFilePath();
    const auto start = [&](const TSessionEventFacts& event, const QString& who) {
        for (const auto& [file, trigger] : SessionTriggersToStart(store, event)) {
            QString why;
            const bool started = commands.startDetached(runner, {file, QString::number(trigger)}, &why);
            say(QStringLiteral("%1%2: %3 trigger %4%5")
                    .arg(eventName(event.kind), who, started ? QStringLiteral("started") : QStringLiteral("cannot start"),
                         file, QStringLiteral(" ") + QString::number(trigger))
                    .append(started ? QString() : QStringLiteral(": ") + why));
        }
    };
    // A logon is started once per session, by whoever sees it first.
    const auto claimed = [&](const LoginSessionFacts& session, const QString& who) {
        QString noRecord;
        if (!ClaimSessionLogon(store.folder(), session.key(), &noRecord)) {
            say(QStringLiteral("logon%1: started before").arg(who));
            return false;
        }
        if (!noRecord.isEmpty())
            say(QStringLiteral("logon%1: %2; started without a record of it").arg(who, noRecord));
        return true;
    };
    if (atLogon) {
        // The desktop login that started this watcher began before any watcher could hear of it.
        TSessionEventFacts facts;
        facts.kind = ttAtLogon;
        facts.userName = currentUserName();
        LoginSessionFacts own;
        QString why;
        if (ReadOwnLoginSession(&own, &why)) {
            facts.userName = own.userName;
            facts.remote = own.remote;
            const QString who = QStringLiteral(" (session %1 of %2)").arg(own.id, own.userName);
            if (claimed(own, who))
                start(facts, who);
        } else {
            say(QStringLiteral("logon (this desktop login of %1): %2; started without a record of it")
                    .arg(facts.userName, why));
            start(facts, QStringLiteral(" (this desktop login of %1)").arg(facts.userName));
        }
    }

    FileLock lock;
    QString lockError;
    if (!lock.tryLock(store.folder() + QStringLiteral(".watch.lock"), FileLock::Mode::Exclusive, 0, &lockError)) {
        say(lockError.isEmpty() ? QStringLiteral("%1: another session watcher runs").arg(store.folder()) : lockError);
        return lockError.isEmpty() ? 0 : 1;
    }
    if (!StoreNeedsSessionWatcher(store)) {
        say(QStringLiteral("%1: no task has %2").arg(store.folder(), kWatchedKinds));
        return 0;
    }
    LoginManagerWatch login;
    QString error;
    if (!login.open(&error)) {
        say(QStringLiteral("the session watcher cannot follow the login manager: ") + error);
        return 1;
    }
    const auto quitWhenUnneeded = [&] {
        if (!StoreNeedsSessionWatcher(store))
            app.exit(0);
    };
    QObject::connect(&login, &LoginManagerWatch::sessionEvent, &app,
                     [&](LoginSessionEvent event, const LoginSessionFacts& session) {
                         const QString who = QStringLiteral(" (session %1 of %2)").arg(session.id, session.userName);
                         if (event == LoginSessionEvent::Logoff) {
                             ForgetSessionLogon(store.folder(), session.key());
                             return;
                         }
                         if (event == LoginSessionEvent::Logon && !claimed(session, who))
                             return;
                         TSessionEventFacts facts;
                         facts.kind = triggerKindOf(event);
                         facts.userName = session.userName;
                         facts.remote = session.remote;
                         start(facts, who);
                         quitWhenUnneeded();
                     });
    QObject::connect(&login, &LoginManagerWatch::idleChanged, &app, [&](const LoginIdleState& state) {
        if (!state.idle)
            return;
        TSessionEventFacts facts;
        facts.kind = ttOnIdle;
        start(facts, QString());
        quitWhenUnneeded();
    });
    QString lost;
    QObject::connect(&login, &LoginManagerWatch::busLost, &app, [&](const QString& why) {
        lost = why;
        app.exit(1);
    });
    QTimer minute;
    QObject::connect(&minute, &QTimer::timeout, &app, [&] {
        quitWhenUnneeded();
        login.refreshIdle();
    });
    minute.start(60000);
    say(QStringLiteral("watching the sessions for %1").arg(store.folder()));
    const int status = app.exec();
    if (!lost.isEmpty())
        say(QStringLiteral("the session watcher lost the login manager: %1; it ends so that another one can start")
                .arg(lost));
    else
        say(QStringLiteral("%1: no task has %2 any more; the session watcher ends").arg(store.folder(), kWatchedKinds));
    return status;
}

// The program; main adds the last catch.
int runProgram(int argc, char** argv)
{
    // A state file or a program's output past a file size limit (a unit's LimitFSIZE=) fails
    // its write with a message instead of ending the runner by SIGXFSZ with its run unrecorded.
    failWritesPastFileSizeLimit();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args == QStringList{QStringLiteral("--can-watch")})
        return canWatch();
    if ((args.size() == 2 || (args.size() == 3 && args[2] == QStringLiteral("--logon"))) && args[0] == QStringLiteral("--watch"))
        return watch(app, QFileInfo(args[1]).absoluteFilePath(), args.size() == 3);
    if (args.size() < 2 || args.size() > 5 || (args.size() > 2 && args[2] != QLatin1String("step")))
        return usage();
    bool ok = false;
    const int trigger = args[1].section(u'-', 0, 0).toInt(&ok);
    if (!ok || trigger < 0)
        return usage();
    TTaskRunner::Start start;
    start.step = args.size() > 2;
    if (args.size() >= 4) {
        start.windowStart = QDateTime::fromString(args[3], Qt::ISODate);
        if (!start.windowStart.isValid())
            return usage();
    }
    if (args.size() == 5) {
        start.stepAt = QDateTime::fromString(args[4], Qt::ISODate);
        if (!start.stepAt.isValid())
            return usage();
    }
    const QString taskFile = QFileInfo(args[0]).absoluteFilePath();

    ProcessCommandRunner commands;
    TTaskRunner::Options options;
    const QString root = qEnvironmentVariable("MORVANE_TASK_SYSTEM_ROOT");
    if (!root.isEmpty())
        options.systemRoot = root;
    std::optional<TFastTaskClock> fast;
    if (qEnvironmentVariableIsSet("MORVANE_TEST_TASK_CLOCK")) {
        fast = TFastTaskClock::fromText(qEnvironmentVariable("MORVANE_TEST_TASK_CLOCK"));
        if (!fast) {
            std::fprintf(stderr, "morvane-task: MORVANE_TEST_TASK_CLOCK is not \"<milliseconds since 1970>:<speed>\"\n");
            return 2;
        }
        options.clock = &*fast;
    }
    options.runnerPath = QCoreApplication::applicationFilePath();
    options.unschedule = [&](const QString& file) {
        ChooseTaskBackend(commands, DefaultRunnerPath(), userAppDataFolder())->remove(file);
    };
    options.idleState = [](TIdleState* state, QString* why) {
        LoginIdleState idle;
        if (!ReadLoginIdleState(&idle, why))
            return false;
        state->idle = idle.idle;
        state->since = idle.since;
        return true;
    };
    options.userLoggedOn = [](bool* loggedOn, QString* why) { return ReadUserLoggedOn(currentUserName(), loggedOn, why); };
    options.sendMail = [](const TTaskAction& action, const std::function<bool()>& shouldStop, QString* why) {
        SmtpMail mail;
        mail.server = action.server;
        mail.from = action.from;
        mail.to = action.to;
        mail.subject = action.subject;
        mail.body = action.body;
        try {
            return SendSmtpMail(mail, why, shouldStop);
        } catch (const Exception& e) {  // libcurl cannot be loaded
            *why = e.message();
            return false;
        }
    };
    options.showMessage = [](const TTaskAction& action, const std::function<bool()>& shouldStop, QString* why) {
        return ShowDesktopNotification(QStringLiteral("Morvane"), action.title, action.body, why, shouldStop);
    };
    TTaskRunner runner(options);
    const TStopForwarding forwarding;
    const int status = runner.run(taskFile, trigger, start);
    say(taskFile + QStringLiteral(": ") + runner.lastMessage());
    TStopForwarding::EndByReceived();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return runProgram(argc, argv);
    } catch (const Exception& e) {
        say(QStringLiteral("failed: ") + e.message());
    } catch (const std::exception& e) {
        say(QStringLiteral("failed: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        say(QStringLiteral("failed: an unknown error"));
    }
    return 1;
}
