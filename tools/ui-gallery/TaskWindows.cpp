/*
 * Fills the batch file dialog, the task list, the task wizard and the task properties with sample
 * data and saves a picture of each state. A scheduler is set up with a fixed clock, fixed user and
 * host names and canned answers to commands, so what the windows show does not follow the real
 * time or the machine's services. storeTasks must come first, since the list and the properties
 * show its tasks by name and position. The windows are then driven through their own controls,
 * found by object name, and handed to the saver; message boxes are built but never executed.
 */
#include "TaskWindows.h"

#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "engine/cmdline/UBatchOptions.h"
#include "foundation/UWriteTarget.h"
#include "platform/CommandRunner.h"
#include "platform/FileLock.h"
#include "platform/LocaleSettings.h"
#include "tasks/core/UNewTaskRules.h"
#include "tasks/core/UTaskRunner.h"
#include "tasks/core/UTaskStartWarning.h"
#include "tasks/core/UTaskStore.h"
#include "tasks/core/saTask.h"
#include "tasks/windows/Props.h"
#include "tasks/windows/TaskList.h"
#include "tasks/windows/TaskWizard.h"
#include "ui/UComponentLookup.h"
#include "ui/UPrompter.h"
#include "ui/main/ULogonBatchFileCreateDlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTreeWidget>

namespace {

// systemctl and loginctl as a user manager without lingering answers them; the runner's
// "--can-watch" as on a computer with a login manager, or, with noLoginManager set, as on one
// without a system bus.
class GalleryCommands : public CommandRunner {
public:
    // Each command counts as started and ends with 0 and no output, apart from two cases: loginctl
    // prints "no", and "--can-watch" fails with the bus message while noLoginManager is set.
    CommandResult run(const QString& program, const QStringList& arguments, const QByteArray&) override
    {
        CommandResult r;
        r.started = true;
        r.exitCode = 0;
        if (program == QLatin1String("loginctl"))
            r.standardOutput = "no\n";
        if (noLoginManager && arguments.contains(QStringLiteral("--can-watch"))) {
            r.exitCode = 1;
            r.standardOutput = kNoSystemBus.toUtf8();
        }
        return r;
    }
    bool startDetached(const QString&, const QStringList&, QString*) override { return true; }

    // Shared so that the runner's failing answer and the warning box built in renderWizard carry
    // the same text.
    static inline const QString kNoSystemBus =
        QStringLiteral("no system bus: Failed to connect to socket /run/dbus/system_bus_socket: No such file or directory");
    // Can be switched while the scheduler is in use; renderWizard turns it on for one wizard and
    // off again.
    bool noLoginManager = false;
};

// Answers every question Yes without a window: the wizard goes on past a user unknown here,
// whose question is rendered on its own.
class YesPrompter : public TQtPrompter {
public:
    Answer Message(const QString&, const QString&, Icon, Buttons buttons) override
    {
        // Only the two button sets with a Yes get Yes; the others, OkCancel among them, get Ok.
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
    }
};

class GalleryClock : public TTaskClock {
public:
    // Holds the time at 9:15, so a next run or a start that has passed comes out the same in each
    // rendering. The sample runs below are dated to the same day, before this time.
    QDateTime now() override { return QDateTime(QDate(2024, 3, 4), QTime(9, 15)); }  // a Monday
    // Returns at once, since waiting would not move this clock.
    void sleepFor(qint64) override {}
};

// Ends in a slash, as script names are appended to it directly.
const QString kSessions = QStringLiteral("/home/clerk/sessions/");

template <class T = QWidget>
T* control(QWidget* window, const char* name)
{
    return FindComponentOrRaise<T>(window, QLatin1String(name));
}

void press(QWidget* window, const char* name)
{
    // click() works on a window that is not on screen but does nothing on a disabled button, so a
    // refused step shows only in the page the wizard is on afterwards.
    control<QAbstractButton>(window, name)->click();
}

// The wizard from "Custom Data" to the page after "Task Name": the program given, the task's
// name and its kind (the index in ComboBox1).
void nameTask(TNewTaskWizard& w, const QString& script, const QString& name, int kind)
{
    w.SetApplicationName(kSessions + script);
    press(&w, "btnNext");
    // Name and kind must be set before the second Next, which leads to a page that depends on the
    // kind.
    control<QLineEdit>(&w, "edtTaskName")->setText(name);
    control<QComboBox>(&w, "ComboBox1")->setCurrentIndex(kind);
    press(&w, "btnNext");
}

void addTask(TTaskScheduler& s, const QString& name, const QString& script, TTriggerType type, QTime at,
             const TTriggerDetails& details, const QString& comment = QString())
{
    TTaskItem* t = s.CreateNewItem(name);
    // A script with a leading slash is taken as it is, as "/usr/bin/morvane" is. Others are put in
    // the sessions folder: "orders.sh" becomes "/home/clerk/sessions/orders.sh".
    t->SetApplicationName(script.startsWith(u'/') ? script : kSessions + script);
    t->SetWorkingDirectory(kSessions);
    t->SetComment(comment);
    TTrigger* trigger = t->Triggers().Add(type);
    trigger->SetStartTime(at);
    trigger->SetDetails(details);
    // True is passed here and in storeTasks, where the tasks are being set up; renderProperties
    // passes false after changing them just for a picture.
    t->Deactivate(true);
}

// Leaves five tasks behind, the number renderList checks for: four from the first calls and "Till
// check" at the end. Adding one means changing that check, and possibly the row selected there.
void storeTasks(TTaskScheduler& s)
{
    TTriggerDetails every;
    addTask(s, QStringLiteral("Nightly orders"), QStringLiteral("orders.sh"), ttDaily, QTime(2, 30), every,
            QStringLiteral("Loads the shop's orders workbook into sales.orders."));
    TTriggerDetails weekly;
    // Two bits, together 34; the mask for "Till check" further down sets five, together 62.
    weekly.daysOfWeek = 2 | 32;
    addTask(s, QStringLiteral("Branch stock"), QStringLiteral("branches.sh"), ttWeekly, QTime(6, 0), weekly);
    TTriggerDetails monthly;
    // The highest day bit used here, with seven month bits: 0, 2, 4, 6, 7, 9 and 11. Counted from
    // day 1 and January at bit 0, that is the 31st of the months that have one.
    monthly.daysOfMonth = 1u << 30;
    monthly.months = 1 | 4 | 16 | 64 | 128 | 512 | 2048;
    addTask(s, QStringLiteral("Monthly close"), QStringLiteral("close.sh"), ttMonthlyDate, QTime(22, 0), monthly);
    // This program itself: its exit status 1 means rows were rejected.
    addTask(s, QStringLiteral("Price list"), QStringLiteral("/usr/bin/morvane"), ttAtLogon, QTime(9, 0), every);

    // Writes the record of a past run into the task's store without running anything. The end is
    // start plus seconds: the nightly task starts at 2:30:04, takes 41 and ends at 2:30:45;
    // "Branch stock" ends at 8:00:02 after 7200.
    const auto ran = [&s](const char* name, TTaskRunState::Result result, QTime start, int seconds, int code) {
        TTaskRunState state;
        state.result = result;
        state.lastStart = QDateTime(QDate(2024, 3, 4), start);
        state.lastEnd = state.lastStart.addSecs(seconds);
        state.exitCode = code;
        state.trigger = 1;
        TTaskStore::saveState(s.Store().fileOf(QString::fromLatin1(name)), state);
    };
    // The nightly task tells the office by e-mail and shows a message when it is done.
    TTaskItem* nightly = s.ActivateTask(QStringLiteral("Nightly orders"));
    nightly->Activate();
    nightly->InsertAction(kEmailAction);
    // The actions count from 1, with the program as the first, so the e-mail is 2 and the message
    // 3. The current action must be chosen before its fields are set.
    nightly->SetCurrentAction(2);
    nightly->SetMailSendFrom(QStringLiteral("Morvane <tasks@shop.example>"));
    nightly->SetMailSendTo(QStringLiteral("office@shop.example"));
    nightly->SetMailSubject(QStringLiteral("Orders loaded"));
    nightly->SetMailContent(QStringLiteral("Last night's orders are in sales.orders.\nThe log is orders.log."));
    nightly->SetMailServer(QStringLiteral("mail.shop.example:587"));
    nightly->InsertAction(kMessageAction);
    nightly->SetCurrentAction(3);
    nightly->SetMessTitle(QStringLiteral("Orders loaded"));
    nightly->SetMessText(QStringLiteral("Last night's orders are in sales.orders."));
    nightly->Deactivate(true);
    ran("Nightly orders", TTaskRunState::Result::Finished, QTime(2, 30, 4), 41, 0);
    ran("Branch stock", TTaskRunState::Result::Terminated, QTime(6, 0, 2), 7200, 1);
    ran("Price list", TTaskRunState::Result::Finished, QTime(8, 58, 12), 1, 1);

    // A task that starts only while its user is logged on, whose start found nobody logged on.
    TTriggerDetails weekdays;
    weekdays.daysOfWeek = 2 | 4 | 8 | 16 | 32;
    addTask(s, QStringLiteral("Till check"), QStringLiteral("till.sh"), ttWeekly, QTime(8, 0), weekdays);
    TTaskItem* till = s.ActivateTask(QStringLiteral("Till check"));
    till->Activate();
    // Adds the flag to those already set; assigning it alone would drop the others.
    till->SetVistaFlags(till->VistaFlags() | VistaFlag(tfvNeedLogon));
    till->Deactivate(true);
    TTaskRunState refused;
    refused.result = TTaskRunState::Result::NotStarted;
    // Start and end are the same moment because nothing ran. The exit code stays at its default,
    // and the message gives the reason in its place.
    refused.lastStart = refused.lastEnd = QDateTime(QDate(2024, 3, 4), QTime(8, 0, 1));
    refused.trigger = 1;
    refused.message = QStringLiteral("the user is not logged on");
    TTaskStore::saveState(till->TaskFile(), refused);
}

void renderList(const TTaskScheduler::Setup& setup, const TaskWindowShotSaver& out)
{
    // "Monthly close" runs, this process standing for its runner, and a start waits behind it.
    const QString closing = TTaskStore().fileOf(QStringLiteral("Monthly close"));
    TTaskRunState running;
    running.result = TTaskRunState::Result::Running;
    // Twenty seconds before the fixed clock's 9:15, so the task appears to have just begun.
    running.lastStart = QDateTime(QDate(2024, 3, 4), QTime(9, 14, 40));
    running.runner = ProcessIdentity::self();
    TTaskStore::saveState(closing, running);
    // Two objects for two slots of one lock file, the first for the run and the second for the
    // waiting start. Declared before the list, they outlive it, so the slots stay taken while the
    // picture is made.
    FileLock run, queued;
    run.tryLock(TTaskStore::lockFileOf(closing), FileLock::Mode::Exclusive, TTaskStore::kRunSlot);
    queued.tryLock(TTaskStore::lockFileOf(closing), FileLock::Mode::Exclusive, TTaskStore::kQueueSlot);
    // Built from the setup rather than from the caller's scheduler, and only after the state and
    // the locks are in place.
    TTaskListForm list(setup);
    auto* view = control<QTreeWidget>(&list, "ListView");
    // Row 2 exists only if the tasks were stored as expected. A wrong count is reported instead of
    // selecting an item that may be missing, and the picture is still saved.
    if (view->topLevelItemCount() != 5)
        out.fail(QStringLiteral("the task list shows %1 tasks, not 5").arg(view->topLevelItemCount()));
    else
        view->topLevelItem(2)->setSelected(true);
    out.save(&list, "Task Scheduler.png");
    QFile::remove(TTaskStore::stateFileOf(closing));  // for the windows after this one it has not run
}

void renderWizard(TTaskScheduler& s, GalleryCommands& commands, const TaskWindowShotSaver& out)
{
    YesPrompter yes;
    // Stays in force to the end of the function, so questions at Next in the wizards below are
    // answered at once. It is declared after the prompter it uses and so ends before it.
    TScopedPrompter answering(&yes);
    TNewTaskWizard w(&s);
    w.SetApplicationName(kSessions + QStringLiteral("orders.sh"));
    control<QLineEdit>(&w, "edtWorkDir")->setText(kSessions);
    control<QPlainTextEdit>(&w, "memComments")->setPlainText(QStringLiteral("Loads the shop's orders each night."));
    out.save(&w, "Scheduled task wizard - Custom Data.png");
    press(&w, "btnNext");
    control<QLineEdit>(&w, "edtTaskName")->setText(QStringLiteral("Orders by night"));
    control<QComboBox>(&w, "ComboBox1")->setCurrentIndex(7);
    control<QRadioButton>(&w, "RadioButton8")->setChecked(true);
    control<QLineEdit>(&w, "edUser")->setText(QStringLiteral("clerk"));
    out.save(&w, "Scheduled task wizard - Task Name - On connection to user session.png");
    // Takes back the choice of one user made for the picture before, as the same wizard goes on to
    // the weekly kind and to the panels below.
    control<QRadioButton>(&w, "RadioButton7")->setChecked(true);
    control<QComboBox>(&w, "ComboBox1")->setCurrentIndex(2);
    out.save(&w, "Scheduled task wizard - Task Name.png");

    // Each kind's panel: Next makes the item, Back forgets it again.
    const struct {
        // The index in ComboBox1. Kind 3 appears twice, once by day of the month and once by
        // weekday.
        int kind;
        const char* file;
        // Run once the panel for this kind is showing. It refers to w, so the table must not
        // outlive the wizard.
        std::function<void()> fill;
    } panels[] = {
        {0, "Scheduled task wizard - Trigger Details - One time only.png",
         [&] { control<QTimeEdit>(&w, "dtStartTimeOnce")->setTime(QTime(23, 30)); }},
        {1, "Scheduled task wizard - Trigger Details - Daily.png",
         [&] {
             // click() also emits clicked(), which setChecked() would not, so a handler on either
             // signal runs.
             control<QRadioButton>(&w, "rbEvery")->click();
             control<QSpinBox>(&w, "seIntervalDaily")->setValue(2);
             control<QTimeEdit>(&w, "dtStartTimeDaily")->setTime(QTime(2, 30));
         }},
        {3, "Scheduled task wizard - Trigger Details - Monthly.png",
         [&] {
             // 31 goes with exactly the seven months that have that many days.
             control<QSpinBox>(&w, "seMonthDay")->setValue(31);
             for (const char* m : {"chkJanuary", "chkMarch", "chkMay", "chkJuly", "chkAugust", "chkOctober", "chkDecember"})
                 control<QCheckBox>(&w, m)->setChecked(true);
         }},
        {3, "Scheduled task wizard - Trigger Details - Monthly by weekday.png",
         [&] {
             control<QRadioButton>(&w, "rbMonthlyDow")->click();
             control<QComboBox>(&w, "cbWhichWeek")->setCurrentIndex(4);
             control<QComboBox>(&w, "cbDaysOfTheWeek")->setCurrentIndex(5);
         }},
        {2, "Scheduled task wizard - Trigger Details - Weekly.png",
         [&] {
             // The weekly entry stands last on purpose: the loop leaves the wizard on this panel,
             // and the "Account Info" and "Finish" pictures after it show this task, with Monday
             // and Friday at 2:30.
             control<QTimeEdit>(&w, "dtStartTimeWeekly")->setTime(QTime(2, 30));
             control<QCheckBox>(&w, "chkMonday")->setChecked(true);
             control<QCheckBox>(&w, "chkFriday")->setChecked(true);
         }},
    };
    for (const auto& p : panels) {
        // On the first pass the wizard is still on "Task Name", so there is no step back; from
        // then on each pass has to return there before it can change the kind.
        if (w.Page() == TNewTaskPage::TriggerDetails)
            press(&w, "btnBack");
        control<QComboBox>(&w, "ComboBox1")->setCurrentIndex(p.kind);
        press(&w, "btnNext");
        // A Next that was refused leaves the wizard elsewhere, and the panel's controls would then
        // be filled on the wrong page. The failure names the picture, and the rest of this
        // function is given up, the session kinds included.
        if (w.Page() != TNewTaskPage::TriggerDetails) {
            out.fail(QStringLiteral("the wizard did not reach \"Trigger Details\" for %1").arg(QLatin1String(p.file)));
            return;
        }
        p.fill();
        out.save(&w, p.file);
    }
    // Two more steps from the weekly panel: first to the account, then to the summary of the task.
    press(&w, "btnNext");
    out.save(&w, "Scheduled task wizard - Account Info.png");
    press(&w, "btnNext");
    out.save(&w, "Scheduled task wizard - Finish.png");
    // The wizard is never finished; the item made at Next is given up, so that no sixth task stays
    // behind.
    w.CancelItem();

    // A one-time start that has passed by Next: the question, Yes the default answer.
    TTriggerRecord once;
    once.type = ttOnce;
    once.beginDate = QDate(2024, 3, 4);
    // The day is the clock's own. The minute is left at its default, so the start has passed as
    // long as that minute is below 15.
    once.startHour = 9;
    // Built the way the prompter builds its boxes but not executed, so it can be rendered without
    // waiting for a click. The unique_ptr deletes it before w, its parent, goes.
    std::unique_ptr<QMessageBox> passed(TQtPrompter::NewMessageBox(
        &w, w.windowTitle(), PassedStartQuestion(once, s.Now()), TPrompter::Icon::Question, TPrompter::Buttons::YesNo));
    out.save(passed.get(), "Scheduled task wizard - a one-time start that has passed.png");

    // Monthly by weekday: the months in words on "Finish".
    {
        TNewTaskWizard m(&s);
        // Uses a wizard of its own, so none of the months checked above carry over.
        nameTask(m, QStringLiteral("close.sh"), QStringLiteral("Quarter close"), 3);
        control<QRadioButton>(&m, "rbMonthlyDow")->click();
        control<QComboBox>(&m, "cbWhichWeek")->setCurrentIndex(4);
        control<QComboBox>(&m, "cbDaysOfTheWeek")->setCurrentIndex(5);
        control<QTimeEdit>(&m, "dtStartTimeMonthly")->setTime(QTime(18, 0));
        for (const char* month : {"chkMarch", "chkJune", "chkSeptember", "chkDecember"})
            control<QCheckBox>(&m, month)->setChecked(true);
        // One Next goes from the trigger panel to "Account Info", the second to "Finish".
        press(&m, "btnNext");
        press(&m, "btnNext");
        out.save(&m, "Scheduled task wizard - Finish - Monthly by weekday.png");
        m.CancelItem();
    }
    // The session kinds: what starts them, what Finish says, and the warning after Finish on a
    // computer whose login manager does not answer.
    TNewTaskWizard e(&s);
    // Kind 9 has no trigger panel: the Next inside nameTask already ends on "Account Info". One
    // Back therefore returns to "Task Name", where the same wizard is given another name and kind.
    nameTask(e, QStringLiteral("orders.sh"), QStringLiteral("Lock note"), 9);
    out.save(&e, "Scheduled task wizard - Account Info - On workstation lock.png");
    press(&e, "btnBack");
    control<QLineEdit>(&e, "edtTaskName")->setText(QStringLiteral("Remote orders"));
    control<QComboBox>(&e, "ComboBox1")->setCurrentIndex(7);
    control<QRadioButton>(&e, "RadioButton8")->setChecked(true);
    control<QLineEdit>(&e, "edUser")->setText(QStringLiteral("mira"));
    // Kind 7 skips the trigger panel as well, so two steps from "Task Name" reach "Finish".
    press(&e, "btnNext");
    press(&e, "btnNext");
    out.save(&e, "Scheduled task wizard - Finish - On connection to user session.png");
    // Put together by hand for the warning text, as the wizard's own item is by now the connection
    // task and not the lock note.
    TTaskDefinition lock;
    TTriggerRecord onLock;
    onLock.type = ttOnLock;
    onLock.beginDate = QDate(2024, 3, 4);
    lock.triggers = {onLock};
    std::unique_ptr<QMessageBox> warning(TQtPrompter::NewMessageBox(
        &e, e.windowTitle(), TaskStartWarning(QStringLiteral("Lock note"), lock, GalleryCommands::kNoSystemBus, s.UserName()),
        TPrompter::Icon::Warning, TPrompter::Buttons::Ok));
    out.save(warning.get(), "Scheduled task wizard - the login manager does not answer.png");
    // Gives up the item, while the wizard itself stays alive as the parent of the next message
    // box.
    e.CancelItem();

    // A logon of another user's, whom this computer does not know: the question at Next, and
    // "Account Info" where the login manager does not answer.
    TTriggerRecord miraLogon;
    miraLogon.type = ttAtLogon;
    miraLogon.userName = QStringLiteral("mira");
    std::unique_ptr<QMessageBox> unknown(TQtPrompter::NewMessageBox(
        &e, e.windowTitle(), UnknownUserQuestion(miraLogon), TPrompter::Icon::Question, TPrompter::Buttons::YesNo));
    out.save(unknown.get(), "Scheduled task wizard - a user unknown here.png");
    // Set before the wizard is made and cleared at the end, because the scheduler keeps using the
    // same commands object for the properties windows.
    commands.noLoginManager = true;
    TNewTaskWizard logon(&s);
    logon.SetApplicationName(kSessions + QStringLiteral("prices.sh"));
    press(&logon, "btnNext");
    control<QLineEdit>(&logon, "edtTaskName")->setText(QStringLiteral("Prices at logon"));
    control<QComboBox>(&logon, "ComboBox1")->setCurrentIndex(5);
    control<QRadioButton>(&logon, "RadioButton8")->setChecked(true);
    control<QLineEdit>(&logon, "edUser")->setText(QStringLiteral("mira"));
    // A logon kind goes straight to "Account Info", where the failing answer of the login manager
    // is to be seen.
    press(&logon, "btnNext");
    out.save(&logon, "Scheduled task wizard - Account Info - When I log on, the login manager does not answer.png");
    logon.CancelItem();
    commands.noLoginManager = false;
}

void renderProperties(TTaskScheduler& s, const TaskWindowShotSaver& out)
{
    // renderList has written and removed a state file of "Monthly close" without going through
    // this scheduler, so it is refreshed before its tasks are shown.
    s.Refresh();
    {
        TTaskItem* task = s.ActivateTask(QStringLiteral("Nightly orders"));
        task->Activate();
        TPropsDlg props(task);
        auto* pages = control<QTabWidget>(&props, "PageControl");
        // One name for each tab, in tab order. The loop below runs to the number of tabs, so a new
        // tab needs a new name here.
        const char* files[] = {"Nightly orders Properties - Task.png", "Nightly orders Properties - Schedule.png",
                               "Nightly orders Properties - Settings.png", "Nightly orders Properties - Custom.png"};
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            out.save(&props, files[i]);
        }
        // The loop ended on the last tab; the grid of actions is on the first.
        pages->setCurrentIndex(0);
        auto* actions = control<QTableWidget>(&props, "StringGrid1");
        // Rows count from 0, so row 1 is the e-mail that storeTasks set as action 2, and row 2 the
        // message.
        actions->setCurrentCell(1, 0);
        out.save(&props, "Nightly orders Properties - Task - Send e-mail.png");
        actions->setCurrentCell(2, 0);
        out.save(&props, "Nightly orders Properties - Task - Display message.png");
        TSelectActionDlg select(&props);
        out.save(&select, "Select Action.png");
        // The item is let go with false, as with the other tasks here.
        task->Deactivate(false);
    }
    {
        // More of the settings set, idleness and its lengths among them.
        TTaskItem* task = s.ActivateTask(QStringLiteral("Branch stock"));
        task->Activate();
        task->SetVistaFlags(task->VistaFlags() | VistaFlag(tfvStopIfGoingOnBatteries) | VistaFlag(tfvRunOnlyIfIdle) |
                            VistaFlag(tfvStopOnIdleEnd) | VistaFlag(tfvRunOnlyIfNetworkAvailable) |
                            VistaFlag(tfvStartWhenAvailable) | VistaFlag(tfvNeedLogon));
        std::array<QString, 6> times;
        // Read first and written back whole: five of the six entries are replaced below, and the
        // sixth keeps its value.
        task->GetTimeProperties(times);
        // Lengths are ISO 8601 durations, so PT10M is ten minutes and PT2H two hours. The restart
        // count is a plain number.
        times[tsIdleDuration] = QStringLiteral("PT10M");
        times[tsIdleWaitTimeout] = QStringLiteral("PT1H");
        times[tsRestartInterval] = QStringLiteral("PT5M");
        times[tsRestartCount] = QStringLiteral("2");
        times[tsExecutionTimeLimit] = QStringLiteral("PT2H");
        task->SetTimeProperties(times);
        // Made after the task has been changed, so that it opens with the new settings.
        TPropsDlg props(task);
        control<QTabWidget>(&props, "PageControl")->setCurrentIndex(2);
        auto* flags = control<QListWidget>(&props, "ListVistaFlags");
        // Scrolls to the last flag, as the list may be longer than its box.
        flags->scrollToItem(flags->item(flags->count() - 1));
        out.save(&props, "Branch stock Properties - Settings.png");
        task->Deactivate(false);
    }
    {
        // A logon trigger: whose logon starts it, in place of a time panel.
        TTaskItem* task = s.ActivateTask(QStringLiteral("Price list"));
        task->Activate();
        // The trigger is changed before the dialog is made, so the schedule tab opens with this
        // user.
        task->Triggers().Items(0)->SetUserName(QStringLiteral("mira"));
        TPropsDlg props(task);
        control<QTabWidget>(&props, "PageControl")->setCurrentIndex(1);
        out.save(&props, "Price list Properties - Schedule - At logon of a specific user.png");
        task->Deactivate(false);
    }
    TTaskItem* monthly = s.ActivateTask(QStringLiteral("Monthly close"));
    monthly->Activate();
    TPropsDlg props(monthly);
    control<QTabWidget>(&props, "PageControl")->setCurrentIndex(1);
    out.save(&props, "Monthly close Properties - Schedule.png");
    // The line and the next run follow the change at once.
    control<QTimeEdit>(&props, "dtStartTimeMonthly")->setTime(QTime(23, 15));
    auto* days = control<QListWidget>(&props, "seMonthDays");
    // Rows count from 0, so this checks the fifteenth entry in addition to the day stored with the
    // task. Changing the controls rather than the task lets the dialog update its own text.
    days->item(14)->setCheckState(Qt::Checked);
    out.save(&props, "Monthly close Properties - Schedule - changed.png");
    monthly->Deactivate(false);
}

// The dialog for a saved session, over the logon of the connected window.
void renderBatchDialog(const TaskWindowShotSaver& out)
{
    // The options point to this logon and the dialog to the options, so the three are declared in
    // this order and live to the end of the function.
    TPostgresDBLogonOption logon;
    logon.Username = QStringLiteral("clerk");
    logon.Password = QStringLiteral("not shown");
    logon.Server = QStringLiteral("db.example.test");
    logon.Port = QStringLiteral("5432");
    logon.Database = QStringLiteral("sales");
    logon.UseUnicode = QStringLiteral("True");
    TLogonBatchOptions options;
    options.DestLogonOption = &logon;
    // The logon is attached before the session's path is given, so both are in place when the
    // dialog is made.
    options.PresetFromSession(kSessions + QStringLiteral("orders.xlf"));
    TLogonBatchFileCreateDlg dialog(&options);
    out.save(&dialog, "Create Batch File.png");
    // The question before a link at the script's name is replaced (Cancel the default).
    std::unique_ptr<QMessageBox> question(TQtPrompter::NewMessageBox(
        &dialog, dialog.windowTitle(),
        TWriteTarget::ReplaceLinkQuestion(QStringLiteral("Batch file"), kSessions + QStringLiteral("orders.sh"),
                                          QStringLiteral("/home/clerk/.profile")),
        TPrompter::Icon::Question, TPrompter::Buttons::OkCancelDefaultCancel));
    out.save(question.get(), "Create Batch File - a symbolic link at the script's name.png");
}

}  // namespace

void renderTaskWindows(const TaskWindowShotSaver& out)
{
    // Stands before the locale is set, so the fixed US English formats apply to the task windows
    // and not to this dialog.
    renderBatchDialog(out);
    ScopedLocaleSettings locale(LocaleSettings::enUS());
    // The setup holds plain pointers to the commands and the clock, so both are declared before
    // the scheduler and outlive it.
    GalleryCommands commands;
    GalleryClock clock;
    TTaskScheduler::Setup setup;
    setup.runnerPath = QStringLiteral("/usr/local/bin/morvane-task");
    setup.commands = &commands;
    setup.clock = &clock;
    setup.hostName = QStringLiteral("ledger");
    setup.userName = QStringLiteral("clerk");
    TTaskScheduler s(setup);
    s.SetActive(true);
    // The order matters: the list expects exactly the five stored tasks, the wizard gives its own
    // items up again, and the properties come last because they alter the tasks they show.
    storeTasks(s);
    renderList(setup, out);
    renderWizard(s, commands, out);
    renderProperties(s, out);
}
