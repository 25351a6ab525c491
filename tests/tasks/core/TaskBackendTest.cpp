// The two backends through the fake CommandRunner (no real systemctl or crontab is ever run):
// golden units checked by systemd-analyze verify, names escaped within systemd's limit, the
// session watcher's autostart entry and user service, the crontab's marked block, paths no
// line can carry, and the choice of backend.
#include "TaskTestSupport.h"

#include "foundation/UParameterUtil.h"
#include "tasks/core/UTaskBackend.h"
#include "tasks/core/UTaskErrors.h"
#include "tasks/core/UTaskSettings.h"
#include "tasks/core/UTaskStore.h"

#include <QDirIterator>

#include <memory>

namespace {

using tasktest::FakeCommandRunner;
using tasktest::readFile;
using tasktest::runnerBinary;

// Runs the systemd and crontab backends against a fake that records commands, and compares the
// unit files, autostart entries, crontab text and command lines they produce. daily(), taskWith()
// and everyKind() build the tasks; a trigger's place in the task, counted from 1, is the number
// that shows up in timer names and runner arguments. The fixtures pair a temporary home with one
// fake and one backend, and tests clear the recorded calls before the step they look at. Later
// tests cover path refusal, quoting, and how a backend is chosen from what answers and from the
// settings.
TTriggerRecord daily(int hour = 7, int minute = 30)
{
    TTriggerRecord t;
    t.type = ttDaily;
    t.beginDate = QDate(2024, 3, 1);
    t.startHour = hour;
    t.startMinute = minute;
    return t;
}

// The list is taken by value and moved in, so callers can pass a braced list and keep their own
// records.
TTaskDefinition taskWith(std::vector<TTriggerRecord> triggers)
{
    TTaskDefinition d;
    d.programForEdit().path = QStringLiteral("/bin/true");
    d.triggers = std::move(triggers);
    return d;
}

// The order of the list matters: it gives once number 1, daily 2, weekly 3, the monthly kinds 4 to
// 6, startup 7 and logon 8, and the golden test looks for its files by these numbers. A new kind
// put in the middle would shift every expectation after it.
TTaskDefinition everyKind()
{
    TTriggerRecord once = daily();
    once.type = ttOnce;
    once.beginDate = QDate(2024, 3, 5);
    TTriggerRecord weekly = daily();
    weekly.type = ttWeekly;
    // Bit n stands for weekday n with Sunday as 0, so 2 | 32 sets bits 1 and 5: Monday and Friday.
    weekly.daysOfWeek = 2 | 32;
    TTriggerRecord monthly = daily();
    monthly.type = ttMonthlyDate;
    // Month bits start at January as bit 0, so 1 | 4 is January and March. Day bits start at the
    // 1st, so bit 30 is the 31st.
    monthly.months = 1 | 4;
    monthly.daysOfMonth = 1u << 30;
    TTriggerRecord secondTue = daily();
    secondTue.type = ttMonthlyDow;
    secondTue.daysOfWeek = 4;
    secondTue.months = 1 | 4;
    secondTue.whichWeek = wwSecond;
    // Copied after weekday and months are set, so the two records differ in nothing but the week.
    TTriggerRecord lastTue = secondTue;
    lastTue.whichWeek = wwLast;
    TTriggerRecord startup = daily();
    startup.type = ttAtStartup;
    TTriggerRecord logon = daily();
    logon.type = ttAtLogon;
    return taskWith({once, daily(), weekly, monthly, secondTue, lastTue, startup, logon});
}

// Members are built in the order they are declared: the temporary home first, then the fake and
// the configuration path, and last the backend that is given them. Moving the backend up would
// hand it members not yet built.
class SystemdBackendTest : public ::testing::Test {
protected:
    ScopedTestHome home;
    FakeCommandRunner commands;
    QString configHome = home.configHome();
    TSystemdUserBackend backend{commands, runnerBinary(), configHome};
    // Composes a path only. Tests that need the task on disk save it through a TTaskStore.
    QString taskFile(const QString& name) const { return home.path() + QStringLiteral("/store/") + name + QStringLiteral(".job"); }

    // Empty error output is demanded as well as exit code 0, so a unit that systemd-analyze
    // accepts with a warning still fails the test.
    void expectVerified(const QString& unitFile)
    {
        const tasktest::AnalyzeResult r = tasktest::systemdAnalyze({QStringLiteral("verify"), QStringLiteral("--man=no"), unitFile});
        EXPECT_EQ(r.exitCode, 0) << unitFile.toStdString() << "\n" << r.err.toStdString();
        EXPECT_EQ(r.err.trimmed(), QString()) << unitFile.toStdString();
    }
};

TEST_F(SystemdBackendTest, GoldenUnitsOfEveryKind)
{
    const QString file = taskFile(QStringLiteral("Nightly orders"));
    const TTaskDefinition task = everyKind();
    TTaskStore(QFileInfo(file).absolutePath()).save(QStringLiteral("Nightly orders"), task);
    backend.install(file, task);

    // The doubled backslash is C++ spelling; the file name on disk holds \x20, which is how
    // systemd writes a blank inside a unit name.
    const QString base = backend.unitFolder() + QStringLiteral("/morvane-task-Nightly\\x20orders");
    // One template service serves all the triggers: systemd replaces %i with the text after the
    // "@", so the runner learns which trigger fired. QString::arg fills %1 and %2 and leaves %i
    // alone, as no digit follows its percent sign.
    EXPECT_EQ(QString::fromUtf8(readFile(base + QStringLiteral("@.service"))),
              QStringLiteral("[Unit]\nDescription=Morvane task \"Nightly orders\"\n\n[Service]\nType=oneshot\n"
                             "TimeoutStartSec=infinity\nKillMode=mixed\nExecStart=\"%1\" \"%2\" \"%i\"\n")
                  .arg(runnerBinary(), file));
    // Entry n - 1 belongs to trigger n. The second Tuesday of a month falls on day 8 to 14, hence
    // 08..14. In the last entry "~" counts back from the month's end, and 07/1 takes each of its
    // last seven days, one of which is a Tuesday.
    const char* const calendars[] = {"2024-03-05 07:30:00",         "*-*-* 07:30:00",           "Mon,Fri *-*-* 07:30:00",
                                     "*-01,03-31 07:30:00",         "Tue *-01,03-08..14 07:30:00", "Tue *-01,03~07/1 07:30:00"};
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(QString::fromUtf8(readFile(base + QStringLiteral("@%1.timer").arg(n))),
                  QStringLiteral("[Unit]\nDescription=Morvane task \"Nightly orders\", trigger %1\n\n[Timer]\nOnCalendar=%2\n\n"
                                 "[Install]\nWantedBy=timers.target\n")
                      .arg(n)
                      .arg(QString::fromLatin1(calendars[n - 1])));
    }
    // A startup trigger has no clock time to wait for, so the 07:30 that daily() gave it doesn't
    // appear.
    EXPECT_EQ(QString::fromUtf8(readFile(base + QStringLiteral("@7.timer"))),
              QStringLiteral("[Unit]\nDescription=Morvane task \"Nightly orders\", trigger 7\n\n[Timer]\nOnBootSec=1min\n\n"
                             "[Install]\nWantedBy=timers.target\n"));
    // Logon: no timer, and no entry of its own: the session watcher starts it.
    EXPECT_FALSE(QFile::exists(base + QStringLiteral("@8.timer")));
    EXPECT_FALSE(QFile::exists(configHome + QStringLiteral("/autostart/morvane-task-Nightly\\x20orders.desktop")));

    const QString unit = QStringLiteral("morvane-task-Nightly\\x20orders@%1.timer");
    // The reload comes first so that systemd knows the new files before it is asked to enable
    // them. Timers 1 to 6 are also started at once, but timer 7 is only enabled: OnBootSec=1min is
    // already past on a machine that has been up longer, so starting it now would run the task
    // straight away.
    EXPECT_EQ(commands.systemctlLines(),
              (QStringList{QStringLiteral("systemctl --user daemon-reload"),
                           QStringLiteral("systemctl --user enable --now ") +
                               QStringList{unit.arg(1), unit.arg(2), unit.arg(3), unit.arg(4), unit.arg(5), unit.arg(6)}.join(u' '),
                           QStringLiteral("systemctl --user enable ") + unit.arg(7),
                           QStringLiteral("systemctl --user enable --now morvane-task-watch.service")}));
    EXPECT_TRUE(backend.isInstalled(file, task));
    // The numbered services have no files of their own; systemd finds the template behind each
    // name. Checking them by number therefore tests the template with its instance filled in.
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        expectVerified(base + QStringLiteral("@%1.timer").arg(n));
        expectVerified(base + QStringLiteral("@%1.service").arg(n));
    }

    // "Start as soon as possible" makes calendar timers persistent.
    TTaskDefinition persistent = taskWith({daily()});
    persistent.startWhenAvailable = true;
    backend.install(file, persistent);
    // With Persistent=true systemd remembers when the timer last fired and makes up for a run
    // missed while the timer was inactive.
    EXPECT_TRUE(readFile(base + QStringLiteral("@1.timer")).contains("OnCalendar=*-*-* 07:30:00\nPersistent=true\n"));
    expectVerified(base + QStringLiteral("@1.timer"));
}

TEST_F(SystemdBackendTest, NamesAreEscapedQuotedAndKeptWithinTheLimit)
{
    struct Case {
        const char* trap;
        QString name;
        QString escaped;  // empty: only the length is checked
    };
    // Names and their expected unit spelling. "Ü" becomes two escapes because UTF-8 stores it as
    // the bytes c3 and 9c. The 200 plain letters still fit: 13 characters of prefix, 200 of name
    // and 12 of "@999.service" make 225. The 200 accented ones would need 8 characters each, 1600
    // in all, so they have to be shortened.
    const Case cases[] = {
        {"blank", QStringLiteral("Nightly orders"), QStringLiteral("Nightly\\x20orders")},
        {"percent: a specifier in unit files", QStringLiteral("100% done"), QStringLiteral("100\\x25\\x20done")},
        {"dollar: a variable in ExecStart", QStringLiteral("cost $5"), QStringLiteral("cost\\x20\\x245")},
        {"single quote", QStringLiteral("it's"), QStringLiteral("it\\x27s")},
        {"non-ASCII: every UTF-8 byte", QStringLiteral("Übersicht"), QStringLiteral("\\xc3\\x9cbersicht")},
        {"dash and backslash", QStringLiteral("a-b\\c"), QStringLiteral("a\\x2db\\x5cc")},
        {"200 characters", QString(200, u'x'), QString(200, u'x')},
        {"200 non-ASCII characters: cut with a hash", QString(200, QChar(0xE9)), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        const QString base = TaskUnitBaseName(c.name);
        if (!c.escaped.isEmpty()) {
            EXPECT_EQ(base, QStringLiteral("morvane-task-") + c.escaped);
        }
        // systemd allows 255 characters in a unit name. A three-digit trigger number is used so
        // that the room left covers more than the single digits of the other tests.
        EXPECT_LE((base + QStringLiteral("@999.service")).size(), 255);
        // Later calls get just the task's path and must work out the same unit name from it, or
        // they would miss the files install() wrote.
        EXPECT_EQ(TaskUnitBaseName(c.name), base);  // stable

        // The folder carries "%" and "$" too, since the whole path goes into ExecStart, where
        // systemd would expand both. No task file is saved: install() is given the definition and
        // uses the path as text.
        const QString file = home.path() + QStringLiteral("/store 100% $HOME/") + c.name + QStringLiteral(".job");
        commands.calls.clear();
        backend.install(file, taskWith({daily()}));
        const QString service = backend.unitFolder() + u'/' + base + QStringLiteral("@.service");
        // Stops the test here if the file is absent, as the checks below read it.
        ASSERT_TRUE(QFile::exists(service));
        EXPECT_TRUE(readFile(service).contains(SystemdExecQuote(file).toUtf8()));
        expectVerified(backend.unitFolder() + u'/' + base + QStringLiteral("@1.timer"));
        expectVerified(backend.unitFolder() + u'/' + base + QStringLiteral("@1.service"));
        backend.remove(file);
        EXPECT_FALSE(QFile::exists(service));
    }
    // Two long names differing only at their end get different units.
    EXPECT_NE(TaskUnitBaseName(QString(200, QChar(0xE9)) + u'a'), TaskUnitBaseName(QString(200, QChar(0xE9)) + u'b'));
    // A slash turns into a dash, so a real dash has to be escaped to stay distinct from it.
    EXPECT_EQ(SystemdEscape(QStringLiteral("a-b/ü$")), QStringLiteral("a\\x2db-\\xc3\\xbc\\x24"));
    // Quotes and backslashes gain a backslash, while "%" and "$" are doubled. These are systemd's
    // two ways of making such characters literal.
    EXPECT_EQ(SystemdExecQuote(QStringLiteral("a \"b\" \\ 100% $x")), QStringLiteral("\"a \\\"b\\\" \\\\ 100%% $$x\""));
}

TEST_F(SystemdBackendTest, ReinstallRemoveAndRunNow)
{
    const QString file = taskFile(QStringLiteral("Report"));
    backend.install(file, taskWith({daily(), daily(9, 0)}));
    commands.calls.clear();
    // One trigger fewer: the old timers are stopped and removed before the new ones start.
    backend.install(file, taskWith({daily(8, 15)}));
    // Stopping comes first because it needs the names of both old timers, and the file of number 2
    // is gone afterwards. Trigger 1 is stopped and enabled again even though its name stays the
    // same, which makes the new time take effect.
    EXPECT_EQ(commands.systemctlLines(),
              (QStringList{QStringLiteral("systemctl --user disable --now morvane-task-Report@1.timer morvane-task-Report@2.timer"),
                           QStringLiteral("systemctl --user daemon-reload"),
                           QStringLiteral("systemctl --user enable --now morvane-task-Report@1.timer")}));
    EXPECT_FALSE(QFile::exists(backend.unitFolder() + QStringLiteral("/morvane-task-Report@2.timer")));

    // A disabled task and a disabled trigger get no timer.
    TTaskDefinition off = taskWith({daily()});
    off.enabled = false;
    backend.install(file, off);
    EXPECT_FALSE(QFile::exists(backend.unitFolder() + QStringLiteral("/morvane-task-Report@1.timer")));
    TTriggerRecord disabled = daily();
    disabled.enabled = false;
    // A disabled trigger keeps its place in the count, so the enabled one after it is still number
    // 2. Renumbering would make the runner look up the wrong trigger.
    backend.install(file, taskWith({disabled, daily(10, 0)}));
    EXPECT_FALSE(QFile::exists(backend.unitFolder() + QStringLiteral("/morvane-task-Report@1.timer")));
    EXPECT_TRUE(QFile::exists(backend.unitFolder() + QStringLiteral("/morvane-task-Report@2.timer")));

    commands.calls.clear();
    backend.runNow(file);
    // Instance 0 belongs to no trigger, as those count from 1. The service is oneshot without a
    // start timeout, so a plain start would wait until the task had finished; --no-block returns
    // at once.
    EXPECT_EQ(commands.systemctlLines(), QStringList{QStringLiteral("systemctl --user start --no-block morvane-task-Report@0-<time>.service")});

    commands.calls.clear();
    backend.remove(file);
    // Only timer 2 is named, because it is the only one the last install wrote.
    EXPECT_EQ(commands.systemctlLines(),
              (QStringList{QStringLiteral("systemctl --user disable --now morvane-task-Report@2.timer"),
                           QStringLiteral("systemctl --user daemon-reload")}));
    EXPECT_TRUE(QDir(backend.unitFolder()).entryList(QDir::Files).isEmpty());
    // With the service file gone there is nothing to start, and that is raised as an error instead
    // of passing silently.
    EXPECT_THROW(backend.runNow(file), ESchedulerError);

    // A failing systemctl is reported with its own message.
    backend.install(file, taskWith({daily()}));
    // The fake fails commands that match this text, so the install above goes through and the
    // removal is the first to hit it.
    commands.failing = QStringLiteral("systemctl --user disable");
    try {
        backend.remove(file);
        ADD_FAILURE() << "no error";
    } catch (const ESchedulerError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("disable --now morvane-task-Report@1.timer failed: Failed to disable unit")))
            << e.message().toStdString();
    }
}

TEST_F(SystemdBackendTest, UnitFilesAreReplacedWholeNeverRewrittenInPlace)
{
    const QString file = taskFile(QStringLiteral("Report"));
    backend.install(file, taskWith({daily(7, 30)}));
    const QString timer = backend.unitFolder() + QStringLiteral("/morvane-task-Report@1.timer");
    // This handle stays tied to the file as it was when opened. Had the second install truncated
    // and rewritten that file, the read below would no longer find 07:30.
    QFile before(timer);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));  // systemd reading the unit as it changes

    backend.install(file, taskWith({daily(8, 15)}));
    // The reader keeps the whole old text; the name now holds the whole new one; nothing else is left.
    EXPECT_TRUE(before.readAll().contains("OnCalendar=*-*-* 07:30:00"));
    EXPECT_TRUE(readFile(timer).contains("OnCalendar=*-*-* 08:15:00"));
    // The full listing would also show a temporary file left behind by the replacement.
    EXPECT_EQ(QDir(backend.unitFolder()).entryList(QDir::Files),
              (QStringList{QStringLiteral("morvane-task-Report@.service"), QStringLiteral("morvane-task-Report@1.timer")}));

    // A unit folder that cannot be made is named, and nothing is enabled.
    QTemporaryDir otherConfig;
    // A plain file where the folder "systemd" should be makes it impossible to create the unit
    // folder beneath it.
    testenv::writeFile(otherConfig, QStringLiteral("systemd"), "a file, not a folder");
    TSystemdUserBackend blocked{commands, runnerBinary(), otherConfig.path()};
    commands.calls.clear();
    const QString message = testenv::messageOf([&] { blocked.install(file, taskWith({daily()})); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("cannot write \"%1/morvane-task-Report@.service\"").arg(blocked.unitFolder())))
        << message.toStdString();
    // The write fails before any command is issued, so systemd isn't told to enable units that
    // don't exist.
    EXPECT_TRUE(commands.systemctlLines().isEmpty());
}

TEST_F(SystemdBackendTest, TheSessionWatcherRunsAsAUserServiceBesideItsAutostartEntry)
{
    const TTaskStore store(home.path() + QStringLiteral("/store"));
    TTriggerRecord logon = daily();
    logon.type = ttAtLogon;
    logon.userName = QStringLiteral("alice");
    store.save(QStringLiteral("Report"), taskWith({logon}));
    const QString file = store.fileOf(QStringLiteral("Report"));
    // The logon entry an earlier version wrote for the task goes: the watcher starts it now.
    const QString oldEntry = configHome + QStringLiteral("/autostart/morvane-task-Report.desktop");
    // Planted by hand, so that the check after install() shows a removal and not merely that
    // nothing was written.
    tasktest::writeFile(oldEntry, "[Desktop Entry]\nExec=x\n");
    backend.install(file, store.load(QStringLiteral("Report.job")));

    EXPECT_FALSE(QFile::exists(oldEntry));
    // The entry names the store's folder and not the task, so a single watcher serves all the
    // tasks in it. Only this entry passes --logon; the service below starts the same program
    // without it.
    EXPECT_EQ(QString::fromUtf8(readFile(configHome + QStringLiteral("/autostart/morvane-task-watch.desktop"))),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Morvane task watcher\nComment=Runs the scheduled "
                             "tasks of logons and session events (idle, lock, unlock, connect, disconnect)\n"
                             "Exec=\"%1\" --watch \"%2\" --logon\nNoDisplay=true\nTerminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n")
                  .arg(runnerBinary(), QFileInfo(file).absolutePath()));
    const QString service = backend.unitFolder() + QStringLiteral("/morvane-task-watch.service");
    // KillMode=process makes systemd stop the watcher alone and leave programs it has started
    // running. Restart=on-failure brings it back 10 seconds after a crash, but not after a clean
    // exit.
    EXPECT_EQ(QString::fromUtf8(readFile(service)),
              QStringLiteral("[Unit]\nDescription=Morvane task watcher (logons and session events)\n\n[Service]\n"
                             "ExecStart=\"%1\" \"--watch\" \"%2\"\nKillMode=process\nRestart=on-failure\n"
                             "RestartSec=10\n\n[Install]\nWantedBy=default.target\n")
                  .arg(runnerBinary(), QFileInfo(file).absolutePath()));
    expectVerified(service);
    // A logon trigger has no timer, so the watcher's service is the only unit to enable.
    EXPECT_EQ(commands.systemctlLines(), (QStringList{QStringLiteral("systemctl --user daemon-reload"),
                                                      QStringLiteral("systemctl --user enable --now morvane-task-watch.service")}));
    EXPECT_TRUE(commands.detached.empty()) << "the user manager starts it";
    EXPECT_TRUE(backend.isInstalled(file, store.load(QStringLiteral("Report.job"))));

    // The last task that needs it goes: the service is stopped while systemd still has its file.
    commands.calls.clear();
    // The task's file is already deleted when remove() is called, so the path has to be enough for
    // the cleanup.
    QFile::remove(file);
    backend.remove(file);
    // Disabling needs the unit file's [Install] section, so it has to come before the file is
    // deleted; the reload then makes systemd forget the unit.
    EXPECT_EQ(commands.systemctlLines(), (QStringList{QStringLiteral("systemctl --user disable --now morvane-task-watch.service"),
                                                      QStringLiteral("systemctl --user daemon-reload")}));
    EXPECT_FALSE(QFile::exists(service));
    EXPECT_FALSE(QFile::exists(configHome + QStringLiteral("/autostart/morvane-task-watch.desktop")));
}

// A line feed in the folder part of a path (the configuration folder, the program's folder)
// was written as it is: it would end the crontab line, the unit file's line or the autostart
// entry's line, and what follows would be read as a line of its own.
TEST(ScheduledPaths, AControlCharacterInAPathIsRefusedBeforeAnythingIsWritten)
{
    ScopedTestHome home;
    const QString normal = home.path() + QStringLiteral("/config");
    const QString broken = home.path() + QStringLiteral("/con\nfig");
    const QString runner = runnerBinary();
    // The expected message spells the character out: a line feed as backslash and n, a carriage
    // return as \x0d. Otherwise the message would be broken up by the very character it complains
    // about.
    const struct {
        const char* trap;
        QString configHome;  // the store is <configHome>/Morvane/tasks
        QString runner;
        QString shown;  // the path as the message names it
    } cases[] = {
        {"a line feed in $XDG_CONFIG_HOME", broken, runner, home.path() + QStringLiteral("/con\\nfig/Morvane/tasks")},
        {"a line feed in the program's folder", normal, QStringLiteral("/opt/mor\nvane/morvane-task"),
         QStringLiteral("/opt/mor\\nvane/morvane-task")},
        {"a carriage return", normal, QStringLiteral("/opt/mor\rvane/morvane-task"), QStringLiteral("/opt/mor\\x0dvane/morvane-task")},
    };
    // The daily trigger needs a timer or a crontab line, the lock trigger needs the watcher and
    // its autostart entry. With both in the task, each kind of output would have been written if
    // the path were accepted.
    TTriggerRecord lock = daily();
    lock.type = ttOnLock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        const TTaskStore store(c.configHome + QStringLiteral("/Morvane/tasks"));
        const TTaskDefinition task = taskWith({daily(), lock});
        // Saving works even in the folder with the line feed, as Linux allows one in file names.
        // The refusal is the backend's alone.
        store.save(QStringLiteral("Report"), task);
        const QString file = store.fileOf(QStringLiteral("Report"));
        for (const bool systemd : {true, false}) {
            SCOPED_TRACE(systemd ? "systemd" : "crontab");
            // A new fake for each backend, declared before the backend that uses it so that it
            // outlives it.
            FakeCommandRunner commands;
            std::unique_ptr<TTaskBackend> backend;
            if (systemd)
                backend = std::make_unique<TSystemdUserBackend>(commands, c.runner, c.configHome);
            else
                backend = std::make_unique<TCrontabBackend>(commands, c.runner, c.configHome);
            const QString message = testenv::messageOf([&] { backend->install(file, task); });
            // No closing quote is expected after the path, so the message may name the store
            // folder or the task file in it.
            EXPECT_TRUE(message.startsWith(QStringLiteral("the path \"%1").arg(c.shown))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("which would break the line"))) << message.toStdString();
            // The folders themselves are checked, so even creating one before refusing the path
            // would fail. The last two cases share a configuration folder, where leftovers of the
            // first would show up in the second.
            EXPECT_FALSE(QDir(c.configHome + QStringLiteral("/systemd")).exists()) << "no unit written";
            EXPECT_FALSE(QDir(c.configHome + QStringLiteral("/autostart")).exists()) << "no entry written";
            EXPECT_TRUE(commands.systemctlLines().isEmpty());
            EXPECT_FALSE(commands.crontabExists) << "no crontab written";
            EXPECT_TRUE(commands.detached.empty());
        }
    }
    // Blanks, quotes, "%", "$" and non-ASCII letters must pass, since the quoting functions can
    // express them.
    EXPECT_NO_THROW(RequireSchedulablePath(QStringLiteral("/home/ann/Übersicht 100% $x/'q'")));
}

TEST(AutostartEntry, ExecIsQuotedByTheDesktopEntryRules)
{
    // Two layers of escaping meet here. Quoting puts one backslash before "$", the backtick, the
    // double quote and the backslash, and the entry's string rules then double every backslash. So
    // "$" ends up with two in front, and a single backslash becomes four. "%" is simply doubled,
    // as it would start a field code. The C++ literal doubles all backslashes once more.
    EXPECT_EQ(DesktopExecQuote(QStringLiteral("/a b/100%/$x`\"\\")), QStringLiteral("\"/a b/100%%/\\\\$x\\\\`\\\\\"\\\\\\\\\""));
}

// The runner's path is a fixed text here, so expected crontab lines can be written out; with the
// fake in between, nothing runs it.
class CrontabBackendTest : public ::testing::Test {
protected:
    ScopedTestHome home;
    FakeCommandRunner commands;
    TCrontabBackend backend{commands, QStringLiteral("/opt/morvane/morvane-task"), home.configHome()};
    // Other people's lines, one with "%" (a line break for cron) and CR LF, the last without a
    // line break of its own.
    const QByteArray others = "MAILTO=me@example.org\n# m h dom mon dow command\n0 5 * * 1 tar -czf /var/backups/home.tgz /home/\n"
                              "*/5 * * * * date +%H:%M >> /tmp/t \\% x\r\n@hourly echo 'done'";
};

TEST_F(CrontabBackendTest, BlockKeepsOtherLinesByteForByte)
{
    commands.crontabExists = true;
    commands.crontab = others;
    // The folder has a "%" and the second name an apostrophe: the first is special to cron, the
    // second to the shell that cron starts.
    const QString a = home.path() + QStringLiteral("/tasks 100%/Backup.job");
    const QString b = home.path() + QStringLiteral("/tasks 100%/it's.job");
    TTriggerRecord startup = daily();
    startup.type = ttAtStartup;
    TTriggerRecord weekly = daily(18, 5);
    weekly.type = ttWeekly;
    // The bits match cron's own weekday numbers, where Sunday is 0: bits 1 and 5 give "1,5".
    weekly.daysOfWeek = 2 | 32;
    backend.install(a, taskWith({daily(), startup}));
    backend.install(b, taskWith({weekly}));
    // cron turns a bare "%" into a line break even inside shell quotes, so it needs a backslash
    // there.
    const QString qa = QStringLiteral("'/opt/morvane/morvane-task' '") + home.path() + QStringLiteral("/tasks 100\\%/Backup.job'");
    // The shell has no escape inside single quotes. The quoted part is closed after "it", the
    // apostrophe follows in double quotes, and a new quoted part begins with "s".
    const QString qb = QStringLiteral("'/opt/morvane/morvane-task' '") + home.path() + QStringLiteral("/tasks 100\\%/it'\"'\"'s.job'");
    // The line break before BEGIN ends the last foreign line, which had none. arg() applies to the
    // literal alone, so percent signs in the foreign lines are out of its reach. Trigger numbers
    // start again at 1 for each task.
    EXPECT_EQ(QString::fromUtf8(commands.crontab),
              QString::fromUtf8(others) + QStringLiteral("\n# BEGIN Morvane tasks\n30 7 * * * %1 '1'\n@reboot %1 '2'\n"
                                                         "5 18 * * 1,5 %2 '1'\n# END Morvane tasks\n")
                                              .arg(qa, qb));
    EXPECT_TRUE(backend.isInstalled(a, taskWith({daily(), startup})));

    // Reinstalling one task leaves the other's line; removing both restores the crontab.
    backend.install(a, taskWith({daily(6, 0)}));
    // The time changes and the startup line disappears: a reinstall replaces all the lines of its
    // task.
    EXPECT_TRUE(commands.crontab.contains(("0 6 * * * " + qa + " '1'\n").toUtf8()));
    EXPECT_FALSE(commands.crontab.contains("@reboot"));
    EXPECT_TRUE(commands.crontab.contains(("5 18 * * 1,5 " + qb + " '1'\n").toUtf8()));
    backend.remove(a);
    backend.remove(b);
    EXPECT_EQ(commands.crontab, others + '\n');  // only the line break the block needed stays
    // "crontab -" replaces the table with what it reads from standard input, so calls with that
    // one argument are the writes.
    const size_t writes = std::count_if(commands.calls.begin(), commands.calls.end(),
                                        [](const auto& c) { return c.arguments == QStringList{QStringLiteral("-")}; });
    backend.remove(a);  // nothing to change: nothing written
    EXPECT_EQ(size_t(std::count_if(commands.calls.begin(), commands.calls.end(),
                                   [](const auto& c) { return c.arguments == QStringList{QStringLiteral("-")}; })),
              writes);

    // A block in the middle of the crontab stays where it is.
    const QByteArray middle = "A=1\n# BEGIN Morvane tasks\n# END Morvane tasks\nB=2\n";
    // The block is found by its two marker lines, and new lines go between them. The function
    // works on text alone and runs no command.
    EXPECT_EQ(TCrontabBackend::replaceTaskLines(middle, a, {QStringLiteral("1 2 * * * x")}),
              QByteArray("A=1\n# BEGIN Morvane tasks\n1 2 * * * x\n# END Morvane tasks\nB=2\n"));
}

TEST_F(CrontabBackendTest, RepetitionStepsAndTheCatchUpAtBoot)
{
    const QString file = home.path() + QStringLiteral("/Sync.job");
    const QString runner = QStringLiteral("'/opt/morvane/morvane-task' '") + file + u'\'';
    // From 07:30 every 20 minutes for 60 minutes gives 07:30, 07:50 and 08:10; 08:30, the end
    // itself, isn't a start. One cron line can't pair different minutes with different hours, so
    // this takes two: "30,50 7" and "10 8".
    TTriggerRecord steps = daily();
    steps.minutesInterval = 20;
    steps.minutesDuration = 60;
    TTriggerRecord startup = daily();
    startup.type = ttAtStartup;
    startup.minutesInterval = 5;  // the runner makes these steps itself
    startup.minutesDuration = 30;
    TTaskDefinition task = taskWith({steps, daily(18, 0), startup});
    task.startWhenAvailable = true;
    // The word 'step' marks lines of a repeating clock trigger. With catch-up on, triggers 1 and 2
    // each get an extra @reboot line after their timed ones, while startup trigger 3 has its
    // single @reboot line either way.
    EXPECT_EQ(backend.cronLines(file, task),
              (QStringList{"30,50 7 * * * " + runner + " '1' 'step'", "10 8 * * * " + runner + " '1' 'step'",
                           "@reboot " + runner + " '1' 'step'", "0 18 * * * " + runner + " '2'",
                           "@reboot " + runner + " '2'", "@reboot " + runner + " '3'"}));
    task.startWhenAvailable = false;
    // The line left over belongs to the startup trigger itself.
    EXPECT_EQ(backend.cronLines(file, task).filter(QStringLiteral("@reboot")), QStringList{"@reboot " + runner + " '3'"})
        << "no catch-up without \"Start as soon as possible\"";
    backend.install(file, task);
    EXPECT_TRUE(backend.isInstalled(file, task));
}

TEST_F(CrontabBackendTest, EmptyCrontabRunNowAndTheWatcherOfALogon)
{
    EXPECT_TRUE(backend.available());  // "no crontab for ..." still answers
    const TTaskStore store(home.path() + QStringLiteral("/store"));
    TTriggerRecord logon = daily();
    logon.type = ttAtLogon;
    store.save(QStringLiteral("Report"), taskWith({logon}));
    const QString file = store.fileOf(QStringLiteral("Report"));
    const QString watcherEntry = home.configHome() + QStringLiteral("/autostart/morvane-task-watch.desktop");
    backend.install(file, taskWith({logon}));
    EXPECT_FALSE(commands.crontabExists);  // nothing for cron to do
    // The line break in the pattern makes sure --logon is the last argument of the Exec line.
    EXPECT_TRUE(readFile(watcherEntry).contains("--logon\n"));
    // Without systemd nobody else would start the watcher before the next login, so install()
    // launches it as a detached process.
    ASSERT_EQ(commands.detached.size(), 1u) << "the watcher, started now";
    // This start leaves out --logon, unlike the autostart entry.
    EXPECT_EQ(commands.detached[0].arguments, (QStringList{QStringLiteral("--watch"), QFileInfo(file).absolutePath()}));
    EXPECT_TRUE(backend.isInstalled(file, taskWith({logon})));
    commands.detached.clear();
    backend.runNow(file);
    ASSERT_EQ(commands.detached.size(), 1u);
    // "0" again means no trigger, as with the systemd instance.
    EXPECT_EQ(commands.detached[0].arguments, (QStringList{file, QStringLiteral("0")}));
    backend.remove(file);
    EXPECT_FALSE(QFile::exists(watcherEntry));
    commands.crontabInstalled = false;
    EXPECT_FALSE(backend.available());
}

// The crontab program alone starts nothing: without a cron daemon the tasks written into the
// crontab never run, and the user was not told (the crontab road was taken as it answered).
TEST_F(CrontabBackendTest, AnswersOnlyWhileACronDaemonRuns)
{
    const QString noDaemon = QStringLiteral("The crontab program is installed, but no cron daemon (cron or crond) is running");
    // An empty optional means the process list can't be relied on, which differs from a full list
    // without a daemon: the former leaves the backend available, the latter rules it out. Names
    // must match as a whole, so "anacron", "cronjob" and "crond-helper" don't count.
    const struct {
        const char* trap;
        std::optional<QStringList> programs;
        bool available;
    } cases[] = {
        {"Debian's cron", QStringList{"systemd", "cron", "bash"}, true},
        {"cronie's or busybox's crond", QStringList{"init", "crond"}, true},
        {"fcron", QStringList{"fcron"}, true},
        {"no daemon: only the crontab program", QStringList{"systemd", "bash", "crontab", "anacron"}, false},
        {"a name that only begins like one", QStringList{"systemd", "cronjob", "crond-helper"}, false},
        {"a system that does not list every process: crontab's answer stands", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        commands.programs = c.programs;
        EXPECT_EQ(backend.available(), c.available);
        // Checked in both directions: the reason appears when the backend is unavailable, and
        // isn't given when it is available.
        EXPECT_EQ(backend.unavailableReason().startsWith(noDaemon), !c.available) << backend.unavailableReason().toStdString();
    }
    commands.crontabInstalled = false;  // no crontab program: nothing more to say than that
    EXPECT_FALSE(backend.available());
    EXPECT_EQ(backend.unavailableReason(), QString());
}

TEST(TaskBackendChoice, ConfigForcesOneAndNoneRaises)
{
    ScopedTestHome home;
    FakeCommandRunner commands;
    // Both backends would answer here, so this shows that systemd is preferred when nothing is
    // configured.
    EXPECT_EQ(ChooseTaskBackend(commands, runnerBinary(), home.configHome())->name(), QStringLiteral("systemd"));
    commands.systemdAnswers = false;
    EXPECT_EQ(ChooseTaskBackend(commands, runnerBinary(), home.configHome())->name(), QStringLiteral("crontab"));
    commands.crontabInstalled = false;
    try {
        ChooseTaskBackend(commands, runnerBinary(), home.configHome());
        ADD_FAILURE() << "no error";
    } catch (const ESchedulerError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Task Scheduler service is not running."));
    }
    // A crontab that no cron daemon reads: refused, saying why.
    commands.crontabInstalled = true;
    // systemd still doesn't answer at this point, so the crontab's reason is what follows the
    // general message, on a line of its own.
    commands.programs = QStringList{QStringLiteral("systemd"), QStringLiteral("bash")};
    try {
        ChooseTaskBackend(commands, runnerBinary(), home.configHome());
        ADD_FAILURE() << "no error";
    } catch (const ESchedulerError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Task Scheduler service is not running.\nThe crontab program is "
                                                          "installed, but no cron daemon")))
            << e.message().toStdString();
    }
    // From here on cron counts as running, so the refusals below can't be put down to a missing
    // daemon.
    commands.programs = QStringList{QStringLiteral("cron")};

    commands.systemdAnswers = true;
    commands.crontabInstalled = true;
    // The value has a blank on each side of "=" and a capital letter; Backend() must return it
    // trimmed and in lower case. Since systemd answers too, getting crontab shows that the setting
    // wins over the usual preference.
    tasktest::writeFile(home.configHome() + QStringLiteral("/Morvane/config.ini"),
                        "[DBImport]\nDefaultFieldType=text\n[Tasks]\nBackend = Crontab\n");
    EXPECT_EQ(TTaskSettings::Backend(), QStringLiteral("crontab"));
    EXPECT_EQ(ChooseTaskBackend(commands, runnerBinary(), home.configHome())->name(), QStringLiteral("crontab"));
    tasktest::writeFile(home.configHome() + QStringLiteral("/Morvane/config.ini"), "[Tasks]\nBackend=systemd\n");
    commands.systemdAnswers = false;
    // The crontab would work here, but a backend the user has forced isn't swapped for the other
    // one.
    EXPECT_THROW(ChooseTaskBackend(commands, runnerBinary(), home.configHome()), ESchedulerError);
    tasktest::writeFile(home.configHome() + QStringLiteral("/Morvane/config.ini"), "[Tasks]\nBackend=launchd\n");
    try {
        ChooseTaskBackend(commands, runnerBinary(), home.configHome());
        ADD_FAILURE() << "no error";
    } catch (const ESchedulerError& e) {
        // An unknown name is refused and quoted in the message, though the crontab could have been
        // used.
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"launchd\""))) << e.message().toStdString();
    }
}

}  // namespace
