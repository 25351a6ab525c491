// The runner's logon and session events, idle conditions, "Start Only when user logged on" and
// e-mail and message actions, run for real: the runner binary started by the test, the test
// D-Bus daemon with stand-ins of the login manager and the notification server
// (SessionBusStandIn.h), a D-Bus daemon of the test's own that ends and starts again, and the
// test SMTP server. Serial: the stand-ins own the well-known names of the one test bus.
#include "helpers/SessionBusStandIn.h"
#include "support/HttpTestServer.h"
#include "TaskTestSupport.h"

#include "platform/CommandRunner.h"
#include "tasks/core/USessionTriggers.h"
#include "tasks/core/UTaskStartWarning.h"
#include "tasks/core/UTaskStore.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <future>
#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace {

using tasktest::readFile;
using tasktest::runnerBinary;
using tasktest::writeFile;

QString busAddress()
{
    return qEnvironmentVariable("TEST_DBUS_ADDRESS");
}

#define REQUIRE_ENV(name, what)                                                                            \
    if (qEnvironmentVariableIsEmpty(name)) {                                                               \
        if (testenv::inCI())                                                                               \
            FAIL() << name " is missing (start the tests through scripts/test.sh)";                        \
        GTEST_SKIP() << "no test " what " (" name " not set; run scripts/test.sh)";                        \
    }

QString userName()
{
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// Polls (answering the stand-ins' calls meanwhile) until the condition holds; false after a
// minute (or the time given), which only a fault takes.
bool waitFor(const std::function<bool()>& condition, int ms = 60000)
{
    return testenv::waitFor(condition, ms);
}

class SessionEventsTest : public ::testing::Test {
protected:
    ScopedTestHome home;
    QString dir = home.path();
    TTaskStore store{dir + QStringLiteral("/tasks")};
    QString log = dir + QStringLiteral("/events.log");
    std::vector<std::unique_ptr<QProcess>> processes;

    ~SessionEventsTest() override
    {
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }

    // The environment a runner gets: the test bus as the system and the session bus, the test's
    // folder as the runtime folder, and the session it runs in, if any.
    QProcessEnvironment environment(const QString& address, const QString& sessionId = QString()) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir + QStringLiteral("/runtime"));
        env.remove(QStringLiteral("XDG_SESSION_ID"));
        if (!sessionId.isEmpty())
            env.insert(QStringLiteral("XDG_SESSION_ID"), sessionId);
        return env;
    }

    QProcess* start(const QStringList& args, const QString& address = busAddress(), const QString& sessionId = QString())
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment(address, sessionId));
        p->start(runnerBinary(), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        processes.push_back(std::move(p));
        return processes.back().get();
    }

    // Runs the runner to its end; its standard error.
    QString run(const QString& taskFile, int trigger, const QString& address = busAddress())
    {
        QProcess* p = start({taskFile, QString::number(trigger)}, address);
        bool done = waitFor([&] { return p->state() == QProcess::NotRunning; });
        EXPECT_TRUE(done) << "the runner did not end";
        return QString::fromUtf8(p->readAllStandardError());
    }

    // A program action that appends the word to the log.
    TTaskAction echo(const QString& word) const
    {
        TTaskAction a;
        a.path = QStringLiteral("/bin/sh");
        a.arguments = QStringLiteral("-c \"echo %1 >> '%2'\"").arg(word, log);
        return a;
    }

    QString save(const QString& name, TTriggerType kind, const QString& user = QString(), unsigned connection = 0)
    {
        TTaskDefinition d;
        d.actions = {echo(name)};
        TTriggerRecord t;
        t.type = kind;
        t.beginDate = QDate(2020, 1, 1);
        t.userName = user;
        t.connectionType = connection;
        d.triggers = {t};
        store.save(name, d);
        return store.fileOf(name);
    }

    QStringList logLines() const
    {
        return QString::fromUtf8(readFile(log)).split(u'\n', Qt::SkipEmptyParts);
    }
    int runsOf(const QString& name) const { return int(logLines().count(name)); }

    // A watcher of the store, once it says it watches; what it said goes on into *said.
    QProcess* startWatcher(QString* said, const QString& address = busAddress())
    {
        QProcess* watcher = start({QStringLiteral("--watch"), store.folder()}, address);
        EXPECT_TRUE(waitFor([&] {
            *said += QString::fromUtf8(watcher->readAllStandardError());
            return watcher->state() != QProcess::Running || said->contains(QStringLiteral("watching"));
        }));
        EXPECT_EQ(watcher->state(), QProcess::Running) << said->toStdString();
        return watcher;
    }

    TTaskRunState::Result resultOf(const QString& file) const { return TTaskStore::loadState(file).result; }
    bool ended(const QString& file) const
    {
        const auto r = resultOf(file);
        return r != TTaskRunState::Result::None && r != TTaskRunState::Result::Running;
    }
};

TEST_F(SessionEventsTest, WatcherStartsTheTriggersOfEachSessionEventOnce)
{
    REQUIRE_ENV("TEST_DBUS_ADDRESS", "D-Bus daemon");
    SessionBusStandIn bus(busAddress());
    ASSERT_TRUE(bus.connected());
    const QString me = userName();
    bus.addSession({QStringLiteral("c1"), me});
    bus.addSession({QStringLiteral("c9"), QStringLiteral("someone-else")});

    const QString onLock = save(QStringLiteral("OnLock"), ttOnLock, me);
    const QString onUnlock = save(QStringLiteral("OnUnlock"), ttOnUnlock, me);
    const QString onDisconnect = save(QStringLiteral("OnDisconnect"), ttOnDisconnect);
    const QString onConnect = save(QStringLiteral("OnConnect"), ttOnConnect, me, 1);  // local sessions
    const QString onIdle = save(QStringLiteral("OnIdle"), ttOnIdle);
    // Traps: another user's sessions, a remote connection, a disabled task.
    save(QStringLiteral("OtherUsersLock"), ttOnLock, QStringLiteral("nobody-here"));
    save(QStringLiteral("RemoteConnect"), ttOnConnect, me, 2);
    TTaskDefinition disabled = store.load(QStringLiteral("OnLock.job"));
    disabled.enabled = false;
    disabled.actions = {echo(QStringLiteral("Disabled"))};
    store.save(QStringLiteral("Disabled"), disabled);

    QProcess* watcher = start({QStringLiteral("--watch"), store.folder()});
    QString said;
    ASSERT_TRUE(waitFor([&] {
        said += QString::fromUtf8(watcher->readAllStandardError());
        return watcher->state() != QProcess::Running || said.contains(QStringLiteral("watching"));
    }));
    ASSERT_EQ(watcher->state(), QProcess::Running) << said.toStdString();

    // A second watcher of the same store ends at once.
    QProcess* second = start({QStringLiteral("--watch"), store.folder()});
    ASSERT_TRUE(waitFor([&] { return second->state() == QProcess::NotRunning; }));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(second->readAllStandardError()).contains(QStringLiteral("another session watcher")));

    struct Step {
        const char* trap;
        std::function<void()> act;
        QString file;
    };
    const std::vector<Step> steps{
        {"LockedHint true locks", [&] { bus.setLocked(QStringLiteral("c1"), true); }, onLock},
        {"the Lock signal of a locked session adds nothing", [&] { bus.setLocked(QStringLiteral("c1"), true, true); }, {}},
        {"the Unlock signal unlocks", [&] { bus.setLocked(QStringLiteral("c1"), false, true); }, onUnlock},
        {"LockedHint false after Unlock adds nothing", [&] { bus.setLocked(QStringLiteral("c1"), false); }, {}},
        {"another user's unlock is not mine", [&] {
             bus.setLocked(QStringLiteral("c9"), true);
             bus.setLocked(QStringLiteral("c9"), false);
         }, {}},
        {"an inactive session disconnects", [&] { bus.setActive(QStringLiteral("c1"), false); }, onDisconnect},
        {"an active one connects (local)", [&] { bus.setActive(QStringLiteral("c1"), true); }, onConnect},
        {"the computer becomes idle", [&] { bus.setIdle(true); }, onIdle},
    };
    for (const Step& step : steps) {
        step.act();
        if (!step.file.isEmpty()) {
            EXPECT_TRUE(waitFor([&] { return ended(step.file); })) << step.trap;
        }
    }
    // A new remote session of mine that is active at once connects: the remote task alone.
    bus.addSession({QStringLiteral("r1"), me, true, true, false}, true);
    EXPECT_TRUE(waitFor([&] { return ended(store.fileOf(QStringLiteral("RemoteConnect"))); }));

    QStringList lines = logLines();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("OnConnect"), QStringLiteral("OnDisconnect"), QStringLiteral("OnIdle"),
                                  QStringLiteral("OnLock"), QStringLiteral("OnUnlock"), QStringLiteral("RemoteConnect")}));
    for (const QString& f : {onLock, onUnlock, onDisconnect, onConnect, onIdle})
        EXPECT_EQ(TTaskStore::loadState(f).result, TTaskRunState::Result::Finished) << f.toStdString();
}

TEST_F(SessionEventsTest, WatcherWithoutWorkOrWithoutLoginManagerEnds)
{
    REQUIRE_ENV("TEST_DBUS_ADDRESS", "D-Bus daemon");
    QDir().mkpath(store.folder());
    QProcess* idle = start({QStringLiteral("--watch"), store.folder()});
    ASSERT_TRUE(waitFor([&] { return idle->state() == QProcess::NotRunning; }));
    EXPECT_EQ(idle->exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(idle->readAllStandardError()).contains(QStringLiteral("no task has a logon, idle")));

    save(QStringLiteral("OnLock"), ttOnLock);
    SessionBusStandIn notificationsOnly(busAddress(), false, true);  // no login manager on the bus
    QProcess* lost = start({QStringLiteral("--watch"), store.folder()});
    ASSERT_TRUE(waitFor([&] { return lost->state() == QProcess::NotRunning; }));
    EXPECT_EQ(lost->exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(lost->readAllStandardError()).contains(QStringLiteral("cannot follow the login manager")));
}

TEST_F(SessionEventsTest, LogonTriggersStartAtTheLogonsOfTheirUserOncePerSession)
{
    REQUIRE_ENV("TEST_DBUS_ADDRESS", "D-Bus daemon");
    SessionBusStandIn bus(busAddress());
    ASSERT_TRUE(bus.connected());
    const QString me = userName();
    bus.addSession({QStringLiteral("c1"), me});  // the desktop login before the watcher ran
    // Each start runs, also while the run before ends (the instance policy is not tested here).
    const auto parallel = [&](const QString& file) {
        TTaskDefinition d = TTaskStore::loadFile(file);
        d.multipleInstances = tipParallel;
        store.save(QFileInfo(file).completeBaseName(), d);
        return file;
    };
    const QString aliceOnly = parallel(save(QStringLiteral("AliceLogon"), ttAtLogon, QStringLiteral("alice")));
    const QString anyUser = parallel(save(QStringLiteral("AnyLogon"), ttAtLogon));
    parallel(save(QStringLiteral("MyLogon"), ttAtLogon, me));

    save(QStringLiteral("AnyLock"), ttOnLock);  // what the watcher says at a lock shows it got that far

    QString said;
    QProcess* watcher = startWatcher(&said);
    // Each announced session, and what the watcher starts for it (the lines it says at the
    // announcement), in order.
    struct Step {
        const char* trap;
        StandInSession session;
        QStringList started;
    };
    StandInSession greeter{QStringLiteral("g1"), QStringLiteral("gdm")};
    greeter.sessionClass = QStringLiteral("greeter");
    const std::vector<Step> steps{
        {"alice logs on: her task and any user's", {QStringLiteral("a1"), QStringLiteral("alice")}, {aliceOnly, anyUser}},
        {"bob logs on over ssh: any user's alone", {QStringLiteral("b1"), QStringLiteral("bob"), true}, {anyUser}},
        {"a login screen is no logon", greeter, {}},
        {"alice logs on again: a session of its own", {QStringLiteral("a2"), QStringLiteral("alice")}, {aliceOnly, anyUser}},
    };
    int alice = 0, any = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.trap);
        bus.addSession(step.session, true);
        // The bus keeps the order: once the session's Lock signal is told, its logon was.
        bus.setLocked(step.session.id, true, true);
        const QString fence = QStringLiteral("lock (session %1 of").arg(step.session.id);
        ASSERT_TRUE(waitFor([&] {
            said += QString::fromUtf8(watcher->readAllStandardError());
            return said.contains(fence);
        })) << said.toStdString();
        const QStringList lines = said.split(u'\n').filter(QStringLiteral("logon (session %1 of").arg(step.session.id));
        EXPECT_EQ(lines.size(), step.started.size()) << said.toStdString();
        for (const QString& file : step.started)
            EXPECT_EQ(lines.filter(file + u' ').size(), 1) << file.toStdString() << "\n" << said.toStdString();
        alice += int(step.started.contains(aliceOnly));
        any += int(step.started.contains(anyUser));
        ASSERT_TRUE(waitFor([&] {
            said += QString::fromUtf8(watcher->readAllStandardError());
            return runsOf(QStringLiteral("AliceLogon")) == alice && runsOf(QStringLiteral("AnyLogon")) == any;
        })) << logLines().join(u' ').toStdString() << "\n" << said.toStdString();
    }
    EXPECT_EQ(runsOf(QStringLiteral("MyLogon")), 0) << "the session there was at the start is not new";

    // The autostart entry of the desktop login c1: its logon starts once, as it began before
    // any watcher; the watcher that runs already keeps the watching.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the login's autostart entry" : "the same login's autostart entry again");
        QProcess* login = start({QStringLiteral("--watch"), store.folder(), QStringLiteral("--logon")}, busAddress(),
                                QStringLiteral("c1"));
        ASSERT_TRUE(waitFor([&] { return login->state() == QProcess::NotRunning; }));
        const QString out = QString::fromUtf8(login->readAllStandardError());
        EXPECT_EQ(login->exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("another session watcher runs"))) << out.toStdString();
        EXPECT_EQ(out.contains(QStringLiteral("started before")), i == 1) << out.toStdString();
    }
    // A login the watcher saw (a2) is not started again by its autostart entry.
    QProcess* seen = start({QStringLiteral("--watch"), store.folder(), QStringLiteral("--logon")}, busAddress(),
                           QStringLiteral("a2"));
    ASSERT_TRUE(waitFor([&] { return seen->state() == QProcess::NotRunning; }));
    EXPECT_TRUE(QString::fromUtf8(seen->readAllStandardError()).contains(QStringLiteral("started before")));
    ASSERT_TRUE(waitFor([&] { return runsOf(QStringLiteral("MyLogon")) == 1 && runsOf(QStringLiteral("AnyLogon")) == 4; }))
        << logLines().join(u' ').toStdString();
    EXPECT_EQ(runsOf(QStringLiteral("AliceLogon")), 2);

    // Without a login manager to ask, the desktop login's own logon still starts (it cannot be
    // recorded, and no watcher could have seen it).
    QFile::remove(log);
    QProcess* alone = start({QStringLiteral("--watch"), store.folder(), QStringLiteral("--logon")},
                            QStringLiteral("unix:path=") + dir + QStringLiteral("/no-bus"));
    ASSERT_TRUE(waitFor([&] { return alone->state() == QProcess::NotRunning; }));
    const QString aloneSaid = QString::fromUtf8(alone->readAllStandardError());
    EXPECT_EQ(alone->exitCode(), 0) << "another watcher runs: " << aloneSaid.toStdString();
    ASSERT_TRUE(waitFor([&] { return runsOf(QStringLiteral("MyLogon")) == 1 && runsOf(QStringLiteral("AnyLogon")) == 1; }))
        << aloneSaid.toStdString();
    EXPECT_TRUE(aloneSaid.contains(QStringLiteral("started without a record of it"))) << aloneSaid.toStdString();
}

// When its bus went away the watcher lived on, deaf, holding the store's lock: every later event
// was lost and every new watcher refused ("another session watcher runs", status 0).
TEST_F(SessionEventsTest, WatcherEndsWhenItsBusGoesAwaySoThatANewOneFollowsTheNewBus)
{
    REQUIRE_ENV("TEST_DBUS_CONFIG", "D-Bus daemon");
    const QString socket = dir + QStringLiteral("/own-bus");
    const QString address = QStringLiteral("unix:path=") + socket;
    QProcess daemon;
    // Started once it says its address: it does so after it listens. The socket file alone is
    // no sign (it is there from the bind on, and a connection before the listen is refused).
    const auto startDaemon = [&] {
        QFile::remove(socket);
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + qEnvironmentVariable("TEST_DBUS_CONFIG"),
                                                    QStringLiteral("--address=") + address, QStringLiteral("--nofork"),
                                                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
        ASSERT_TRUE(daemon.waitForStarted(10000));
        QByteArray printed;
        ASSERT_TRUE(waitFor([&] {
            printed += daemon.readAllStandardOutput();
            return printed.contains('\n') || daemon.state() == QProcess::NotRunning;
        }));
        ASSERT_TRUE(printed.startsWith(address.toUtf8())) << printed.toStdString() << daemon.readAllStandardError().toStdString();
    };
    startDaemon();
    const QString onLock = save(QStringLiteral("OnLock"), ttOnLock);
    QString said;
    QProcess* first = nullptr;
    {
        SessionBusStandIn bus(address, true, false);
        ASSERT_TRUE(bus.connected());
        bus.addSession({QStringLiteral("c1"), userName()});
        first = startWatcher(&said, address);
        daemon.terminate();
        ASSERT_TRUE(daemon.waitForFinished(10000));
    }
    ASSERT_TRUE(waitFor([&] { return first->state() == QProcess::NotRunning; }))
        << "the watcher lives on without its bus";
    said += QString::fromUtf8(first->readAllStandardError());
    EXPECT_EQ(first->exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("the session watcher lost the login manager"))) << said.toStdString();

    // A new bus at the same address: a new watcher starts and follows it.
    startDaemon();
    SessionBusStandIn bus(address, true, false);
    ASSERT_TRUE(bus.connected());
    bus.addSession({QStringLiteral("c1"), userName()});
    QString secondSaid;
    QProcess* second = startWatcher(&secondSaid, address);
    bus.setLocked(QStringLiteral("c1"), true);
    EXPECT_TRUE(waitFor([&] { return ended(onLock); })) << secondSaid.toStdString();
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("OnLock")});
    second->kill();
    second->waitForFinished(10000);
    daemon.terminate();
    daemon.waitForFinished(10000);
}

TEST_F(SessionEventsTest, WindowsAreToldWhenTheWatcherCannotWorkHere)
{
    REQUIRE_ENV("TEST_DBUS_ADDRESS", "D-Bus daemon");
    ProcessCommandRunner commands;
    TTaskDefinition lock;
    TTriggerRecord t;
    t.type = ttOnLock;
    lock.triggers = {t};
    TTaskDefinition logon = lock;
    logon.triggers[0].type = ttAtLogon;
    TTaskDefinition daily = lock;
    daily.triggers[0].type = ttDaily;
    daily.triggers[0].beginDate = QDate(2020, 1, 1);
    const struct {
        const char* trap;
        QString address;
        bool loginManager;
        QString reason;  // the start of what the runner says; empty: it can watch
    } cases[] = {
        {"the login manager answers", busAddress(), true, QString()},
        {"a bus without a login manager", busAddress(), false, QStringLiteral("the login manager does not list its sessions")},
        {"no system bus", QStringLiteral("unix:path=") + dir + QStringLiteral("/no-bus"), false, QStringLiteral("no system bus: ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        std::optional<SessionBusStandIn> bus;
        if (c.loginManager)
            bus.emplace(busAddress(), true, false);
        testenv::ScopedEnvironmentVariable system("DBUS_SYSTEM_BUS_ADDRESS", c.address.toUtf8());
        // Asked beside this thread, which answers for the stand-in meanwhile.
        const auto ask = [&](const std::function<QString()>& question) {
            auto answer = std::async(std::launch::async, question);
            EXPECT_TRUE(waitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
            return answer.get();
        };
        const QString reason = ask([&] { return SessionWatcherUnavailableReason(commands, runnerBinary()); });
        EXPECT_TRUE(c.reason.isEmpty() ? reason.isEmpty() : reason.startsWith(c.reason)) << reason.toStdString();
        // What the windows say with that answer.
        EXPECT_TRUE(NeedsLoginManager(lock));
        EXPECT_TRUE(NeedsLoginManager(logon));
        EXPECT_FALSE(NeedsLoginManager(daily)) << "no watcher needed";
        for (const TTaskDefinition* task : {&lock, &logon}) {
            const QString warning = TaskStartWarning(QStringLiteral("Note"), *task, reason, userName());
            EXPECT_EQ(warning.isEmpty(), c.reason.isEmpty()) << warning.toStdString();
            EXPECT_TRUE(warning.contains(reason)) << warning.toStdString();
        }
    }
}

TEST_F(SessionEventsTest, IdleConditionsWaitStopAndRestart)
{
    REQUIRE_ENV("TEST_DBUS_ADDRESS", "D-Bus daemon");
    SessionBusStandIn bus(busAddress());
    ASSERT_TRUE(bus.connected());

    // Starts only when idle, and does not wait for it.
    TTaskDefinition d;
    d.actions = {echo(QStringLiteral("ran"))};
    TTriggerRecord logon;
    logon.type = ttAtLogon;
    d.triggers = {logon};
    d.runOnlyIfIdle = true;
    d.timeSettings[tsIdleWaitTimeout] = QStringLiteral("PT0S");
    store.save(QStringLiteral("IdleOnly"), d);
    const QString idleOnly = store.fileOf(QStringLiteral("IdleOnly"));

    EXPECT_TRUE(run(idleOnly, 1).contains(QStringLiteral("not started: the computer was not idle")));
    EXPECT_EQ(resultOf(idleOnly), TTaskRunState::Result::NotStarted) << "the task list says why";
    run(idleOnly, 0);  // on demand: whoever asks is at the computer
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("ran")});
    EXPECT_TRUE(run(idleOnly, 1, QStringLiteral("unix:path=") + dir + QStringLiteral("/no-bus"))
                    .contains(QStringLiteral("cannot say whether the computer is idle")));
    bus.setIdle(true);
    run(idleOnly, 1);
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("ran"), QStringLiteral("ran")}));

    // Stopped when the user comes back, started again when the computer is idle again.
    const QString marker = dir + QStringLiteral("/marker");
    TTaskDefinition s = d;
    s.actions = {echo(QStringLiteral("start"))};
    TTaskAction sleeper;
    sleeper.path = QStringLiteral("/bin/sh");
    sleeper.arguments = QStringLiteral("-c \"if [ -e '%1' ]; then exit 0; fi; touch '%1'; exec sleep 300\"").arg(marker);
    s.actions.push_back(sleeper);
    s.stopOnIdleEnd = true;
    s.restartOnIdle = true;
    s.timeSettings[tsIdleWaitTimeout] = QStringLiteral("PT1H");
    QFile::remove(log);
    store.save(QStringLiteral("WhileIdle"), s);
    const QString whileIdle = store.fileOf(QStringLiteral("WhileIdle"));
    QProcess* runner = start({whileIdle, QStringLiteral("1")});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(marker); }));
    bus.setIdle(false);
    ASSERT_TRUE(waitFor([&] {
        const TTaskRunState state = TTaskStore::loadState(whileIdle);
        return state.result == TTaskRunState::Result::Terminated && state.stopReason == TTaskStopReason::IdleEnd;
    }));
    EXPECT_EQ(TTaskStore::loadState(whileIdle).signal, SIGTERM);
    EXPECT_EQ(runner->state(), QProcess::Running);  // waits for the idle computer
    bus.setIdle(true);
    ASSERT_TRUE(waitFor([&] { return runner->state() == QProcess::NotRunning; }));
    EXPECT_EQ(runner->exitCode(), 0) << runner->readAllStandardError().toStdString();
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("start"), QStringLiteral("start")}));
    EXPECT_EQ(resultOf(whileIdle), TTaskRunState::Result::Finished);
}

TEST_F(SessionEventsTest, NeedLogonStartsOnlyWhileTheUserHasASession)
{
    REQUIRE_ENV("TEST_DBUS_ADDRESS", "D-Bus daemon");
    SessionBusStandIn bus(busAddress());
    ASSERT_TRUE(bus.connected());
    TTaskDefinition d;
    d.actions = {echo(QStringLiteral("ran"))};
    d.needLogon = true;
    store.save(QStringLiteral("LoggedOn"), d);
    const QString file = store.fileOf(QStringLiteral("LoggedOn"));

    bus.addSession({QStringLiteral("c9"), QStringLiteral("someone-else")});  // not mine
    EXPECT_TRUE(run(file, 0).contains(QStringLiteral("not started: the user is not logged on")));
    EXPECT_TRUE(run(file, 0, QStringLiteral("unix:path=") + dir + QStringLiteral("/no-bus"))
                    .contains(QStringLiteral("cannot say whether the user is logged on")));
    EXPECT_TRUE(logLines().isEmpty());
    bus.addSession({QStringLiteral("s1"), userName(), true});  // an ssh login counts
    run(file, 0);
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("ran")});
    // Without the flag a task runs logged on or not.
    bus.removeSession(QStringLiteral("s1"));
    d.needLogon = false;
    store.save(QStringLiteral("LoggedOn"), d);
    run(file, 0);
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("ran"), QStringLiteral("ran")}));
}

TEST_F(SessionEventsTest, MessageActionNotifiesTheDesktop)
{
    REQUIRE_ENV("TEST_DBUS_ADDRESS", "D-Bus daemon");
    TTaskDefinition d;
    TTaskAction message;
    message.kind = akMessage;
    message.title = QStringLiteral("Import done");
    message.body = QStringLiteral("Rows <1000> & more\nsee the log");
    d.actions = {echo(QStringLiteral("first")), message};
    store.save(QStringLiteral("Tell"), d);
    const QString file = store.fileOf(QStringLiteral("Tell"));
    {
        SessionBusStandIn bus(busAddress(), false, true);
        run(file, 0);
        const auto sent = bus.notifications();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, QStringLiteral("Import done"));
        // The server reads markup: the text shows as written.
        EXPECT_EQ(sent[0].second, QStringLiteral("Rows &lt;1000&gt; &amp; more\nsee the log"));
        EXPECT_EQ(resultOf(file), TTaskRunState::Result::Finished);
    }
    // No notification server: the run fails, naming the message.
    run(file, 0);
    const TTaskRunState state = TTaskStore::loadState(file);
    EXPECT_EQ(state.result, TTaskRunState::Result::ActionFailed);
    EXPECT_TRUE(state.message.startsWith(QStringLiteral("message \"Import done\" not shown: no notification server")))
        << state.message.toStdString();
}

TEST_F(SessionEventsTest, EmailActionSendsOverSmtp)
{
    REQUIRE_ENV("TEST_SMTP_PORT", "SMTP server");
    const QString maildir = qEnvironmentVariable("TEST_SMTP_MAILDIR") + QStringLiteral("/new");
    const QStringList before = QDir(maildir).entryList(QDir::Files);
    TTaskDefinition d;
    TTaskAction mail;
    mail.kind = akEmail;
    mail.server = QStringLiteral("127.0.0.1:") + qEnvironmentVariable("TEST_SMTP_PORT");
    mail.from = QStringLiteral("Morvane <tasks@example.com>");
    mail.to = QStringLiteral("ops@example.com; boss@example.com");
    mail.subject = QStringLiteral("Import über 1000 Zeilen");
    mail.body = QStringLiteral("Done.\n.\nA line with only a dot above.");
    d.actions = {echo(QStringLiteral("imported")), mail};
    store.save(QStringLiteral("Mail"), d);
    const QString file = store.fileOf(QStringLiteral("Mail"));
    run(file, 0, QString());
    ASSERT_EQ(resultOf(file), TTaskRunState::Result::Finished) << TTaskStore::loadState(file).message.toStdString();

    QStringList after = QDir(maildir).entryList(QDir::Files);
    for (const QString& f : before)
        after.removeAll(f);
    ASSERT_EQ(after.size(), 1);
    const QByteArray text = readFile(maildir + u'/' + after[0]);
    EXPECT_TRUE(text.contains("X-MailFrom: tasks@example.com")) << text.toStdString();
    EXPECT_TRUE(text.contains("X-RcptTo: ops@example.com, boss@example.com")) << text.toStdString();
    EXPECT_TRUE(text.contains("Subject: =?UTF-8?B?" + QStringLiteral("Import über 1000 Zeilen").toUtf8().toBase64() + "?="));
    const qsizetype bodyAt = text.indexOf("\n\n");
    ASSERT_GT(bodyAt, 0);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(text.mid(bodyAt + 2))),
              QStringLiteral("Done.\r\n.\r\nA line with only a dot above."));

    // A server that is not there: the run fails, naming the recipients and the server.
    const RefusingPort refusing;
    const int port = refusing.port;
    TTaskDefinition bad = d;
    bad.actions[1].server = QStringLiteral("127.0.0.1:%1").arg(port);
    store.save(QStringLiteral("Mail"), bad);
    run(file, 0, QString());
    const TTaskRunState state = TTaskStore::loadState(file);
    EXPECT_EQ(state.result, TTaskRunState::Result::ActionFailed);
    EXPECT_TRUE(state.message.startsWith(
        QStringLiteral("e-mail to ops@example.com; boss@example.com not sent: smtp://127.0.0.1:%1").arg(port)))
        << state.message.toStdString();
}

}  // namespace
