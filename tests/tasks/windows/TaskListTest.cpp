// The task list on real widgets over the real task store and the fake command runner: the
// rows and their texts, the actions' enabling, popups, Run, a bottom-up Delete that keeps the
// row of a task it cannot delete, New Task with a program given, and a damaged task file.
#include "TaskWindowFixture.h"

#include "engine/cmdline/UBatchOptions.h"
#include "tasks/core/saUtils.h"
#include "tasks/windows/TaskList.h"
#include "tasks/windows/TaskWizard.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

namespace {

// Rows are addressed by the text in column 0 and controls by their object names, so renaming a
// widget or action in the form breaks these helpers at run time, not at compile time. The helpers
// keep no state of their own: each reads the window passed to it.
class TaskList : public TaskWindowTest {
protected:
    // The caller owns the window. Each call builds another one, so a test can hold one list open
    // while it opens a second, as the hidden-task test does.
    std::unique_ptr<TTaskListForm> open()
    {
        auto list = std::make_unique<TTaskListForm>(setup());
        list->show();
        return list;
    }
    static QTreeWidget* view(TTaskListForm* list) { return find<QTreeWidget>(list, "ListView"); }
    static QStringList names(TTaskListForm* list)
    {
        QStringList out;
        for (int i = 0; i < view(list)->topLevelItemCount(); ++i)
            out << view(list)->topLevelItem(i)->text(0);
        return out;
    }
    // The old selection is cleared first, so afterwards exactly the rows named here are selected,
    // and an empty list leaves none. A name that matches no row is skipped silently, and the match
    // is case-sensitive: "alpha" would not select "Alpha".
    static void select(TTaskListForm* list, const QStringList& rows)
    {
        view(list)->clearSelection();
        for (int i = 0; i < view(list)->topLevelItemCount(); ++i)
            if (rows.contains(view(list)->topLevelItem(i)->text(0)))
                view(list)->topLevelItem(i)->setSelected(true);
    }
    // The rows are walked from top to bottom, so the names come back in row order whatever order
    // they were selected in. That is why the tests can compare the result with a fixed list.
    static QStringList selectedNames(TTaskListForm* list)
    {
        QStringList out;
        for (int i = 0; i < view(list)->topLevelItemCount(); ++i)
            if (view(list)->topLevelItem(i)->isSelected())
                out << view(list)->topLevelItem(i)->text(0);
        return out;
    }
    static bool on(TTaskListForm* list, const char* action) { return find<QAction>(list, action)->isEnabled(); }
    static void trigger(TTaskListForm* list, const char* action) { find<QAction>(list, action)->trigger(); }
};

TEST_F(TaskList, RowsShowEachTaskAndTheActionsFollowTheSelection)
{
    addTask(QStringLiteral("beta"));
    addTask(QStringLiteral("Alpha"), ttWeekly, QStringLiteral("/w/sales.sh"));
    {
        // The block lets go of this scheduler before the list is opened, so the window has to find
        // gamma in what was stored.
        auto s = scheduler();
        TTaskItem* off = s->CreateNewItem(QStringLiteral("gamma"));
        off->SetApplicationName(QStringLiteral("/bin/true"));
        off->Triggers().Add(ttDaily)->SetStartTime(QTime(7, 30));
        off->SetEnabled(false);
        off->Deactivate(true);
        // No run takes place: the state is written straight to the file that belongs to the task.
        // It gives gamma a finished run from 7:30 to 7:31 on 3 March 2024, which the Last Run Time
        // and Last Result columns must show below.
        TTaskStore::saveState(off->TaskFile(), TTaskRunState{TTaskRunState::Result::Finished,
                                                             QDateTime(QDate(2024, 3, 3), QTime(7, 30)),
                                                             QDateTime(QDate(2024, 3, 3), QTime(7, 31))});
    }
    auto list = open();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Task Scheduler"));
    EXPECT_EQ(find<QLabel>(list.get(), "pnlTarget")->text(), QStringLiteral(" Scheduled tasks on ledger.example.test"));
    // The tasks were created as beta, Alpha, gamma, so this order shows that the rows are sorted
    // by name and not listed as they were added. The row indexes 1 and 2 used below rest on it.
    EXPECT_EQ(names(list.get()), (QStringList{"Alpha", "beta", "gamma"}));
    QTreeWidgetItem* beta = view(list.get())->topLevelItem(1);
    EXPECT_EQ(beta->text(1), QStringLiteral("At 7:30:00 AM every day"));
    EXPECT_EQ(beta->text(2), QStringLiteral("3/5/2024 7:30:00 AM"));
    EXPECT_EQ(beta->text(3), QStringLiteral("Never")) << "it has not run";
    EXPECT_EQ(beta->text(4), QStringLiteral("Has not run"));
    EXPECT_EQ(beta->text(5), QString()) << "no result before a run";
    EXPECT_EQ(beta->text(6), QStringLiteral("clerk"));
    // Being disabled takes away gamma's next run and sets its status, but the last run and its
    // result still come from the saved state.
    QTreeWidgetItem* gamma = view(list.get())->topLevelItem(2);
    EXPECT_EQ(gamma->text(2), QStringLiteral("Never")) << "a disabled task does not run";
    EXPECT_EQ(gamma->text(3), QStringLiteral("3/3/2024 7:30:00 AM"));
    EXPECT_EQ(gamma->text(4), QStringLiteral("Disabled"));
    EXPECT_EQ(gamma->text(5), QStringLiteral("Succeeded"));
    EXPECT_FALSE(beta->icon(0).isNull());
    // The headers pin the column numbers that all the tests here use as bare indexes: 1 is the
    // schedule, 3 the last run, 4 the status, 5 the last result. A column inserted or moved has to
    // be followed through the whole file.
    QStringList headers;
    for (int c = 0; c < view(list.get())->columnCount(); ++c)
        headers << view(list.get())->headerItem()->text(c);
    EXPECT_EQ(headers, (QStringList{"Name", "Schedule", "Next Run Time", "Last Run Time", "Status", "Last Result", "Creator"}));

    // Properties needs exactly one selected row, while Run and Delete need at least one. The pair
    // with gamma keeps Run enabled although gamma is disabled: that task is refused when Run
    // reaches it, not by greying the action.
    const struct {
        QStringList selected;
        bool properties, run, remove;
        const char* popup;
    } cases[] = {
        {{}, false, false, false, "popView"},
        {{"beta"}, true, true, true, "popSelected"},
        {{"Alpha", "gamma"}, false, true, true, "popSelected"},
    };
    for (const auto& c : cases) {
        select(list.get(), c.selected);
        EXPECT_EQ(on(list.get(), "acProperties"), c.properties) << c.selected.join(u',').toStdString();
        EXPECT_EQ(on(list.get(), "acRun"), c.run) << c.selected.join(u',').toStdString();
        EXPECT_EQ(on(list.get(), "acDelete"), c.remove) << c.selected.join(u',').toStdString();
        EXPECT_TRUE(on(list.get(), "acNew") && on(list.get(), "acRefresh"));
        // The point is the same in each case, so only the selection can account for the different
        // popup.
        EXPECT_EQ(list->PopupAt(QPoint(5, 300))->objectName(), QLatin1String(c.popup));
    }
    // Refresh keeps what was selected.
    trigger(list.get(), "acRefresh");
    // The last case left Alpha and gamma selected. Refresh makes new row items, so the selection
    // survives only if the list puts it back on the new ones.
    EXPECT_EQ(selectedNames(list.get()), (QStringList{"Alpha", "gamma"}));
    EXPECT_TRUE(on(list.get(), "acRun"));
    // Two rows: a double click opens nothing (a modal would fail the driver).
    {
        // The slot is called directly, without a mouse event, because a real click would change
        // the selection that this check depends on.
        ModalDriver driver(3000);
        list->ListViewDblClick();
        EXPECT_EQ(driver.Handled(), 0);
    }
    // One row: Enter opens its properties, as a double click does.
    select(list.get(), {"beta"});
    // Refresh made the rows again: take beta's row as it is now.
    view(list.get())->setCurrentItem(view(list.get())->selectedItems().value(0), 0, QItemSelectionModel::NoUpdate);
    // The step is queued before the key is pressed because the dialog is modal: it has to be
    // closed from within, or the key press would not come back to the test.
    ModalDriver properties;
    properties.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("beta Properties"));
        click(modal, "btnCancel");
    });
    // The key goes to the view, where beta was made the current item with NoUpdate, which moves
    // the current row without touching the selection.
    QTest::keyClick(view(list.get()), Qt::Key_Return);
    EXPECT_TRUE(properties.Done());
    select(list.get(), {"Alpha", "gamma"});

    // Run: each selected task, first to last, through its service; a disabled one is named
    // after the others started.
    commands.calls.clear();
    prompter.Messages.clear();
    select(list.get(), {"Alpha", "beta", "gamma"});
    trigger(list.get(), "acRun");
    // Three tasks were selected but only two starts are expected, since gamma never reaches
    // systemctl. The text <time> stands in place of the time in the instance name, so the
    // comparison does not depend on when the test runs.
    EXPECT_EQ(commands.systemctlLines(), (QStringList{"systemctl --user start --no-block morvane-task-Alpha@0-<time>.service",
                                                      "systemctl --user start --no-block morvane-task-beta@0-<time>.service"}));
    // This has to be an ASSERT: the next lines index the first message, which would be out of
    // range if none had been shown.
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(prompter.Messages[0].Kind, TPrompter::Icon::Error);
    EXPECT_EQ(prompter.Messages[0].Text, QStringLiteral("Could not run task \"gamma\": it is disabled."));
}

TEST_F(TaskList, ARunShowsWithoutRefreshAndAStartTheRunnerRefusedSaysWhy)
{
    addTask(QStringLiteral("At desk"));
    addTask(QStringLiteral("Plain"));
    // Only "At desk" gets the flag. "Plain" goes through the same Run without it, which shows that
    // the refusal comes from the flag and not from the missing bus alone.
    setFlag(QStringLiteral("At desk"), tfvNeedLogon);
    auto list = open();
    // The row is looked up at each use because the list may replace its items when it follows the
    // state files, and a kept pointer would then dangle. If no row matches, value(0) gives null.
    const auto row = [&](const char* name) { return view(list.get())->findItems(QLatin1String(name), Qt::MatchExactly).value(0); };
    ASSERT_TRUE(row("At desk") && row("Plain"));
    EXPECT_EQ(row("At desk")->text(3), QStringLiteral("Never"));

    commands.calls.clear();
    select(list.get(), {"At desk", "Plain"});
    trigger(list.get(), "acRun");
    // What systemd would do: the runner of each instance (here without a system bus, as on
    // the machine the finding came from).
    ASSERT_EQ(runStartedServices(), 2);
    // This is only the start of the text. What follows it depends on the machine, so the test
    // looks for the socket path separately.
    const QString refused = QStringLiteral("Did not start: the login manager cannot say whether the user is logged on: no "
                                           "system bus: ");
    // The list follows the state files while it is open: no Refresh.
    const bool shown = testenv::waitFor([&] { return row("At desk")->text(5).startsWith(refused) && row("Plain")->text(5) == QStringLiteral("Succeeded"); });
    EXPECT_TRUE(shown) << row("At desk")->text(5).toStdString() << " / " << row("Plain")->text(5).toStdString();
    EXPECT_TRUE(row("At desk")->text(5).contains(noBusSocket)) << row("At desk")->text(5).toStdString();
    // A refused start counts in the Last Run Time column as well: the time shown is that of the
    // attempt, although the program never ran.
    EXPECT_NE(row("At desk")->text(3), QStringLiteral("Never")) << "when it did not start";
    EXPECT_NE(row("Plain")->text(3), QStringLiteral("Never"));
    // The file has to agree with the row: NotStarted is a result of its own, distinct from a run
    // that finished with an error. Trigger 0 matches the "@0" in the name of a service started by
    // Run, whereas the timers of a task with one trigger carry "@1".
    const TTaskRunState state = TTaskStore::loadState(store().fileOf(QStringLiteral("At desk")));
    EXPECT_EQ(state.result, TTaskRunState::Result::NotStarted);
    EXPECT_EQ(state.trigger, 0);
    EXPECT_EQ(selectedNames(list.get()), (QStringList{"At desk", "Plain"})) << "the rows stay selected";
}

TEST_F(TaskList, StatusFollowsTheStartsQueuedBehindARunAndSaysWhatARunLeftRunning)
{
    // "Long" runs until released, its starts queued behind the run going on: the row says both
    // and follows them without Refresh. "Leaver" starts "Long"'s program in the background and
    // ends: what it left holds the task, and the row says so until it ends.
    const QString release = home.path() + QStringLiteral("/release");
    // Writes an executable script and returns its path. The file object is local, so the text is
    // flushed and the file closed on return, before a runner can try to execute it.
    const auto script = [&](const QString& name, const QString& text) {
        const QString path = home.path() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    // It ends at the release, or once the test's home is gone (a test that failed early).
    const QString waiting =
        script(QStringLiteral("wait.sh"),
               QStringLiteral("#!/bin/sh\nwhile [ -d \"%1\" ] && [ ! -e \"%2\" ]; do sleep 0.02; done\n").arg(home.path(), release));
    addTask(QStringLiteral("Long"), ttDaily, waiting);
    // The trailing & lets the shell exit at once while wait.sh goes on. The redirections keep the
    // background process from holding open the output that the shell was given.
    addTask(QStringLiteral("Leaver"), ttDaily,
            script(QStringLiteral("leave.sh"), QStringLiteral("#!/bin/sh\n\"%1\" >/dev/null 2>&1 &\n").arg(waiting)));
    {
        // With the queue policy a start that comes during a run waits its turn, and the "queued"
        // texts below depend on that. It has to be set before the first Run.
        auto s = scheduler();
        TTaskItem* queued = s->ActivateTask(QStringLiteral("Long"));
        queued->SetTaskInstancesPolicy(tipQueue);
        queued->Deactivate(true);
    }
    auto list = open();
    // A missing row gives an empty text instead of a null access, so a wait simply polls again if
    // it looks while the row is not there.
    const auto status = [&](const QString& name) {
        const QTreeWidgetItem* row = view(list.get())->findItems(name, Qt::MatchExactly).value(0);
        return row ? row->text(4) : QString();
    };
    // QProcess can be neither copied nor moved, so the runners live in a std::list, which builds
    // them in place and never relocates them as it grows.
    std::list<QProcess> runners;
    // The services are started but not waited for, unlike in the previous test, because these runs
    // must overlap. The started processes are kept in runners so that the test can wait for them
    // later.
    const auto run = [&](const QString& name) {
        select(list.get(), {name});
        trigger(list.get(), "acRun");
        startStartedServices(runners);
    };
    // Polls until the row shows the wanted text. When the wait gives up, the failure names both
    // the wanted text and the one shown.
    const auto shows = [&](const QString& name, const QString& text) {
        const bool shown = testenv::waitFor([&] { return status(name) == text; });
        EXPECT_TRUE(shown) << "wanted \"" << text.toStdString() << "\", shown \"" << status(name).toStdString() << '"';
        return shown;
    };
    // An empty file is enough: wait.sh tests only whether it exists. Each copy that is waiting
    // ends at its next check, and one started later ends at once.
    const auto releaseAll = [&] { EXPECT_TRUE(QFile(release).open(QIODevice::WriteOnly)); };
    const QString job = QStringLiteral("Long");
    // The first Run starts the program, and the next two find it running and queue up: none, then
    // 1, then 2 starts waiting, which also covers singular and plural. Waiting for each text
    // before the next Run keeps the starts in this order.
    for (const char* shown : {"Running", "Running; 1 start queued", "Running; 2 starts queued"}) {
        run(job);
        shows(job, QLatin1String(shown));
    }
    releaseAll();
    // One release serves all three runs: the two queued ones find the file already there, so each
    // runner can end without further help.
    for (QProcess& runner : runners)
        EXPECT_TRUE(runner.waitForFinished(60000));
    shows(job, QStringLiteral("Ready"));
    EXPECT_EQ(view(list.get())->findItems(job, Qt::MatchExactly).value(0)->text(5), QStringLiteral("Succeeded"));

    runners.clear();
    // The release file has to go before Leaver runs. Were it still there, the wait.sh left in the
    // background would end at once and the "Held by" status could not be relied on to appear.
    QFile::remove(release);
    const QString leaver = QStringLiteral("Leaver");
    run(leaver);
    for (QProcess& runner : runners)
        EXPECT_TRUE(runner.waitForFinished(60000));
    // The run itself is over and recorded as Finished although its child still lives. The start
    // time is read from the state because the status text has to name that very run.
    const TTaskRunState done = TTaskStore::loadState(store().fileOf(leaver));
    ASSERT_EQ(done.result, TTaskRunState::Result::Finished);
    shows(leaver, QStringLiteral("Held by a process left by the run started at ") + RunTimeText(done.lastStart));
    releaseAll();
    shows(leaver, QStringLiteral("Ready"));
}

TEST_F(TaskList, LastResultSaysWhatThisProgramsExitStatusMeans)
{
    // Batch scripts as Create Batch File writes them, the program itself, and a script of the
    // user's whose statuses mean what it says.
    TBatchOptions batch;
    // These names only fill in the script text. Nothing in this test is executed, which is also
    // why writeScript sets no execute permission.
    batch.SessionFile = QStringLiteral("/w/sales.xlf");
    batch.LogFile = QStringLiteral("/w/sales.log");
    const QString folder = home.path() + QStringLiteral("/scripts/");
    QDir().mkpath(folder);
    const auto writeScript = [&](const QString& name, const QByteArray& text) {
        QFile f(folder + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    const QString sales = writeScript(QStringLiteral("sales.sh"), batch.ScriptText(QStringLiteral("/usr/bin/morvane")).toUtf8());
    const QString own = writeScript(QStringLiteral("backup.sh"), "#!/bin/sh\nrsync -a /w /backup\n");
    // The same status reads differently depending on the program: 1 is "Partly done" for the
    // generated sales.sh but "Failed" for backup.sh, whose text does not run this program. The
    // status 143 is 128 + 15, the shell convention for an end by SIGTERM.
    const struct {
        const char* task;
        QString program;
        int exitCode;
        const char* shown;
        const char* hint;  // in the tool tip
    } cases[] = {
        {"Rejected rows", sales, 1, "Partly done: exit code 1", "rows were rejected"},
        {"Failed import", sales, 2, "Failed: exit code 2", "the run failed"},
        {"Stopped import", QStringLiteral("/usr/bin/morvane"), 143, "Interrupted: SIGTERM", "SIGTERM stopped the run"},
        {"Your backup", own, 1, "Failed: exit code 1", "Failed: exit code 1"},
    };
    for (const auto& c : cases) {
        addTask(QString::fromLatin1(c.task), ttDaily, c.program);
        // The outcome is made up and saved for each task before the list opens: a finished run of
        // 60 seconds with the exit code of the case.
        TTaskRunState state;
        state.result = TTaskRunState::Result::Finished;
        state.lastStart = QDateTime(QDate(2024, 3, 4), QTime(7, 30));
        state.lastEnd = state.lastStart.addSecs(60);
        state.exitCode = c.exitCode;
        TTaskStore::saveState(store().fileOf(QString::fromLatin1(c.task)), state);
    }
    auto list = open();
    for (const auto& c : cases) {
        const QList<QTreeWidgetItem*> rows = view(list.get())->findItems(QString::fromLatin1(c.task), Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << c.task;
        EXPECT_EQ(rows[0]->text(5), QString::fromLatin1(c.shown)) << c.task;
        EXPECT_TRUE(rows[0]->toolTip(5).contains(QString::fromLatin1(c.hint))) << rows[0]->toolTip(5).toStdString();
    }
}

TEST_F(TaskList, DeleteAsksThenGoesBottomUpAndKeepsTheRowOfATaskItCannotDelete)
{
    for (const char* n : {"A", "B", "C", "D"})
        addTask(QString::fromLatin1(n));
    // B's state cannot be removed: a folder holding a file stands in its place.
    const QString bState = TTaskStore::stateFileOf(store().fileOf(QStringLiteral("B")));
    // mkpath makes the state path itself a directory with something in it, so removing it as a
    // file fails. A, C and D have no such obstacle.
    ASSERT_TRUE(QDir().mkpath(bState + QStringLiteral("/inside")));
    auto list = open();
    select(list.get(), {"A", "B", "C"});

    prompter.Answers = {TPrompter::Answer::No};
    trigger(list.get(), "acDelete");
    EXPECT_EQ(names(list.get()), (QStringList{"A", "B", "C", "D"})) << "No deletes nothing";

    // The first question and the calls made so far are dropped, so that the messages and command
    // lines checked below belong to the second Delete alone.
    commands.calls.clear();
    prompter.Messages.clear();
    // One answer is enough for three tasks: the question is asked once for the whole selection,
    // and the second message is an error, not a question.
    prompter.Answers = {TPrompter::Answer::Yes};
    trigger(list.get(), "acDelete");
    ASSERT_EQ(prompter.Messages.size(), 2);
    EXPECT_EQ(prompter.Messages[0].Text, QStringLiteral("Are you sure you want to delete the selected task(s)?"));
    EXPECT_EQ(prompter.Messages[0].Kind, TPrompter::Icon::Warning);
    EXPECT_EQ(prompter.Messages[0].Offered, TPrompter::Buttons::YesNo);
    EXPECT_EQ(prompter.Messages[1].Kind, TPrompter::Icon::Error);
    EXPECT_TRUE(prompter.Messages[1].Text.startsWith(QStringLiteral("Could not delete task \"B\": cannot remove \"%1\"").arg(bState)))
        << prompter.Messages[1].Text.toStdString();
    // A and C are gone, B stays because its deletion failed, and D stays because it was never
    // selected.
    EXPECT_EQ(names(list.get()), (QStringList{"B", "D"})) << "B's row stays";
    EXPECT_TRUE(store().exists(QStringLiteral("B")));
    EXPECT_FALSE(store().exists(QStringLiteral("A")));
    // The last word of each disable line is the name of the unit, so this list records the order
    // in which the tasks were handled. A's timer coming after B's shows that a failure does not
    // stop the loop, and going upwards means that a removed row does not shift the index of those
    // still to come.
    QStringList disabled;
    for (const QString& line : commands.systemctlLines())
        if (line.contains(QStringLiteral(" disable ")))
            disabled << line.section(u' ', -1);
    EXPECT_EQ(disabled, (QStringList{"morvane-task-C@1.timer", "morvane-task-B@1.timer", "morvane-task-A@1.timer"}))
        << "from the last row to the first";
}

TEST_F(TaskList, NewTaskOpensTheWizardWithTheProgramAndListsWhatItSaved)
{
    addTask(QStringLiteral("Existing"));
    auto list = open();
    ModalDriver driver;
    driver.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Scheduled task wizard"));
        EXPECT_EQ(find<QLineEdit>(modal, "edtApplicationName")->text(), QStringLiteral("/w/sales.sh"));
        click(modal, "btnNext");
        type(modal, "edtTaskName", QStringLiteral("Sales"));
        choose(modal, "ComboBox1", QStringLiteral("When I log on"));
        // Together with the click above, btnNext is pressed four times. The last press finishes
        // the wizard, which has to close before NewTask can return.
        for (int page = 0; page < 3; ++page)
            click(modal, "btnNext");
    });
    // The driver's steps run inside this call, while the wizard is open. The result is true
    // because a task was saved.
    EXPECT_TRUE(list->NewTask(QStringLiteral("/w/sales.sh")));
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(names(list.get()), (QStringList{"Existing", "Sales"}));
    EXPECT_EQ(view(list.get())->topLevelItem(1)->text(1), QStringLiteral("At logon (any user)"));
    EXPECT_EQ(selectedNames(list.get()), QStringList{"Sales"}) << "the new task is the one selected";
    EXPECT_TRUE(on(list.get(), "acProperties"));

    // Cancelled: nothing new, and the rows still reach their tasks.
    driver.Then([](QWidget* modal) { click(modal, "btnCancel"); });
    trigger(list.get(), "acNew");
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(names(list.get()), (QStringList{"Existing", "Sales"}));
    // Existing is run after the cancelled wizard to show that its row still leads to the right
    // task: the command has to carry the name of Existing and not that of Sales.
    select(list.get(), {"Existing"});
    commands.calls.clear();
    trigger(list.get(), "acRun");
    EXPECT_EQ(commands.systemctlLines(), QStringList{"systemctl --user start --no-block morvane-task-Existing@0-<time>.service"});
}

TEST_F(TaskList, TheScheduleOfALogonOrSessionTaskNamesWhoseSessionsStartIt)
{
    // The names begin with a to g so that sorting by name keeps the order of the table, and row i
    // can be checked against case i. A new case needs a name that sorts into its place. An empty
    // user reads as "any user"; connection 0 adds no words, 1 names the local computer and 2 a
    // remote one.
    const struct {
        const char* task;
        TTriggerType type;
        const char* user;
        unsigned connection;
        const char* schedule;  // as the wizard's Finish says it
    } cases[] = {
        {"a logon mira", ttAtLogon, "mira", 0, "At logon (user mira)"},
        {"b logon any", ttAtLogon, "", 0, "At logon (any user)"},
        {"c connect", ttOnConnect, "mira", 1, "At connect to user session (user mira, a connection from the local computer)"},
        {"d disconnect", ttOnDisconnect, "", 2, "At disconnect from user session (any user, a connection from a remote computer)"},
        {"e lock", ttOnLock, "clerk", 0, "At session lock (user clerk)"},
        {"f unlock", ttOnUnlock, "", 0, "At session unlock (any user)"},
        {"g idle", ttOnIdle, "", 0, "When computer is idle"},  // every session's: no user
    };
    {
        auto s = scheduler();
        for (const auto& c : cases) {
            TTaskItem* t = s->CreateNewItem(QString::fromLatin1(c.task));
            t->SetApplicationName(QStringLiteral("/bin/true"));
            // User and connection are set on every trigger, even where the type has no use for
            // them. The idle case relies on this: its text must mention neither.
            TTrigger* trigger = t->Triggers().Add(c.type);
            trigger->SetUserName(QString::fromLatin1(c.user));
            trigger->SetConnectionType(c.connection);
            t->Deactivate(true);
        }
    }
    auto list = open();
    // Checked with ASSERT because topLevelItem returns null past the last row, and the loop
    // dereferences it.
    ASSERT_EQ(view(list.get())->topLevelItemCount(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(view(list.get())->topLevelItem(i)->text(1), QString::fromLatin1(cases[i].schedule)) << cases[i].task;
}

TEST_F(TaskList, ATaskFileThatCannotBeReadIsListedWithTheReason)
{
    addTask(QStringLiteral("Good"));
    QDir().mkpath(store().folder());
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/morvane/task"), store().folder() + QStringLiteral("Lost.job")));
    auto list = open();
    EXPECT_EQ(names(list.get()), (QStringList{"Good", "Lost"}));
    // The message takes the place of the schedule, and the row gets its name from the file name
    // without ".job". The next check shows that one unreadable file does not spoil the row of a
    // good task.
    EXPECT_EQ(view(list.get())->topLevelItem(1)->text(1), QStringLiteral("Could not activate \"Lost\" task."));
    EXPECT_EQ(view(list.get())->topLevelItem(0)->text(4), QStringLiteral("Has not run"));
}

TEST_F(TaskList, AHiddenTaskIsLeftOutUnlessTheConfigurationShowsHiddenTasks)
{
    addTask(QStringLiteral("Shown"));
    addTask(QStringLiteral("Secret"));
    setFlag(QStringLiteral("Secret"), tfvHidden);
    EXPECT_NE(scheduler()->ActivateTask(QStringLiteral("Secret")), nullptr) << "found by its name all the same";
    // This window stays open through all the cases below, so it meets each new setting only by
    // Refresh, while the others are opened after the setting was written.
    auto opened = open();
    EXPECT_EQ(names(opened.get()), QStringList{"Shown"});
    const QString config = configHome() + QStringLiteral("/Morvane/config.ini");
    QDir().mkpath(configHome() + QStringLiteral("/Morvane"));
    // Truncate matters because some texts are shorter than the one before, and leftovers would
    // change the setting. The file is closed on return, so the list reads the complete text.
    const auto write = [&](const QByteArray& text) {
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    // Both 1 and true switch the hidden tasks on. An empty value counts as off, like 0, and is not
    // an error, unlike the word tried after the loop.
    const struct {
        QByteArray text;
        QStringList shown;
    } cases[] = {
        {"[Tasks]\nShowHidden=1\n", {"Secret", "Shown"}},
        {"[Tasks]\nShowHidden=true\n", {"Secret", "Shown"}},
        {"[Tasks]\nShowHidden=0\n", {"Shown"}},
        {"[Tasks]\nShowHidden=\n", {"Shown"}},
    };
    for (const auto& c : cases) {
        write(c.text);
        // The window is a temporary that is gone after this check. The comparison is still sound
        // because names returns copies of the texts.
        EXPECT_EQ(names(open().get()), c.shown) << c.text.constData();
        // A list open already reads the setting again at Refresh.
        trigger(opened.get(), "acRefresh");
        EXPECT_EQ(names(opened.get()), c.shown) << "Refresh: " << c.text.constData();
    }
    // A value that is neither on nor off is not taken as off: the constructor throws, and the
    // message names the value, the section and the file. ADD_FAILURE is reached only if it does
    // not throw.
    write("[Tasks]\nShowHidden=maybe\n");
    try {
        TTaskListForm list(setup());
        ADD_FAILURE() << "a flag that is none was taken";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ShowHidden \"maybe\" in [Tasks] of ") + config)) << e.message().toStdString();
    }
}

TEST_F(TaskList, NoBackendFailsTheWindowWithTheSchedulersMessageAndWhy)
{
    // Both ways of starting tasks are taken away: systemd does not answer and there is no crontab
    // program. The message is then the bare sentence, with no reason added.
    commands.systemdAnswers = false;
    commands.crontabInstalled = false;
    try {
        TTaskListForm list(setup());
        ADD_FAILURE() << "the list opened without a backend";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Task Scheduler service is not running."));
    }
    // The crontab program is there, but no cron daemon would ever start a task: the list says so.
    commands.crontabInstalled = true;
    // The list of programs holds neither cron nor crond, and systemd still does not answer. An
    // installed crontab therefore is not enough to open the window.
    commands.programs = QStringList{QStringLiteral("systemd"), QStringLiteral("bash")};
    try {
        TTaskListForm list(setup());
        ADD_FAILURE() << "the list opened on a crontab no daemon reads";
    } catch (const Exception& e) {
        // The whole text is compared: the first line is the same as without any backend, and the
        // reason with its remedy follows after a line break. Code that looks only at the start of
        // the message sees no difference between the two cases.
        EXPECT_EQ(e.message(), QStringLiteral("Task Scheduler service is not running.\nThe crontab program is installed, but no "
                                              "cron daemon (cron or crond) is running, so a task written into the crontab "
                                              "would never start. Start the cron service (for example \"sudo systemctl "
                                              "enable --now cron\"), then open the task list again."));
    }
}

}  // namespace
