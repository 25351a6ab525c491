// The runner as its own program (morvane-task), started here as a timer, cron or "Run" starts
// it, with a clock that runs sixty times as fast (a minute in a second: MORVANE_TEST_TASK_CLOCK;
// twenty times where runners must start within a step of a repetition)
// and a kernel tree of the test's own (MORVANE_TASK_SYSTEM_ROOT): each settings flag it acts
// on, each instance policy between two runners, the catch-up of a missed start, and the
// repetition within a day, by its own steps (systemd, startup, logon) and by cron's step lines;
// a runner killed (SIGKILL) or stopped (SIGTERM, SIGHUP) while its program runs, a stop request
// that cannot be written or whose writer is gone, and what it writes of a task's fields.
// The programs are shell scripts that write what they do into files; the test waits for those
// files and for the runners' clock, never for a fixed time.
#include "TaskTestSupport.h"

#include "support/FullDisk.h"

#include "platform/FileLock.h"

#include "tasks/core/UTaskCalendar.h"
#include "tasks/core/UTaskRunner.h"
#include "tasks/core/UTaskStore.h"
#include "tasks/core/saTask.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include <csignal>
#include <functional>
#include <list>
#include <optional>

namespace {

using testenv::waitFor;
using tasktest::readFile;
using tasktest::writeFile;

constexpr QFile::Permissions kExec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr double kSpeed = 60;  // a minute of the runners' clock in a second
// A minute in three seconds, for a test that needs its runners started within a minute (a step of
// a repetition), on a busy machine too.
constexpr double kStepSpeed = 20;

class RunnerProgram : public ::testing::Test {
protected:
    ScopedTestHome home;
    QString dir = home.path();
    TTaskStore store{dir + QStringLiteral("/tasks")};
    QString root = dir + QStringLiteral("/system");
    QDateTime origin = QDateTime::currentDateTime();
    double speed = kSpeed;
    TFastTaskClock clock{origin, kSpeed};
    std::list<QProcess> runners;

    void SetUp() override
    {
        power(true);
        network(true);
    }

    void TearDown() override
    {
        writeFile(release(), "");  // every script ends
        for (QProcess& p : runners)
            p.waitForFinished(30000);
    }

    // The runner, with the test's clock and kernel tree; prepare may change its environment
    // and its start.
    QProcess& start(const QString& taskFile, const QStringList& args, const std::function<void(QProcess&)>& prepare = {})
    {
        QProcess& p = runners.emplace_back();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MORVANE_TEST_TASK_CLOCK"),
                   QStringLiteral("%1:%2").arg(origin.toMSecsSinceEpoch()).arg(speed));
        env.insert(QStringLiteral("MORVANE_TASK_SYSTEM_ROOT"), root);
        p.setProcessEnvironment(env);
        if (prepare)
            prepare(p);
        p.start(tasktest::runnerBinary(), QStringList{taskFile} + args);
        EXPECT_TRUE(p.waitForStarted());
        return p;
    }
    // Its exit status; what it said goes into *said.
    static int finish(QProcess& p, QString* said = nullptr)
    {
        if (p.state() != QProcess::NotRunning) {
            EXPECT_TRUE(p.waitForFinished(60000));
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (said)
            *said = err;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Waits until the runners' clock has passed the moment.
    bool waitUntil(const QDateTime& moment)
    {
        return waitFor([&] { return clock.now() >= moment; });
    }

    void power(bool mainsOnline)
    {
        writeFile(root + QStringLiteral("/sys/class/power_supply/BAT0/type"), "Battery\n");
        writeFile(root + QStringLiteral("/sys/class/power_supply/AC/type"), "Mains\n");
        writeFile(root + QStringLiteral("/sys/class/power_supply/AC/online"), mainsOnline ? "1\n" : "0\n");
    }
    void network(bool up)
    {
        writeFile(root + QStringLiteral("/proc/net/route"),
                  "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                  "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
        writeFile(root + QStringLiteral("/sys/class/net/eth0/flags"), up ? "0x1003\n" : "0x1002\n");
        writeFile(root + QStringLiteral("/sys/class/net/eth0/operstate"), up ? "up\n" : "down\n");
    }

    QString log() const { return dir + QStringLiteral("/log"); }
    QString release() const { return dir + QStringLiteral("/release"); }
    QStringList logLines() const { return QString::fromUtf8(readFile(log())).split(u'\n', Qt::SkipEmptyParts); }
    // A script that writes "start <pid>" into the log, waits for the release file and writes
    // "end <pid>"; a stop signal ends it, unless it keeps on (writing "term <pid>" first).
    QString waiting(bool keepsOnAtStop = false)
    {
        const QString path = dir + (keepsOnAtStop ? QStringLiteral("/stubborn.sh") : QStringLiteral("/wait.sh"));
        const QString trap = keepsOnAtStop ? QStringLiteral("trap 'echo \"term $$\" >> \"%1\"' TERM\n").arg(log()) : QString();
        writeFile(path,
                  QStringLiteral("#!/bin/sh\n%1echo \"start $$\" >> \"%2\"\nwhile [ ! -e \"%3\" ]; do sleep 0.02; done\n"
                                 "echo \"end $$\" >> \"%2\"\n")
                      .arg(trap, log(), release())
                      .toUtf8(),
                  kExec);
        return path;
    }
    // A script that writes "start <pid>" into the log, waits for the release file and writes
    // "end <pid>"; a SIGTERM ends it after it wrote "term <pid>". Its errors go nowhere: the
    // shell's word on its stopped sleep would go to the pipe of a killed runner, which the test
    // closed, and end it by SIGPIPE.
    QString stoppable()
    {
        const QString path = dir + QStringLiteral("/stoppable.sh");
        writeFile(path,
                  QStringLiteral("#!/bin/sh\nexec 2>/dev/null\ntrap 'echo \"term $$\" >> \"%1\"; exit 143' TERM\necho \"start $$\" >> \"%1\"\n"
                                 "while [ ! -e \"%2\" ]; do sleep 0.02; done\necho \"end $$\" >> \"%1\"\n")
                      .arg(log(), release())
                      .toUtf8(),
                  kExec);
        return path;
    }
    // The most programs the log shows running at once ("start" against "end" and "term").
    int mostAtOnce() const
    {
        int now = 0, most = 0;
        for (const QString& line : logLines()) {
            now += line.startsWith(QStringLiteral("start")) ? 1 : -1;
            most = qMax(most, now);
        }
        return most;
    }
    // A program that closes every descriptor it inherits but the standard three, as OpenSSH's
    // client and daemons do, then runs the program its arguments name in its place.
    QString closer()
    {
        const QString path = dir + QStringLiteral("/closer.py");
        writeFile(path, "#!/usr/bin/env python3\nimport os, sys\nos.closerange(3, 65536)\nos.execv(sys.argv[1], sys.argv[1:])\n", kExec);
        return path;
    }
    // A script that writes "start <pid>" into the log, starts a process in the background through
    // the launcher given (none, closer(), setsid), and writes "end <pid>": the process writes
    // "left <pid>", waits for the release file and writes "leftend"; a SIGTERM ends it after it
    // wrote "leftterm". It ends too once the test's folder is gone (a test that failed early).
    QString leaver(const QString& launch)
    {
        const QString left = dir + QStringLiteral("/left.sh");
        writeFile(left,
                  QStringLiteral("#!/bin/sh\nexec >/dev/null 2>&1\ntrap 'echo leftterm >> \"%1\"; exit 143' TERM\n"
                                 "echo \"left $$\" >> \"%1\"\nwhile [ -d \"%3\" ] && [ ! -e \"%2\" ]; do sleep 0.02; done\necho leftend >> \"%1\"\n")
                      .arg(log(), release(), dir)
                      .toUtf8(),
                  kExec);
        const QString path = dir + QStringLiteral("/leaver.sh");
        writeFile(path,
                  QStringLiteral("#!/bin/sh\necho \"start $$\" >> \"%1\"\n%2 \"%3\" &\necho \"end $$\" >> \"%1\"\n")
                      .arg(log(), launch, left)
                      .toUtf8(),
                  kExec);
        return path;
    }
    // A script that writes "start" and ends.
    QString quick()
    {
        const QString path = dir + QStringLiteral("/quick.sh");
        writeFile(path, QStringLiteral("#!/bin/sh\necho start >> \"%1\"\n").arg(log()).toUtf8(), kExec);
        return path;
    }

    // A daily trigger at the runners' minute now (or minutesAgo before it), taken early in the
    // minute, so that a runner started at once is in it.
    TTriggerRecord dailyNow(int minutesAgo = 0)
    {
        EXPECT_TRUE(waitFor([&] { return clock.now().time().second() < 15; }));
        const QDateTime at = clock.now().addSecs(-60 * minutesAgo);
        TTriggerRecord t;
        t.type = ttDaily;
        t.beginDate = at.date().addDays(-7);
        t.startHour = at.time().hour();
        t.startMinute = at.time().minute();
        return t;
    }
    QString save(const QString& name, const QString& program, const std::function<void(TTaskDefinition&)>& change = {})
    {
        TTaskDefinition d;
        d.programForEdit().path = program;
        if (change)
            change(d);
        store.save(name, d);
        return store.fileOf(name);
    }
    int starts() const { return int(logLines().filter(QStringLiteral("start")).size()); }
    // A start under "ignore new" while the first program runs: status 0, it says why, and no
    // second program starts.
    void expectNotStartedBeside(QProcess& second, QString* said) const
    {
        EXPECT_EQ(finish(second, said), 0);
        EXPECT_TRUE(said->contains(QStringLiteral("not started: the task is running already"))) << said->toStdString();
        EXPECT_EQ(starts(), 1);
    }
    // A start under "queue" while a run goes on: many looks later it still waits, counted as
    // queued, and no second program started; released, the run ends and it runs, status 0.
    void expectQueuedUntilReleased(const QString& file, QProcess& second, QString* said)
    {
        ASSERT_TRUE(waitFor([&] { return TTaskStore::isQueued(file); }));
        ASSERT_TRUE(waitUntil(clock.now().addSecs(60)));
        EXPECT_EQ(second.state(), QProcess::Running);
        EXPECT_EQ(starts(), 1) << "it waits for the run going on";
        writeFile(release(), "");
        EXPECT_EQ(finish(second, said), 0) << said->toStdString();
    }
    // The start of the runners' next minute.
    QDateTime nextMinute()
    {
        const QDateTime now = clock.now();
        return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).addSecs(60);
    }
    // The runners' clock from now on: reading the moment (a later one) now, and going at the speed.
    void clockFrom(const QDateTime& moment, double newSpeed)
    {
        const qint64 real = QDateTime::currentMSecsSinceEpoch();
        origin = QDateTime::fromMSecsSinceEpoch(qint64((newSpeed * double(real) - double(moment.toMSecsSinceEpoch())) /
                                                       (newSpeed - 1)));
        speed = newSpeed;
        clock = TFastTaskClock(origin, speed);
    }
};

TEST_F(RunnerProgram, ForceStopKillsAtTheLimitElseTheRunIsWaitedFor)
{
    for (const bool force : {true, false}) {
        SCOPED_TRACE(force ? "Force stop runing task" : "without it");
        QFile::remove(log());
        QFile::remove(release());
        const QString file = save(force ? QStringLiteral("Forced") : QStringLiteral("Waited"), waiting(true), [&](TTaskDefinition& d) {
            d.timeSettings[tsExecutionTimeLimit] = QStringLiteral("PT1M");
            d.allowHardTerminate = force;
        });
        QProcess& runner = start(file, {QStringLiteral("0")});
        ASSERT_TRUE(waitFor([&] { return logLines().filter(QStringLiteral("term")).size() == 1; })) << "stopped at the limit";
        if (!force) {
            // Well past the grace after which a forced stop kills: the program still runs.
            ASSERT_TRUE(waitUntil(clock.now().addMSecs(TTaskRunner::kKillGraceMs * 4)));
            EXPECT_EQ(runner.state(), QProcess::Running);
            EXPECT_EQ(TTaskStore::loadState(file).result, TTaskRunState::Result::Running);
            writeFile(release(), "");
        }
        QString said;
        EXPECT_EQ(finish(runner, &said), 1) << said.toStdString();
        const TTaskRunState st = TTaskStore::loadState(file);
        EXPECT_EQ(st.result, TTaskRunState::Result::Terminated);
        EXPECT_EQ(TaskResultText(st), QStringLiteral("Stopped: time limit"));
        EXPECT_EQ(st.signal, force ? 9 : 0) << "killed, or ended by itself once released";
        EXPECT_EQ(logLines().filter(QStringLiteral("end")).size(), force ? 0 : 1);
    }
}

TEST_F(RunnerProgram, GoingOnBatteryStopsTheRunWhenAsked)
{
    for (const bool stopOnBattery : {true, false}) {
        SCOPED_TRACE(stopOnBattery ? "Stop if switches to battery power" : "without it");
        QFile::remove(log());
        QFile::remove(release());
        power(true);
        const QString file = save(QStringLiteral("Mobile"), waiting(), [&](TTaskDefinition& d) {
            d.stopIfGoingOnBatteries = stopOnBattery;
        });
        QProcess& runner = start(file, {QStringLiteral("0")});
        ASSERT_TRUE(waitFor([&] { return starts() == 1; }));
        power(false);
        if (!stopOnBattery) {
            // Several looks at the power supply later it runs still.
            ASSERT_TRUE(waitUntil(clock.now().addMSecs(TTaskRunner::kPowerCheckMs * 5)));
            EXPECT_EQ(runner.state(), QProcess::Running);
            writeFile(release(), "");
        }
        QString said;
        finish(runner, &said);
        const TTaskRunState st = TTaskStore::loadState(file);
        EXPECT_EQ(TaskResultText(st), stopOnBattery ? QStringLiteral("Stopped: on battery") : QStringLiteral("Succeeded"))
            << said.toStdString();
    }
    // On battery already, "Start if the computer is on AC power" keeps a run from starting.
    QFile::remove(log());
    const QString file = save(QStringLiteral("Mains only"), quick(), [](TTaskDefinition& d) { d.disallowStartIfOnBatteries = true; });
    QString said;
    EXPECT_EQ(finish(start(file, {QStringLiteral("0")}), &said), 0);
    EXPECT_TRUE(said.contains(QStringLiteral("not started: the computer runs on battery"))) << said.toStdString();
    EXPECT_EQ(starts(), 0);
}

TEST_F(RunnerProgram, StartsOnlyWithANetworkConnectionWhenAsked)
{
    const struct {
        bool needed, up, ran;
    } cases[] = {{true, true, true}, {true, false, false}, {false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "needed " << c.needed << ", up " << c.up);
        QFile::remove(log());
        network(c.up);
        const QString file = save(QStringLiteral("Upload"), quick(), [&](TTaskDefinition& d) { d.runOnlyIfNetworkAvailable = c.needed; });
        QString said;
        // "Run" under systemd starts an instance of its own, named with the time.
        EXPECT_EQ(finish(start(file, {QStringLiteral("0-20240304T073000123")}), &said), 0);
        EXPECT_EQ(starts(), c.ran ? 1 : 0) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("not started: no network connection is up")), !c.ran) << said.toStdString();
    }
}

TEST_F(RunnerProgram, InstancePoliciesBetweenTwoRuns)
{
    const struct {
        TTaskInstancesPolicy policy;
        const char* name;
    } policies[] = {{tipIgnoreNew, "ignore new"}, {tipParallel, "parallel"}, {tipQueue, "queue"}, {tipStopExisting, "stop existing"}};
    for (const auto& c : policies) {
        SCOPED_TRACE(c.name);
        QFile::remove(log());
        QFile::remove(release());
        const QString file = save(QStringLiteral("Policy"), waiting(), [&](TTaskDefinition& d) { d.multipleInstances = c.policy; });
        QProcess& first = start(file, {QStringLiteral("0")});
        ASSERT_TRUE(waitFor([&] { return starts() == 1; }));
        QProcess& second = start(file, {QStringLiteral("0")});
        QString saidFirst, saidSecond;
        switch (c.policy) {
        case tipIgnoreNew:
            expectNotStartedBeside(second, &saidSecond);
            writeFile(release(), "");
            break;
        case tipParallel:
            ASSERT_TRUE(waitFor([&] { return starts() == 2; })) << "beside the first";
            EXPECT_TRUE(TTaskStore::isRunning(file));
            writeFile(release(), "");
            break;
        case tipQueue:
            // Many looks at the lock later the second still waits, and the list shows it queued.
            ASSERT_TRUE(waitUntil(clock.now().addSecs(120)));
            EXPECT_EQ(second.state(), QProcess::Running);
            EXPECT_EQ(starts(), 1);
            EXPECT_TRUE(TTaskStore::isQueued(file));
            writeFile(release(), "");
            break;
        case tipStopExisting:
            ASSERT_TRUE(waitFor([&] { return starts() == 2; })) << "once the first has stopped";
            EXPECT_EQ(finish(first, &saidFirst), 1);
            EXPECT_TRUE(saidFirst.contains(QStringLiteral("ran: stopped: a new run started"))) << saidFirst.toStdString();
            EXPECT_EQ(logLines().filter(QStringLiteral("end")).size(), 0) << "the first never got to its end";
            writeFile(release(), "");
            break;
        }
        finish(first, saidFirst.isEmpty() ? &saidFirst : nullptr);
        finish(second, saidSecond.isEmpty() ? &saidSecond : nullptr);
        const QStringList lines = logLines();
        if (c.policy == tipQueue) {
            ASSERT_EQ(lines.size(), 4) << lines.join(u'|').toStdString();
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("start")) && lines[1].startsWith(QStringLiteral("end")))
                << "the second started after the first ended: " << lines.join(u'|').toStdString();
        }
        EXPECT_FALSE(QFile::exists(TTaskStore::stopFileOf(file))) << "no request stays";
        EXPECT_FALSE(TTaskStore::isRunning(file));
        EXPECT_FALSE(TTaskStore::isQueued(file));
    }
}

TEST_F(RunnerProgram, ARunnerKilledWhileItsProgramRunsLeavesNoSecondProgramBesideIt)
{
    // The OOM killer or kill -9 (SIGKILL): the program runs on, holding the run's lock, or not
    // when it closed the descriptors it inherited (as OpenSSH's client and daemons do); a logout
    // (SIGHUP) or a service manager or cron restart (SIGTERM): the program stops with its runner.
    // Either way no start runs a second program beside the first, and the first run's end is
    // recorded: by its runner, or, after SIGKILL, by the next start.
    const struct {
        int signal;
        TTaskInstancesPolicy policy;
        bool closesDescriptors;
        const char* trap;
    } cases[] = {
        {SIGKILL, tipIgnoreNew, false, "SIGKILL, ignore new: not started while the program runs"},
        {SIGKILL, tipQueue, false, "SIGKILL, queue: waits (queued) for the program"},
        {SIGKILL, tipStopExisting, false, "SIGKILL, stop existing: stops the program itself, no runner reads a request"},
        {SIGKILL, tipIgnoreNew, true, "SIGKILL, ignore new, the lock closed: the state names the program"},
        {SIGKILL, tipQueue, true, "SIGKILL, queue, the lock closed: waits for the program all the same"},
        {SIGKILL, tipStopExisting, true, "SIGKILL, stop existing, the lock closed: stops the program all the same"},
        {SIGTERM, tipIgnoreNew, false, "SIGTERM, ignore new"},
        {SIGTERM, tipStopExisting, false, "SIGTERM, stop existing"},
        {SIGHUP, tipIgnoreNew, false, "SIGHUP, ignore new"},
        {SIGHUP, tipQueue, false, "SIGHUP, queue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        QFile::remove(log());
        QFile::remove(release());
        // Without "Force stop runing task": the program always gets to write that it stopped.
        const QString file = save(QStringLiteral("Killed"), stoppable(), [&](TTaskDefinition& d) {
            d.multipleInstances = c.policy;
            d.allowHardTerminate = false;
            if (c.closesDescriptors) {
                d.programForEdit().arguments = d.programForEdit().path;
                d.programForEdit().path = closer();
            }
        });
        QProcess& first = start(file, {QStringLiteral("0")});
        ASSERT_TRUE(waitFor([&] { return starts() == 1 && TTaskStore::loadState(file).program.pid != 0; }));
        ASSERT_EQ(::kill(pid_t(first.processId()), c.signal), 0);
        QString saidFirst, saidSecond;
        finish(first, &saidFirst);
        EXPECT_EQ(first.exitStatus(), QProcess::CrashExit) << "the runner ended by the signal";

        if (c.signal != SIGKILL) {
            // Its program stopped with it, and the runner recorded so.
            EXPECT_EQ(logLines().filter(QStringLiteral("term")).size(), 1) << saidFirst.toStdString();
            EXPECT_FALSE(TTaskStore::isRunning(file));
            const TTaskRunState st = TTaskStore::loadState(file);
            EXPECT_EQ(TaskResultText(st), QStringLiteral("Stopped: the runner was ended")) << saidFirst.toStdString();
            EXPECT_TRUE(saidFirst.contains(QStringLiteral("ran: stopped: the runner was ended by ") +
                                           QLatin1String(c.signal == SIGTERM ? "SIGTERM" : "SIGHUP")))
                << saidFirst.toStdString();
            EXPECT_TRUE(st.lastEnd.isValid());
            writeFile(release(), "");
            EXPECT_EQ(finish(start(file, {QStringLiteral("0")}), &saidSecond), 0) << saidSecond.toStdString();
            EXPECT_EQ(starts(), 2);
            EXPECT_EQ(mostAtOnce(), 1) << logLines().join(u'|').toStdString();
            continue;
        }

        // SIGKILL: the program goes on, and so does the run.
        EXPECT_EQ(TTaskStore::isRunning(file), !c.closesDescriptors) << "the program holds the run's lock, unless it closed it";
        EXPECT_EQ(TTaskStore::loadState(file).result, TTaskRunState::Result::Running);
        EXPECT_EQ(TTaskStore::holderOf(file), TTaskStore::TRunHolder::Program);
        QProcess& second = start(file, {QStringLiteral("0")});
        switch (c.policy) {
        case tipIgnoreNew:
            expectNotStartedBeside(second, &saidSecond);
            // Once the program has ended the run reads as ended, and the next start records it.
            writeFile(release(), "");
            ASSERT_TRUE(waitFor([&] { return TaskResultText(TTaskStore::loadState(file)) == QStringLiteral("Ended unexpectedly"); }));
            EXPECT_EQ(TTaskStore::holderOf(file), TTaskStore::TRunHolder::None);
            EXPECT_EQ(TTaskStore::loadStateAsWritten(file).result, TTaskRunState::Result::Running);
            saidSecond.clear();
            EXPECT_EQ(finish(start(file, {QStringLiteral("0")}), &saidSecond), 0);
            EXPECT_TRUE(saidSecond.contains(QStringLiteral(" ended after its runner was gone; how it ended is not known; ran: exit code 0")))
                << saidSecond.toStdString();
            break;
        case tipQueue:
            expectQueuedUntilReleased(file, second, &saidSecond);
            EXPECT_TRUE(saidSecond.contains(QStringLiteral(" ended after its runner was gone; how it ended is not known; ran: exit code 0")))
                << saidSecond.toStdString();
            break;
        case tipStopExisting:
            ASSERT_TRUE(waitFor([&] { return starts() == 2; })) << "once the first program has stopped";
            EXPECT_EQ(logLines().filter(QStringLiteral("term")).size(), 1) << "stopped by SIGTERM";
            writeFile(release(), "");
            EXPECT_EQ(finish(second, &saidSecond), 0);
            EXPECT_TRUE(saidSecond.contains(QStringLiteral(", whose runner was gone, was stopped for this one; ran: exit code 0")))
                << saidSecond.toStdString();
            break;
        default:
            break;
        }
        EXPECT_EQ(starts(), 2);
        EXPECT_EQ(mostAtOnce(), 1) << logLines().join(u'|').toStdString();
        EXPECT_EQ(TaskResultText(TTaskStore::loadState(file)), QStringLiteral("Succeeded"));
        EXPECT_FALSE(TTaskStore::isRunning(file));
    }
}

TEST_F(RunnerProgram, WhatAFinishedRunLeftRunningKeepsTheRunGoingUnderEachPolicy)
{
    // A program that starts a process in the background ("cmd &") and exits 0: the run is
    // recorded as done, and what it left runs on in its process group, holding the lock it
    // inherited, or not when it closed it; or in a session of its own with the lock. A later
    // start takes it for the run going on: "stop existing" stops it (SIGTERM to the group the
    // state names) and starts, "queue" waits for it, "ignore new" starts nothing. What left the
    // group cannot be stopped so, and "stop existing" gives up saying so: it never waits on a
    // request that no runner reads.
    enum class Left { KeepsTheLock, ClosesIt, OwnSession };
    const struct {
        TTaskInstancesPolicy policy;
        Left left;
        const char* trap;
    } cases[] = {
        {tipStopExisting, Left::KeepsTheLock, "stop existing: stops it, though no runner reads a request"},
        {tipStopExisting, Left::ClosesIt, "stop existing, the lock closed: stops it all the same"},
        {tipStopExisting, Left::OwnSession, "stop existing, a session of its own: gives up naming it"},
        {tipQueue, Left::KeepsTheLock, "queue: waits for it"},
        {tipQueue, Left::ClosesIt, "queue, the lock closed: waits for it all the same"},
        {tipIgnoreNew, Left::KeepsTheLock, "ignore new: starts nothing, naming it"},
        {tipIgnoreNew, Left::ClosesIt, "ignore new, the lock closed: starts nothing all the same"},
    };
    // Whether a program started while a process left by a run still ran.
    const auto startedBesideLeftover = [&] {
        int left = 0;
        for (const QString& line : logLines()) {
            if (line.startsWith(QStringLiteral("left ")))
                ++left;
            else if (line == QStringLiteral("leftend") || line == QStringLiteral("leftterm"))
                --left;
            else if (line.startsWith(QStringLiteral("start")) && left > 0)
                return true;
        }
        return false;
    };
    const auto leftoversEnded = [&] {
        const QStringList lines = logLines();
        return lines.filter(QRegularExpression(QStringLiteral("^left "))).size() ==
               lines.filter(QRegularExpression(QStringLiteral("^left(end|term)$"))).size();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        QFile::remove(log());
        QFile::remove(release());
        const QString launch = c.left == Left::ClosesIt ? closer() : c.left == Left::OwnSession ? QStringLiteral("setsid") : QString();
        const QString file = save(QStringLiteral("Leaver %1").arg(&c - cases), leaver(launch), [&](TTaskDefinition& d) {
            d.multipleInstances = c.policy;
        });
        QString said;
        EXPECT_EQ(finish(start(file, {QStringLiteral("0")}), &said), 0) << said.toStdString();
        ASSERT_TRUE(waitFor([&] { return !logLines().filter(QRegularExpression(QStringLiteral("^left "))).isEmpty(); }));
        const TTaskRunState first = TTaskStore::loadState(file);
        EXPECT_EQ(TaskResultText(first), QStringLiteral("Succeeded"));
        EXPECT_EQ(TTaskStore::holderOf(file), c.left == Left::OwnSession ? TTaskStore::TRunHolder::Lock : TTaskStore::TRunHolder::Leftover);
        const QString heldBy = QStringLiteral("not started: a process left by the run started at %1 still holds the task")
                                   .arg(first.lastStart.toString(Qt::ISODate));

        QProcess& second = start(file, {QStringLiteral("0")});
        switch (c.policy) {
        case tipStopExisting:
            if (c.left == Left::OwnSession) {
                EXPECT_EQ(finish(second, &said), 1) << said.toStdString();
                EXPECT_TRUE(said.contains(heldBy)) << said.toStdString();
                EXPECT_EQ(starts(), 1);
            } else {
                EXPECT_EQ(finish(second, &said), 0) << said.toStdString();
                EXPECT_TRUE(said.contains(QStringLiteral("what the run started at %1 left running was stopped for this one; ran: exit code 0")
                                              .arg(first.lastStart.toString(Qt::ISODate))))
                    << said.toStdString();
                EXPECT_EQ(logLines().filter(QStringLiteral("leftterm")).size(), 1) << "stopped by SIGTERM";
                EXPECT_EQ(starts(), 2);
            }
            break;
        case tipQueue:
            expectQueuedUntilReleased(file, second, &said);
            EXPECT_EQ(starts(), 2);
            break;
        default:
            EXPECT_EQ(finish(second, &said), 0) << said.toStdString();
            EXPECT_TRUE(said.contains(heldBy)) << said.toStdString();
            EXPECT_EQ(starts(), 1);
            break;
        }
        EXPECT_FALSE(startedBesideLeftover()) << logLines().join(u'|').toStdString();
        EXPECT_FALSE(QFile::exists(TTaskStore::stopFileOf(file))) << "no request stays";
        writeFile(release(), "");
        ASSERT_TRUE(waitFor(leftoversEnded)) << logLines().join(u'|').toStdString();
        EXPECT_TRUE(waitFor([&] { return TTaskStore::holderOf(file) == TTaskStore::TRunHolder::None; }));
    }
}

TEST_F(RunnerProgram, AStopRequestThatCannotBeWrittenEndsTheStartWithAMessage)
{
    // "Stop existing" while a run goes on: the start that cannot ask it to stop says why and
    // ends with status 1; the run goes on untouched.
    struct Case {
        QString trap;
        std::optional<fulldisk::Disk> disk;  // none: a folder at the request's name
    };
    std::vector<Case> cases{{QStringLiteral("a folder at the request's name"), std::nullopt}};
    for (const fulldisk::Disk& disk : fulldisk::Disks())
        cases.push_back({QLatin1String(disk.name), disk});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap.toStdString());
        QFile::remove(log());
        QFile::remove(release());
        const QString folder = dir + QStringLiteral("/full-") + QString::number(runners.size());
        std::optional<fulldisk::SmallFileSystem> fs;
        if (c.disk && c.disk->mounted) {
            fs.emplace(folder, 256 * 1024);
            ASSERT_TRUE(fs->mounted());
        }
        const TTaskStore where(folder);
        TTaskDefinition d;
        d.programForEdit().path = stoppable();
        d.multipleInstances = tipStopExisting;
        where.save(QStringLiteral("Stop"), d);
        const QString file = where.fileOf(QStringLiteral("Stop"));
        QProcess& first = start(file, {QStringLiteral("0")});
        ASSERT_TRUE(waitFor([&] { return starts() == 1 && TTaskStore::loadState(file).program.pid != 0; }));

        QString reason;
        std::function<void(QProcess&)> prepare;
        if (!c.disk) {
            ASSERT_TRUE(QDir().mkdir(TTaskStore::stopFileOf(file)));
            reason = QStringLiteral("Is a directory");
        } else if (c.disk->mounted) {
            ASSERT_TRUE(fs->Fill(0));
            reason = c.disk->reason;
        } else {
            // as `ulimit -f` in a shell starts it: SIGXFSZ at its default action
            prepare = [](QProcess& p) { p.setChildProcessModifier([] { fulldisk::FileSizeLimit::ChildLimitAsShell(8); }); };
            reason = c.disk->reason;
        }
        QString said;
        EXPECT_EQ(finish(start(file, {QStringLiteral("0")}, prepare), &said), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("not started: cannot ask the run going on to stop: cannot write \"%1\": ")
                                      .arg(TTaskStore::stopFileOf(file))))
            << said.toStdString();
        EXPECT_TRUE(said.contains(reason)) << said.toStdString();
        EXPECT_EQ(first.state(), QProcess::Running) << "the run going on is not touched";

        QDir(TTaskStore::stopFileOf(file)).removeRecursively();
        QFile::remove(folder + QStringLiteral("/filler"));
        writeFile(release(), "");
        QString saidFirst;
        EXPECT_EQ(finish(first, &saidFirst), 0) << saidFirst.toStdString();
        EXPECT_EQ(starts(), 1);
        EXPECT_EQ(TaskResultText(TTaskStore::loadState(file)), QStringLiteral("Succeeded"));
    }
}

TEST_F(RunnerProgram, TheProgramGetsTheFileSizeSignalsUsualAction)
{
    // The runner fails its own writes past a file size limit instead of dying of SIGXFSZ; the
    // program it starts is not changed by that: the signal ends it as it would anywhere.
    const QString path = dir + QStringLiteral("/xfsz.sh");
    writeFile(path, "#!/bin/sh\nkill -s XFSZ $$\nexit 0\n", kExec);
    const QString file = save(QStringLiteral("Xfsz"), path);
    QString said;
    finish(start(file, {QStringLiteral("0")}), &said);
    EXPECT_EQ(TaskResultText(TTaskStore::loadState(file)), QStringLiteral("Failed: ended by signal %1").arg(SIGXFSZ))
        << said.toStdString();
}

TEST_F(RunnerProgram, AStopRequestWhoseStartWasKilledStopsNothing)
{
    // A "stop existing" start killed after it wrote its request, before the run going on read it
    // (its runner held still meanwhile with SIGSTOP): the request asks nothing any more.
    const QString file = save(QStringLiteral("Stale"), stoppable(), [](TTaskDefinition& d) { d.multipleInstances = tipStopExisting; });
    QProcess& first = start(file, {QStringLiteral("0")});
    ASSERT_TRUE(waitFor([&] { return starts() == 1 && TTaskStore::loadState(file).program.pid != 0; }));
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);
    QProcess& second = start(file, {QStringLiteral("0")});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(TTaskStore::stopFileOf(file)); }));
    ASSERT_EQ(::kill(pid_t(second.processId()), SIGKILL), 0);
    finish(second);
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGCONT), 0);
    // Many looks at the request later the first run goes on.
    ASSERT_TRUE(waitUntil(clock.now().addSecs(60)));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(logLines().filter(QStringLiteral("term")).isEmpty());
    writeFile(release(), "");
    QString said;
    EXPECT_EQ(finish(first, &said), 0) << said.toStdString();
    EXPECT_EQ(TaskResultText(TTaskStore::loadState(file)), QStringLiteral("Succeeded"));
}

TEST_F(RunnerProgram, ControlCharactersOfATaskAreWrittenEscaped)
{
    // A task's title or program path cannot clear, recolour or retitle the terminal or the
    // journal that shows the runner's line, nor break it in two; the state keeps it on one line
    // too. A run without a program says nothing but its own line.
    const QString attack = QStringLiteral("Nightly \x1b]0;pwned\x07 \x1b[2J\r\ndone");
    const QString shown = QStringLiteral("Nightly \\x1b]0;pwned\\x07 \\x1b[2J");
    const struct {
        const char* trap;
        TTaskActionKind kind;
    } cases[] = {{"a message's title, with no notification server", akMessage}, {"a program's path", akExec}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        const QString file = save(QStringLiteral("Escaped"), QString(), [&](TTaskDefinition& d) {
            TTaskAction action;
            action.kind = c.kind;
            if (c.kind == akMessage)
                action.title = attack;
            else
                action.path = dir + QStringLiteral("/missing/") + attack;
            d.actions = {action};
        });
        QString said;
        const auto noBus = [&](QProcess& p) {
            QProcessEnvironment env = p.processEnvironment();
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + dir + QStringLiteral("/no-bus"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir + QStringLiteral("/no-runtime"));
            p.setProcessEnvironment(env);
        };
        EXPECT_EQ(finish(start(file, {QStringLiteral("0")}, noBus), &said), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(shown)) << said.toStdString();
        EXPECT_EQ(said.count(u'\n'), 1) << "one line: " << said.toStdString();
        EXPECT_FALSE(said.contains(u'\x1b') || said.contains(u'\x07') || said.contains(u'\r')) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("QFSFileEngine"))) << said.toStdString();
        const QByteArray state = readFile(TTaskStore::stateFileOf(file));
        EXPECT_FALSE(state.contains('\x1b') || state.contains('\x07')) << state.toStdString();
        const QString message = TTaskStore::loadState(file).message;
        EXPECT_TRUE(message.contains(shown)) << state.toStdString();
        EXPECT_FALSE(message.contains(u'\r') || message.contains(u'\n')) << state.toStdString();
    }
}

TEST_F(RunnerProgram, AMissedStartRunsAtTheNextStartOnlyAsSoonAsPossible)
{
    // What cron's @reboot line (and systemd's Persistent=true) starts: trigger 1 three hours late.
    for (const bool asap : {false, true}) {
        SCOPED_TRACE(asap ? "Start as soon as possible" : "without it");
        QFile::remove(log());
        const QString file = save(asap ? QStringLiteral("Caught up") : QStringLiteral("Missed"), quick(), [&](TTaskDefinition& d) {
            d.triggers = {dailyNow(180)};
            d.startWhenAvailable = asap;
        });
        QString said;
        EXPECT_EQ(finish(start(file, {QStringLiteral("1")}), &said), 0);
        EXPECT_EQ(starts(), asap ? 1 : 0) << said.toStdString();
        // Taken on once: a second start (the regular line, another boot) does not run it again.
        EXPECT_EQ(finish(start(file, {QStringLiteral("1")}), &said), 0);
        EXPECT_EQ(starts(), asap ? 1 : 0) << said.toStdString();
        if (asap) {
            EXPECT_TRUE(said.contains(QStringLiteral("has been started already"))) << said.toStdString();
        }
    }
}

TEST_F(RunnerProgram, RepetitionByItsOwnStepsAtATimeAtStartupAndAtLogon)
{
    // Every minute for three minutes: three starts, each a runner of its own, which the first
    // waits for; the runs go side by side, so that how long a run takes to record itself on a
    // busy machine does not matter. A step's runner held up past the next step (here at the
    // state's lock) takes its own step on, late, and the next step's runner its own.
    const struct {
        const char* trap;
        TTriggerType type;
        bool heldUp;
    } kinds[] = {{"a daily time (systemd timer)", ttDaily, false},
                 {"at startup", ttAtStartup, false},
                 {"at logon", ttAtLogon, false},
                 {"a daily time, the first step's runner held up past the second step", ttDaily, true}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.trap);
        QFile::remove(log());
        // The clock at the start of a minute, slow enough for a runner to start within it.
        const QDateTime begin = nextMinute();
        clockFrom(begin, kStepSpeed);
        TTriggerRecord t = dailyNow();
        t.type = k.type;
        t.minutesInterval = 1;
        t.minutesDuration = 3;
        const QString file = save(QLatin1String(k.trap), quick(), [&](TTaskDefinition& d) {
            d.triggers = {t};
            d.multipleInstances = tipParallel;
        });
        FileLock held;
        if (k.heldUp) {
            ASSERT_TRUE(held.tryLock(TTaskStore::lockFileOf(file), FileLock::Mode::Exclusive, TTaskStore::kStateSlot));
        }
        QProcess& runner = start(file, {QStringLiteral("1")});
        if (k.heldUp) {
            ASSERT_TRUE(waitUntil(begin.addSecs(80)));
            EXPECT_EQ(starts(), 0);
            held.unlock();
        }
        QString said;
        EXPECT_EQ(finish(runner, &said), 0) << said.toStdString();
        EXPECT_EQ(starts(), 3) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("3 step(s) started"))) << said.toStdString();
        const TTaskRunState st = TTaskStore::loadState(file);
        EXPECT_EQ(st.result, TTaskRunState::Result::Finished);
        if (k.type == ttDaily) {
            EXPECT_EQ(st.lastScheduled, begin.addSecs(120)) << "the third step";
        }
    }
}

TEST_F(RunnerProgram, TheEndOfTheDurationStopsARunStillGoingWhenAsked)
{
    // A run that outlasts the steps: the steps after it are ignored (the default policy), and
    // at the end of the three minutes it is stopped, or left to run on.
    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "KillAtDurationEnd" : "without it");
        QFile::remove(log());
        QFile::remove(release());
        TTriggerRecord t = dailyNow();
        t.minutesInterval = 1;
        t.minutesDuration = 3;
        t.killAtDurationEnd = kill;
        const QString file = save(QStringLiteral("Long steps"), waiting(), [&](TTaskDefinition& d) { d.triggers = {t}; });
        const QDateTime windowEnd = QDateTime(clock.now().date(), QTime(t.startHour, t.startMinute)).addSecs(180);
        QProcess& runner = start(file, {QStringLiteral("1")});
        if (!kill) {
            ASSERT_TRUE(waitUntil(windowEnd.addSecs(60)));
            EXPECT_EQ(runner.state(), QProcess::Running) << "the run goes on";
            writeFile(release(), "");
        }
        QString said;
        finish(runner, &said);
        EXPECT_EQ(starts(), 1) << said.toStdString();
        const TTaskRunState st = TTaskStore::loadState(file);
        EXPECT_EQ(TaskResultText(st), kill ? QStringLiteral("Stopped: end of repetition") : QStringLiteral("Succeeded"))
            << said.toStdString();
        if (kill) {
            EXPECT_GE(st.lastEnd, windowEnd);
        }
    }
}

TEST_F(RunnerProgram, CronStepLinesStartEachStepOnce)
{
    // Cron starts "<runner> <task> <n> step" at each step's minute; the runner finds the step.
    // The clock is slow enough for two runners to start within a step on a busy machine, and
    // jumps to the next step.
    QFile::remove(log());
    const QDateTime secondStep = nextMinute();
    clockFrom(secondStep, kStepSpeed);
    const QDateTime begin = secondStep.addSecs(-120);
    TTriggerRecord t = dailyNow(2);  // began two minutes ago
    t.minutesInterval = 2;
    t.minutesDuration = 10;
    const QString file = save(QStringLiteral("Cron steps"), quick(), [&](TTaskDefinition& d) { d.triggers = {t}; });
    QString said;
    EXPECT_EQ(finish(start(file, {QStringLiteral("1"), QStringLiteral("step")}), &said), 0);
    EXPECT_EQ(starts(), 1) << said.toStdString();
    EXPECT_EQ(TTaskStore::loadState(file).lastScheduled, begin.addSecs(120)) << "the second step";
    EXPECT_EQ(finish(start(file, {QStringLiteral("1"), QStringLiteral("step")}), &said), 0);
    EXPECT_EQ(starts(), 1) << "the same step again: " << said.toStdString();
    ASSERT_LT(clock.now(), begin.addSecs(240)) << "both starts came within the step";
    clockFrom(begin.addSecs(240), kStepSpeed);
    EXPECT_EQ(finish(start(file, {QStringLiteral("1"), QStringLiteral("step")}), &said), 0);
    EXPECT_EQ(starts(), 2) << "the third step: " << said.toStdString();
    EXPECT_EQ(TTaskStore::loadState(file).lastScheduled, begin.addSecs(240));
}

// Under systemd the runner that makes a repetition's steps is the timer's unit, and the timer
// does not start a unit that is still active: a window that lasts until midnight, whose last
// step ran past it, cost the next day its start and every step of it.
TEST_F(RunnerProgram, ARepetitionStillGoingAtTheTriggersNextStartTakesThatWindowOn)
{
    // Every 30 minutes all day from midnight; the runners' clock at 23:30 at ten minutes a
    // second. The 23:30 step runs on (until the release); the next day's steps start beside it.
    QDate today = QDate::currentDate();
    if (QDateTime(today, QTime(23, 29)) < QDateTime::currentDateTime())
        today = today.addDays(1);  // the clock goes forward only
    const QDateTime lastStep(today, QTime(23, 30));
    clockFrom(lastStep.addSecs(5), 600);
    TTriggerRecord t;
    t.type = ttDaily;
    t.beginDate = today.addDays(-7);
    t.minutesInterval = 30;
    t.minutesDuration = 24 * 60;
    const QString file = save(QStringLiteral("All day"), waiting(), [&](TTaskDefinition& d) {
        d.triggers = {t};
        d.multipleInstances = tipParallel;
        d.startWhenAvailable = true;  // a loaded machine starts a step late, in this clock's minutes
    });
    QProcess& repeater = start(file, {QStringLiteral("1")});
    const QDateTime nextDay(today.addDays(1), QTime(0, 0));
    EXPECT_TRUE(waitFor([&] { return starts() >= 2; })) << "the next day's steps did not start";
    EXPECT_GE(TTaskStore::loadState(file).lastScheduled, nextDay);
    EXPECT_GE(clock.now(), nextDay);
    repeater.kill();
    repeater.waitForFinished(10000);
    writeFile(release(), "");
    EXPECT_TRUE(waitFor([&] { return logLines().filter(QStringLiteral("end")).size() == starts(); }));
}

}  // namespace
