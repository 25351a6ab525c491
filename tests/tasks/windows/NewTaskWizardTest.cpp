// The new-task wizard on real widgets over the real task store, the fake command runner and
// the real runner: each kind of trigger from the clicks to the stored task and its units, the
// pages' rules, the replace question, Back and rename, Finish and Cancel, "Account Info".
#include "TaskWindowFixture.h"

#include "platform/SystemInfo.h"

#include "tasks/windows/Props.h"
#include "tasks/windows/TaskWizard.h"
#include "tasks/windows/UTriggerPanels.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

#include <functional>

namespace {

// Casts the modal window to the wizard. The EXPECT records a failure that names the window but
// does not stop the test, so a null pointer still comes back and the caller decides what to do
// with it; run() skips its steps in that case.
TNewTaskWizard* wizardOf(QWidget* modal)
{
    auto* wizard = qobject_cast<TNewTaskWizard*>(modal);
    EXPECT_NE(wizard, nullptr) << (modal ? modal->objectName().toStdString() : "no modal");
    return wizard;
}

// Drives the wizard through its widgets, found by object name, so renaming a widget in the form
// breaks these helpers and not the compiler. run() owns one whole wizard session, while
// nameAndKind() and finish() are the two halves of the usual path inside it; between them a test
// sits on whatever page the chosen kind leads to.
class NewTaskWizard : public TaskWindowTest {
protected:
    // Runs the wizard modally (as the task list does) with the steps driving it; its result.
    bool run(const std::function<void(TNewTaskWizard*)>& steps, const QString& application = QStringLiteral("/w/sales.sh"))
    {
        // The scheduler is held here for the whole call because the wizard works on the raw
        // pointer taken from it below.
        auto s = scheduler();
        ModalDriver driver;
        // The steps have to be registered before the wizard is shown: the call that shows it is
        // modal and returns only when the steps have closed the window. Capturing by reference is
        // fine for the same reason, as everything captured lives until that call is over.
        driver.Then([&](QWidget* modal) {
            if (TNewTaskWizard* w = wizardOf(modal))
                steps(w);
        });
        // Starts as null so that the comparison after the call can tell whether the wizard handed
        // out an item.
        TTaskItem* item = nullptr;
        const bool saved = ShowNewTaskWizard(s.get(), item, application, nullptr);
        EXPECT_TRUE(driver.Done());
        // The result and the item must agree: true comes with an item, false leaves the pointer
        // null. Since this stands in run(), each test that cancels also checks that no item leaks
        // out.
        EXPECT_EQ(saved, item != nullptr);
        return saved;
    }
    // Custom Data as it comes, then the name and the kind.
    static void nameAndKind(TNewTaskWizard* w, const QString& name, const QString& kind)
    {
        // Leaves the first page with whatever it holds, so a test that wants its own program or
        // parameters must type them before calling this helper.
        click(w, "btnNext");
        EXPECT_EQ(w->Page(), TNewTaskPage::TaskName);
        type(w, "edtTaskName", name);
        choose(w, "ComboBox1", kind);
        // Where this click ends depends on the kind and on the prompter: "Trigger Details" for a
        // kind with a start to set, "Account Info" for an event, or still "Task Name" when a
        // question was answered with No. The page is therefore left for the caller to check.
        click(w, "btnNext");
    }
    // A click toggles the box, so this ticks only a box that is clear; calling it twice for the
    // same name would clear it again.
    static void tick(TNewTaskWizard* w, const char* name) { QTest::mouseClick(find<QCheckBox>(w, name), Qt::LeftButton); }
    // From "Trigger Details" (or "Account Info") to Finish.
    static void finish(TNewTaskWizard* w)
    {
        // A kind with details needs one click more than an event kind. Taking that step only on
        // the details page lets both share the rest of the path.
        if (w->Page() == TNewTaskPage::TriggerDetails)
            click(w, "btnNext");
        EXPECT_EQ(w->Page(), TNewTaskPage::AccountInfo);
        click(w, "btnNext");
        EXPECT_EQ(w->Page(), TNewTaskPage::Finish);
        // One button serves as Next and as Finish. Its text is checked before the last click
        // because that click is the one that saves.
        EXPECT_EQ(find<QAbstractButton>(w, "btnNext")->text(), QStringLiteral("&Finish"));
        click(w, "btnNext");
    }
    // QDir sorts the names it returns, so a list compared with this one has to be sorted too.
    QStringList unitFiles() const { return QDir(unitFolder()).entryList(QDir::Files); }
};

// Each row goes through the wizard once and is then checked from the outside: the task read back
// from the store, the unit files in the folder and the commands the fake runner was given. The
// wizard's own item is not consulted, so a value that is shown but not saved fails here.
TEST_F(NewTaskWizard, EveryKindFromItsClicksToTheStoredTriggerAndItsUnits)
{
    struct Case {
        const char* kind;
        // On "Trigger Details"; null for the kinds that have no such page.
        std::function<void(TNewTaskWizard*)> details;
        // Start date and start time are not compared through this record; they have checks of
        // their own after the common fields.
        TTriggerRecord want;  // the fields checked below
        QStringList units;    // besides the service
        const char* enable;   // the systemctl line that starts them
        // False in every row: the check at the end of the loop thus states that none of these
        // kinds writes a desktop entry for the task itself.
        bool autostart;
    };
    // The fields left unset matter as well. All six schedule fields are compared for a kind with
    // details, so a weekly task must also keep its month and day-of-month fields as a new record
    // has them.
    TTriggerRecord weekly;
    weekly.type = ttWeekly;
    weekly.daysOfWeek = 34;  // Monday 2 + Friday 32
    weekly.weeksInterval = 2;
    TTriggerRecord monthly;
    monthly.type = ttMonthlyDate;
    // Day n is bit n - 1, so day 31 is bit 30. The literal is unsigned to match a mask that uses
    // the high bits.
    monthly.daysOfMonth = 1u << 30;  // day 31
    monthly.months = 5;              // January 1 + March 4
    TTriggerRecord secondTuesday;
    secondTuesday.type = ttMonthlyDow;
    secondTuesday.whichWeek = wwSecond;
    // The same day mask as above, where Monday is 2 and Friday 32: Tuesday is the next bit after
    // Monday, 4.
    secondTuesday.daysOfWeek = 4;
    // Month n is bit n - 1, as with January 1 and March 4 above, so December is bit 11, which is
    // 2048.
    secondTuesday.months = 2048;
    TTriggerRecord daily;
    daily.type = ttDaily;
    daily.daysInterval = 3;
    TTriggerRecord once;
    // Only the type is set; the date and time chosen for this row are compared literally further
    // down.
    once.type = ttOnce;
    TTriggerRecord startup;
    startup.type = ttAtStartup;
    TTriggerRecord logon;
    logon.type = ttAtLogon;

    // The kind texts are the entries picked in ComboBox1, with the spelling they have there, "Wen"
    // included. A change to an entry in the form has to be made here as well.
    const Case cases[] = {
        {"Weekly",
         [](TNewTaskWizard* w) {
             // Next follows the state of the page: it is off while no day is ticked and on again
             // after the two ticks, which the second check confirms before the wizard moves on.
             EXPECT_FALSE(enabled(w, "btnNext")) << "a weekly trigger without a day";
             tick(w, "chkMonday");
             tick(w, "chkFriday");
             find<QSpinBox>(w, "seWeekInterval")->setValue(2);
             EXPECT_TRUE(enabled(w, "btnNext"));
         },
         weekly, {"morvane-task-Task@1.timer"}, "systemctl --user enable --now morvane-task-Task@1.timer", false},
        {"Monthly",
         [](TNewTaskWizard* w) {
             // The day alone is not enough. Next stays off until a month is ticked, which is why
             // the check stands between the two.
             find<QSpinBox>(w, "seMonthDay")->setValue(31);
             EXPECT_FALSE(enabled(w, "btnNext")) << "a monthly trigger without a month";
             tick(w, "chkJanuary");
             tick(w, "chkMarch");
         },
         monthly, {"morvane-task-Task@1.timer"}, "systemctl --user enable --now morvane-task-Task@1.timer", false},
        {"Monthly",
         [](TNewTaskWizard* w) {
             // The two ways to give a monthly day exclude each other. Before the click the week
             // and weekday lists are off; after it the day number is off. The lists must be
             // enabled this way before anything is chosen in them.
             EXPECT_FALSE(enabled(w, "cbWhichWeek")) << "\"The\" not chosen yet";
             QTest::mouseClick(find<QRadioButton>(w, "rbMonthlyDow"), Qt::LeftButton);
             EXPECT_FALSE(enabled(w, "seMonthDay"));
             choose(w, "cbWhichWeek", QStringLiteral("Second"));
             choose(w, "cbDaysOfTheWeek", QStringLiteral("Tuesday"));
             tick(w, "chkDecember");
         },
         secondTuesday, {"morvane-task-Task@1.timer"}, "systemctl --user enable --now morvane-task-Task@1.timer", false},
        {"Daily",
         [](TNewTaskWizard* w) {
             // The interval can be set only once "rbEvery" is chosen; until then its field is off.
             EXPECT_FALSE(enabled(w, "seIntervalDaily"));
             QTest::mouseClick(find<QRadioButton>(w, "rbEvery"), Qt::LeftButton);
             find<QSpinBox>(w, "seIntervalDaily")->setValue(3);
             find<QTimeEdit>(w, "dtStartTimeDaily")->setTime(QTime(7, 30));
         },
         daily, {"morvane-task-Task@1.timer"}, "systemctl --user enable --now morvane-task-Task@1.timer", false},
        {"One time only",
         [](TNewTaskWizard* w) {
             // 23:45 on March 9 lies after the fixture's clock, which stands on March 4, so the
             // wizard has no reason to ask about a start that has passed.
             find<QTimeEdit>(w, "dtStartTimeOnce")->setTime(QTime(23, 45));
             find<QDateEdit>(w, "dtStartDateOnce")->setDate(QDate(2024, 3, 9));
         },
         once, {"morvane-task-Task@1.timer"}, "systemctl --user enable --now morvane-task-Task@1.timer", false},
        // Startup: the timer is only enabled, for the next boot.
        {"Wen my computer starts", nullptr, startup, {"morvane-task-Task@1.timer"},
         "systemctl --user enable morvane-task-Task@1.timer", false},
        // Logon: no timer and no entry of its own; the session watcher's user service.
        {"When I log on", nullptr, logon, {"morvane-task-watch.service"},
         "systemctl --user enable --now morvane-task-watch.service", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ScopedTestHome caseHome;  // a store and unit folder of its own
        // The fake runner is shared by all rows, and the five timed rows expect the very same
        // enable line. Without clearing, the line left by an earlier row would satisfy the check
        // of a later one.
        commands.calls.clear();
        const bool saved = run([&](TNewTaskWizard* w) {
            nameAndKind(w, QStringLiteral("Task"), QString::fromLatin1(c.kind));
            if (c.details) {
                // Inside a lambda a failed ASSERT leaves only the lambda, not the test. The ASSERT
                // on the saved result after the call is what ends the test when the steps broke
                // off early.
                ASSERT_EQ(w->Page(), TNewTaskPage::TriggerDetails);
                c.details(w);
            } else {
                EXPECT_EQ(w->Page(), TNewTaskPage::AccountInfo) << "no details for an event";
            }
            finish(w);
        });
        ASSERT_TRUE(saved);
        const TTaskDefinition task = stored(QStringLiteral("Task"));
        ASSERT_EQ(task.triggers.size(), 1u);
        const TTriggerRecord& t = task.triggers[0];
        EXPECT_EQ(t.type, c.want.type);
        // An event kind never shows the details page, so only its type is compared here and its
        // begin date below.
        if (c.details) {
            EXPECT_EQ(t.daysOfWeek, c.want.daysOfWeek);
            EXPECT_EQ(t.daysOfMonth, c.want.daysOfMonth);
            EXPECT_EQ(t.months, c.want.months);
            EXPECT_EQ(t.whichWeek, c.want.whichWeek);
            EXPECT_EQ(t.daysInterval, c.want.daysInterval);
            EXPECT_EQ(t.weeksInterval, c.want.weeksInterval);
        }
        // Only the one-time row chooses a date. For the others the wizard takes the day from the
        // scheduler's clock, March 4, and not the real date of the test run.
        if (c.want.type == ttOnce) {
            EXPECT_EQ(t.beginDate, QDate(2024, 3, 9));
            EXPECT_EQ(QTime(t.startHour, t.startMinute), QTime(23, 45));
        } else {
            EXPECT_EQ(t.beginDate, QDate(2024, 3, 4)) << "today by the scheduler's clock";
        }
        if (c.want.type == ttDaily)
            EXPECT_EQ(QTime(t.startHour, t.startMinute), QTime(7, 30));
        EXPECT_EQ(task.programPath(), QStringLiteral("/w/sales.sh"));
        EXPECT_EQ(task.creator, QStringLiteral("clerk"));
        EXPECT_EQ(store().storedNames(), QStringList{QStringLiteral("Task.job")}) << "one task file";
        QStringList units = c.units;
        // The service is a template unit, with nothing between the @ and the dot, and is expected
        // for every kind, the logon task without a timer included.
        units << QStringLiteral("morvane-task-Task@.service");
        // Puts the expected names in the order the folder lists them. For the timed rows the
        // service comes first, as "@." sorts before "@1"; for logon the task's service comes
        // before the watcher's.
        units.sort();
        EXPECT_EQ(unitFiles(), units);
        if (*c.enable)
            EXPECT_TRUE(commands.systemctlLines().contains(QString::fromLatin1(c.enable))) << commands.systemctlLines().join(u'\n').toStdString();
        EXPECT_EQ(QFile::exists(configHome() + QStringLiteral("/autostart/morvane-task-Task.desktop")), c.autostart);
    }
}

// An empty application makes the wizard offer the running program itself, here the test binary.
// For that program the stored arguments are the typed "x" followed by the task name in quotes,
// which keep "nightly run" together as one argument despite its blank.
TEST_F(NewTaskWizard, ThisProgramGetsTheTaskNameAfterItsParameters)
{
    const QString self = QCoreApplication::applicationFilePath();
    ASSERT_TRUE(run(
        [](TNewTaskWizard* w) {
            EXPECT_EQ(find<QLineEdit>(w, "edtApplicationName")->text(), QCoreApplication::applicationFilePath())
                << "this program until another is given";
            // Typed first because nameAndKind() begins by leaving this page.
            type(w, "edtParameters", QStringLiteral("x"));
            nameAndKind(w, QStringLiteral("nightly run"), QStringLiteral("When I log on"));
            finish(w);
        },
        QString()));
    EXPECT_EQ(stored(QStringLiteral("nightly run")).programPath(), self);
    EXPECT_EQ(stored(QStringLiteral("nightly run")).program()->arguments, QStringLiteral("x task=\"nightly run\""));
}

// The wizard makes its item when "Task Name" is left with Next and drops it when that page is
// reached again with Back. The three parts follow this rule through a kind with details, an event
// kind and the ways of giving up.
TEST_F(NewTaskWizard, BackAndRenameMakesANewTaskAndCancelWritesNothing)
{
    // Back from the details forgets the item: the task is made under the name typed last.
    ASSERT_TRUE(run([](TNewTaskWizard* w) {
        nameAndKind(w, QStringLiteral("First name"), QStringLiteral("Daily"));
        ASSERT_NE(w->Item(), nullptr);
        click(w, "btnBack");
        EXPECT_EQ(w->Item(), nullptr);
        EXPECT_EQ(w->Page(), TNewTaskPage::TaskName);
        type(w, "edtTaskName", QStringLiteral("Second name"));
        click(w, "btnNext");
        // The kind is not chosen again: Next makes the new item from what the page still holds,
        // with only the name changed.
        EXPECT_EQ(w->Item()->Name(), QStringLiteral("Second name"));
        finish(w);
    }));
    // The list holds one name, so the task under the first name was not written at any point on
    // the way.
    EXPECT_EQ(store().storedNames(), QStringList{QStringLiteral("Second name.job")});

    // An event kind goes back past its missing details page; a new name there is a new item.
    ASSERT_TRUE(run([](TNewTaskWizard* w) {
        nameAndKind(w, QStringLiteral("Third"), QStringLiteral("When I log on"));
        click(w, "btnBack");
        EXPECT_EQ(w->Page(), TNewTaskPage::TaskName);
        type(w, "edtTaskName", QStringLiteral("Fourth"));
        click(w, "btnNext");
        finish(w);
    }));
    EXPECT_TRUE(store().exists(QStringLiteral("Fourth")));
    EXPECT_FALSE(store().exists(QStringLiteral("Third")));

    // Cancel on the last page, Escape, the close box: nothing is written.
    commands.calls.clear();
    // Takes Cancel, Escape and closing the window in turn. Sunday has to be ticked since Next is
    // off for a weekly trigger without a day; the two clicks then lead over "Account Info" to the
    // last page, one click short of saving.
    for (int way = 0; way < 3; ++way) {
        EXPECT_FALSE(run([way](TNewTaskWizard* w) {
            nameAndKind(w, QStringLiteral("Never saved"), QStringLiteral("Weekly"));
            tick(w, "chkSunday");
            click(w, "btnNext");
            click(w, "btnNext");
            if (way == 0)
                click(w, "btnCancel");
            else if (way == 1)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->close();
        }));
    }
    // Asks for the one name instead of an empty store, because the tasks saved by the first two
    // parts are still there.
    EXPECT_FALSE(store().exists(QStringLiteral("Never saved")));
    EXPECT_TRUE(commands.systemctlLines().isEmpty()) << commands.systemctlLines().join(u'\n').toStdString();
}

// The same taken name is entered in two wizards, answered first with No and then with Yes. The
// order matters: the old program and trigger must be seen intact after No before Yes overwrites
// them.
TEST_F(NewTaskWizard, ANameTakenAsksWhetherToReplaceIt)
{
    addTask(QStringLiteral("Backup"), ttDaily, QStringLiteral("/bin/old"));
    // No: the wizard stays on "Task Name" and the task stays as it was.
    EXPECT_FALSE(run([this](TNewTaskWizard* w) {
        // The answer has to be queued before nameAndKind(), as the question comes up inside its
        // last click.
        prompter.Answers = {TPrompter::Answer::No};
        nameAndKind(w, QStringLiteral("Backup"), QStringLiteral("Weekly"));
        EXPECT_EQ(w->Page(), TNewTaskPage::TaskName);
        EXPECT_EQ(w->Item(), nullptr);
        // The wizard is still open after No, and run() returns only when it closes.
        click(w, "btnCancel");
    }));
    // Checked before the second run, which asks the same question again and would make the list
    // longer.
    EXPECT_EQ(prompter.Texts(),
              QStringList{QStringLiteral("A task with the name Backup already exists.  Do you want to replace it?")});
    EXPECT_EQ(stored(QStringLiteral("Backup")).programPath(), QStringLiteral("/bin/old"));
    EXPECT_EQ(stored(QStringLiteral("Backup")).triggers[0].type, ttDaily);

    // Yes: its trigger and program are replaced.
    EXPECT_TRUE(run([this](TNewTaskWizard* w) {
        prompter.Answers = {TPrompter::Answer::Yes};
        nameAndKind(w, QStringLiteral("Backup"), QStringLiteral("Wen my computer starts"));
        finish(w);
    }));
    const TTaskDefinition replaced = stored(QStringLiteral("Backup"));
    EXPECT_EQ(replaced.programPath(), QStringLiteral("/w/sales.sh"));
    // Exactly one trigger: the new one takes the place of the daily one and is not added beside
    // it.
    ASSERT_EQ(replaced.triggers.size(), 1u);
    EXPECT_EQ(replaced.triggers[0].type, ttAtStartup);
}

// A name of 300 characters passes the pages and fails only when the file is written, so the error
// appears at Finish. The wizard must then report it once, stay on the last page and let the user
// go on or cancel, and run() sees the result false.
TEST_F(NewTaskWizard, ASaveThatFailsAtFinishKeepsTheWizardOpen)
{
    const QString tooLong(300, u'x');  // no file system takes such a file name
    EXPECT_FALSE(run([&](TNewTaskWizard* w) {
        nameAndKind(w, tooLong, QStringLiteral("When I log on"));
        // From "Account Info" to the last page. finish() is not used here because the state after
        // the saving click is what this test looks at, inside the still open window.
        click(w, "btnNext");
        ASSERT_EQ(w->Page(), TNewTaskPage::Finish);
        click(w, "btnNext");
        EXPECT_TRUE(w->isVisible()) << "what was typed is still there";
        EXPECT_EQ(w->Page(), TNewTaskPage::Finish);
        ASSERT_EQ(prompter.Messages.size(), 1);
        EXPECT_TRUE(prompter.Messages[0].Text.startsWith(QStringLiteral("Could not save task \"") + tooLong))
            << prompter.Messages[0].Text.toStdString();
        click(w, "btnCancel");
    }));
    EXPECT_TRUE(store().storedNames().isEmpty());
}

// Works on wizards that are shown but not run modally, so the steps stand directly in the test and
// a failed ASSERT ends it. None of these wizards is taken to its saving click.
TEST_F(NewTaskWizard, PagesFlowAndAccountInfoNamesTheUserAndLingering)
{
    auto s = scheduler();
    TNewTaskWizard w(s.get());
    w.show();
    EXPECT_FALSE(enabled(&w, "btnBack")) << "on the first page";
    EXPECT_EQ(find<QPlainTextEdit>(&w, "memComments")->toPlainText(), QString()) << "the hint is no comment";
    // Blanks only. The field is not empty, so the rule behind Next has to look past white space;
    // the task name below is held to the same rule.
    type(&w, "edtApplicationName", QStringLiteral("  "));
    EXPECT_FALSE(enabled(&w, "btnNext")) << "a task without a program would only fail at its time";
    type(&w, "edtApplicationName", QStringLiteral("/w/report.sh"));
    click(&w, "btnNext");
    EXPECT_FALSE(enabled(&w, "btnNext")) << "no name yet";
    type(&w, "edtTaskName", QStringLiteral("   "));
    EXPECT_FALSE(enabled(&w, "btnNext")) << "blanks are no name";
    type(&w, "edtTaskName", QStringLiteral("Report"));
    EXPECT_TRUE(enabled(&w, "btnNext"));
    EXPECT_EQ(find<QComboBox>(&w, "ComboBox1")->count(), 11);

    // Each row pairs what the fake runner says about lingering with the backend in use. An empty
    // answer is the failed query, whose error text must reach the page. The crontab row has
    // lingering off and yet speaks only of cron, as the setting belongs to systemd.
    const struct {
        QByteArray linger;
        const char* backend;
        const char* says;
    } cases[] = {
        {"yes", "systemd", "(lingering is on)"},
        {"no", "systemd", "at your first login after the computer starts. \"loginctl enable-linger clerk\""},
        {"", "systemd", "is not known (Failed to connect to bus: No such file or directory)"},
        {"no", "crontab", "when cron starts with the computer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backend + std::string(" ") + c.linger.toStdString());
        commands.linger = c.linger;
        // Set before the scheduler is made, because its backend depends on whether systemd
        // answers. The ASSERT below makes sure the row runs on the backend it names.
        commands.systemdAnswers = c.backend == std::string("systemd");
        auto sc = scheduler();
        ASSERT_EQ(sc->Backend()->name(), QString::fromLatin1(c.backend));
        // Declared after the scheduler and so destroyed before it, which keeps the raw pointer
        // valid for the wizard's whole life.
        TNewTaskWizard page(sc.get());
        page.show();
        nameAndKind(&page, QStringLiteral("Report"), QStringLiteral("Wen my computer starts"));
        ASSERT_EQ(page.Page(), TNewTaskPage::AccountInfo);
        EXPECT_EQ(find<QLineEdit>(&page, "edtAccount")->text(), QStringLiteral("clerk"));
        EXPECT_TRUE(find<QLineEdit>(&page, "edtAccount")->isReadOnly());
        const QString text = find<QLabel>(&page, "lblRunsWhen")->text();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.says))) << text.toStdString();
        EXPECT_FALSE(page.findChild<QLineEdit*>(QStringLiteral("edtPassword1"))) << "no password of its own";
        click(&page, "btnNext");
        EXPECT_EQ(find<QLabel>(&page, "lblTaskResult")->text(), QStringLiteral("Report"));
        EXPECT_EQ(find<QLabel>(&page, "lblTaskNextTime")->text(), QStringLiteral("On system startup"));
        // The page goes out of scope without Finish or Cancel having been pressed, so its item is
        // given up explicitly while the scheduler still exists.
        page.CancelItem();
    }
}

// First walks through the kinds on one page to see which groups appear, then saves a connect task
// for a named user with a local connection. The second run touches neither group and so shows what
// the wizard stores by default.
TEST_F(NewTaskWizard, SessionKindsAskTheirUserAndConnectionAndStartTheWatcher)
{
    const struct {
        const char* kind;
        bool user, connection;  // the groups shown
    } shown[] = {
        {"Daily", false, false},
        {"When I log on", true, false},
        {"Wnen Idle", false, false},
        {"On connection to user session", true, true},
        {"On disconnect from user session", true, true},
        {"On workstation lock", true, false},
        {"On workstation unlock", true, false},
    };
    const QString watcher = configHome() + QStringLiteral("/autostart/morvane-task-watch.desktop");
    ASSERT_TRUE(run([&](TNewTaskWizard* w) {
        // These steps replace nameAndKind(), which would leave the page after the first choice;
        // here the kind changes several times before Next.
        click(w, "btnNext");
        type(w, "edtTaskName", QStringLiteral("Remote login"));
        for (const auto& c : shown) {
            choose(w, "ComboBox1", QString::fromLatin1(c.kind));
            EXPECT_EQ(find(w, "GroupBox1")->isVisible(), c.user) << c.kind;
            EXPECT_EQ(find(w, "GroupBox2")->isVisible(), c.connection) << c.kind;
        }
        // The loop ends on the unlock kind, which has no connection group, so the wanted kind is
        // chosen once more.
        choose(w, "ComboBox1", QStringLiteral("On connection to user session"));
        EXPECT_FALSE(enabled(w, "edUser")) << "\"Any User\" is chosen";
        // Chooses a specific user. That turns the name field on and Next off until a name is
        // typed, so the order of click, check and typing is fixed.
        QTest::mouseClick(find<QRadioButton>(w, "RadioButton8"), Qt::LeftButton);
        EXPECT_FALSE(enabled(w, "btnNext")) << "a specific user without a name";
        type(w, "edUser", QStringLiteral("auditor"));
        find<QRadioButton>(w, "RadioButton10")->click();  // its text, not the middle of its wide row
        click(w, "btnNext");
        EXPECT_EQ(w->Page(), TNewTaskPage::AccountInfo) << "no details for a session event";
        finish(w);
    }));
    const TTaskDefinition task = stored(QStringLiteral("Remote login"));
    ASSERT_EQ(task.triggers.size(), 1u);
    EXPECT_EQ(task.triggers[0].type, ttOnConnect);
    EXPECT_EQ(task.triggers[0].userName, QStringLiteral("auditor"));
    EXPECT_EQ(task.triggers[0].connectionType, 1u) << "local";
    // The watcher's autostart entry is written and its user service started now.
    EXPECT_TRUE(QFile::exists(watcher));
    EXPECT_TRUE(commands.systemctlLines().contains(QStringLiteral("systemctl --user enable --now morvane-task-watch.service")))
        << commands.systemctlLines().join(u'\n').toStdString();

    // Any user, a remote connection: no user name, connection type 2.
    ASSERT_TRUE(run([&](TNewTaskWizard* w) {
        nameAndKind(w, QStringLiteral("Any disconnect"), QStringLiteral("On disconnect from user session"));
        finish(w);
    }));
    // Nothing was chosen on the page, so these are the defaults: an empty name stands for any
    // user, and 2 for a remote connection where the first task has 1 for a local one.
    const TTriggerRecord any = stored(QStringLiteral("Any disconnect")).triggers.at(0);
    EXPECT_EQ(any.type, ttOnDisconnect);
    EXPECT_EQ(any.userName, QString());
    EXPECT_EQ(any.connectionType, 2u);
}

// A login manager that does not answer must not prevent saving. Each kind is taken to Finish, and
// then the store, the single warning and the watcher's autostart entry are checked. The startup
// row is the counterexample: it depends on no session and must bring no message.
TEST_F(NewTaskWizard, ASessionTaskWhereTheLoginManagerDoesNotAnswerIsSavedAndTheWizardSaysWhy)
{
    const struct {
        const char* kind;
        const char* trigger;  // named in the warning as Finish names it; null: no warning
        const char* after;    // what the line says after the watcher's
    } cases[] = {
        {"On workstation lock", "At session lock (any user)", ""},
        {"On workstation unlock", "At session unlock (any user)", ""},
        {"On connection to user session", "At connect to user session (any user, a connection from a remote computer)", ""},
        {"On disconnect from user session", "At disconnect from user session (any user, a connection from a remote computer)",
         ""},
        {"Wnen Idle", "When computer is idle", ""},
        // The watcher's autostart entry still starts the user's own desktop logon.
        {"When I log on", "At logon (any user)", " Your own logins at this computer's desktop still start it."},
        {"Wen my computer starts", nullptr, ""},  // needs no login manager
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ScopedTestHome caseHome;
        // The prompter outlives the row, so messages left from the previous one would break the
        // count of exactly one below.
        prompter.Messages.clear();
        commands.detached.clear();
        ASSERT_TRUE(run([&](TNewTaskWizard* w) {
            nameAndKind(w, QStringLiteral("Note"), QString::fromLatin1(c.kind));
            finish(w);
        }));
        EXPECT_TRUE(store().exists(QStringLiteral("Note"))) << "saved all the same";
        // A null trigger marks the row that expects silence, so the checks of the warning are
        // skipped for it.
        if (!c.trigger) {
            EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(prompter.Messages.size(), 1);
        const auto& shown = prompter.Messages[0];
        EXPECT_EQ(shown.Title, QStringLiteral("Scheduled task wizard"));
        EXPECT_EQ(shown.Kind, TPrompter::Icon::Warning);
        // The first placeholder takes the trigger's wording, the second the extra sentence. For
        // "When computer is idle" the second is empty and the line break follows the full stop at
        // once, so the comparison also fails if the sentence about the user's own logins turns up
        // where it does not belong.
        EXPECT_TRUE(shown.Text.startsWith(QStringLiteral("The task \"Note\" is saved, but on this computer:\n- \"%1\" will "
                                                         "not start it: the session watcher, which starts tasks on "
                                                         "logons and session events, cannot follow the login manager.%2\n")
                                              .arg(QLatin1String(c.trigger), QLatin1String(c.after))))
            << shown.Text.toStdString();
        // The runner's own words for a computer without a system bus.
        EXPECT_TRUE(shown.Text.contains(QStringLiteral("does not answer here: no system bus: ")) &&
                    shown.Text.contains(noBusSocket))
            << shown.Text.toStdString();
        // The watcher is set up as for any such task: it may work once the computer has a login manager.
        EXPECT_TRUE(QFile::exists(configHome() + QStringLiteral("/autostart/morvane-task-watch.desktop")));
    }
}

// An unknown user is a question, not an error: No returns to the name field, Yes keeps the name
// and is remembered for it. The second half runs the cases in which no question may appear.
TEST_F(NewTaskWizard, ASpecificUserThisComputerDoesNotKnowIsAskedAboutBeforeItIsKept)
{
    // The text of the question speaks of the system's own user database, so the test counts on no
    // account of this name existing on the computer that runs it.
    const QString nobody = QStringLiteral("no-such-user-x7q");
    const QString question = QStringLiteral("There is no user \"no-such-user-x7q\" on this computer: the system's user "
                                            "database does not know the name, so \"At logon (user no-such-user-x7q)\" "
                                            "would never start this task.\n\nDo you want to keep this user?");
    ASSERT_TRUE(run([&](TNewTaskWizard* w) {
        click(w, "btnNext");
        type(w, "edtTaskName", QStringLiteral("Logon nobody"));
        choose(w, "ComboBox1", QStringLiteral("When I log on"));
        QTest::mouseClick(find<QRadioButton>(w, "RadioButton8"), Qt::LeftButton);
        type(w, "edUser", nobody);
        prompter.Answers = {TPrompter::Answer::No};
        // The first of two clicks on Next with the same name. The one queued No is used up here;
        // the next click is asked again, and that time the user is kept.
        click(w, "btnNext");
        ASSERT_EQ(prompter.Texts(), QStringList{question});
        EXPECT_EQ(prompter.Messages[0].Title, QStringLiteral("Scheduled task wizard"));
        EXPECT_EQ(prompter.Messages[0].Kind, TPrompter::Icon::Question);
        EXPECT_EQ(prompter.Messages[0].Offered, TPrompter::Buttons::YesNo);
        EXPECT_EQ(w->Page(), TNewTaskPage::TaskName) << "No stays to change the user";
        // The cursor is put back into the field that has to change, so the user can correct the
        // name at once.
        EXPECT_EQ(w->focusWidget(), find(w, "edUser"));
        EXPECT_EQ(w->Item(), nullptr) << "no task is made for it";
        // Yes keeps the user; Back and Next do not ask again for that name.
        click(w, "btnNext");
        EXPECT_EQ(prompter.Texts().size(), 2);
        ASSERT_EQ(w->Page(), TNewTaskPage::AccountInfo);
        // Goes back to "Task Name" and forward again with the name unchanged. The count of
        // questions must stay at two, as the earlier Yes still holds for this name.
        click(w, "btnBack");
        click(w, "btnNext");
        EXPECT_EQ(prompter.Texts().size(), 2);
        finish(w);
    }));
    EXPECT_EQ(stored(QStringLiteral("Logon nobody")).triggers.at(0).userName, nobody) << "kept as the user chose";

    // Nothing is asked of a user the system knows, nor of "Any User" whatever its field holds.
    const struct {
        const char* trap;
        const char* kind;
        bool specific;
        QString user;
    } quiet[] = {
        {"the user this test runs as", "On workstation lock", true, currentUserName()},
        {"root, known everywhere", "On connection to user session", true, QStringLiteral("root")},
        {"Any User with a name left in the field", "When I log on", false, nobody},
    };
    for (const auto& c : quiet) {
        SCOPED_TRACE(c.trap);
        ScopedTestHome caseHome;
        prompter.Messages.clear();
        ASSERT_TRUE(run([&](TNewTaskWizard* w) {
            click(w, "btnNext");
            type(w, "edtTaskName", QStringLiteral("Quiet"));
            choose(w, "ComboBox1", QString::fromLatin1(c.kind));
            // Done for the "Any User" row too, because the name field accepts text only while a
            // specific user is chosen. Switching back afterwards leaves the unknown name in the
            // field, which must then be neither asked about nor stored.
            QTest::mouseClick(find<QRadioButton>(w, "RadioButton8"), Qt::LeftButton);
            type(w, "edUser", c.user);
            if (!c.specific)
                QTest::mouseClick(find<QRadioButton>(w, "RadioButton7"), Qt::LeftButton);
            click(w, "btnNext");
            EXPECT_EQ(w->Page(), TNewTaskPage::AccountInfo);
            EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'\n').toStdString();
            finish(w);
        }));
        // For "Any User" the stored name is empty even though the field still held one.
        EXPECT_EQ(stored(QStringLiteral("Quiet")).triggers.at(0).userName, c.specific ? c.user : QString());
    }
}

// Reads the explanation on "Account Info" for a logon task of any user, of the scheduling user and
// of another user. The text must separate whose session starts the task from who it runs as, which
// is clerk in all three.
TEST_F(NewTaskWizard, AccountInfoNamesWhoseLogonStartsTheTaskAndThatTheLoginManagerDoesNotAnswer)
{
    const QString watcher = QStringLiteral("will not start it: the session watcher, which starts tasks on logons and "
                                           "session events, cannot follow the login manager.");
    const QString ownDesktop = QStringLiteral(" Your own logins at this computer's desktop still start it.");
    const struct {
        const char* trap;
        const char* user;  // null: "Any User"
        QStringList says;
        // Whether the sentence about the user's own desktop logins is expected. It is for any user
        // and for clerk, whose logins both include, and it must be absent for root, as clerk's
        // login would not start that task.
        bool ownDesktop;
    } cases[] = {
        {"Any User", nullptr,
         {QStringLiteral("starts this task when a session of any user begins (a login at the desktop"),
          QStringLiteral("The task runs as clerk, the user who schedules it, also when the session is another user's."),
          QStringLiteral("\"At logon (any user)\" ") + watcher},
         true},
        {"the scheduling user", "clerk",
         {QStringLiteral("starts this task when a session of yours begins"),
          QStringLiteral("The task runs as clerk, the user who schedules it."),
          QStringLiteral("\"At logon (user clerk)\" ") + watcher},
         true},
        {"another user", "root",
         {QStringLiteral("starts this task when a session of the user root begins"),
          QStringLiteral("The task runs as clerk, the user who schedules it, not as root."),
          QStringLiteral("\"At logon (user root)\" ") + watcher},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        // Each session is cancelled, so nothing is stored and the same task name can be used in
        // every row without a question about replacing it.
        EXPECT_FALSE(run([&](TNewTaskWizard* w) {
            click(w, "btnNext");
            type(w, "edtTaskName", QStringLiteral("Whose"));
            choose(w, "ComboBox1", QStringLiteral("When I log on"));
            if (c.user) {
                QTest::mouseClick(find<QRadioButton>(w, "RadioButton8"), Qt::LeftButton);
                type(w, "edUser", QString::fromLatin1(c.user));
            }
            click(w, "btnNext");
            ASSERT_EQ(w->Page(), TNewTaskPage::AccountInfo);
            const QString text = find<QLabel>(w, "lblRunsWhen")->text();
            for (const QString& said : c.says)
                EXPECT_TRUE(text.contains(said)) << said.toStdString() << "\nin: " << text.toStdString();
            EXPECT_EQ(text.contains(ownDesktop), c.ownDesktop) << text.toStdString();
            // Why, in the runner's words, as the box after Finish gives it.
            EXPECT_TRUE(text.contains(QStringLiteral("The login manager (systemd-logind on the system bus) does not "
                                                     "answer here: no system bus: ")) &&
                        text.contains(noBusSocket))
                << text.toStdString();
            click(w, "btnCancel");
        }));
    }
}

// The question about a start that has passed can come at two places: on leaving "Trigger Details",
// and again at Finish if the clock has moved on since. A start the user has decided to keep is not
// asked about a second time.
TEST_F(NewTaskWizard, AOneTimeStartThatHasPassedIsSaidWithTheChoiceToChangeIt)
{
    // The placeholder takes the start time as shown to the user, seconds included. The date is
    // fixed, as both runs stay on the clock's day.
    const QString question = QStringLiteral("The start time %1 on 3/4/2024 has passed, so this task, which runs one time "
                                            "only, would never run (the task list would show \"No more runs\").\n\n"
                                            "Do you want to change the start time?");
    ASSERT_TRUE(run([&](TNewTaskWizard* w) {
        nameAndKind(w, QStringLiteral("Once"), QStringLiteral("One time only"));
        // The pickers come with the moment the wizard opened, which has passed when Next is pressed.
        click(w, "btnNext");
        // The offered start is the fixture's noon. The test has not moved the clock, and still
        // this start counts as passed.
        ASSERT_EQ(prompter.Texts(), QStringList{question.arg(QStringLiteral("12:00:00 PM"))});
        EXPECT_EQ(prompter.Messages[0].Offered, TPrompter::Buttons::YesNo);
        EXPECT_EQ(w->Page(), TNewTaskPage::TriggerDetails) << "Yes: the start is changed here";
        // Another time that has passed is asked again; No keeps it, and Finish does not ask twice.
        find<QTimeEdit>(w, "dtStartTimeOnce")->setTime(QTime(11, 0));
        // Here No means keep the start and go on, and Yes means go back and change it. The
        // question about an unknown user works the other way round, so an answer cannot be copied
        // between the two tests.
        prompter.Answers = {TPrompter::Answer::No};
        click(w, "btnNext");
        EXPECT_EQ(prompter.Texts().size(), 2);
        EXPECT_EQ(prompter.Texts().value(1), question.arg(QStringLiteral("11:00:00 AM")));
        EXPECT_EQ(w->Page(), TNewTaskPage::AccountInfo);
        // One click leads to the last page and one saves. The count stays at two because the 11:00
        // start was already accepted.
        click(w, "btnNext");
        click(w, "btnNext");
        EXPECT_EQ(prompter.Texts().size(), 2);
    }));
    EXPECT_EQ(stored(QStringLiteral("Once")).triggers.at(0).startHour, 11) << "kept as the user chose";

    // A start to come asks nothing; one that has passed by Finish (the clock went on) asks
    // there, and Yes leads back to the start.
    prompter.Messages.clear();
    ASSERT_TRUE(run([&](TNewTaskWizard* w) {
        nameAndKind(w, QStringLiteral("Later"), QStringLiteral("One time only"));
        // Half an hour after the fixture's noon, so both clicks on Next pass without a question.
        find<QTimeEdit>(w, "dtStartTimeOnce")->setTime(QTime(12, 30));
        click(w, "btnNext");
        click(w, "btnNext");
        EXPECT_TRUE(prompter.Messages.isEmpty());
        ASSERT_EQ(w->Page(), TNewTaskPage::Finish);
        // One minute past the chosen start, while the wizard waits on its last page. The next
        // click would otherwise save a task that never runs.
        clock.set(QDateTime(QDate(2024, 3, 4), QTime(12, 31)));
        click(w, "btnNext");
        EXPECT_EQ(prompter.Texts(), QStringList{question.arg(QStringLiteral("12:30:00 PM"))});
        ASSERT_EQ(w->Page(), TNewTaskPage::TriggerDetails);
        EXPECT_EQ(find<QTimeEdit>(w, "dtStartTimeOnce")->time(), QTime(12, 30));
        // 13:00 lies after the moved clock of 12:31, so finish() gets through from the details
        // page without another question.
        find<QTimeEdit>(w, "dtStartTimeOnce")->setTime(QTime(13, 0));
        finish(w);
    }));
    EXPECT_EQ(stored(QStringLiteral("Later")).triggers.at(0).startHour, 13);
}

// Compares two texts for each choice: what "Account Info" says about the thing that starts the
// task, and the summary on the last page. Each session ends in Cancel, so only the wording is
// under test and not the stored task.
TEST_F(NewTaskWizard, FinishSaysWhatWasChosenAndAccountInfoWhatStartsTheTask)
{
    struct Case {
        const char* kind;
        std::function<void(TNewTaskWizard*)> choose;  // on "Task Name", or on "Trigger Details"
        const char* finish;                          // lblTaskNextTime
        const char* runsWhen;                        // in lblRunsWhen
    };
    // Makes a step that chooses a specific user and types the name. The returned lambda keeps only
    // the pointer, which is fine for the string literals passed here, as they live as long as the
    // program.
    const auto user = [](const char* name) {
        return [name](TNewTaskWizard* w) {
            QTest::mouseClick(find<QRadioButton>(w, "RadioButton8"), Qt::LeftButton);
            type(w, "edUser", QString::fromLatin1(name));
        };
    };
    const Case cases[] = {
        {"On connection to user session",
         [&](TNewTaskWizard* w) {
             // Builds the step and runs it at once on this wizard, so that the choice of the local
             // connection can follow in the same row.
             user("mira")(w);
             find<QRadioButton>(w, "RadioButton10")->click();
         },
         "At connect to user session (user mira, a connection from the local computer)",
         "The session watcher starts this task when a local session of the user mira becomes active"},
        {"On disconnect from user session", nullptr,
         "At disconnect from user session (any user, a connection from a remote computer)",
         "when a remote session of any user becomes inactive or ends"},
        {"On workstation lock", user("mira"), "At session lock (user mira)", "and it must be running"},
        {"Wnen Idle", nullptr, "When computer is idle", "when the computer becomes idle"},
        {"When I log on", nullptr, "At logon (any user)",
         "The task runs as clerk, the user who schedules it, also when the session is another user's."},
        {"Monthly",
         [](TNewTaskWizard* w) {
             QTest::mouseClick(find<QRadioButton>(w, "rbMonthlyDow"), Qt::LeftButton);
             // This is the helper that picks a list entry. The table's member of the same name is
             // reached only through a row, as c.choose.
             choose(w, "cbWhichWeek", QStringLiteral("First"));
             choose(w, "cbDaysOfTheWeek", QStringLiteral("Monday"));
             find<QTimeEdit>(w, "dtStartTimeMonthly")->setTime(QTime(10, 32));
             tick(w, "chkJanuary");
             tick(w, "chkDecember");
         },
         "Runs at 10:32:00 AM on the First Monday of January and December, starting 3/4/2024", "Your service manager"},
        {"Monthly",
         [](TNewTaskWizard* w) {
             find<QSpinBox>(w, "seMonthDay")->setValue(31);
             find<QTimeEdit>(w, "dtStartTimeMonthly")->setTime(QTime(10, 32));
             tick(w, "chkJanuary");
             tick(w, "chkMarch");
             tick(w, "chkJuly");
         },
         "At 10:32:00 AM on day 31 of January, March and July, starting 3/4/2024", "crontab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finish);
        ScopedTestHome caseHome;
        // The expected text doubles as the switch: only the last row looks for "crontab", and for
        // it systemd is made not to answer before run() creates its scheduler. The other rows, the
        // first monthly one among them, run with systemd answering.
        commands.systemdAnswers = std::string(c.runsWhen) != "crontab";
        EXPECT_FALSE(run([&](TNewTaskWizard* w) {
            click(w, "btnNext");
            type(w, "edtTaskName", QStringLiteral("Told"));
            choose(w, "ComboBox1", QString::fromLatin1(c.kind));
            // Monthly is the only kind in this table with a details page. Its choices have to wait
            // until that page is reached, while those of the event kinds belong on "Task Name",
            // before the click on Next.
            const bool details = std::string(c.kind) == "Monthly";
            // Rows without a step keep what the page offers, which for the disconnect kind is any
            // user and a remote connection, as their expected texts say.
            if (c.choose && !details)
                c.choose(w);
            click(w, "btnNext");
            if (details) {
                ASSERT_EQ(w->Page(), TNewTaskPage::TriggerDetails);
                c.choose(w);
                click(w, "btnNext");
            }
            ASSERT_EQ(w->Page(), TNewTaskPage::AccountInfo);
            const QString runsWhen = find<QLabel>(w, "lblRunsWhen")->text();
            EXPECT_TRUE(runsWhen.contains(QString::fromLatin1(c.runsWhen))) << runsWhen.toStdString();
            click(w, "btnNext");
            EXPECT_EQ(find<QLabel>(w, "lblTaskNextTime")->text(), QString::fromLatin1(c.finish));
            click(w, "btnCancel");
        }));
    }
}

// Two modal windows are nested here: the properties form opens from the wizard's last page. run()
// has room for a single step, so the test sets up the driver and shows the wizard itself.
TEST_F(NewTaskWizard, AdvancedOpensTheScheduleAndSettingsOfTheTaskBeingMade)
{
    ModalDriver driver;
    // Set by the second step and read by the first. If it is true right after the click, the
    // properties form was opened, changed and closed within that click.
    bool advanced = false;
    driver.Then([&](QWidget* modal) {
        TNewTaskWizard* w = wizardOf(modal);
        nameAndKind(w, QStringLiteral("Tuned"), QStringLiteral("Daily"));
        click(w, "btnNext");
        click(w, "btnNext");
        ASSERT_EQ(w->Page(), TNewTaskPage::Finish);
        click(w, "btnAdvanced");  // the properties form's own step below runs inside this click
        EXPECT_TRUE(advanced);
        // The summary must be built anew when the form closes. It was on screen before with the
        // old start, so a stale label would fail here.
        EXPECT_EQ(find<QLabel>(w, "lblTaskNextTime")->text(), QStringLiteral("At 6:15:00 AM every day"));
        // Back on "Trigger Details" the page shows what Advanced set, and Next keeps it.
        click(w, "btnBack");
        click(w, "btnBack");
        ASSERT_EQ(w->Page(), TNewTaskPage::TriggerDetails);
        EXPECT_EQ(find<QTimeEdit>(w, "dtStartTimeDaily")->time(), QTime(6, 15));
        // Goes forward from the details page again, which writes that page into the trigger once
        // more. The hour read from the store at the end shows that 6:15 survives this.
        finish(w);
    });
    // Registered second because its window opens second, while the first step is still waiting
    // inside its click.
    driver.Then([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Tuned Properties"));
        auto* pages = find<QTabWidget>(modal, "PageControl");
        // Only the schedule and the settings are offered for a task that is still being made.
        ASSERT_EQ(pages->count(), 2);
        EXPECT_EQ(pages->tabText(0), QStringLiteral("Schedule"));
        EXPECT_EQ(pages->tabText(1), QStringLiteral("Settings"));
        find<QTimeEdit>(modal, "dtStartTimeDaily")->setTime(QTime(6, 15));
        advanced = true;
        click(modal, "btnOK");
    });
    auto s = scheduler();
    TTaskItem* item = nullptr;
    ASSERT_TRUE(ShowNewTaskWizard(s.get(), item, QStringLiteral("/w/sales.sh")));
    EXPECT_TRUE(driver.Done());
    // Read from the store, so the change made in the properties form reached the saved task and
    // not just the wizard's display.
    EXPECT_EQ(stored(QStringLiteral("Tuned")).triggers[0].startHour, 6);
}

// Follows Qt's focus chain on the bare panels, with no wizard around them and no key presses, and
// collects the names of the seven day boxes in the order Tab would reach them.
TEST_F(NewTaskWizard, TabGoesThroughTheWeekDaysInTheOrderShown)
{
    TTriggerPanels panels(TTriggerPanels::TDays::One);
    QStringList order;
    // The focus chain is a ring without an end, so the loop stops by count once seven day boxes
    // have been found. It starts at the week interval, the field from which the user tabs into the
    // days.
    for (QWidget* w = find(&panels, "seWeekInterval"); order.size() < 7; w = w->nextInFocusChain()) {
        // The parent is checked as well as the type, because the same panels hold other check
        // boxes, such as those for the months.
        if (qobject_cast<QCheckBox*>(w) && w->parentWidget()->objectName() == QLatin1String("pnlWeekly"))
            order << w->objectName();
    }
    EXPECT_EQ(order, (QStringList{"chkMonday", "chkTuesday", "chkWednesday", "chkThursday", "chkFriday", "chkSaturday",
                                  "chkSunday"}));
}

}  // namespace
