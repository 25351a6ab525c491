// The task properties form on real widgets over stored tasks: the time settings' choices and
// their boxes, triggers edited in place (switching keeps the edits), the flags and the one
// the backend cannot act on, the idle settings, the actions and their panels, the task page,
// run times, Cancel and OK through EditTaskProperties.
#include "TaskWindowFixture.h"

#include "tasks/windows/Props.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeEdit>

namespace {

// Drives the task properties form as a user would and then reads the stored task back, so each
// test checks both what the widgets show and what a save leaves behind. A test stores a task,
// often in a block of its own, and passes edit() a step that clicks, types and ends with OK or
// Cancel. The expectations that follow read the result through stored() or a scheduler. The
// prompter and the command recorder come from the fixture and collect across a whole test, so a
// test clears them when only later entries should count.
class PropsDlg : public TaskWindowTest {
protected:
    // Opens the form on the stored task through EditTaskProperties; the step drives it.
    // The steps after the first drive the modals the form opens, in order.
    bool edit(const QString& name, const std::function<void(QWidget*)>& step,
              const std::function<void(QWidget*)>& inner = nullptr)
    {
        // The steps are queued before the form opens, because EditTaskProperties returns only once
        // its modal form has closed. Its result is true after a saving OK and false after Cancel.
        auto s = scheduler();
        s->Refresh();
        ModalDriver driver;
        driver.Then(step);
        if (inner)
            driver.Then(inner);
        const bool saved = EditTaskProperties(s->ActivateTask(name));
        // A queued step that never ran would leave its expectations unchecked and the test green,
        // so an unfinished driver counts as a failure.
        EXPECT_TRUE(driver.Done());
        return saved;
    }
    // The strings go in by position: 0 is the run limit, 1 the restart interval, 2 the restart
    // count and 3 the delete delay. An empty string means the setting is off. The wake flag is
    // ORed into the flags the task already has, so the others stay as they were.
    void setTimes(const QString& name, const std::array<QString, 6>& times, bool wake = false)
    {
        auto s = scheduler();
        TTaskItem* t = s->ActivateTask(name);
        t->SetTimeProperties(times);
        if (wake)
            t->SetVistaFlags(t->VistaFlags() | VistaFlag(tfvWakeToRun));
        t->Deactivate(true);
    }
    static QComboBox* list(QWidget* form, const char* name) { return find<QComboBox>(form, name); }
    static bool ticked(QWidget* form, const char* name) { return find<QCheckBox>(form, name)->isChecked(); }
    // The trigger panel in front ("" for none).
    static QString panel(QWidget* form) { return find<QStackedWidget>(form, "pnlTriggerPanels")->currentWidget()->objectName(); }
};

TEST_F(PropsDlg, TimeSettingsShowTheirChoiceAndWhatABoxShowsOffIsStoredOff)
{
    addTask(QStringLiteral("Nightly"));
    // One value of each sort: PT1H and P90D match a choice in their lists, PT7M matches none, and
    // the count of 4 belongs to restarts that the form will therefore show as off.
    setTimes(QStringLiteral("Nightly"), {QStringLiteral("PT1H"), QStringLiteral("PT7M"), QStringLiteral("4"),
                                         QStringLiteral("P90D"), QString(), QString()});
    ASSERT_TRUE(edit(QStringLiteral("Nightly"), [](QWidget* form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Nightly Properties"));
        EXPECT_EQ(form->size(), QSize(TPropsDlg::ClientWidth, TPropsDlg::ClientHeight));
        const struct {
            const char* box;
            const char* list;
            const char* shown;  // empty: no choice
        } shown[] = {
            {"CheckStopRuning", "EditStopRuning", "1 hour"},
            {"CheckTaskFails", "EditRestartTime", ""},  // PT7M: no choice stands for it
            {"CheckDeleteAfter", "EditDeleteAfter", "90 days"},
        };
        // One field, the expected text, decides all three checks: an empty text has a zero first
        // character, so the box must be unticked and the list disabled. For PT7M that means no
        // text, no tick and no list.
        for (const auto& c : shown) {
            EXPECT_EQ(list(form, c.list)->currentText(), QLatin1String(c.shown)) << c.list;
            EXPECT_EQ(ticked(form, c.box), *c.shown != 0) << c.box;
            EXPECT_EQ(list(form, c.list)->isEnabled(), *c.shown != 0) << c.list;
        }
        EXPECT_FALSE(enabled(form, "EditRestartCount")) << "no restarts while the box is off";
        // The disabled spin box still shows the stored 4; the count is dropped at OK, not when the
        // form loads.
        EXPECT_EQ(find<QSpinBox>(form, "EditRestartCount")->value(), 4);

        // Unticking clears the choice; ticking chooses the fourth.
        click(form, "CheckStopRuning");
        // An index of -1 is Qt's "nothing selected", which the form uses for a setting that is
        // off.
        EXPECT_EQ(list(form, "EditStopRuning")->currentIndex(), -1);
        EXPECT_FALSE(enabled(form, "EditStopRuning"));
        click(form, "CheckStopRuning");
        // The earlier "1 hour" does not come back: ticking starts from the fourth choice whatever
        // was selected before.
        EXPECT_EQ(list(form, "EditStopRuning")->currentText(), QStringLiteral("8 hours"));
        // The first choice is a choice like the others: the box stays ticked.
        list(form, "EditStopRuning")->setCurrentIndex(0);
        // The box was ticked for "90 days", so this click turns the setting off, and OK must store
        // an empty string for it.
        click(form, "CheckDeleteAfter");
        EXPECT_FALSE(ticked(form, "CheckDeleteAfter"));
        click(form, "btnOK");
    }));
    std::array<QString, 6> times;
    auto s = scheduler();
    s->ActivateTask(QStringLiteral("Nightly"))->GetTimeProperties(times);
    // The limit went from "1 hour" to nothing, then to "8 hours", and then to index 0, which is "1
    // hour" again. PT1H here shows that index 0 is saved as a real choice and not mistaken for
    // none.
    EXPECT_EQ(times[0], QStringLiteral("PT1H"));
    EXPECT_EQ(times[1], QString()) << "an unmatched value is saved empty";
    EXPECT_EQ(times[2], QString()) << "no restart count while restarts are off";
    EXPECT_EQ(times[3], QString());

    // Restarts ticked: "15 minutes" and the count as set.
    ASSERT_TRUE(edit(QStringLiteral("Nightly"), [](QWidget* form) {
        click(form, "CheckTaskFails");
        EXPECT_EQ(list(form, "EditRestartTime")->currentText(), QStringLiteral("15 minutes"));
        EXPECT_TRUE(enabled(form, "EditRestartCount"));
        // The count is set after the tick because the spin box is disabled until restarts are on.
        find<QSpinBox>(form, "EditRestartCount")->setValue(3);
        click(form, "btnOK");
    }));
    // The second edit saved through the scheduler obtained inside edit(), so this one reads the
    // tasks again before its values are compared.
    s->Refresh();
    s->ActivateTask(QStringLiteral("Nightly"))->GetTimeProperties(times);
    EXPECT_EQ(times[1], QStringLiteral("PT15M"));
    EXPECT_EQ(times[2], QStringLiteral("3"));

    // The stored default limit (PT72H) shows as "3 days", so an OK keeps a limit.
    addTask(QStringLiteral("Fresh"));
    ASSERT_TRUE(edit(QStringLiteral("Fresh"), [](QWidget* form) {
        EXPECT_EQ(list(form, "EditStopRuning")->currentText(), QStringLiteral("3 days"));
        EXPECT_TRUE(ticked(form, "CheckStopRuning"));
        click(form, "btnOK");
    }));
    // 72 hours are 259,200,000 ms; the ull suffix has the product computed in a 64-bit type.
    EXPECT_EQ(stored(QStringLiteral("Fresh")).executionLimitMs(), 72ull * 3600 * 1000);
}

TEST_F(PropsDlg, SwitchingTriggersKeepsTheEditsOfTheOneShown)
{
    {
        // The block ends the use of this scheduler and its item before edit() obtains the task for
        // the form.
        auto s = scheduler();
        TTaskItem* t = s->CreateNewItem(QStringLiteral("Twice"));
        t->SetApplicationName(QStringLiteral("/bin/true"));
        // The order of the Add calls fixes the indexes used below: the daily trigger is 0 and the
        // weekly one is 1, in the list as well as in the stored record.
        t->Triggers().Add(ttDaily)->SetStartTime(QTime(7, 30));
        TTrigger* weekly = t->Triggers().Add(ttWeekly);
        weekly->SetStartTime(QTime(18, 0));
        weekly->SetBeginDate(QDate(2024, 2, 5));
        TTriggerDetails d;
        // Days are bits in a mask: 2 is Monday, which is why chkMonday comes up ticked, and 32 is
        // Friday. Ticking Friday later has to give 2 | 32 = 34.
        d.daysOfWeek = 2;
        d.weeksInterval = 2;
        weekly->SetDetails(d);
        t->Deactivate(true);
    }
    ASSERT_TRUE(edit(QStringLiteral("Twice"), [](QWidget* form) {
        auto* schedule = list(form, "cbSchedule");
        ASSERT_EQ(schedule->count(), 2);
        // With two triggers each line carries its number; a task with a single trigger shows the
        // same text without the "1. ".
        EXPECT_EQ(schedule->itemText(0), QStringLiteral("1. At 7:30:00 AM every day"));
        EXPECT_EQ(panel(form), QStringLiteral("pnlDaily"));
        find<QTimeEdit>(form, "dtStartTimeDaily")->setTime(QTime(8, 0));
        // Selecting the other trigger is the moment under test: the daily panel is left without an
        // OK, so its 8:00 has to be in the trigger already or be lost.
        schedule->setCurrentIndex(1);
        EXPECT_EQ(panel(form), QStringLiteral("pnlWeekly"));
        EXPECT_TRUE(find<QCheckBox>(form, "chkMonday")->isChecked());
        EXPECT_EQ(schedule->itemText(0), QStringLiteral("1. At 8:00:00 AM every day")) << "the line says what it holds";
        QTest::mouseClick(find<QCheckBox>(form, "chkFriday"), Qt::LeftButton);
        // Going back leaves the weekly panel with Friday newly ticked, so the save below covers an
        // edit on a trigger that is not in front at OK.
        schedule->setCurrentIndex(0);
        EXPECT_EQ(find<QTimeEdit>(form, "dtStartTimeDaily")->time(), QTime(8, 0)) << "the edit was kept";
        click(form, "btnOK");
    }));
    const TTaskDefinition task = stored(QStringLiteral("Twice"));
    ASSERT_EQ(task.triggers.size(), 2u);
    EXPECT_EQ(QTime(task.triggers[0].startHour, task.triggers[0].startMinute), QTime(8, 0));
    EXPECT_EQ(task.triggers[1].daysOfWeek, 2u | 32u);
    EXPECT_EQ(task.triggers[1].weeksInterval, 2u);
    // With an interval of two weeks the begin date decides which weeks count, so moving it while
    // editing the days could shift every run by a week.
    EXPECT_EQ(task.triggers[1].beginDate, QDate(2024, 2, 5)) << "the fortnight keeps its weeks";
}

TEST_F(PropsDlg, TheScheduleLineAndTheNextRunFollowEachChangeAtOnce)
{
    addTask(QStringLiteral("Daily"));  // 07:30 every day from Monday 4 March; now 12:00
    // The steps build on each other within one open form: the second still has the 9:15 of the
    // first, and the third keeps the interval of 3 days.
    const struct {
        const char* change;
        std::function<void(QWidget*)> act;
        const char* line;
        const char* next;
    } steps[] = {
        {"the time", [](QWidget* form) { find<QTimeEdit>(form, "dtStartTimeDaily")->setTime(QTime(9, 15)); },
         "At 9:15:00 AM every day", "9:15:00 AM, Tuesday, March 5, 2024"},
        {"every 3 days",
         [](QWidget* form) {
             QTest::mouseClick(find<QRadioButton>(form, "rbEvery"), Qt::LeftButton);
             find<QSpinBox>(form, "seIntervalDaily")->setValue(3);
         },
         "At 9:15:00 AM every 3 days", "9:15:00 AM, Thursday, March 7, 2024"},
        {"the begin date", [](QWidget* form) { find<QDateEdit>(form, "dtStartDateDaily")->setDate(QDate(2024, 3, 10)); },
         "At 9:15:00 AM every 3 days", "9:15:00 AM, Sunday, March 10, 2024"},
    };
    // The edits run up to Cancel, so edit() has to report false even though the form showed each
    // change.
    EXPECT_FALSE(edit(QStringLiteral("Daily"), [&](QWidget* form) {
        // 7:30 on 4 March has passed at noon, so the next run is on the 5th.
        EXPECT_EQ(find<QLabel>(form, "lblNextRunTime")->text(), QStringLiteral("7:30:00 AM, Tuesday, March 5, 2024"));
        for (const auto& step : steps) {
            step.act(form);
            EXPECT_EQ(list(form, "cbSchedule")->currentText(), QString::fromLatin1(step.line)) << step.change;
            EXPECT_EQ(find<QLabel>(form, "lblNextRunTime")->text(), QString::fromLatin1(step.next)) << step.change;
        }
        click(form, "btnCancel");
    }));
    // Read from the stored task, not from the form's item; at() throws if the trigger is missing
    // instead of reading past the end.
    const TTriggerRecord kept = stored(QStringLiteral("Daily")).triggers.at(0);
    EXPECT_EQ(QTime(kept.startHour, kept.startMinute), QTime(7, 30)) << "Cancel writes nothing";
    EXPECT_EQ(kept.daysInterval, 1u);

    // Cancel puts the item's triggers back as they came, also for a task not saved yet (the
    // wizard's "Advanced...").
    auto s = scheduler();
    // This item is never deactivated with a save, so Cancel cannot get the old time by reading the
    // task again; the form has to put back what it found when it opened.
    TTaskItem* fresh = s->CreateNewItem(QStringLiteral("Fresh"));
    fresh->Triggers().Add(ttDaily)->SetStartTime(QTime(6, 0));
    {
        // The form is built directly with two of its pages and shown without a modal loop, so the
        // test can act on it in plain sequence and look at the item between the steps.
        TPropsDlg form(fresh, TPropsDlg::pgSchedule | TPropsDlg::pgSettings);
        form.show();
        find<QTimeEdit>(&form, "dtStartTimeDaily")->setTime(QTime(6, 45));
        // The item changes while the form is still open. That is what makes the restore on Cancel
        // necessary.
        EXPECT_EQ(fresh->Triggers().Items(0)->StartTime(), QTime(6, 45)) << "edited in place";
        click(&form, "btnCancel");
    }
    // 6:45 is back to 6:00, checked after the form has been destroyed, so nothing it does on
    // closing can have written the edit again.
    EXPECT_EQ(fresh->Triggers().Items(0)->StartTime(), QTime(6, 0));
}

TEST_F(PropsDlg, SavingATaskThatNeedsTheLoginManagerWhereItDoesNotAnswerSaysWhy)
{
    addTask(QStringLiteral("Lock note"), ttOnLock);
    addTask(QStringLiteral("At desk"));
    addTask(QStringLiteral("Plain"));
    // Three ways to meet the login manager: a trigger that depends on it, a daily task made
    // dependent by a flag ticked in the form, and a plain daily task that does not need it and so
    // must bring no message.
    const struct {
        const char* task;
        std::function<void(QWidget*)> change;
        const char* says;  // null: no message
    } cases[] = {
        {"Lock note", nullptr, "- \"At session lock (any user)\" will not start it: the session watcher"},
        {"At desk",
         [](QWidget* form) {
             // Rows of the flag list are addressed by the flag's own value, so the list has to
             // keep the order of the TTaskVistaFlag values.
             find<QListWidget>(form, "ListVistaFlags")->item(tfvNeedLogon)->setCheckState(Qt::Checked);
         },
         "- It will not start at all while \"Start Only when user logged on\" is ticked: the login manager cannot say "
         "whether you are logged on"},
        {"Plain", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        // Messages add up over the loop; without this the second case would find two, and the
        // plain one would fail on those of the cases before it.
        prompter.Messages.clear();
        ASSERT_TRUE(edit(QString::fromLatin1(c.task), [&](QWidget* form) {
            // A null change becomes an empty std::function, which tests false here; calling it
            // would throw.
            if (c.change)
                c.change(form);
            click(form, "btnOK");
            // The step still runs inside the form, before EditTaskProperties returns. The list is
            // empty here and filled after edit(), which shows that the warning follows the save.
            EXPECT_TRUE(prompter.Messages.isEmpty()) << "said once the task is saved";
        }));
        if (!c.says) {
            EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'\n').toStdString();
            continue;
        }
        // An assertion and not an expectation, because the lines below index the first message.
        ASSERT_EQ(prompter.Messages.size(), 1);
        EXPECT_EQ(prompter.Messages[0].Title, QStringLiteral("%1 Properties").arg(QLatin1String(c.task)));
        EXPECT_EQ(prompter.Messages[0].Kind, TPrompter::Icon::Warning);
        const QString& text = prompter.Messages[0].Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("The task \"%1\" is saved, but on this computer:\n").arg(QLatin1String(c.task))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.says))) << text.toStdString();
        EXPECT_TRUE(text.contains(noBusSocket)) << text.toStdString();
    }
    // The warning informs and does not undo: the flag that keeps the task from starting here is
    // stored as ticked.
    EXPECT_TRUE(stored(QStringLiteral("At desk")).needLogon) << "saved all the same";
}

TEST_F(PropsDlg, TaskPageFlagsAndRunTimesAndCancelKeepsTheTask)
{
    addTask(QStringLiteral("Report"), ttMonthlyDate);
    // Wake is switched on in the stored task because the form offers no way to tick it; its row is
    // greyed.
    setTimes(QStringLiteral("Report"), {QStringLiteral("PT72H"), QString(), QString(), QString(), QString(), QString()}, true);
    // A monthly trigger without days or months cannot fire: no next run.
    const auto check = [](QWidget* form, bool change) {
        EXPECT_EQ(find<QLabel>(form, "lblNextRunTime")->text(), QStringLiteral("Never"));
        EXPECT_EQ(find<QLabel>(form, "lblLastRunTime")->text(), QStringLiteral("Never"));
        auto* pages = find<QTabWidget>(form, "PageControl");
        QStringList tabs;
        for (int i = 0; i < pages->count(); ++i)
            tabs << pages->tabText(i);
        EXPECT_EQ(tabs, (QStringList{"Task", "Schedule", "Settings", "Custom"}));
        EXPECT_EQ(find<QLineEdit>(form, "edtApplicationName")->text(), QStringLiteral("/bin/true"));
        EXPECT_TRUE(find<QLineEdit>(form, "edtTaskName")->isReadOnly());
        auto* flags = find<QListWidget>(form, "ListVistaFlags");
        QStringList texts;
        for (int i = 0; i < flags->count(); ++i)
            texts << flags->item(i)->text();
        // The captions are compared letter by letter and in row order, so changing a caption in
        // the form or adding a flag means changing this list too.
        EXPECT_EQ(texts, (QStringList{"Allow task to be run on demand", "Force stop runing task",
                                      "Start if the computer is on AC power", "Stop if switches to battery power", "Enabled",
                                      "Hiden", "Start if the computer is idle", "Stop on idle end",
                                      "Restart if the idle resume", "Start if the connection Avaible",
                                      "Start as soon as possible", "Wake the computer to run task",
                                      "Start Only when user logged on"}));
        QListWidgetItem* wake = flags->item(tfvWakeToRun);
        // Only the enabled bit is missing; the row keeps its check mark, so the user sees the
        // stored value, and the tooltip gives the reason it cannot be changed.
        EXPECT_FALSE(wake->flags() & Qt::ItemIsEnabled) << "no user timer or cron can wake the computer";
        EXPECT_TRUE(wake->toolTip().contains(QStringLiteral("waking the computer"))) << wake->toolTip().toStdString();
        EXPECT_EQ(wake->checkState(), Qt::Checked) << "kept as stored";
        if (!change)
            return;
        type(form, "edtApplicationName", QStringLiteral("/w/report.sh"));
        type(form, "edtParameters", QStringLiteral("--quiet"));
        flags->item(tfvStartWhenAvailable)->setCheckState(Qt::Checked);
        find<QPlainTextEdit>(form, "memComments")->setPlainText(QStringLiteral("monthly figures"));
    };
    // Cancel: nothing changes.
    EXPECT_FALSE(edit(QStringLiteral("Report"), [&](QWidget* form) {
        check(form, true);
        click(form, "btnCancel");
    }));
    EXPECT_EQ(stored(QStringLiteral("Report")).programPath(), QStringLiteral("/bin/true"));
    // OK: the task and its units are written again; not without a program.
    commands.calls.clear();
    EXPECT_TRUE(edit(QStringLiteral("Report"), [&](QWidget* form) {
        check(form, true);
        auto* pages = find<QTabWidget>(form, "PageControl");
        // Leaves the Task page for the last one, so that the index of 0 after the refused OK can
        // only come from the form turning back to the field it complains about.
        pages->setCurrentIndex(3);
        type(form, "edtApplicationName", QString());
        click(form, "btnOK");
        // The whole list is compared, so a second message would fail the test as well.
        EXPECT_EQ(prompter.Texts(), QStringList{"Please enter the program the task runs."});
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(pages->currentIndex(), 0) << "the page of the program";
        type(form, "edtApplicationName", QStringLiteral("/w/report.sh"));
        // The same step goes on after the refusal, since the form never closed; this OK is the one
        // that makes edit() return true.
        click(form, "btnOK");
    }));
    const TTaskDefinition task = stored(QStringLiteral("Report"));
    EXPECT_EQ(task.programPath(), QStringLiteral("/w/report.sh"));
    EXPECT_EQ(task.program()->arguments, QStringLiteral("--quiet"));
    EXPECT_EQ(task.comment, QStringLiteral("monthly figures"));
    EXPECT_TRUE(task.startWhenAvailable);
    // The greyed wake row was not editable, yet its flag must go through the save unchanged and
    // not be cleared as unsupported.
    EXPECT_TRUE(task.wakeToRun);
    EXPECT_TRUE(commands.systemctlLines().contains(QStringLiteral("systemctl --user daemon-reload")));
}

TEST_F(PropsDlg, EachFlagIsShownAndSavedAndIdlenessLeadsItsSettings)
{
    addTask(QStringLiteral("Flags"));
    {
        auto s = scheduler();
        TTaskItem* t = s->ActivateTask(QStringLiteral("Flags"));
        // Idleness is stored as on because the rows and lists that depend on it can be changed
        // only then; tfvRestartOnIdle is toggled below and needs it.
        t->SetVistaFlags(t->VistaFlags() | VistaFlag(tfvRunOnlyIfIdle) | VistaFlag(tfvStopOnIdleEnd));
        // The six strings are set as a whole, so they are read first and only the two idle ones
        // replaced; the others keep their stored values.
        std::array<QString, 6> times;
        t->GetTimeProperties(times);
        times[tsIdleDuration] = QStringLiteral("PT10M");
        times[tsIdleWaitTimeout] = QStringLiteral("PT2H");
        t->SetTimeProperties(times);
        t->Deactivate(true);
    }
    // The flags the runner acts on can be changed; each one is saved as its own setting.
    const TTaskVistaFlag changed[] = {tfvAllowHardTerminate, tfvStopIfGoingOnBatteries, tfvHidden, tfvRestartOnIdle,
                                      tfvRunOnlyIfNetworkAvailable, tfvStartWhenAvailable, tfvNeedLogon};
    ASSERT_TRUE(edit(QStringLiteral("Flags"), [&](QWidget* form) {
        auto* flags = find<QListWidget>(form, "ListVistaFlags");
        ASSERT_EQ(flags->count(), kVistaFlagCount);
        for (int f = 0; f < kVistaFlagCount; ++f) {
            // An empty reason means the runner acts on the flag. Row state and tooltip must both
            // agree with it, so a flag that becomes supported needs no change here.
            const bool applied = UnappliedFlagReason(TTaskVistaFlag(f)).isEmpty();
            EXPECT_EQ(bool(flags->item(f)->flags() & Qt::ItemIsEnabled), applied) << VistaFlagText(TTaskVistaFlag(f)).toStdString();
            EXPECT_EQ(flags->item(f)->toolTip().isEmpty(), applied) << "a greyed flag says why";
        }
        // Stored idleness shows its lengths, matched to the choices ("1 hour" ... "2 hours").
        EXPECT_EQ(flags->item(tfvRunOnlyIfIdle)->checkState(), Qt::Checked);
        EXPECT_EQ(list(form, "EditIdle")->currentText(), QStringLiteral("10 minutes"));
        EXPECT_EQ(list(form, "EditIdleWait")->currentText(), QStringLiteral("2 hours"));
        for (TTaskVistaFlag f : changed)
            flags->item(f)->setCheckState(flags->item(f)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // The first choice of the wait list is a wait of zero, saved as PT0M. It must not end up
        // as an empty string, which would mean no setting.
        list(form, "EditIdleWait")->setCurrentIndex(0);
        click(form, "btnOK");
    }));
    const TTaskDefinition task = stored(QStringLiteral("Flags"));
    EXPECT_FALSE(task.allowHardTerminate);
    EXPECT_TRUE(task.stopIfGoingOnBatteries);
    EXPECT_TRUE(task.hidden);
    EXPECT_TRUE(task.runOnlyIfNetworkAvailable);
    EXPECT_TRUE(task.startWhenAvailable);
    // This flag and the stop on idle end are not in the toggled set, so they check that untouched
    // rows keep their ticks.
    EXPECT_TRUE(task.runOnlyIfIdle) << "kept as stored";
    EXPECT_TRUE(task.stopOnIdleEnd);
    EXPECT_TRUE(task.restartOnIdle);
    EXPECT_TRUE(task.needLogon);
    // EditIdle was shown but not touched, so its value has to survive the trip through the list's
    // text: PT10M to "10 minutes" and back.
    EXPECT_EQ(task.timeSettings[tsIdleDuration], QStringLiteral("PT10M"));
    EXPECT_EQ(task.timeSettings[tsIdleWaitTimeout], QStringLiteral("PT0M"));

    // Without idleness the idle lists and the two flags that follow it are off, and stay empty.
    addTask(QStringLiteral("Busy"));
    ASSERT_TRUE(edit(QStringLiteral("Busy"), [](QWidget* form) {
        auto* flags = find<QListWidget>(form, "ListVistaFlags");
        EXPECT_EQ(flags->item(tfvRunOnlyIfIdle)->checkState(), Qt::Unchecked);
        EXPECT_FALSE(enabled(form, "EditIdle"));
        EXPECT_FALSE(enabled(form, "EditIdleWait"));
        EXPECT_EQ(list(form, "EditIdle")->currentIndex(), -1);
        // Greyed for another reason than the wake flag: the runner does act on these two, but they
        // have no meaning until the task waits for idleness.
        EXPECT_FALSE(flags->item(tfvStopOnIdleEnd)->flags() & Qt::ItemIsEnabled);
        EXPECT_FALSE(flags->item(tfvRestartOnIdle)->flags() & Qt::ItemIsEnabled);
        click(form, "btnOK");
    }));
    EXPECT_EQ(stored(QStringLiteral("Busy")).timeSettings[tsIdleDuration], QString());
}

TEST_F(PropsDlg, EachActionShowsItsPanelAndOkWritesTheActionsInTheirOrder)
{
    addTask(QStringLiteral("Orders"));
    {
        auto s = scheduler();
        TTaskItem* t = s->ActivateTask(QStringLiteral("Orders"));
        // The task already has its program as the first action, so the e-mail becomes the second.
        // SetCurrentAction counts from 1, hence 2 here, while the grid rows used below count from
        // 0. The mail and message setters write to the current action, so it is selected before
        // them.
        t->InsertAction(kEmailAction);
        t->SetCurrentAction(2);
        t->SetMailSendTo(QStringLiteral("office@shop.example"));
        t->SetMailSendFrom(QStringLiteral("tasks@shop.example"));
        t->SetMailSubject(QStringLiteral("Orders loaded"));
        t->SetMailContent(QStringLiteral("All in."));
        t->SetMailServer(QStringLiteral("mail.shop.example:587"));
        t->InsertAction(kMessageAction);
        t->SetCurrentAction(3);
        t->SetMessTitle(QStringLiteral("Done"));
        t->SetMessText(QStringLiteral("The orders are in."));
        t->Deactivate(true);
    }
    // Names whichever of the three is visible, with the program's edit box standing for the
    // program panel. Two panels showing at once would give a joined text and fail. isVisible() is
    // also false when a parent is hidden, so the Task page has to be in front.
    const auto shown = [](QWidget* form) {
        QStringList out;
        for (const char* name : {"edtApplicationName", "PanelEMail", "PanelMessageBox"}) {
            if (find(form, name)->isVisible())
                out << QLatin1String(name);
        }
        return out.join(u',');
    };
    const auto row = [](QWidget* form, int r) {
        auto* grid = find<QTableWidget>(form, "StringGrid1");
        return grid->item(r, 0)->text() + u'|' + grid->item(r, 1)->text();
    };
    ASSERT_TRUE(edit(QStringLiteral("Orders"), [&](QWidget* form) {
        auto* grid = find<QTableWidget>(form, "StringGrid1");
        ASSERT_EQ(grid->rowCount(), 3);
        EXPECT_EQ(row(form, 0), QStringLiteral("Start a programm|/bin/true"));
        EXPECT_EQ(row(form, 1), QStringLiteral("Send e-mail|office@shop.example Orders loaded"));
        EXPECT_EQ(row(form, 2), QStringLiteral("Display message|Done"));
        EXPECT_EQ(shown(form), QStringLiteral("edtApplicationName"));
        // A stored e-mail shows the e-mail panel with its values.
        grid->setCurrentCell(1, 0);
        EXPECT_EQ(shown(form), QStringLiteral("PanelEMail"));
        EXPECT_EQ(find<QLineEdit>(form, "EditTo")->text(), QStringLiteral("office@shop.example"));
        EXPECT_EQ(find<QLineEdit>(form, "EditSMTPServer")->text(), QStringLiteral("mail.shop.example:587"));
        EXPECT_EQ(find<QPlainTextEdit>(form, "EditMailMessage")->toPlainText(), QStringLiteral("All in."));
        type(form, "EditSubject", QStringLiteral("Orders in"));
        // Moving to another row has to store the subject just typed in the e-mail and renew the
        // text of the row left behind, without waiting for OK.
        grid->setCurrentCell(2, 0);
        EXPECT_EQ(shown(form), QStringLiteral("PanelMessageBox"));
        EXPECT_EQ(find<QLineEdit>(form, "EditMessageTitle")->text(), QStringLiteral("Done"));
        EXPECT_EQ(find<QPlainTextEdit>(form, "EditMessage")->toPlainText(), QStringLiteral("The orders are in."));
        EXPECT_EQ(row(form, 1), QStringLiteral("Send e-mail|office@shop.example Orders in")) << "the row left says its edit";
        // Delete drops the message; Add asks the kind and shows the new action's empty panel.
        click(form, "btDeleteAction");
        // The message was the last and current row; with it gone the selection falls back to the
        // e-mail above, and the panel follows.
        ASSERT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(shown(form), QStringLiteral("PanelEMail"));
        // This click opens the Select Action dialog, which the second function given to edit()
        // drives. The click returns once that dialog has closed, so the new row can be checked
        // right away.
        click(form, "btnAddAction");
        ASSERT_EQ(grid->rowCount(), 3);
        EXPECT_EQ(grid->currentRow(), 2);
        EXPECT_EQ(shown(form), QStringLiteral("PanelEMail"));
        // The new action has the same panel as the e-mail just shown, so an empty recipient proves
        // that the fields were loaded afresh and not left over.
        EXPECT_EQ(find<QLineEdit>(form, "EditTo")->text(), QString());
        // OK refuses an e-mail without its recipient, sender and server, and shows it.
        type(form, "EditTo", QStringLiteral("boss@shop.example"));
        // Only the recipient is filled in. The refusal must leave row 2 selected so that the
        // missing fields are the ones in view.
        click(form, "btnOK");
        EXPECT_EQ(prompter.Texts(),
                  QStringList{"Please enter the recipient, the sender and the SMTP server of the e-mail."});
        EXPECT_EQ(grid->currentRow(), 2);
        type(form, "EditFrom", QStringLiteral("tasks@shop.example"));
        type(form, "EditSMTPServer", QStringLiteral("localhost"));
        click(form, "btnOK");
    }, [](QWidget* select) {
        EXPECT_EQ(select->windowTitle(), QStringLiteral("Select Action"));
        // The program is the preselected kind, so the test has to pick e-mail itself to get the
        // mail panel.
        EXPECT_TRUE(find<QRadioButton>(select, "rbRunApplication")->isChecked());
        QTest::mouseClick(find<QRadioButton>(select, "rbSendEMail"), Qt::LeftButton);
        click(select, "btnOK");
    }));
    const TTaskDefinition task = stored(QStringLiteral("Orders"));
    // Three again, but not the three from the start: the message was deleted and the new e-mail
    // took the last place, after the first e-mail with its changed subject and untouched body.
    ASSERT_EQ(task.actions.size(), 3u);
    EXPECT_EQ(task.actions[0].kind, akExec);
    EXPECT_EQ(task.actions[0].path, QStringLiteral("/bin/true"));
    EXPECT_EQ(task.actions[1].kind, akEmail);
    EXPECT_EQ(task.actions[1].subject, QStringLiteral("Orders in"));
    EXPECT_EQ(task.actions[1].body, QStringLiteral("All in."));
    EXPECT_EQ(task.actions[2].kind, akEmail);
    EXPECT_EQ(task.actions[2].to, QStringLiteral("boss@shop.example"));
    EXPECT_EQ(task.actions[2].server, QStringLiteral("localhost"));
}

TEST_F(PropsDlg, ASessionTriggerShowsWhoseSessionsStartItAndAUserUnknownHereIsAskedAboutAtOk)
{
    {
        auto s = scheduler();
        TTaskItem* t = s->CreateNewItem(QStringLiteral("Door"));
        t->SetApplicationName(QStringLiteral("/bin/true"));
        t->Triggers().Add(ttDaily)->SetStartTime(QTime(7, 30));
        // Connection type 2 is a connection from a remote computer and 1 is a local one, as the
        // schedule line and the stored value below show.
        t->Triggers().Add(ttOnConnect)->SetConnectionType(2);
        t->Deactivate(true);
    }
    const QString nobody = QStringLiteral("no-such-user-x7q");
    // The question quotes the trigger's line without its "2. " and is compared whole, so a change
    // to the wording of that line has to be made here as well.
    const QString question = QStringLiteral("There is no user \"no-such-user-x7q\" on this computer: the system's user "
                                            "database does not know the name, so \"At connect to user session (user "
                                            "no-such-user-x7q, a connection from the local computer)\" would never start "
                                            "this task.\n\nDo you want to keep this user?");
    ASSERT_TRUE(edit(QStringLiteral("Door"), [&](QWidget* form) {
        auto* pages = find<QTabWidget>(form, "PageControl");
        // The Schedule page must be in front first: on a hidden page the group box would count as
        // invisible whatever the form did, and the next check would prove nothing.
        pages->setCurrentIndex(1);
        EXPECT_FALSE(find(form, "GroupBox1")->isVisible()) << "a time trigger shows its panel";
        EXPECT_EQ(panel(form), QStringLiteral("pnlDaily"));
        list(form, "cbSchedule")->setCurrentIndex(1);
        EXPECT_EQ(list(form, "cbSchedule")->currentText(),
                  QStringLiteral("2. At connect to user session (any user, a connection from a remote computer)"));
        // A session trigger has no time to edit, so the stack turns to a page without an object
        // name. There has to be such a page, since panel() reads the current widget without
        // testing for null.
        EXPECT_EQ(panel(form), QString()) << "no time";
        EXPECT_TRUE(find(form, "GroupBox1")->isVisible() && find(form, "GroupBox2")->isVisible());
        // RadioButton7 stands for any user and RadioButton9 for a remote connection, matching the
        // line above; the name box stays disabled until RadioButton8 asks for a specific user.
        EXPECT_TRUE(find<QRadioButton>(form, "RadioButton7")->isChecked());
        EXPECT_TRUE(find<QRadioButton>(form, "RadioButton9")->isChecked());
        EXPECT_FALSE(enabled(form, "edUser"));
        // Edited in place: the line follows.
        QTest::mouseClick(find<QRadioButton>(form, "RadioButton8"), Qt::LeftButton);
        type(form, "edUser", nobody);
        find<QRadioButton>(form, "RadioButton10")->click();
        EXPECT_EQ(list(form, "cbSchedule")->currentText(),
                  QStringLiteral("2. At connect to user session (user no-such-user-x7q, a connection from the local "
                                 "computer)"));
        // OK asks, also while another trigger and page are shown; No leaves the form on that user.
        list(form, "cbSchedule")->setCurrentIndex(0);
        pages->setCurrentIndex(0);
        // One answer for the one question expected. With No the save is abandoned and the form
        // stays open for the steps that follow.
        prompter.Answers = {TPrompter::Answer::No};
        click(form, "btnOK");
        ASSERT_EQ(prompter.Texts(), QStringList{question});
        EXPECT_EQ(prompter.Messages[0].Title, QStringLiteral("Door Properties"));
        EXPECT_EQ(prompter.Messages[0].Offered, TPrompter::Buttons::YesNo);
        EXPECT_TRUE(form->isVisible());
        // OK was pressed on the Task page with the daily trigger selected, so page, trigger and
        // focus must all have been moved by the form to the name in question.
        EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tsSchedule"));
        EXPECT_EQ(list(form, "cbSchedule")->currentIndex(), 1);
        EXPECT_EQ(form->focusWidget(), find(form, "edUser"));
        // "Specific User" without a name is no user: said, and the form stays.
        find<QLineEdit>(form, "edUser")->clear();
        click(form, "btnOK");
        // value(1) gives an empty string when no second message came, so the comparison fails
        // cleanly instead of reading outside the list.
        EXPECT_EQ(prompter.Texts().value(1), QStringLiteral("Please enter the user whose sessions start the task."));
        EXPECT_TRUE(form->isVisible());
        // A user the system knows is kept without a question.
        type(form, "edUser", QStringLiteral("root"));
        click(form, "btnOK");
        // Still the question and the request for a name: root exists on a Linux system, so this OK
        // adds no third message before the form closes.
        EXPECT_EQ(prompter.Texts().size(), 2);
    }));
    TTriggerRecord kept = stored(QStringLiteral("Door")).triggers.at(1);
    EXPECT_EQ(kept.userName, QStringLiteral("root"));
    EXPECT_EQ(kept.connectionType, 1u) << "local";

    // A user unknown here that the task held when the form opened was asked about when it was
    // chosen: OK keeps it without asking again.
    {
        auto s = scheduler();
        // The unknown name is put in through the item, not the form, so the form meets it as a
        // stored value when it opens.
        TTaskItem* t = s->ActivateTask(QStringLiteral("Door"));
        t->Activate();
        t->Triggers().Items(1)->SetUserName(nobody);
        t->Deactivate(true);
    }
    prompter.Messages.clear();
    ASSERT_TRUE(edit(QStringLiteral("Door"), [](QWidget* form) { click(form, "btnOK"); }));
    // Searches for the question instead of expecting silence, because a session trigger may still
    // bring the warning about the login manager after the save.
    EXPECT_FALSE(prompter.Texts().join(u'\n').contains(QStringLiteral("There is no user"))) << prompter.Texts().join(u'\n').toStdString();
    EXPECT_EQ(stored(QStringLiteral("Door")).triggers.at(1).userName, nobody);
}

TEST_F(PropsDlg, ATaskWithoutTriggersShowsNoSchedule)
{
    {
        auto s = scheduler();
        TTaskItem* t = s->CreateNewItem(QStringLiteral("Bare"));
        t->SetApplicationName(QStringLiteral("/bin/true"));
        t->Deactivate(true);
    }
    ASSERT_TRUE(edit(QStringLiteral("Bare"), [](QWidget* form) {
        // The form must cope with an empty trigger list: no line to select and no panel to fill,
        // and OK must not add a default trigger.
        EXPECT_EQ(list(form, "cbSchedule")->count(), 0);
        EXPECT_EQ(panel(form), QString()) << "no panel";
        click(form, "btnOK");
    }));
    EXPECT_TRUE(stored(QStringLiteral("Bare")).triggers.empty());
}

}  // namespace
