// The runner with real programs (temporary shell scripts) and a clock the test moves: what a
// program receives, what the state file records, the checks, the limit, the retries and the
// removal of an expired task.
#include "TaskTestSupport.h"

#include "platform/FileLock.h"
#include "tasks/core/UTaskRunner.h"
#include "tasks/core/saTask.h"
#include "tasks/core/UTaskStore.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

namespace {

using tasktest::FakeClock;
using tasktest::readFile;
using tasktest::writeFile;

// Read permission goes with execute because the kernel starts /bin/sh for a "#!" file, and the
// shell must then open the script itself.
constexpr QFile::Permissions kExec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// GoogleTest builds a new fixture object for each test, so home, store, clock and the unscheduled
// list start fresh. Tests build a task with task(), store it with save() and pass the returned
// path to run().
class TaskRunnerTest : public ::testing::Test {
protected:
    ScopedTestHome home;
    // Members are initialised in the order they are declared: dir needs home, and store needs dir.
    // Moving one above its source would read an object that is not built yet.
    QString dir = home.path();
    TTaskStore store{dir + QStringLiteral("/tasks")};
    // Two seconds past the 07:30 start that task() sets, so a start by trigger 1 counts as due
    // without moving the clock.
    FakeClock clock{QDateTime(QDate(2024, 3, 4), QTime(7, 30, 2))};  // a Monday
    // Collects the paths that the runner hands to its unschedule callback; the removal test reads
    // it.
    QStringList unscheduled;

    // The options hold a pointer to the fixture's clock and a callback that captures the fixture,
    // so a runner must not outlive the test. Runners made here share that clock, and moving it
    // affects all of them.
    TTaskRunner runner()
    {
        TTaskRunner::Options o;
        o.clock = &clock;
        // The guard tests write a sys/class/power_supply tree below this folder, so the power
        // state comes from their files and not from the machine running the tests.
        o.systemRoot = dir + QStringLiteral("/system");
        o.unschedule = [this](const QString& file) { unscheduled << file; };
        return TTaskRunner(o);
    }

    // A daily 07:30 task running the script.
    TTaskDefinition task(const QString& script, const QString& parameters = QString())
    {
        TTaskDefinition d;
        d.programForEdit().path = script;
        d.programForEdit().arguments = parameters;
        TTriggerRecord t;
        t.type = ttDaily;
        // Also the base day for a longer rhythm: with an interval of 3, starts fall on 1, 4 and 7
        // March.
        t.beginDate = QDate(2024, 3, 1);
        t.startHour = 7;
        t.startMinute = 30;
        // run() counts triggers from 1, so this one is trigger 1 there but triggers[0] here. A
        // trigger number of 0 means "run now".
        d.triggers = {t};
        return d;
    }

    // Returns the path of the stored task file. run() takes that path, and the state and lock
    // files are found from it.
    QString save(const QString& name, const TTaskDefinition& d)
    {
        store.save(name, d);
        return store.fileOf(name);
    }

    // Puts the "#!/bin/sh" line in front of the body. With executable set to false the file is
    // still readable, but the kernel refuses to start it directly.
    QString script(const QString& name, const QByteArray& body, bool executable = true)
    {
        const QString path = dir + QStringLiteral("/scripts/") + name;
        writeFile(path, "#!/bin/sh\n" + body, executable ? kExec : QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
};

TEST_F(TaskRunnerTest, ArgumentsFolderExitCodeAndState)
{
    const QString out = dir + QStringLiteral("/out.txt");
    // The first command truncates the file and the loop appends to it. Quoting "$@" keeps each
    // argument whole, and the brackets show where one ends, so a wrongly split argument would give
    // an extra line.
    const QString s = script(QStringLiteral("args.sh"),
                             QStringLiteral("pwd > '%1'\nfor a in \"$@\"; do echo \"[$a]\" >> '%1'; done\nexit 3\n").arg(out).toUtf8());
    // Five arguments: the double quotes group two words and are dropped, while the lone apostrophe
    // in it's stays an ordinary character.
    TTaskDefinition d = task(s, QStringLiteral("plain \"two words\" it's \"$HOME\" a;b"));
    d.programForEdit().workingDirectory = dir + QStringLiteral("/work dir");
    // The folder must exist before the run, since the script is started in it; the blank in its
    // name checks that the path is not split.
    QDir().mkpath(d.programForEdit().workingDirectory);
    const QString file = save(QStringLiteral("Args"), d);
    TTaskRunner r = runner();
    EXPECT_EQ(r.run(file, 1), 3) << r.lastMessage().toStdString();
    // No shell: blanks, quotes, "$" and ";" arrive as written.
    EXPECT_EQ(QString::fromUtf8(readFile(out)),
              d.programForEdit().workingDirectory + QStringLiteral("\n[plain]\n[two words]\n[it's]\n[$HOME]\n[a;b]\n"));
    // The state is read back from disk, which is where other processes see it, and not asked of
    // the runner object.
    const TTaskRunState st = TTaskStore::loadState(file);
    EXPECT_EQ(st.result, TTaskRunState::Result::Finished);
    EXPECT_EQ(st.exitCode, 3);
    EXPECT_EQ(st.signal, 0);
    EXPECT_EQ(st.trigger, 1);
    // Waiting on the fake clock moves it on and adds to slept, so now minus slept is the moment
    // the run began, however often the runner waited for the script.
    EXPECT_EQ(st.lastStart, clock.now().addMSecs(-clock.slept));
    EXPECT_TRUE(st.lastEnd.isValid());
    // The mask picks out the read bits of group and others; a result of 0 means that neither is
    // set.
    EXPECT_EQ(QFileInfo(TTaskStore::stateFileOf(file)).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(TaskRunnerTest, SignalIsRecordedAndNonExecutableScriptRunsThroughSh)
{
    // "$$" is the shell's own process id, so the script kills itself with signal 9, which cannot
    // be caught.
    const QString killed = script(QStringLiteral("kill.sh"), "kill -9 $$\n");
    const QString f1 = save(QStringLiteral("Killed"), task(killed));
    TTaskRunner r = runner();
    // A death by signal is returned the way a shell reports it, 128 plus the signal number, here
    // 137. The state also keeps the plain signal number.
    EXPECT_EQ(r.run(f1, 0), 128 + 9);
    EXPECT_EQ(TTaskStore::loadState(f1).signal, 9);

    const QString marker = dir + QStringLiteral("/sh ran");
    // The blank in the file name and the argument both have to survive the detour through sh: "$1"
    // must be "hello" and not a part of the path.
    const QString plain = script(QStringLiteral("plain script.sh"), QStringLiteral("echo \"$1\" > '%1'\n").arg(marker).toUtf8(), false);
    const QString f2 = save(QStringLiteral("Plain"), task(plain, QStringLiteral("hello")));
    EXPECT_EQ(r.run(f2, 0), 0) << r.lastMessage().toStdString();
    EXPECT_EQ(readFile(marker), QByteArray("hello\n"));

    // A program that cannot start: recorded, and retried like any failure.
    TTaskDefinition missing = task(dir + QStringLiteral("/no such program"));
    const QString f3 = save(QStringLiteral("Missing"), missing);
    // A failed start gives 1 and does not throw; the state tells it apart from a program that
    // itself exits with 1.
    EXPECT_EQ(r.run(f3, 0), 1);
    const TTaskRunState st = TTaskStore::loadState(f3);
    EXPECT_EQ(st.result, TTaskRunState::Result::NotStarted);
    EXPECT_TRUE(st.message.contains(QStringLiteral("no such program"))) << st.message.toStdString();
}

// Each case changes the daily 07:30 task in one respect and starts it once. run() returns 0 for a
// refused start as well as for a good run, so the lines the script appends are what show whether
// it ran.
TEST_F(TaskRunnerTest, GuardsDecideWhetherItRuns)
{
    const QString count = dir + QStringLiteral("/count");
    const QString s = script(QStringLiteral("count.sh"), QStringLiteral("echo x >> '%1'\n").arg(count).toUtf8());
    // The count file grows over all the cases, so callers compare with a count taken just before
    // the run.
    const auto runs = [&] { return readFile(count).count('\n'); };
    struct Case {
        const char* trap;
        std::function<void(TTaskDefinition&)> change;
        QDateTime now;
        // 1 is the task's only trigger, 0 a run on demand, and 2 a trigger that the task does not
        // have.
        int trigger;
        bool ran;
    };
    const QDateTime onTime(QDate(2024, 3, 4), QTime(7, 30, 2));
    // The first two cases use the base day 1 March: 4 March is 3 days later and runs, 5 March is 4
    // days later and does not. Cron or a timer may fire more often than the trigger means, so the
    // runner checks the date itself.
    const Case cases[] = {
        {"every 3 days: 4 March is on the rhythm", [](TTaskDefinition& d) { d.triggers[0].daysInterval = 3; }, onTime, 1, true},
        {"every 3 days: 5 March is not", [](TTaskDefinition& d) { d.triggers[0].daysInterval = 3; }, onTime.addDays(1), 1, false},
        {"end date passed", [](TTaskDefinition& d) { d.triggers[0].hasEndDate = true; d.triggers[0].endDate = QDate(2024, 3, 3); },
         onTime, 1, false},
        {"last week: cron fires on every Monday",
         [](TTaskDefinition& d) {
             d.triggers[0].type = ttMonthlyDow;
             // Days of the week are bits starting with Sunday as 1, so 2 is Monday; 0xFFF sets the
             // bits of all twelve months.
             d.triggers[0].daysOfWeek = 2;
             d.triggers[0].months = 0xFFF;
             d.triggers[0].whichWeek = wwLast;
         },
         onTime, 1, false},
        {"last Monday of March", [](TTaskDefinition& d) {
             d.triggers[0].type = ttMonthlyDow;
             d.triggers[0].daysOfWeek = 2;
             d.triggers[0].months = 0xFFF;
             // The same trigger as in the case before, on another date. 25 March is the last
             // Monday, as a week later would be 1 April; on 4 March three more Mondays follow.
             d.triggers[0].whichWeek = wwLast;
         },
         QDateTime(QDate(2024, 3, 25), QTime(7, 30, 2)), 1, true},
        {"disabled task", [](TTaskDefinition& d) { d.enabled = false; }, onTime, 1, false},
        {"disabled task, run now", [](TTaskDefinition& d) { d.enabled = false; }, onTime, 0, false},
        {"run now any time", [](TTaskDefinition&) {}, onTime.addSecs(3 * 3600), 0, true},
        {"run on demand not allowed", [](TTaskDefinition& d) { d.allowDemandStart = false; }, onTime, 0, false},
        {"on battery with AC power required", [](TTaskDefinition& d) { d.disallowStartIfOnBatteries = true; }, onTime, 1, false},
        {"no such trigger", [](TTaskDefinition&) {}, onTime, 2, false},
    };
    // The layout of Linux sysfs: a battery beside a mains supply with online at 0 means running on
    // battery. This holds for the whole loop, so the cases that run also show that a task without
    // the AC setting is not held back.
    const QString power = dir + QStringLiteral("/system/sys/class/power_supply");
    writeFile(power + QStringLiteral("/BAT0/type"), "Battery\n");
    writeFile(power + QStringLiteral("/AC/type"), "Mains\n");
    writeFile(power + QStringLiteral("/AC/online"), "0\n");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        TTaskDefinition d = task(s);
        c.change(d);
        // A name of its own for each case, so that no state recorded by an earlier case is found
        // by a later one.
        const QString file = save(QStringLiteral("Guard %1").arg(++n), d);
        clock.set(c.now);
        const int before = runs();
        TTaskRunner r = runner();
        EXPECT_EQ(r.run(file, c.trigger), 0) << r.lastMessage().toStdString();
        EXPECT_EQ(runs() - before, c.ran ? 1 : 0) << r.lastMessage().toStdString();
    }
    // The same task on mains power runs.
    writeFile(power + QStringLiteral("/AC/online"), "1\n");
    TTaskDefinition d = task(s);
    d.disallowStartIfOnBatteries = true;
    clock.set(onTime);
    const int before = runs();
    // Only the mains file has changed since the battery case, so the start depends on the supply
    // and not on the setting alone.
    EXPECT_EQ(runner().run(save(QStringLiteral("On mains"), d), 1), 0);
    EXPECT_EQ(runs() - before, 1);
}

// A refused start is recorded as not started, with its reason and time, while a start that is not
// due or is forbidden by the task leaves the old state. Each case begins with yesterday's state in
// place, so both outcomes can be seen.
TEST_F(TaskRunnerTest, ADueStartThatAConditionRefusesIsRecordedWithWhy)
{
    const QString count = dir + QStringLiteral("/count");
    const QString s = script(QStringLiteral("count.sh"), QStringLiteral("echo x >> '%1'\n").arg(count).toUtf8());
    const QString power = dir + QStringLiteral("/system/sys/class/power_supply");
    writeFile(power + QStringLiteral("/BAT0/type"), "Battery\n");
    writeFile(power + QStringLiteral("/AC/type"), "Mains\n");
    writeFile(power + QStringLiteral("/AC/online"), "0\n");  // on battery; no default route either
    struct Case {
        const char* trap;
        // The change gets the runner's options as well, because the answers about sessions and
        // idleness come from callbacks set there.
        std::function<void(TTaskDefinition&, TTaskRunner::Options&)> change;
        int trigger;
        const char* shown;  // the task list's Last Result; empty: the state stays as it was
    };
    const auto loggedOn = [](bool answers, bool on) {
        return [answers, on](bool* loggedOn, QString* why) {
            *loggedOn = on;
            if (!answers)
                *why = QStringLiteral("no system bus: Failed to connect to socket /run/dbus/system_bus_socket");
            return answers;
        };
    };
    const Case cases[] = {
        {"AC power required, on battery", [](TTaskDefinition& d, auto&) { d.disallowStartIfOnBatteries = true; }, 1,
         "Did not start: the computer runs on battery"},
        {"a network required, no default route", [](TTaskDefinition& d, auto&) { d.runOnlyIfNetworkAvailable = true; }, 1,
         "Did not start: no network connection is up"},
        {"logged on only, run now, no session",
         [&](TTaskDefinition& d, TTaskRunner::Options& o) {
             // Started with trigger 0: a run on demand that a condition refuses is recorded too,
             // not only a scheduled one.
             d.needLogon = true;
             o.userLoggedOn = loggedOn(true, false);
         },
         0, "Did not start: the user is not logged on"},
        {"logged on only, the login manager does not answer",
         [&](TTaskDefinition& d, TTaskRunner::Options& o) {
             d.needLogon = true;
             // Here *loggedOn is false as well, so only the return value separates "not logged on"
             // from "cannot say"; the text in why ends up in the recorded reason.
             o.userLoggedOn = loggedOn(false, false);
         },
         0,
         "Did not start: the login manager cannot say whether the user is logged on: no system bus: Failed to connect to "
         "socket /run/dbus/system_bus_socket"},
        {"idle only, never idle, no wait",
         [](TTaskDefinition& d, TTaskRunner::Options& o) {
             d.runOnlyIfIdle = true;
             d.timeSettings[tsIdleDuration] = QStringLiteral("PT10M");
             // A wait of zero makes the runner decide at once. The 10 minutes in the expected
             // message come from the idle duration, not from this wait.
             d.timeSettings[tsIdleWaitTimeout] = QStringLiteral("PT0S");
             o.idleState = [](TIdleState* idle, QString*) {
                 idle->idle = false;
                 return true;
             };
         },
         1, "Did not start: the computer was not idle for 10 minute(s) within the wait"},
        // Silent: a start that is not due, and one the task itself forbids.
        {"not due: the trigger's time is hours away", [](TTaskDefinition& d, auto&) { d.triggers[0].startHour = 11; }, 1, ""},
        {"disabled", [](TTaskDefinition& d, auto&) { d.enabled = false; }, 1, ""},
    };
    TTaskRunState before;  // yesterday's run
    before.result = TTaskRunState::Result::Finished;
    before.lastStart = QDateTime(QDate(2024, 3, 3), QTime(7, 30));
    before.lastEnd = before.lastStart.addSecs(60);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        TTaskDefinition d = task(s);
        // The options are filled by hand and not by runner(), because the case has to set its
        // callbacks before the runner is made.
        TTaskRunner::Options o;
        o.clock = &clock;
        o.systemRoot = dir + QStringLiteral("/system");
        c.change(d, o);
        const QString file = save(QStringLiteral("Refused %1").arg(++n), d);
        // The old state can only be written after save(), which gives the path it belongs to.
        TTaskStore::saveState(file, before);
        TTaskRunner r(o);
        EXPECT_EQ(r.run(file, c.trigger), 0) << r.lastMessage().toStdString();
        EXPECT_TRUE(readFile(count).isEmpty()) << "nothing ran";
        const TTaskRunState st = TTaskStore::loadState(file);
        // An empty text marks the silent cases: yesterday's result and start time must still be
        // there, and the checks of a recorded refusal are skipped.
        if (!*c.shown) {
            EXPECT_EQ(st.result, before.result) << r.lastMessage().toStdString();
            EXPECT_EQ(st.lastStart, before.lastStart);
            continue;
        }
        EXPECT_EQ(TaskResultText(st), QString::fromUtf8(c.shown));
        EXPECT_EQ(st.lastStart, clock.now()) << "when it did not start";
        EXPECT_EQ(st.trigger, c.trigger);
        // Only a trigger's start has a planned time. It is 07:30 sharp, although the clock says
        // 07:30:02; a run on demand has no such time to compare.
        if (c.trigger == 1) {
            EXPECT_EQ(st.lastScheduled, QDateTime(QDate(2024, 3, 4), QTime(7, 30))) << "the start stays taken on";
        }
    }

    // A start refused while a run of the task goes on leaves the run's state alone.
    TTaskDefinition d = task(s);
    d.disallowStartIfOnBatteries = true;
    const QString file = save(QStringLiteral("Running"), d);
    TTaskRunState running;
    running.result = TTaskRunState::Result::Running;
    running.lastStart = QDateTime(QDate(2024, 3, 4), QTime(7, 0));
    // The number is made up; it only has to come back unchanged in the comparison of the whole
    // state below.
    running.program.pid = 4242;
    TTaskStore::saveState(file, running);
    FileLock run;
    // Holding the run slot is what tells the runner that a run is going on. The power files still
    // say "on battery", so the start below is refused for that reason.
    ASSERT_TRUE(run.tryLock(TTaskStore::lockFileOf(file), FileLock::Mode::Shared, TTaskStore::kRunSlot));
    EXPECT_EQ(runner().run(file, 0), 0);
    EXPECT_EQ(TTaskStore::loadState(file), running);
}

TEST_F(TaskRunnerTest, SecondStartWhileRunningDoesNothing)
{
    // Two files serve as signals: the script creates the first when it is going and polls for the
    // second, so the test decides how long the run lasts.
    const QString started = dir + QStringLiteral("/started");
    const QString release = dir + QStringLiteral("/release");
    const QString s = script(QStringLiteral("wait.sh"),
                             QStringLiteral("echo x >> '%1'\nwhile [ ! -e '%2' ]; do sleep 0.05; done\n").arg(started, release).toUtf8());
    const QString file = save(QStringLiteral("Long"), task(s));
    // The first run in a process of its own: the real runner.
    QProcess first;
    // run() returns only when the program has ended, so a first run inside the test process would
    // block before the second could start.
    first.start(tasktest::runnerBinary(), {file, QStringLiteral("0")});
    ASSERT_TRUE(first.waitForStarted());
    // The runner records its run once the child is started: the child may be quicker.
    for (int i = 0; i < 200 && (readFile(started).isEmpty() ||
                                TTaskStore::loadState(file).result != TTaskRunState::Result::Running);
         ++i)
        QThread::msleep(25);
    // The loop above waits at most 200 times 25 ms, about 5 seconds. Without this stop the checks
    // below would judge a run that never began.
    ASSERT_EQ(readFile(started), QByteArray("x\n"));
    EXPECT_TRUE(TTaskStore::isRunning(file));
    EXPECT_EQ(TTaskStore::loadState(file).result, TTaskRunState::Result::Running);

    TTaskRunner second = runner();
    // Meeting a running task is not an error: the second start returns 0 and explains itself in
    // its message only.
    EXPECT_EQ(second.run(file, 0), 0);
    EXPECT_TRUE(second.lastMessage().contains(QStringLiteral("running already"))) << second.lastMessage().toStdString();
    EXPECT_EQ(readFile(started), QByteArray("x\n"));

    // The script tests only whether the file exists, so it can be empty.
    writeFile(release, "");
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_FALSE(TTaskStore::isRunning(file));
    EXPECT_EQ(TTaskStore::loadState(file).result, TTaskRunState::Result::Finished);
}

TEST_F(TaskRunnerTest, RunTimeLimitTerminates)
{
    // The script writes its background child's process id here, which lets the test follow that
    // child after the script itself is gone.
    const QString child = dir + QStringLiteral("/child.pid");
    // The script starts a child of its own: the stop reaches the whole process group.
    const QString s = script(QStringLiteral("sleep.sh"),
                             QStringLiteral("sleep 300 &\necho $! > '%1'\nwait\n").arg(child).toUtf8());
    TTaskDefinition d = task(s);
    // One minute on the fake clock, so the test need not wait a real minute; slept must reach
    // 60000 ms.
    d.timeSettings[tsExecutionTimeLimit] = QStringLiteral("PT1M");
    const QString file = save(QStringLiteral("Limited"), d);
    TTaskRunner r = runner();
    EXPECT_EQ(r.run(file, 0), 1);
    const TTaskRunState st = TTaskStore::loadState(file);
    EXPECT_EQ(st.result, TTaskRunState::Result::Terminated);
    // 15 is SIGTERM, so the script ended on the polite signal and needed no SIGKILL.
    EXPECT_EQ(st.signal, 15);
    EXPECT_GE(clock.slept, 60000);
    const QByteArray pid = readFile(child).trimmed();
    ASSERT_FALSE(pid.isEmpty());
    const QString proc = QStringLiteral("/proc/") + QString::fromLatin1(pid);
    // A killed child may stay in /proc as a zombie until its new parent collects it. An empty
    // place or state "Z" therefore both count as ended.
    const auto gone = [&] { return !QFileInfo::exists(proc + QStringLiteral("/cmdline")) || readFile(proc + QStringLiteral("/stat")).contains(" Z "); };
    // Real time, unlike the runner's clock: the kernel needs a moment to end the child, which gets
    // up to 5 seconds.
    QDeadlineTimer deadline(5000);
    while (!gone() && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(gone()) << "the script's child survived";
}

TEST_F(TaskRunnerTest, RestartsAfterFailures)
{
    const QString count = dir + QStringLiteral("/count");
    const QString s = script(QStringLiteral("fail.sh"), QStringLiteral("echo x >> '%1'\nexit 7\n").arg(count).toUtf8());
    TTaskDefinition d = task(s);
    d.timeSettings[tsRestartInterval] = QStringLiteral("PT5M");
    d.timeSettings[tsRestartCount] = QStringLiteral("2");
    const QString file = save(QStringLiteral("Retry"), d);
    // When the restarts are used up, the exit code of the last attempt is returned.
    EXPECT_EQ(runner().run(file, 0), 7);
    EXPECT_EQ(readFile(count), QByteArray("x\nx\nx\n"));  // the run and two restarts
    // Two waits of 5 minutes make 600000 ms, all of it on the fake clock.
    EXPECT_GE(clock.slept, 2 * 5 * 60000);

    // A success ends the restarts.
    const QString ok = dir + QStringLiteral("/ok");
    // The first run leaves one line, so the test for 2 fails and the script exits with 1. The
    // second run finds two lines and exits with 0.
    const QString s2 = script(QStringLiteral("second time.sh"),
                              QStringLiteral("echo x >> '%1'\n[ $(wc -l < '%1') -ge 2 ]\n").arg(ok).toUtf8());
    TTaskDefinition d2 = task(s2);
    d2.timeSettings[tsRestartInterval] = QStringLiteral("PT1M");
    // Five restarts are allowed, so exactly two lines show that the success stopped them and not
    // the count.
    d2.timeSettings[tsRestartCount] = QStringLiteral("5");
    EXPECT_EQ(runner().run(save(QStringLiteral("Retry once"), d2), 0), 0);
    EXPECT_EQ(readFile(ok), QByteArray("x\nx\n"));
}

TEST_F(TaskRunnerTest, ThisProgramPartlyDoneOrInterruptedIsNotRunAgain)
{
    // A stand-in for the program by its name: a run that rejected rows keeps the rows it wrote,
    // so a restart would write them twice; a failed run is restarted as any other.
    const QString count = dir + QStringLiteral("/count");
    // 130 and 143 are 128 plus SIGINT (2) and SIGTERM (15). These and 1 must leave a single line;
    // 2 must leave three, the run and both restarts.
    for (const int status : {1, 130, 143, 2}) {
        // Without this, lines of the status before would be counted again.
        QFile::remove(count);
        // The base name of the script is what matters here: in the test above, a script of another
        // name is restarted after its failure.
        const QString program = script(QStringLiteral("bin/morvane"),
                                       QStringLiteral("echo x >> '%1'\nexit %2\n").arg(count).arg(status).toUtf8());
        TTaskDefinition d = task(program);
        d.timeSettings[tsRestartInterval] = QStringLiteral("PT1M");
        d.timeSettings[tsRestartCount] = QStringLiteral("2");
        EXPECT_EQ(runner().run(save(QStringLiteral("Import %1").arg(status), d), 0), status);
        EXPECT_EQ(readFile(count), status == 2 ? QByteArray("x\nx\nx\n") : QByteArray("x\n")) << status;
    }
}

TEST_F(TaskRunnerTest, ExpiredTaskIsRemoved)
{
    const QString s = script(QStringLiteral("true.sh"), "exit 0\n");
    TTaskDefinition d = task(s);
    d.triggers[0].type = ttOnce;
    d.triggers[0].beginDate = QDate(2024, 3, 4);
    // The delay counts from the last run: 4 March plus 30 days is 3 April.
    d.timeSettings[tsDeleteExpiredTaskAfter] = QStringLiteral("P30D");
    const QString file = save(QStringLiteral("Once"), d);
    EXPECT_EQ(runner().run(file, 1), 0);
    EXPECT_TRUE(QFile::exists(file));  // its delay has not passed
    EXPECT_TRUE(unscheduled.isEmpty());

    // At 07:31 the full 30 days since the run at 07:30:02 have passed; at 07:30 sharp they would
    // not have.
    clock.set(QDateTime(QDate(2024, 4, 3), QTime(7, 31)));  // 30 days after its last run
    TTaskRunner r = runner();
    EXPECT_EQ(r.run(file, 1), 0);
    EXPECT_FALSE(QFile::exists(file)) << r.lastMessage().toStdString();
    EXPECT_FALSE(QFile::exists(TTaskStore::stateFileOf(file)));
    // The callback got exactly this path, and once, so the schedule is taken down together with
    // the files.
    EXPECT_EQ(unscheduled, QStringList{file});

    // "Immediately": removed right after its last run.
    d.timeSettings[tsDeleteExpiredTaskAfter] = QStringLiteral("PT0S");
    // The clock goes back to one second after the planned start, so that the single start is due
    // again for the new task.
    clock.set(QDateTime(QDate(2024, 3, 4), QTime(7, 30, 1)));
    const QString now = save(QStringLiteral("Once now"), d);
    EXPECT_EQ(runner().run(now, 1), 0);
    EXPECT_FALSE(QFile::exists(now));

    // Without a delay set a finished task stays.
    d.timeSettings[tsDeleteExpiredTaskAfter].clear();
    const QString kept = save(QStringLiteral("Once kept"), d);
    // A year later the single start is long past, which shows that age alone does not remove a
    // task.
    clock.set(QDateTime(QDate(2025, 3, 4), QTime(7, 30)));
    EXPECT_EQ(runner().run(kept, 1), 0);
    EXPECT_TRUE(QFile::exists(kept));
    // A task file that does not exist gives 2, unlike the 0 of a start that is refused or not due.
    EXPECT_EQ(runner().run(dir + QStringLiteral("/none.job"), 1), 2);
}

}  // namespace
