// The task scheduler and its items over the real store in a temporary home and the fake
// command runner: order and lookups, duplicates, the item's life (nothing stored before a
// save, a clean item not rewritten), statuses, deletion, trigger texts and the settings.
#include "TaskTestSupport.h"

#include "platform/FileLock.h"
#include "platform/SystemInfo.h"
#include "tasks/core/saTask.h"
#include "tasks/core/saUtils.h"

#include <QScopeGuard>
#include <QSysInfo>

namespace {

using tasktest::FakeClock;
using tasktest::FakeCommandRunner;
using tasktest::readFile;
using testenv::messageOf;

// The flags the runner acts on.
const QList<int> kAppliedFlags{tfvAllowDemandStart, tfvAllowHardTerminate, tfvDisallowStartIfOnBatteries,
                               tfvStopIfGoingOnBatteries, tfvEnabled, tfvHidden, tfvRunOnlyIfIdle,
                               tfvStopOnIdleEnd, tfvRestartOnIdle, tfvRunOnlyIfNetworkAvailable,
                               tfvStartWhenAvailable, tfvNeedLogon};

// Schedulers built here share one temporary home, one fake command runner and one clock. A test
// can therefore open a second scheduler to read what the first has stored, and can check which
// commands were issued in between.
class TaskSchedulerTest : public ::testing::Test {
protected:
    ScopedTestHome home;
    FakeCommandRunner commands;
    // Noon on a Monday: a daily 07:30 start has passed for today, so the next one falls on 5
    // March.
    FakeClock clock{QDateTime(QDate(2024, 3, 4), QTime(12, 0))};

    // Passing false gives a scheduler that is not opened, for tests that expect opening to fail or
    // want to ask first. The setup points at fixture members, so the result must not outlive the
    // test.
    std::unique_ptr<TTaskScheduler> scheduler(bool open = true)
    {
        TTaskScheduler::Setup setup;
        // The task store and the systemd user units both lie below this folder, so nothing is
        // written to the real user's configuration.
        setup.configHome = home.configHome();
        setup.runnerPath = tasktest::runnerBinary();
        setup.commands = &commands;
        setup.clock = &clock;
        auto s = std::make_unique<TTaskScheduler>(setup);
        if (open)
            s->SetActive(true);
        return s;
    }

    // A saved daily task.
    TTaskItem* addTask(TTaskScheduler& s, const QString& name, int hour = 7)
    {
        TTaskItem* t = s.CreateNewItem(name);
        t->SetApplicationName(QStringLiteral("/bin/true"));
        t->Triggers().Add(ttDaily)->SetStartTime(QTime(hour, 30));
        // Deactivate(true) is the save: it writes the task file and installs its units. Until then
        // the item exists only in memory.
        t->Deactivate(true);
        return t;
    }

    // Where the systemd backend puts its unit files. Tests look here for what was installed, or
    // remove a unit to imitate a loss.
    QString unitFolder() const { return home.configHome() + QStringLiteral("/systemd/user"); }
};

TEST_F(TaskSchedulerTest, OpenVersionTargetAndNoService)
{
    auto s = scheduler();
    EXPECT_TRUE(s->Active());
    EXPECT_EQ(s->Backend()->name(), QStringLiteral("systemd"));
    // A version that is set is ignored; the getter goes on giving its fixed answer.
    s->SetVersion(QStringLiteral("9.9"));
    EXPECT_EQ(s->Version(), QStringLiteral("2.0.9"));
    EXPECT_EQ(s->TargetComputer(), QSysInfo::machineHostName());
    EXPECT_EQ(s->Store().folder(), home.configHome() + QStringLiteral("/Morvane/tasks/"));

    // With neither a user manager nor crontab there is no backend to take, so opening must fail.
    // The scheduler opened earlier is not used after this.
    commands.systemdAnswers = false;
    commands.crontabInstalled = false;
    auto closed = scheduler(false);
    EXPECT_EQ(messageOf([&] { closed->SetActive(true); }), QStringLiteral("Task Scheduler service is not running."));
    // A failed opening leaves the scheduler inactive, and the calls below that need a backend then
    // fail with the same message.
    EXPECT_FALSE(closed->Active());
    EXPECT_EQ(messageOf([&] { closed->Refresh(); }), QStringLiteral("Task Scheduler service is not running."));
    EXPECT_EQ(messageOf([&] { closed->CreateNewItem(QStringLiteral("x")); }), QStringLiteral("Task Scheduler service is not running."));
}

TEST_F(TaskSchedulerTest, TheStoreHasOneFolderTheRoot)
{
    auto s = scheduler();
    EXPECT_TRUE(s->CurrentFolderPath.isEmpty());
    EXPECT_TRUE(s->ListFolders.isEmpty());
    addTask(*s, QStringLiteral("Daily"));
    // Three spellings of the root, including the empty one; each must list the same single task.
    for (const char* root : {"\\", "/", ""}) {
        s->SetVistaSelectedFolder(QString::fromLatin1(root));
        s->Refresh();
        EXPECT_EQ(s->Count(), 1) << root;
        EXPECT_NE(s->ActivateTask(QStringLiteral("Daily")), nullptr) << root;
    }
    // Created while the root is selected and not saved yet, so that its save can be tried later in
    // a folder that does not exist.
    TTaskItem* pending = s->CreateNewItem(QStringLiteral("Pending"));
    pending->SetApplicationName(QStringLiteral("/bin/true"));

    // Any other folder is not there: nothing is listed, made, deleted or saved in it.
    s->SetVistaSelectedFolder(QStringLiteral("\\Reports"));
    // Selecting a missing folder does not fail and keeps the path as given. The error comes with
    // the first operation that needs the folder.
    EXPECT_EQ(s->CurrentFolderPath, QStringLiteral("\\Reports"));
    const QString missing = QStringLiteral("Task folder \"\\Reports\" does not exist.");
    EXPECT_EQ(messageOf([&] { pending->Deactivate(true); }), missing);
    EXPECT_EQ(messageOf([&] { s->Refresh(); }), missing);
    // A lookup answers null here, whereas listing, creating, saving and deleting raise the
    // message.
    EXPECT_EQ(s->ActivateTask(QStringLiteral("Daily")), nullptr);
    EXPECT_EQ(messageOf([&] { s->CreateNewItem(QStringLiteral("Other")); }), missing);
    EXPECT_EQ(messageOf([&] { s->DeleteTask(QStringLiteral("Daily")); }), missing);
    // Asked of the store itself: the refused delete left Daily in place, and the refused save did
    // not write Pending.
    EXPECT_EQ(s->Store().storedNames(), QStringList{QStringLiteral("Daily.job")});
}

TEST_F(TaskSchedulerTest, StartSchedulerAnswersWhetherTheUserManagerOrCronIsThere)
{
    // An empty forced backend leaves the choice open, with systemd tried first and cron next. A
    // named one is binding: if it does not answer, opening fails even though the other would work.
    const struct {
        const char* trap;
        bool systemd, crontab;
        const char* forced;   // config.ini's [Tasks] Backend
        bool answers;
        const char* opened;   // the backend Open takes
    } cases[] = {
        {"the user manager first", true, true, "", true, "systemd"},
        {"cron when no user manager answers", false, true, "", true, "crontab"},
        {"neither", false, false, "", false, ""},
        {"the one config.ini names, though the other answers", true, false, "crontab", false, ""},
        {"the one config.ini names", true, true, "crontab", true, "crontab"},
    };
    for (const auto& c : cases) {
        commands.systemdAnswers = c.systemd;
        commands.crontabInstalled = c.crontab;
        // Written anew before each scheduler is made, so the choice of the case before does not
        // carry over.
        tasktest::writeFile(home.configHome() + QStringLiteral("/Morvane/config.ini"),
                            QByteArray("[Tasks]\nBackend=") + c.forced + "\n");
        auto s = scheduler(false);
        // The question is put to a scheduler that is still closed; its answer must agree with what
        // Open() does next.
        EXPECT_EQ(s->StartScheduler(), c.answers) << c.trap;
        // messageOf gives the text of the exception that the call raises; an empty text here means
        // that it raised none.
        const QString message = messageOf([&] { s->Open(); });
        EXPECT_EQ(message, c.answers ? QString() : QStringLiteral("Task Scheduler service is not running.")) << c.trap;
        // The backend is read only when the scheduler is active, since a failed opening has not
        // taken one.
        EXPECT_EQ(s->Active() ? s->Backend()->name() : QString(), QString::fromLatin1(c.opened)) << c.trap;
    }
}

TEST_F(TaskSchedulerTest, RefreshSortsIgnoringCaseAndLooksUpExactly)
{
    auto s = scheduler();
    for (const char* n : {"beta", "Alpha", "gamma", "alpha", "Report.JOB"})
        addTask(*s, QString::fromLatin1(n));
    s->Refresh();
    QStringList names;
    for (int i = 0; i < s->Count(); ++i)
        names << s->Items(i)->Name().toLower();
    // The names are put in lower case before comparing, because the test does not fix which of
    // "alpha" and "Alpha" comes first. The ".JOB" ending is gone from the name.
    EXPECT_EQ(names, (QStringList{"alpha", "alpha", "beta", "gamma", "report"}));
    // Exact lookups find every listed task, also names that differ only in case.
    EXPECT_EQ(s->ActivateTask(QStringLiteral("alpha"))->Name(), QStringLiteral("alpha"));
    EXPECT_EQ(s->ActivateTask(QStringLiteral("Alpha"))->Name(), QStringLiteral("Alpha"));
    // The extension is optional in a lookup, but the case of the letters is not: "ALPHA" below
    // finds nothing, although two names differ from it in case only.
    EXPECT_EQ(s->ActivateTask(QStringLiteral("Alpha.job"))->Name(), QStringLiteral("Alpha"));
    EXPECT_EQ(s->ActivateTask(QStringLiteral("ALPHA")), nullptr);
    // Name() drops the extension, while StoredName() keeps it as the file has it, capitals
    // included.
    EXPECT_EQ(s->ActivateTask(QStringLiteral("Report.JOB"))->StoredName(), QStringLiteral("Report.JOB"));
    EXPECT_EQ(messageOf([&] { s->Items(-1); }), QStringLiteral("Task index out of bounds (-1)"));
    // Five tasks have the indexes 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(messageOf([&] { s->Items(5); }), QStringLiteral("Task index out of bounds (5)"));

    // A handler that says no leaves the task out.
    s->SetOnBeforeTaskAdded([](TTaskScheduler&, TTaskItem& t, bool& canAdd) { canAdd = t.Name() != QStringLiteral("gamma"); });
    // The handler is asked while the list is rebuilt, so setting it has no effect on the list
    // until this refresh.
    s->Refresh();
    EXPECT_EQ(s->Count(), 4);
    for (int i = 0; i < s->Count(); ++i)
        EXPECT_NE(s->Items(i)->Name(), QStringLiteral("gamma"));
}

TEST_F(TaskSchedulerTest, JobExtensionTable)
{
    struct Case {
        const char* stored;
        const char* name;
    };
    // The ending is matched without regard to case and cut once, at the end only: "a.b.job" gives
    // "a.b", and ".job" alone leaves an empty name.
    const Case cases[] = {{"Backup.job", "Backup"}, {"Report.JOB", "Report"}, {"Notes.txt", "Notes.txt"}, {"a.b.job", "a.b"}, {".job", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(RemoveJobExtension(QString::fromLatin1(c.stored)), QString::fromLatin1(c.name)) << c.stored;
    // An ending that is there already, in whatever case, is not doubled; any other ending counts
    // as part of the name.
    EXPECT_EQ(AppendJobExtension(QStringLiteral("Report.JOB")), QStringLiteral("Report.JOB"));
    EXPECT_EQ(AppendJobExtension(QStringLiteral("Notes.txt")), QStringLiteral("Notes.txt.job"));
    // Letters that only look like "job" (full width, a zero-width space inside) are part of the
    // name: no four characters are cut from it, and its file gets ".job". A user's locale
    // collates them as "job".
    const QLocale savedDefault;
    // The default locale belongs to the whole process. The guard on the next line puts the old one
    // back even if a check ends the test early, so later tests do not inherit it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(savedDefault); });
    for (const QString& lookalike : {QStringLiteral("Notes.\uFF4A\uFF4F\uFF42"), QStringLiteral("Notes.j\u200Bob")}) {
        // Comparing by locale would take these endings for ".job" and cut the name; they have to
        // come back whole.
        EXPECT_EQ(RemoveJobExtension(lookalike), lookalike);
        EXPECT_EQ(AppendJobExtension(lookalike), lookalike + QStringLiteral(".job"));
    }
}

TEST_F(TaskSchedulerTest, DuplicatesAndRefusedNames)
{
    auto s = scheduler();
    TTaskItem* first = addTask(*s, QStringLiteral("Backup"));
    EXPECT_EQ(messageOf([&] { s->CreateNewItem(QStringLiteral("Backup")); }),
              QStringLiteral("Task with the name \"Backup\" already exists."));
    // With this setting a duplicate name is not an error: the existing item itself is returned,
    // which the pointer comparison shows.
    s->SetDuplicate(tdActivateFirst);
    EXPECT_EQ(s->CreateNewItem(QStringLiteral("Backup")), first);
    // Stored but not listed (another scheduler that has not refreshed) is a duplicate too.
    auto other = scheduler();
    // "Backup.job" and "Backup" stand for the same stored task. The message repeats the name as
    // the caller wrote it.
    EXPECT_EQ(messageOf([&] { other->CreateNewItem(QStringLiteral("Backup.job")); }),
              QStringLiteral("Task with the name \"Backup.job\" already exists."));
    other->SetDuplicate(tdActivateFirst);
    EXPECT_EQ(other->CreateNewItem(QStringLiteral("Backup"))->Name(), QStringLiteral("Backup"));

    // An empty name, a path separator, a double quote, a leading dot, a tab and a line break.
    // Names become file names and parts of unit names, so they are refused at creation, before
    // anything is written.
    for (const QString& bad : {QString(), QStringLiteral("a/b"), QStringLiteral("say \"hi\""), QStringLiteral(".hidden"),
                               QStringLiteral("tab\there"), QStringLiteral("line\nbreak")}) {
        SCOPED_TRACE(bad.toStdString());
        const QString m = messageOf([&] { s->CreateNewItem(bad); });
        // Only the start of the message is compared, as the reason that follows differs from one
        // name to the next.
        EXPECT_TRUE(m.startsWith(QStringLiteral("The task name \"") + bad + u'"')) << m.toStdString();
    }
    EXPECT_EQ(s->Store().storedNames(), QStringList{QStringLiteral("Backup.job")});
}

TEST_F(TaskSchedulerTest, NothingIsStoredBeforeTheSaveAndACleanItemIsNotRewritten)
{
    auto s = scheduler();
    TTaskItem* t = s->CreateNewItem(QStringLiteral("Fresh"));
    t->SetApplicationName(QStringLiteral("/bin/echo"));
    t->Triggers().Add(ttDaily);
    // These calls need a stored task: a state is kept beside the task file, and a run needs that
    // file. An item that was never saved refuses them all with the same message.
    for (const auto& call : std::vector<std::function<void()>>{[&] { t->Status(); }, [&] { t->ExitCode(); },
                                                                 [&] { t->MostRecentRunTime(); }, [&] { t->Run(); }})
        EXPECT_EQ(messageOf(call), QStringLiteral("Task \"Fresh\" is not activated."));
    // TaskFile() already gives the path at which the item will be saved, though there is no file
    // there yet.
    EXPECT_FALSE(QFile::exists(t->TaskFile()));
    EXPECT_TRUE(commands.systemctlLines().isEmpty());
    EXPECT_EQ(t->AccountName(), t->Creator());

    t->Deactivate(true);
    EXPECT_TRUE(QFile::exists(t->TaskFile()));
    // Qt reports the owner's bits a second time as those of the current user, so mode 0600 shows
    // up as four flags.
    EXPECT_EQ(QFileInfo(t->TaskFile()).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(t->Status(), tsHasNotRun);
    // The number after "@" is the trigger, counted from 1, so a task has one timer unit for each
    // trigger that is timed.
    EXPECT_TRUE(commands.systemctlLines().contains(QStringLiteral("systemctl --user enable --now morvane-task-Fresh@1.timer")));

    // Read and deactivated with saving, unchanged: neither written nor installed again.
    QFile::setPermissions(t->TaskFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QByteArray before = readFile(t->TaskFile());
    // The time stamp shows a rewrite even when the new contents would be the same as the old ones.
    const QDateTime modified = QFileInfo(t->TaskFile()).lastModified();
    // Cleared so that the check for no systemctl lines sees only what the second scheduler does.
    commands.calls.clear();
    auto again = scheduler();
    again->Refresh();
    TTaskItem* same = again->ActivateTask(QStringLiteral("Fresh"));
    same->Activate();
    EXPECT_EQ(same->ApplicationName(), QStringLiteral("/bin/echo"));
    // Reading the task in must not mark it as changed, or the save that follows would write and
    // install it again.
    EXPECT_FALSE(same->IsDirty());
    same->Deactivate(true);
    EXPECT_EQ(QFileInfo(t->TaskFile()).lastModified(), modified);
    EXPECT_TRUE(commands.systemctlLines().isEmpty());

    // A change is saved with mode 0600 even over a file that was readable by others.
    same->SetComment(QStringLiteral("  two\nlines, \"quoted\" \\ kept  "));
    same->Deactivate(true);
    EXPECT_NE(readFile(t->TaskFile()), before);
    // An ordinary rewrite would keep the mode of the existing file, so the readable bit set above
    // would survive it.
    EXPECT_EQ(QFileInfo(t->TaskFile()).permissions() & QFile::ReadOther, 0);
    // Without saving, changes are dropped.
    same->SetParameters(QStringLiteral("dropped"));
    same->Deactivate(false);
    // The item goes back to its last saved values: the parameters are empty again, while the
    // comment saved just before stays.
    EXPECT_EQ(same->Parameters(), QString());
    // Leading and trailing blanks, the line break, the quotes and the backslash must all survive
    // being written and read back.
    EXPECT_EQ(same->Comment(), QStringLiteral("  two\nlines, \"quoted\" \\ kept  "));
}

TEST_F(TaskSchedulerTest, StatusFromStoreStateAndBackend)
{
    auto s = scheduler();
    struct Case {
        const char* trap;
        std::function<void(TTaskItem&)> setup;
        // None means that no state file is written for the case; other values are saved as a
        // runner would leave them.
        TTaskRunState::Result last;
        TTaskStatus status;
    };
    // Against a clock at 4 March noon. The definition outweighs the last result: a disabled task
    // or one whose starts are over is not "ready" even though its last run finished. A logon
    // trigger has no date, so it does not count as used up.
    const Case cases[] = {
        {"never ran", [](TTaskItem&) {}, TTaskRunState::Result::None, tsHasNotRun},
        {"ran", [](TTaskItem&) {}, TTaskRunState::Result::Finished, tsReady},
        {"failed to start", [](TTaskItem&) {}, TTaskRunState::Result::NotStarted, tsReady},
        {"stopped at its limit", [](TTaskItem&) {}, TTaskRunState::Result::Terminated, tsTerminated},
        {"disabled", [](TTaskItem& t) { t.SetEnabled(false); }, TTaskRunState::Result::Finished, tsDisabled},
        {"no triggers", [](TTaskItem& t) { t.Triggers().Clear(); }, TTaskRunState::Result::None, tsNotScheduled},
        {"a weekly trigger without a day", [](TTaskItem& t) { t.Triggers().Items(0)->SetTriggerType(ttWeekly); },
         TTaskRunState::Result::None, tsNoValidTriggers},
        {"a disabled trigger", [](TTaskItem& t) { t.Triggers().Items(0)->SetEnabled(false); }, TTaskRunState::Result::None,
         tsNoValidTriggers},
        {"once, in the past", [](TTaskItem& t) {
             // Turning the daily trigger into a single start on 1 March puts its only run three
             // days behind the clock.
             t.Triggers().Items(0)->SetTriggerType(ttOnce);
             t.Triggers().Items(0)->SetBeginDate(QDate(2024, 3, 1));
         },
         TTaskRunState::Result::Finished, tsNoMoreRuns},
        {"daily until yesterday", [](TTaskItem& t) {
             t.Triggers().Items(0)->SetHasEndDate(true);
             // The end date is 3 March, the day before the clock, so no start is left.
             t.Triggers().Items(0)->SetEndDate(QDate(2024, 3, 3));
         },
         TTaskRunState::Result::None, tsNoMoreRuns},
        {"at logon only", [](TTaskItem& t) { t.Triggers().Items(0)->SetTriggerType(ttAtLogon); }, TTaskRunState::Result::None,
         tsHasNotRun},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        TTaskItem* t = s->CreateNewItem(QStringLiteral("Status %1").arg(++n));
        t->SetApplicationName(QStringLiteral("/bin/true"));
        TTrigger* trigger = t->Triggers().Add(ttDaily);
        // Well before the clock, so that a case starts with a trigger already in force unless it
        // changes that itself.
        trigger->SetBeginDate(QDate(2024, 2, 1));
        // The change has to come before the save, because the status is worked out for the stored
        // task and its installed units.
        c.setup(*t);
        t->Deactivate(true);
        if (c.last != TTaskRunState::Result::None) {
            TTaskRunState st;
            st.result = c.last;
            st.lastStart = QDateTime(QDate(2024, 3, 2), QTime(7, 30));
            // A failing exit code on purpose: a task that ran and failed is still "ready", and a
            // failed run does not have a status of its own.
            st.exitCode = 4;
            // Written straight to the state file behind the item's back. The item still reports it
            // without a refresh, so it reads the file when asked.
            TTaskStore::saveState(t->TaskFile(), st);
            EXPECT_EQ(t->MostRecentRunTime(), st.lastStart);
            EXPECT_EQ(t->ExitCode(), 4u);
        } else {
            EXPECT_FALSE(t->MostRecentRunTime().isValid());
            EXPECT_EQ(RunTimeText(t->MostRecentRunTime()), QStringLiteral("Never"));
        }
        EXPECT_EQ(t->Status(), c.status) << TaskStatusText(t->Status()).toStdString();
    }
    // Running: a run holds the task's lock, alone or beside others (parallel runs).
    TTaskItem* running = addTask(*s, QStringLiteral("Running"));
    // An exclusive lock is a single run, a shared one leaves room for parallel runs. The lock
    // object lives inside the loop, so the first is released before the second is tried.
    for (const FileLock::Mode mode : {FileLock::Mode::Exclusive, FileLock::Mode::Shared}) {
        FileLock lock;
        ASSERT_TRUE(lock.tryLock(TTaskStore::lockFileOf(running->TaskFile()), mode, TTaskStore::kRunSlot));
        EXPECT_EQ(running->Status(), tsRunning);
    }
    {
        // Queued: starts wait for the run going on to end ("queue", "stop existing"), each
        // holding a slot of its own; the run still goes on.
        const QString lockFile = TTaskStore::lockFileOf(running->TaskFile());
        // Separate lock objects, since each waiting start holds a place of its own beside the run.
        FileLock run, waiting[2];
        ASSERT_TRUE(run.tryLock(lockFile, FileLock::Mode::Exclusive, TTaskStore::kRunSlot));
        EXPECT_EQ(running->StatusText(), QStringLiteral("Running"));
        ASSERT_TRUE(waiting[0].tryLock(lockFile, FileLock::Mode::Exclusive, TTaskStore::kQueueSlot));
        // A waiting start does not change the status while the run goes on; only the text tells of
        // it.
        EXPECT_EQ(running->Status(), tsRunning);
        EXPECT_EQ(running->StatusText(), QStringLiteral("Running; 1 start queued"));
        // Five places further on, with empty ones in between. The count must go by the slots that
        // are held, not by the highest one or by the first gap.
        ASSERT_TRUE(waiting[1].tryLock(lockFile, FileLock::Mode::Exclusive, TTaskStore::kQueueSlot + 5));
        EXPECT_EQ(running->StatusText(), QStringLiteral("Running; 2 starts queued"));
        // The run gone, a start about to take it on.
        run.unlock();
        // With the run slot free and queue slots still held, the task is neither running nor idle,
        // so it has this status of its own.
        EXPECT_EQ(running->Status(), ts2Queued);
        EXPECT_EQ(running->StatusText(), QStringLiteral("Queued"));
    }
    FileLock state;  // the state's lock is no run
    // State and runs use different slots of one lock file; without that, the short lock taken to
    // write the state would show up as a run.
    ASSERT_TRUE(state.tryLock(TTaskStore::lockFileOf(running->TaskFile()), FileLock::Mode::Exclusive, TTaskStore::kStateSlot));
    EXPECT_NE(running->Status(), tsRunning);
    state.unlock();
    // Not scheduled: its units went missing.
    QFile::remove(unitFolder() + QStringLiteral("/morvane-task-Running@1.timer"));
    EXPECT_EQ(running->Status(), tsNotScheduled);
    // The next start is worked out from the triggers and not asked of the timer, so it is still
    // known when the unit is missing. Today's 07:30 has passed, which gives 5 March.
    EXPECT_EQ(running->NextRunTime(), QDateTime(QDate(2024, 3, 5), QTime(7, 30)));

    // The index is the numeric value of the status, so the order here has to match the order of
    // the enumerators.
    const char* const texts[] = {"Ready", "Running", "Disabled", "Has not run", "No more runs", "Not scheduled", "Terminated",
                                 "No valid triggers"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(TaskStatusText(TTaskStatus(i)), QString::fromLatin1(texts[i]));
}

// Needs no store or scheduler: it fills a state by hand and checks the words made from it.
TEST(TaskResult, HowTheLastRunEndedInWords)
{
    using R = TTaskRunState::Result;
    // The kind of result decides which field is used. A signal goes before the exit code, so 137
    // with signal 9 reads "ended by signal 9". A failed start shows its message, and its exit code
    // 127 is left out.
    const struct {
        R result;
        int exitCode, signal;
        const char* message;
        const char* text;
    } cases[] = {
        {R::None, 0, 0, "", ""},                      // has not run
        {R::Running, 0, 0, "", ""},                   // the status says it
        {R::Finished, 0, 0, "", "Succeeded"},
        {R::Finished, 2, 0, "", "Failed: exit code 2"},  // a session file that does not exist
        {R::Finished, 137, 9, "", "Failed: ended by signal 9"},
        {R::Terminated, 143, 15, "stopped at the run-time limit", "Stopped: time limit"},
        {R::NotStarted, 127, 0, "execve: No such file or directory", "Did not start: execve: No such file or directory"},
    };
    for (const auto& c : cases) {
        TTaskRunState state;
        state.result = c.result;
        state.exitCode = c.exitCode;
        state.signal = c.signal;
        state.message = QString::fromLatin1(c.message);
        EXPECT_EQ(TaskResultText(state), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST_F(TaskSchedulerTest, DeleteRemovesFileAndUnitsAndReportsWhatStays)
{
    auto s = scheduler();
    addTask(*s, QStringLiteral("Gone"));
    // The path is taken while the task exists, so that the files can be checked after it has been
    // deleted.
    const QString file = s->Store().fileOf(QStringLiteral("Gone"));
    // Even a default state creates the file, which gives the deletion a state to remove.
    TTaskStore::saveState(file, TTaskRunState{});
    commands.calls.clear();
    s->DeleteTask(QStringLiteral("Gone"));
    // The list is compared whole: the timer is disabled while its unit is still known, and the
    // user manager is told to reload once after that.
    EXPECT_EQ(commands.systemctlLines(), (QStringList{QStringLiteral("systemctl --user disable --now morvane-task-Gone@1.timer"),
                                                      QStringLiteral("systemctl --user daemon-reload")}));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(TTaskStore::stateFileOf(file)));
    // No unit may be left over, neither the timer nor a service that belonged to it.
    EXPECT_TRUE(QDir(unitFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(s->ActivateTask(QStringLiteral("Gone")), nullptr);

    // Not listed (no refresh): still deleted.
    addTask(*scheduler(), QStringLiteral("Unlisted"));
    // The task was saved by another, temporary scheduler, so this one finds it in the store and
    // not in its own list.
    s->DeleteTask(QStringLiteral("Unlisted"));
    EXPECT_FALSE(s->Store().exists(QStringLiteral("Unlisted")));

    // A task whose units cannot be removed is reported by name and stays whole.
    addTask(*s, QStringLiteral("Stuck"));
    // Makes the fake runner fail commands of this form, as if the user manager refused to disable
    // the timer.
    commands.failing = QStringLiteral("systemctl --user disable");
    const QString m = messageOf([&] { s->DeleteTask(QStringLiteral("Stuck")); });
    EXPECT_TRUE(m.startsWith(QStringLiteral("Could not delete task \"Stuck\": systemctl --user disable --now "))) << m.toStdString();
    // Units go before files. When that first step fails, the deletion stops, and a task that may
    // still be started keeps its file.
    EXPECT_TRUE(s->Store().exists(QStringLiteral("Stuck")));
    // The failure stays switched on until it is cleared, and the deletions below would otherwise
    // stop for the wrong reason.
    commands.failing.clear();
    EXPECT_EQ(messageOf([&] { s->DeleteTask(QStringLiteral("Nowhere")); }),
              QStringLiteral("Could not delete task \"Nowhere\": there is no such task."));
    // A task file that cannot be removed (its folder is read-only) is reported too.
    addTask(*s, QStringLiteral("Locked in"));
    // Removing a file takes write permission on its folder, not on the file itself, so the folder
    // is what gets locked.
    QFile::setPermissions(s->Store().folder(), QFile::ReadOwner | QFile::ExeOwner);
    const QString m2 = messageOf([&] { s->DeleteTask(QStringLiteral("Locked in")); });
    // Restored before the result is checked, because the next part stores a task in this folder
    // again and the temporary home has to be cleared at the end.
    QFile::setPermissions(s->Store().folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() != 0) {  // root may remove it anyway
        EXPECT_TRUE(m2.startsWith(QStringLiteral("Could not delete task \"Locked in\": cannot remove \""))) << m2.toStdString();
    }
    // The task file goes last, so what stays is a whole task: a state that cannot be removed
    // (a folder holding a file in its place, which not even root unlinks) keeps the task.
    addTask(*s, QStringLiteral("Half"));
    const QString half = s->Store().fileOf(QStringLiteral("Half"));
    // A folder now stands where the state file belongs. Unlinking fails on a folder, and this one
    // is not empty either.
    ASSERT_TRUE(QDir().mkpath(TTaskStore::stateFileOf(half) + QStringLiteral("/inside")));
    const QString m3 = messageOf([&] { s->DeleteTask(QStringLiteral("Half")); });
    EXPECT_TRUE(m3.startsWith(QStringLiteral("Could not delete task \"Half\": cannot remove \"%1\"").arg(TTaskStore::stateFileOf(half))))
        << m3.toStdString();
    // The state is removed before the task file, so a failure there leaves a task that can still
    // be listed and deleted again.
    EXPECT_TRUE(s->Store().exists(QStringLiteral("Half")));
}

TEST_F(TaskSchedulerTest, UserHostLingeringAndTheFlagsABackendApplies)
{
    // The names shown come from the setup when it gives them, else from the system.
    EXPECT_EQ(scheduler()->UserName(), currentUserName());
    // Filled by hand and not by scheduler(), because the host and user names have to be given
    // before the scheduler is made.
    TTaskScheduler::Setup setup;
    setup.configHome = home.configHome();
    setup.commands = &commands;
    setup.clock = &clock;
    setup.hostName = QStringLiteral("ledger.example.test");
    setup.userName = QStringLiteral("clerk");
    TTaskScheduler named(setup);
    named.SetActive(true);
    EXPECT_EQ(named.TargetComputer(), QStringLiteral("ledger.example.test"));
    EXPECT_EQ(named.CreateNewItem(QStringLiteral("Mine"))->Creator(), QStringLiteral("clerk"));
    // No account was ever set on the item, so its account name is that of its creator.
    EXPECT_EQ(named.ActivateTask(QStringLiteral("Mine"))->AccountName(), QStringLiteral("clerk"));

    struct Case {
        const char* answer;  // loginctl's output; empty: it fails with the error
        const char* error;
        TLingerState state;
        const char* why;
    };
    // Three outcomes: on, off, and unknown with a reason. An error is only "off" if it says that
    // the user is unknown to the login manager; a failure to reach the bus or an odd answer must
    // not pass for a plain "no".
    const Case cases[] = {
        {"yes", "", TLingerState::On, ""},
        {"no", "", TLingerState::Off, ""},
        // A user neither logged in nor lingering is unknown to the login manager: not lingering.
        {"", "Failed to get user: User ID 1000 is not logged in or lingering", TLingerState::Off, ""},
        {"", "Failed to connect to bus: Host is down", TLingerState::Unknown, "Failed to connect to bus: Host is down"},
        {"maybe", "", TLingerState::Unknown, "loginctl answered \"maybe\""},
    };
    for (const Case& c : cases) {
        commands.linger = c.answer;
        commands.lingerError = c.error;
        // Cleared so that the last call checked below is the one made by this case and not by the
        // one before.
        commands.calls.clear();
        QString why;
        EXPECT_EQ(named.LingerState(&why), c.state) << c.answer << c.error;
        // The reason stays empty for a clear answer, also where loginctl failed and that failure
        // was read as "off".
        EXPECT_EQ(why, QString::fromLatin1(c.why)) << c.answer << c.error;
        EXPECT_EQ(commands.calls.back().line(), QStringLiteral("loginctl show-user clerk --property=Linger --value"));
    }

    // The runner acts alike on either backend; waking the computer and "Start Only when user
    // logged on" are kept, never applied.
    for (const char* backend : {"systemd", "crontab"}) {
        ScopedTestHome forced;
        QDir().mkpath(forced.configHome() + QStringLiteral("/Morvane"));
        tasktest::writeFile(forced.configHome() + QStringLiteral("/Morvane/config.ini"),
                            QByteArray("[Tasks]\nBackend=") + backend + '\n');
        auto s = scheduler();
        // Stops the test if the forced backend was not taken, since the loop below would otherwise
        // check one backend twice.
        ASSERT_EQ(s->Backend()->name(), QString::fromLatin1(backend));
        // Goes through the flags by number in both directions: those listed must be applied, and
        // the others must be reported as not applied.
        for (int f = tfvAllowDemandStart; f <= tfvNeedLogon; ++f)
            EXPECT_EQ(s->AppliesVistaFlag(TTaskVistaFlag(f)), kAppliedFlags.contains(f)) << backend << " flag " << f;
    }
}

TEST_F(TaskSchedulerTest, TriggerTextsUnderAFixedLocale)
{
    // Starts from the US settings and replaces the parts that the texts use, so the results do not
    // depend on the machine's own locale.
    LocaleSettings de = LocaleSettings::enUS();
    de.dateSeparator = u'.';
    // The slashes stand for the date separator and not for themselves, so 5 March 2024 comes out
    // as 05.03.2024.
    de.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    de.longTimeFormat = QStringLiteral("hh:nn:ss");
    de.longDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    ScopedLocaleSettings locale(de);
    auto s = scheduler();
    TTaskItem* t = s->CreateNewItem(QStringLiteral("Texts"));
    EXPECT_EQ(t->TriggerString(), QStringLiteral("Task not scheduled"));
    QStringList lines;
    t->Triggers().GetTriggerStrings(lines);
    // The list form of an empty schedule has angle brackets around it, unlike the single text
    // above.
    EXPECT_EQ(lines, QStringList{QStringLiteral("<Task not scheduled>")});

    struct Case {
        TTriggerType type;
        TTriggerDetails details;
        const char* text;
    };
    // The details are the day interval, week interval, weekday bits, day-of-month bits, month bits
    // and week of the month. Weekdays 2 | 32 are Monday and Friday, since Sunday is 1; day bits 0
    // and 30 are days 1 and 31; months 1 | 4 | 2048 are 1, 3 and 12.
    const Case cases[] = {
        {ttOnce, {}, "At 07:30:00 on 05.03.2024"},
        {ttDaily, {1, 1, 0, 0, 0, 1}, "At 07:30:00 every day"},
        {ttDaily, {3, 1, 0, 0, 0, 1}, "At 07:30:00 every 3 days"},
        {ttWeekly, {1, 1, 2 | 32, 0, 0, 1}, "At 07:30:00 every Montag, Freitag of every week, starting 05.03.2024"},
        {ttWeekly, {1, 2, 1, 0, 0, 1}, "At 07:30:00 every Sonntag of every 2 weeks, starting 05.03.2024"},
        {ttMonthlyDate, {1, 1, 0, 1u | (1u << 30), 1 | 4 | 2048, 1}, "At 07:30:00 on day 1, 31 of month 1, 3, 12, starting 05.03.2024"},
        {ttMonthlyDow, {1, 1, 4, 0, 1 | 4, wwLast}, "Runs at 07:30:00 on the Last Dienstag of month 1, 3, starting 05.03.2024"},
        {ttAtStartup, {}, "On system startup"},
        {ttAtLogon, {}, "At logon (any user)"},
        {ttOnIdle, {}, "When computer is idle"},
        {ttOnConnect, {}, "At connect to user session (any user)"},
        {ttOnDisconnect, {}, "At disconnect from user session (any user)"},
        {ttOnLock, {}, "At session lock (any user)"},
        {ttOnUnlock, {}, "At session unlock (any user)"},
    };
    for (const Case& c : cases) {
        TTrigger* tr = t->Triggers().Add(c.type);
        tr->SetBeginDate(QDate(2024, 3, 5));
        // 45 seconds are given, yet the texts say 07:30:00: a start time is kept to the minute.
        tr->SetStartTime(QTime(7, 30, 45));
        tr->SetDetails(c.details);
        EXPECT_EQ(tr->AsString(), QString::fromUtf8(c.text));
    }
    // An unknown type adds no trigger, so the count below is still the 14 of the table.
    EXPECT_EQ(t->Triggers().Add(ttUnknown), nullptr);
    EXPECT_EQ(t->Triggers().Count(), 14);
    // One trigger would be described in words; with several the single text only says so, and the
    // list has the details.
    EXPECT_EQ(t->TriggerString(), QStringLiteral("Multiple schedule times"));
    t->Triggers().GetTriggerStrings(lines);
    // Entries are numbered from 1, so index 2 is number 3. The placeholder read earlier is gone,
    // which shows that the list is filled anew and not added to.
    EXPECT_EQ(lines.value(2), QStringLiteral("3. At 07:30:00 every 3 days"));
    EXPECT_EQ(messageOf([&] { t->Triggers().Items(14); }), QStringLiteral("Trigger index out of bounds (14)"));

    // An interval of 0 is stored as 1; the week of the month is 1 to 5 everywhere.
    t->Triggers().Items(1)->SetDetails({0, 0, 0, 0, 0, wwFirst});
    // The weeks arrive as a bit mask and are stored as one week of the month; this replaces the
    // "last" from the table by the second.
    t->Triggers().Items(6)->SetVistaMonthlyDOWWeeks(1u << tvmdowSecond);
    EXPECT_EQ(t->Triggers().Items(6)->Details().whichWeek, wwSecond);
    t->Triggers().Items(2)->SetEnabled(false);  // that trigger alone
    t->Deactivate(true);
    auto again = scheduler();
    // Read by a second scheduler, so the checks that follow see what was stored and not what the
    // first one holds in memory.
    TTaskItem* back = again->ActivateTask(QStringLiteral("Texts"));
    // The 0 set above has become 1, since a rhythm of zero days could not be followed.
    EXPECT_EQ(back->Triggers().Items(1)->Details().daysInterval, 1u);
    EXPECT_EQ(back->Triggers().Items(6)->VistaMonthlyDOWWeeks(), 1u << tvmdowSecond);
    EXPECT_FALSE(back->Triggers().Items(2)->Enabled());
    EXPECT_TRUE(back->Enabled());
    // Position 8 was the logon trigger in the table too, so the order of the triggers is kept, as
    // is a kind that has no date.
    EXPECT_EQ(back->Triggers().Items(8)->AsString(), QStringLiteral("At logon (any user)"));
}

TEST_F(TaskSchedulerTest, ActionFlagsTimeSettingsAndRun)
{
    auto s = scheduler();
    TTaskItem* t = s->CreateNewItem(QStringLiteral("Settings"));
    // A task without an action reads as this word and not as an empty text.
    EXPECT_EQ(t->ApplicationName(), QStringLiteral("Empty"));
    EXPECT_EQ(t->ActionsCount(), 0);
    QStringList details, kinds;
    t->GetTasksLists(details, kinds);
    EXPECT_TRUE(kinds.isEmpty());
    t->InsertAction(kExecAction);
    EXPECT_EQ(t->CurrentAction(), 0);  // reached by its index
    // With no action chosen the setter goes to the first one and makes it current, which is why
    // the index becomes 1.
    t->SetApplicationName(QStringLiteral("/usr/bin/env"));  // the first action when none is chosen
    EXPECT_EQ(t->CurrentAction(), 1);
    t->GetTasksLists(details, kinds);
    EXPECT_EQ(kinds, QStringList{QStringLiteral("Start a programm")});
    EXPECT_EQ(details, QStringList{QStringLiteral("/usr/bin/env")});

    // An e-mail and a message after the program; each reached as the current action.
    t->InsertAction(kEmailAction);
    t->InsertAction(kMessageAction);
    t->InsertAction(5);  // a COM handler has no meaning here
    // Stops the test here if the count is off, because the indexes 2 and 3 used below rely on
    // three actions.
    ASSERT_EQ(t->ActionsCount(), 3);
    // 0 means that no action is chosen. With several actions the name then reads as a general
    // text, and a mail setter has nothing to write to.
    t->SetCurrentAction(0);
    EXPECT_EQ(t->ApplicationName(), QStringLiteral("Multiple actions"));
    t->SetMailSendTo(QStringLiteral("nowhere"));  // no action chosen: nothing written
    // Actions are counted from 1, so this is the e-mail behind the program.
    t->SetCurrentAction(2);
    EXPECT_EQ(t->ApplicationName(), QStringLiteral("Send e-mail"));
    t->SetMailSendTo(QStringLiteral("ops@example.com"));
    t->SetMailSubject(QStringLiteral("Import done"));
    t->SetMailServer(QStringLiteral("mail:25"));
    EXPECT_EQ(t->MessTitle(), QString());  // of another kind: reads empty
    // Reading a field of another kind gives an empty text, but writing one raises an error, so
    // that a value is not lost unnoticed.
    EXPECT_TRUE(messageOf([&] { t->SetMessTitle(QStringLiteral("x")); }).contains(QStringLiteral("is not to display message")));
    t->SetCurrentAction(3);
    t->SetMessTitle(QStringLiteral("Done"));
    t->SetMessText(QStringLiteral("Rows: 1000"));
    // Emptied first, so that entries from the earlier call cannot end up in the comparison.
    details.clear();
    kinds.clear();
    t->GetTasksLists(details, kinds);
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("Start a programm"), QStringLiteral("Send e-mail"),
                                  QStringLiteral("Display message")}));
    EXPECT_EQ(details, (QStringList{QStringLiteral("/usr/bin/env"), QStringLiteral("ops@example.com Import done"),
                                    QStringLiteral("Done")}));
    // Valid positions are 1 to 3; 0 and 4 lie just outside on either side and are ignored without
    // an error.
    t->RemoveAction(0);
    t->RemoveAction(4);
    EXPECT_EQ(t->ActionsCount(), 3);

    struct Limit {
        quint32 ms;
        const char* stored;
        quint32 readBack;
    };
    // The limit is stored in whole minutes: 90000 ms is a minute and a half and becomes PT1M,
    // which reads back as 60000. The largest value stands for no limit and is stored as PT0S.
    // 59000 ms rounds down to zero minutes and so also reads back as no limit.
    const Limit limits[] = {{90000, "PT1M", 60000},
                            {3600000, "PT1H0M", 3600000},
                            {86400000, "P1DT0H0M", 86400000},
                            {0xFFFFFFFFu, "PT0S", 0xFFFFFFFFu},
                            {59000, "PT0M", 0xFFFFFFFFu}};
    std::array<QString, 6> times;
    for (const Limit& l : limits) {
        t->SetMaxRunTime(l.ms);
        t->GetTimeProperties(times);
        EXPECT_EQ(times[0], QString::fromLatin1(l.stored)) << l.ms;
        EXPECT_EQ(t->MaxRunTime(), l.readBack) << l.ms;
    }
    // Six texts in a fixed order, each different from the others, so that two exchanged places
    // would be noticed. The third is a plain count and not a duration.
    t->SetTimeProperties({QStringLiteral("PT12H"), QStringLiteral("PT15M"), QStringLiteral("3"), QStringLiteral("P90D"),
                          QStringLiteral("PT10M"), QStringLiteral("PT1H")});
    const std::array<QString, 6> stored{QStringLiteral("PT12H"), QStringLiteral("PT15M"), QStringLiteral("3"),
                                        QStringLiteral("P90D"), QStringLiteral("PT10M"), QStringLiteral("PT1H")};
    t->GetTimeProperties(times);
    EXPECT_EQ(times, stored);
    // The restart count has to be a number. The refused call must not change anything either: the
    // values set before it are read back at the end.
    EXPECT_THROW(t->SetTimeProperties({QString(), QString(), QStringLiteral("three"), QString(), QString(), QString()}), EConvertError);

    // Every flag is kept, each on its own: on demand switched off, the other twelve each on.
    const TTaskVistaFlags offered = kOfferedVistaFlags & ~VistaFlag(tfvAllowDemandStart);
    // What a new task starts with: run on demand and hard termination are allowed, and the task is
    // enabled.
    EXPECT_EQ(t->VistaFlags(), VistaFlag(tfvAllowDemandStart) | VistaFlag(tfvAllowHardTerminate) | VistaFlag(tfvEnabled))
        << "a new task";
    t->SetVistaFlags(offered);
    EXPECT_EQ(t->VistaFlags(), offered);
    for (int f = 0; f < kVistaFlagCount; ++f) {
        // Setting one flag alone shows that the others are switched off and that no two of them
        // share a place; setting them together could not show that.
        t->SetVistaFlags(VistaFlag(TTaskVistaFlag(f)));
        EXPECT_EQ(t->VistaFlags(), VistaFlag(TTaskVistaFlag(f))) << "flag " << f << " alone";
    }
    // The loop ended with a single flag set, so the full set has to be put back before the save.
    t->SetVistaFlags(offered);
    // The wording is the reverse of the flag's name: the flag forbids a start on battery, and its
    // text speaks of a start on AC power.
    EXPECT_EQ(VistaFlagText(tfvDisallowStartIfOnBatteries), QStringLiteral("Start if the computer is on AC power"));
    EXPECT_EQ(VistaFlagText(tfvRunOnlyIfNetworkAvailable), QStringLiteral("Start if the connection Avaible"));
    EXPECT_EQ(VistaFlagText(tfvStartWhenAvailable), QStringLiteral("Start as soon as possible"));

    EXPECT_EQ(t->TaskInstancesPolicy(), tipIgnoreNew) << "a new task";
    t->SetTaskInstancesPolicy(tipQueue);
    EXPECT_EQ(t->TaskInstancesPolicy(), tipQueue);

    // One byte more than 65535 is refused, and the message gives the size.
    EXPECT_TRUE(messageOf([&] { t->SetBinaryData(QByteArray(65536, 'x')); }).contains(QStringLiteral("65536 bytes")));
    // The length is passed because the data starts with a zero byte, at which a plain C string
    // would end. The ten bytes are two control bytes, a blank, six letters and a line break.
    t->SetBinaryData(QByteArray("\x00\x01 binary\n", 10));
    t->Triggers().Add(ttDaily);
    t->Deactivate(true);
    auto again = scheduler();
    TTaskItem* back = again->ActivateTask(QStringLiteral("Settings"));
    EXPECT_EQ(back->GetBinaryData(), QByteArray("\x00\x01 binary\n", 10));
    EXPECT_EQ(back->VistaFlags(), offered);
    EXPECT_EQ(back->TaskInstancesPolicy(), tipQueue);
    back->GetTimeProperties(times);
    EXPECT_EQ(times, stored);
    EXPECT_EQ(back->Definition().actions, t->Definition().actions);
    // systemd makes up for a start missed while the machine was off only if the timer has this
    // line; it stands for the "start when available" flag in the set.
    EXPECT_TRUE(readFile(unitFolder() + QStringLiteral("/morvane-task-Settings@1.timer")).contains("Persistent=true"));

    // Run now of a task the runner would not start says so, and starts nothing.
    commands.calls.clear();
    // Refused by the item itself, before a command is issued. The runner would turn the start down
    // as well, but in another process, where the user would not see why.
    EXPECT_EQ(messageOf([&] { back->Run(); }),
              QStringLiteral("Could not run task \"Settings\": \"Allow task to be run on demand\" is off in its settings."));
    // The demand flag is allowed again first, so that the next refusal can only be due to the task
    // being disabled.
    back->SetVistaFlags(offered | VistaFlag(tfvAllowDemandStart));
    back->SetEnabled(false);
    back->Deactivate(true);
    EXPECT_EQ(messageOf([&] { back->Run(); }), QStringLiteral("Could not run task \"Settings\": it is disabled."));
    // Covers both refusals: saving the changed task did issue systemctl commands, but none of them
    // starts anything.
    EXPECT_TRUE(commands.systemctlLines().filter(QStringLiteral(" start ")).isEmpty());
    back->SetEnabled(true);
    back->Deactivate(true);
    // Drops the commands of the save, so that the list compared below holds the start alone.
    commands.calls.clear();
    back->Run();
    // The 0 after "@" is the trigger number of a run on demand. With --no-block the call returns
    // at once and does not wait for the task to end.
    EXPECT_EQ(commands.systemctlLines(), QStringList{QStringLiteral("systemctl --user start --no-block morvane-task-Settings@0-<time>.service")});

    // Under cron, run now starts the runner on its own.
    commands.systemdAnswers = false;
    // The backend is chosen when a scheduler opens, so it takes a new one to get cron; those
    // opened before stay with systemd.
    auto cron = scheduler();
    EXPECT_EQ(cron->Backend()->name(), QStringLiteral("crontab"));
    cron->ActivateTask(QStringLiteral("Settings"))->Run();
    ASSERT_EQ(commands.detached.size(), 1u);
    EXPECT_EQ(commands.detached[0].program, tasktest::runnerBinary());
    // The runner gets the task file and trigger 0. Cron has no "start now" of its own, so the
    // runner is launched as a detached process.
    EXPECT_EQ(commands.detached[0].arguments, (QStringList{back->TaskFile(), QStringLiteral("0")}));
}

TEST_F(TaskSchedulerTest, RefreshRemovesExpiredTasks)
{
    auto s = scheduler();
    TTaskItem* t = s->CreateNewItem(QStringLiteral("Old"));
    t->SetApplicationName(QStringLiteral("/bin/true"));
    TTrigger* once = t->Triggers().Add(ttOnce);
    // From 1 January to the clock's 4 March is 63 days, well past the 30-day delay set below, and
    // the task has never run.
    once->SetBeginDate(QDate(2024, 1, 1));
    std::array<QString, 6> times;
    // All six texts are read, one is replaced and the whole set is written back, so the other five
    // keep their values.
    t->GetTimeProperties(times);
    times[tsDeleteExpiredTaskAfter] = QStringLiteral("P30D");
    t->SetTimeProperties(times);
    t->Deactivate(true);
    addTask(*s, QStringLiteral("Current"));
    s->Refresh();
    // Stops the test before the first item is read, as the list could be empty or still hold both
    // tasks.
    ASSERT_EQ(s->Count(), 1);
    EXPECT_EQ(s->Items(0)->Name(), QStringLiteral("Current"));
    // The expired task is gone from the store as well and not just left out of the list.
    EXPECT_FALSE(s->Store().exists(QStringLiteral("Old")));
}

}  // namespace
