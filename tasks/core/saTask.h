#pragma once
// The task scheduler (TTaskScheduler) and its scheduled tasks (TTaskItem), on the task store
// of tasks/core/UTaskStore.h and one backend (systemd's user manager or the crontab).
//
// Usage (what the task windows do):
//   TTaskScheduler s;  s.SetActive(true);   // raises "Task Scheduler service is not running."
//   s.Refresh();                            // the stored tasks, sorted by name ignoring case
//   TTaskItem* t = s.CreateNewItem("Backup");
//   t->SetApplicationName("/home/me/orders.sh");
//   t->Triggers().Add(ttDaily)->SetStartTime(QTime(7, 30));
//   t->Deactivate(true);                    // writes Backup.job and schedules it
//
// Nothing is stored before Deactivate(true): a new item has no status, exit code or run times
// ("Task "%s" is not activated.") until then. Lookups compare names exactly over the whole
// list. DeleteTask removes the task from the store and the backend even when it is not
// listed, and raises ETaskError naming the task when its file or its units stay.
//
// What the original platform offered and this one does not: other accounts and passwords
// (tasks run as the current user), priorities, waking the computer from a user timer (kept,
// not applied).
#include "tasks/core/UTaskBackend.h"
#include "tasks/core/UTaskDefinition.h"
#include "tasks/core/UTaskErrors.h"
#include "tasks/core/UTaskStore.h"
#include "tasks/core/saTriggers.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CommandRunner;
class TTaskClock;
class TTaskScheduler;

enum TTaskStatus : int {
    tsReady = 0,
    tsRunning = 1,
    tsDisabled = 2,
    tsHasNotRun = 3,
    tsNoMoreRuns = 4,
    tsNotScheduled = 5,
    tsTerminated = 6,
    tsNoValidTriggers = 7,
    ts2Unknown = 8,
    ts2Disabled = 9,
    ts2Queued = 10,
    ts2Ready = 11,
    ts2Running = 12,
};
// "Ready", "Running", "Disabled", "Has not run", "No more runs", "Not scheduled",
// "Terminated", "No valid triggers", "Unknown", "Disabled", "Queued", "Ready", "Running".
QString TaskStatusText(TTaskStatus status);
// How the last run ended, as the task list shows it: "Succeeded", "Failed: exit code 2",
// "Failed: ended by signal 9", "Stopped: time limit" (the run-time limit), "Stopped: idle ended",
// "Failed: <why>" (an e-mail or a message not given), "Did not start: <why>", "Ended
// unexpectedly" (its runner was killed, and how its program ended is not known); empty
// while it has not run or runs. The exit status of a run of this program in its own words
// ("Partly done: exit code 1", "Interrupted: SIGTERM": see UTaskExitStatus.h).
QString TaskResultText(const TTaskRunState& state, bool thisProgram = false);

enum TTaskDuplicate : int { tdError = 0, tdActivateFirst = 1 };

// The settings flags, each one setting of the task (TTaskDefinition); every one is kept.
enum TTaskVistaFlag : int {
    tfvAllowDemandStart = 0,            // "Allow task to be run on demand"
    tfvAllowHardTerminate = 1,          // "Force stop runing task"
    tfvDisallowStartIfOnBatteries = 2,  // "Start if the computer is on AC power"
    tfvStopIfGoingOnBatteries = 3,      // "Stop if switches to battery power"
    tfvEnabled = 4,                     // "Enabled"
    tfvHidden = 5,                      // "Hiden"
    tfvRunOnlyIfIdle = 6,               // "Start if the computer is idle"
    tfvStopOnIdleEnd = 7,               // "Stop on idle end"
    tfvRestartOnIdle = 8,               // "Restart if the idle resume"
    tfvRunOnlyIfNetworkAvailable = 9,   // "Start if the connection Avaible"
    tfvStartWhenAvailable = 10,         // "Start as soon as possible"
    tfvWakeToRun = 11,                  // "Wake the computer to run task" (kept, not applied)
    tfvNeedLogon = 12,                  // "Start Only when user logged on"
};
using TTaskVistaFlags = unsigned;
constexpr TTaskVistaFlags VistaFlag(TTaskVistaFlag f) { return 1u << f; }
constexpr int kVistaFlagCount = 13;
// The flags a task keeps: all thirteen.
constexpr TTaskVistaFlags kOfferedVistaFlags = (1u << kVistaFlagCount) - 1;
// The texts the properties form shows for the 13 flags, in order.
QString VistaFlagText(TTaskVistaFlag flag);
// Why the runner does not act on a flag it keeps (TTaskScheduler::AppliesVistaFlag), in the
// user's words; empty for a flag it acts on.
QString UnappliedFlagReason(TTaskVistaFlag flag);

// The kinds of action as the task item's InsertAction takes them.
constexpr int kExecAction = akExec;
constexpr int kEmailAction = akEmail;
constexpr int kMessageAction = akMessage;
// "Start a programm", "Send e-mail", "Display message".
QString ActionKindText(TTaskActionKind kind);
// What ApplicationName says of an action: a program's path, else its kind's text.
QString ActionDescription(const TTaskAction& action);
// An action's details as the action lists show them: a program's path, an e-mail's
// recipients and subject, a message's title.
QString ActionDetailsText(const TTaskAction& action);

class TTaskItem {
public:
    TTaskItem(TTaskScheduler* scheduler, const QString& storedName, bool isNew);
    ~TTaskItem();
    TTaskItem(const TTaskItem&) = delete;
    TTaskItem& operator=(const TTaskItem&) = delete;

    // The stored name ("Backup.job") and the name shown ("Backup").
    const QString& StoredName() const { return m_storedName; }
    QString Name() const { return RemoveJobExtension(m_storedName); }
    QString TaskFile() const;
    TTaskScheduler* TaskScheduler() const { return m_scheduler; }

    // The current action (CurrentAction, 1-based): with none chosen, "Empty" for a task without
    // actions, "Multiple actions" for more than one, else the one action; described as
    // ActionDescription does ("Empty" for a program without a path). Writing the program's
    // fields makes a task without actions a program action; the current action must be a
    // program (ETaskError naming the task and the action otherwise).
    QString ApplicationName() const;
    void SetApplicationName(const QString& value);
    QString Parameters() const;
    void SetParameters(const QString& value);
    QString WorkingDirectory() const;
    void SetWorkingDirectory(const QString& value);
    QString Comment() const;
    void SetComment(const QString& value);
    QString Creator() const;
    void SetCreator(const QString& value);
    // The scheduler's user: tasks run as the user who schedules them.
    QString AccountName() const;
    bool Enabled() const;
    void SetEnabled(bool value);
    // The run-time limit in milliseconds; 0xFFFFFFFF for none. Writing 0xFFFFFFFF stores
    // "PT0S"; another value is stored in whole minutes (90,000 gives "PT1M").
    quint32 MaxRunTime() const;
    void SetMaxRunTime(quint32 ms);
    TTaskVistaFlags VistaFlags() const;
    void SetVistaFlags(TTaskVistaFlags flags);
    // What a start does while a run of the task goes on (the runner applies it).
    TTaskInstancesPolicy TaskInstancesPolicy() const;
    void SetTaskInstancesPolicy(TTaskInstancesPolicy value);
    // [0] run-time limit, [1] restart interval, [2] restart count, [3] delete expired task
    // after, [4] idle wait timeout, [5] idle duration.
    void GetTimeProperties(std::array<QString, 6>& values) const;
    void SetTimeProperties(const std::array<QString, 6>& values);

    // The actions, run in their order; CurrentAction is 1-based, 0 for none chosen.
    int CurrentAction() const { return m_currentAction; }
    void SetCurrentAction(int index) { m_currentAction = index; }
    int ActionsCount() const;
    void InsertAction(int kind);  // appends an empty action of the kind (kExecAction,
                                  // kEmailAction, kMessageAction); another kind: nothing
    void RemoveAction(int index); // 1 ... ActionsCount(); another index: nothing
    // For each action its kind's text and what it does: the program's path, an e-mail's
    // recipients, a blank and its subject, a message's title.
    void GetTasksLists(QStringList& details, QStringList& kinds) const;
    // The e-mail and message of the current action: read empty and written nowhere while no
    // action is chosen; ETaskError when the current action is of another kind.
    QString MailSendTo() const;
    void SetMailSendTo(const QString& value);
    QString MailSendFrom() const;
    void SetMailSendFrom(const QString& value);
    QString MailSubject() const;
    void SetMailSubject(const QString& value);
    QString MailContent() const;
    void SetMailContent(const QString& value);
    QString MailServer() const;
    void SetMailServer(const QString& value);
    QString MessTitle() const;
    void SetMessTitle(const QString& value);
    QString MessText() const;
    void SetMessText(const QString& value);

    // At most 65,535 bytes (ETaskError naming the task and the size beyond that).
    QByteArray GetBinaryData() const;
    void SetBinaryData(const QByteArray& data);

    TTriggers& Triggers();
    // "Task not scheduled", the one trigger's text, or "Multiple schedule times".
    QString TriggerString() const;

    // From the store, the state file and the backend; raise "Task "%s" is not activated."
    // for an item never saved. tsRunning while a run goes on (TTaskStore::holderOf: also a
    // program whose runner was killed, or what a run left running); ts2Queued while a start
    // waits and nothing goes on (for a moment, before it takes the run on).
    TTaskStatus Status() const;
    // The text of Status for the task list, saying more while a run goes on: "Held by a process
    // left by the run started at <time>" for what a run left running, and "; 1 start queued"
    // ("; 2 starts queued" ...) after either text while starts wait for it.
    QString StatusText() const;
    quint32 ExitCode() const;
    QString LastResult() const;  // TaskResultText of the last run
    // What the last run's exit status means, for a task that runs this program; else empty.
    QString LastResultHint() const;
    QDateTime MostRecentRunTime() const;  // null when it has not run
    QDateTime NextRunTime() const;        // null when no time trigger will fire

    bool IsDirty() const { return m_dirty; }
    bool IsSaved() const { return !m_isNew; }

    // Reads the stored task (ESchedulerError "Could not activate "%s" task." when its file
    // cannot be read; "Task Scheduler service is not running." when the scheduler is closed).
    void Activate();
    // With saveChanges, when there are unsaved changes: writes the task and schedules it.
    // Without: drops unsaved changes of a stored task.
    void Deactivate(bool saveChanges);
    // Runs the task now (the runner as trigger 0); raises ETaskError naming the task when it is
    // disabled or may not be run on demand, which the runner would refuse without a word.
    void Run();

    // Internals for the triggers.
    const TTaskDefinition& Definition() const;
    void SetTriggerRecords(const std::vector<TTriggerRecord>& records);
    void MarkDirty() { m_dirty = true; }

private:
    TTaskDefinition& def();
    TTaskAction& currentActionOf(TTaskActionKind kind);
    const TTaskAction* currentActionIf(TTaskActionKind kind) const;
    QString actionText(TTaskActionKind kind, QString TTaskAction::*field) const;
    void setActionText(TTaskActionKind kind, QString TTaskAction::*field, const QString& value);
    void ensureLoaded() const;
    void requireSaved() const;
    // Status, told what keeps a run of the task going.
    TTaskStatus statusWhile(TTaskStore::TRunHolder holder) const;

    TTaskScheduler* m_scheduler;
    QString m_storedName;
    bool m_isNew;
    mutable bool m_loaded;
    mutable TTaskDefinition m_def;
    mutable std::unique_ptr<TTriggers> m_triggers;
    bool m_dirty;
    mutable int m_currentAction = 0;  // reading the program's fields chooses the first
};

class TTaskScheduler {
public:
    using BeforeTaskAdded = std::function<void(TTaskScheduler& sender, TTaskItem& task, bool& canAdd)>;

    // What the scheduler works on; empty values take the user's: the store folder, $XDG_CONFIG_HOME
    // for units and autostart entries, the runner beside the program, the real commands, the
    // system clock, the machine's host name and the user's login name (the last two are only
    // shown: tasks always run as the user who schedules them).
    struct Setup {
        QString storeFolder;
        QString configHome;
        QString runnerPath;
        CommandRunner* commands = nullptr;  // not owned
        TTaskClock* clock = nullptr;        // not owned
        QString hostName;
        QString userName;
    };

    TTaskScheduler();
    explicit TTaskScheduler(Setup setup);
    ~TTaskScheduler();
    TTaskScheduler(const TTaskScheduler&) = delete;
    TTaskScheduler& operator=(const TTaskScheduler&) = delete;

    // True while a backend is open.
    bool Active() const { return m_backend != nullptr; }
    void SetActive(bool value);
    // Whether a scheduler answers: systemd's user manager or the user's crontab (the one
    // config.ini's "[Tasks]" "Backend" names, else the first that answers; a crontab answers
    // only while a cron daemon runs, which reads it). Nothing is started:
    // the user manager starts with the user's login (or at boot with lingering) and cron with
    // the system, neither at a user program's request. Raises ESchedulerError naming an
    // unknown "Backend" value.
    bool StartScheduler();
    // Opens the backend StartScheduler would find (ChooseTaskBackend); raises ESchedulerError "Task
    // Scheduler service is not running." when none answers, followed on a line of its own by
    // why when a backend said (a crontab without a cron daemon).
    void Open();
    void Close();

    bool AutoRefresh() const { return m_autoRefresh; }
    void SetAutoRefresh(bool value) { m_autoRefresh = value; }
    TTaskDuplicate Duplicate() const { return m_duplicate; }
    void SetDuplicate(TTaskDuplicate value) { m_duplicate = value; }
    void SetOnBeforeTaskAdded(BeforeTaskAdded handler) { m_onBeforeTaskAdded = std::move(handler); }
    // Whether Refresh lists hidden tasks ("Hiden" set); off by default. ActivateTask finds a
    // hidden task by its name either way.
    bool ShowHidden() const { return m_showHidden; }
    void SetShowHidden(bool value) { m_showHidden = value; }
    QString Version() const { return QStringLiteral("2.0.9"); }
    void SetVersion(const QString&) {}
    // The host name.
    QString TargetComputer() const;
    // The user the tasks run as.
    QString UserName() const;
    // Whether the user's service manager runs without a login (asked each time; see
    // UserLingerState).
    TLingerState LingerState(QString* why = nullptr) const;
    // Why the session watcher cannot follow the login manager on this computer, in the
    // runner's words ("no system bus: ..."); empty when it can. Asked of the runner each time
    // (SessionWatcherUnavailableReason, USessionTriggers.h), which alone speaks D-Bus.
    QString LoginManagerProblem() const;

    int Count() const { return int(m_items.size()); }
    // Raises ESchedulerError "Task index out of bounds (%d)".
    TTaskItem* Items(int index) const;

    // Reads the stored tasks again (an expired task that deletes itself is removed; a hidden
    // one is left out unless ShowHidden).
    void Refresh();
    void Clear();
    // The listed or stored task of that name; null when there is none.
    TTaskItem* ActivateTask(const QString& taskName);
    // A new task (not stored until its item is saved); a name already listed or stored raises
    // ETaskError "Task with the name "%s" already exists." under tdError and gives that task
    // under tdActivateFirst. A name that cannot be a task name raises ETaskError.
    TTaskItem* CreateNewItem(const QString& taskName);
    void DeleteTask(const QString& taskName);

    // The task folder every folder operation works in (Refresh, ActivateTask, CreateNewItem,
    // DeleteTask, saving a task), changed only through SetVistaSelectedFolder. The store has one
    // folder, the root: "", "\" or "/"; the user manager's units and the crontab are one flat
    // list per user, so tasks cannot be kept apart by folder. In any other folder Refresh,
    // CreateNewItem, DeleteTask and saving raise ESchedulerError "Task folder "%s" does not
    // exist." and ActivateTask answers null.
    QString CurrentFolderPath;
    // The folders below the current one: created empty, and nothing fills it.
    QStringList ListFolders;
    void SetVistaSelectedFolder(const QString& folderPath) { CurrentFolderPath = folderPath; }
    bool InRootFolder() const;
    // Raises the error above unless CurrentFolderPath is the root.
    void RequireFolder() const;

    TTaskStore& Store() { return m_store; }
    TTaskBackend* Backend() const { return m_backend.get(); }
    // True when the runner acts on the flag; a flag it does not act on is kept in the task
    // and shown greyed out. Neither the user manager nor cron can wake the computer: "Wake
    // the computer to run task" is kept, never applied.
    bool AppliesVistaFlag(TTaskVistaFlag flag) const;
    QDateTime Now() const;

private:
    qsizetype findExact(const QString& storedName) const;
    void insertSorted(std::unique_ptr<TTaskItem> item);
    void requireActive() const;

    Setup m_setup;
    TTaskStore m_store;
    std::unique_ptr<CommandRunner> m_ownCommands;
    std::unique_ptr<TTaskBackend> m_backend;
    std::vector<std::unique_ptr<TTaskItem>> m_items;
    bool m_autoRefresh = false;
    bool m_showHidden = false;
    TTaskDuplicate m_duplicate = tdError;
    BeforeTaskAdded m_onBeforeTaskAdded;
};
