#pragma once
// The task list "Task Scheduler" (ClientWidth x ClientHeight): the scheduled tasks of the
// user, through a scheduler of its own (TTaskScheduler made from the setup given and opened
// with the window: a backend that does not answer fails the creation with "Task Scheduler
// service is not running.").
//
//   toolbar   acNew "New Task", acRun "Run", acDelete "Delete", acProperties "Properties",
//             acRefresh "Refresh" (24-pixel icons; the hint's second half in the status bar)
//   pnlTarget " Scheduled tasks on <host>"
//   ListView  Name, Schedule, Next Run Time, Last Run Time ("Never" when none), Status,
//             Last Result (how the last run ended: "Succeeded", "Failed: exit code 2"; a run of
//             this program or of its batch script in its own words, "Partly done: exit code 1",
//             with what the status means as the tool tip), Creator; the icon of the program's
//             file type (QFileIconProvider); several rows can be selected; a row keeps its
//             task's stored name
//   popups    popSelected (Run, Delete, Properties) on a right click with rows selected, else
//             popView (New Task, Refresh); a double click or Enter on a row
//             runs Properties
//
// UpdateActions: Properties for exactly one row, Run and Delete for one or more. Delete asks
// "Are you sure you want to delete the selected task(s)?" and deletes from the last row to the
// first; a task that cannot be deleted keeps its row and is named, with the reason, in one
// message after the others went. New Task (and NewTask(program), which the batch-file dialog
// calls) opens the new-task wizard and refreshes the list when it saved a task, with the new
// task selected; Refresh keeps the selected tasks selected. A task whose
// file cannot be read is listed with the reason in its Schedule column. A hidden task ("Hiden"
// in its settings) is left out unless config.ini's "[Tasks]" "ShowHidden" is on
// (UTaskSettings.h), read again by each Refresh.
//
// While the list is open it follows the runs: every kStatePollMs (the timer StateWatch, off
// while the wizard or the properties form is open) a row whose task's state, run going on
// (TTaskStore::holderOf) or count of waiting starts changed is read again, so a run started by
// Run, a timer or cron shows as it starts, as starts queue behind it ("Running; 1 start
// queued") and as it ends ("Did not start: ..." for a start a condition refused); Status says
// what a run left running ("Held by a process left by the run started at <time>").
//
// Run starts each selected task; one that cannot run (disabled, not to be run on demand, its
// units missing) is named, with the reason, in one message after the others started.
//
// What the user sees on failure: errors of Run, Properties and Refresh in the "Error Message"
// box; the window stays.
#include "tasks/core/saTask.h"

#include <QDialog>
#include <QHash>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class TTaskListForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 1170;
    static constexpr int ClientHeight = 420;

    explicit TTaskListForm(const TTaskScheduler::Setup& setup = {}, QWidget* parent = nullptr);
    ~TTaskListForm() override;

    TTaskScheduler& Scheduler() { return *m_scheduler; }
    // The wizard with the program to run; true (and the list refreshed) when it saved a task.
    bool NewTask(const QString& applicationName);

    void acRefreshExecute();
    void acNewExecute();
    void acRunExecute();
    void acDeleteExecute();
    void acPropertiesExecute();
    void ListViewDblClick();
    // The popup a right click at the point (in the list's viewport) opens; not shown.
    QMenu* PopupAt(const QPoint& point);
    void UpdateActions();
    // Reads again the rows whose runs changed since they were read.
    void PollStates();
    static constexpr int kStatePollMs = 500;

protected:
    bool event(QEvent* event) override;

private:
    // The rows read again; the tasks of the stored names given are selected.
    void fillList(const QStringList& selectedTasks);
    void fillRow(QTreeWidgetItem* row);
    TTaskItem* itemOf(const QTreeWidgetItem* row) const;
    // What a row shows of the task's runs, to tell when it is read again: its state as written
    // (a run found ended unseen changes the holder), what keeps a run going, and how many
    // starts wait for it.
    struct TRunFacts {
        TTaskRunState state;
        TTaskStore::TRunHolder holder = TTaskStore::TRunHolder::None;
        int queued = 0;
        bool operator==(const TRunFacts&) const = default;
    };
    TRunFacts runFactsOf(const QString& storedName) const;
    QList<QTreeWidgetItem*> selectedRows() const;

    std::unique_ptr<TTaskScheduler> m_scheduler;
    QAction *acNew, *acRun, *acDelete, *acProperties, *acRefresh, *acClose;
    QLabel* pnlTarget;
    QTreeWidget* ListView;
    QMenu *popSelected, *popView;
    QStatusBar* m_statusBar;
    QTimer* m_stateWatch = nullptr;
    QHash<QString, TRunFacts> m_seen;  // by stored name, as the rows were read
};
