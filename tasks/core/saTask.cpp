/*
 * Keeps scheduled tasks as editable items over stored definition files and hands saved ones to the
 * backend that starts them. TTaskScheduler owns the store, the open backend and a sorted list of
 * TTaskItem objects; callers get plain pointers into that list, which die when it is cleared or
 * the item deleted. A stored item reads its definition at first use, its setters change that copy
 * and mark it dirty, and Deactivate(true) writes the file and then installs it. Status and results
 * come from the store's run state, not from the item. Open must succeed before tasks are listed,
 * created, deleted or loaded.
 */
#include "tasks/core/saTask.h"

#include "platform/CommandRunner.h"
#include "platform/Folders.h"
#include "platform/SystemInfo.h"
#include "tasks/core/USessionTriggers.h"
#include "tasks/core/UTaskCalendar.h"
#include "tasks/core/UTaskExitStatus.h"
#include "tasks/core/UTaskRunner.h"
#include "tasks/core/UTaskSettings.h"
#include "tasks/core/saUtils.h"

#include <QFileInfo>

#include <algorithm>

QString TaskStatusText(TTaskStatus status)
{
    // Indexed by the value of TTaskStatus, so the order must follow the enum: 10 gives "Queued". A
    // new status needs its text here and the upper bound below moved.
    static const char* const texts[] = {"Ready",      "Running",           "Disabled", "Has not run", "No more runs",
                                        "Not scheduled", "Terminated",     "No valid triggers", "Unknown",
                                        "Disabled",   "Queued",            "Ready",    "Running"};
    return status >= 0 && status <= ts2Running ? QString::fromLatin1(texts[status]) : QString();
}

QString TaskResultText(const TTaskRunState& state, bool thisProgram)
{
    switch (state.result) {
    case TTaskRunState::Result::Finished:
        // A signal is tested before the exit code: a program ended by one has no exit status of
        // its own to explain.
        if (state.signal != 0)
            return QStringLiteral("Failed: ended by signal %1").arg(state.signal);
        return ExitStatusText(state.exitCode, thisProgram);
    case TTaskRunState::Result::Terminated:
        return QStringLiteral("Stopped: ") + StopReasonText(state.stopReason);
    case TTaskRunState::Result::NotStarted:
        return QStringLiteral("Did not start: ") + state.message;
    case TTaskRunState::Result::ActionFailed:
        return QStringLiteral("Failed: ") + state.message;
    case TTaskRunState::Result::RunnerLost:
        return QStringLiteral("Ended unexpectedly");
    case TTaskRunState::Result::None:
    // A run still going on has no result yet, so it shows the same empty text as a task that has
    // not run.
    case TTaskRunState::Result::Running:
        break;
    }
    return QString();
}

QString VistaFlagText(TTaskVistaFlag flag)
{
    // Indexed by TTaskVistaFlag, in the same order as kFlagSettings; the three must change
    // together.
    static const char* const texts[] = {"Allow task to be run on demand",
                                        "Force stop runing task",
                                        "Start if the computer is on AC power",
                                        "Stop if switches to battery power",
                                        "Enabled",
                                        "Hiden",
                                        "Start if the computer is idle",
                                        "Stop on idle end",
                                        "Restart if the idle resume",
                                        "Start if the connection Avaible",
                                        "Start as soon as possible",
                                        "Wake the computer to run task",
                                        "Start Only when user logged on"};
    return flag >= 0 && flag <= tfvNeedLogon ? QString::fromLatin1(texts[flag]) : QString();
}

// An empty answer is also what AppliesVistaFlag takes as "applied", so giving a flag a reason here
// makes that method answer false for it.
QString UnappliedFlagReason(TTaskVistaFlag flag)
{
    // The wake alarm is the system's: only its service manager (WakeSystem=) or an administrator
    // (rtcwake) may set it, never a user's timer or crontab.
    return flag == tfvWakeToRun
               ? QStringLiteral("Kept with the task; waking the computer needs administrator rights, which neither "
                                "a user's timers nor cron have.")
               : QString();
}

// currentActionOf puts this text in lower case into its error ("Action 2 of task "Backup" is not
// to send e-mail."), so the wording must read well there too.
QString ActionKindText(TTaskActionKind kind)
{
    switch (kind) {
    case akExec:
        return QStringLiteral("Start a programm");
    case akEmail:
        return QStringLiteral("Send e-mail");
    case akMessage:
        return QStringLiteral("Display message");
    }
    return QString();
}

QString ActionDescription(const TTaskAction& action)
{
    return action.kind == akExec ? action.path : ActionKindText(action.kind);
}

QString ActionDetailsText(const TTaskAction& action)
{
    switch (action.kind) {
    case akExec:
        return action.path;
    case akEmail:
        // The blank is added even when a part is missing: an e-mail without recipient and subject
        // gives one blank, not an empty text.
        return action.to + u' ' + action.subject;
    case akMessage:
        return action.title;
    }
    return QString();
}

// ---- TTaskItem ----

TTaskItem::TTaskItem(TTaskScheduler* scheduler, const QString& storedName, bool isNew)
    : m_scheduler(scheduler), m_storedName(storedName), m_isNew(isNew), m_loaded(isNew), m_dirty(isNew)
{
    // A new item starts loaded, as there is no file to read, and dirty, so that Deactivate(true)
    // writes it even if nothing was set. The creator is filled in once here and stays with the
    // task, whereas AccountName asks the scheduler each time.
    if (isNew)
        m_def.creator = scheduler->UserName();
}

TTaskItem::~TTaskItem() = default;

QString TTaskItem::TaskFile() const
{
    return m_scheduler->Store().fileOf(m_storedName);
}

// Loads on first use, behind const readers. Since Activate needs an open backend, even a plain
// getter can raise ESchedulerError on a stored task not read yet; once loaded, the copy in memory
// answers with the scheduler closed too.
void TTaskItem::ensureLoaded() const
{
    if (!m_loaded)
        const_cast<TTaskItem*>(this)->Activate();
}

const TTaskDefinition& TTaskItem::Definition() const
{
    ensureLoaded();
    return m_def;
}

// The way to write access: the item counts as dirty as soon as this is called, whether or not a
// value changes. Setters that check their input do so before calling it, so that refused input
// leaves the item untouched.
TTaskDefinition& TTaskItem::def()
{
    ensureLoaded();
    m_dirty = true;
    return m_def;
}

// Guards what exists only after a save, such as run state and status. The item passes it once
// Deactivate(true) has written the file.
void TTaskItem::requireSaved() const
{
    if (m_isNew)
        throw ETaskError(QStringLiteral("Task \"%1\" is not activated.").arg(Name()));
}

QString TTaskItem::ApplicationName() const
{
    const std::vector<TTaskAction>& actions = Definition().actions;
    const TTaskAction* action = nullptr;
    // The chosen action wins over the number of actions. With three actions, a current action of 2
    // describes the second, while 0 or 5 falls through to "Multiple actions".
    if (m_currentAction > 0 && size_t(m_currentAction) <= actions.size())
        action = &actions[size_t(m_currentAction - 1)];
    else if (actions.size() > 1)
        return QStringLiteral("Multiple actions");
    else if (actions.size() == 1)
        action = &actions[0];
    if (!action || (action->kind == akExec && action->path.isEmpty()))
        return QStringLiteral("Empty");
    return ActionDescription(*action);
}

// Gives the current action for writing, choosing the first when none is chosen. The reference
// points into the actions vector, so it must not be kept across InsertAction or RemoveAction.
TTaskAction& TTaskItem::currentActionOf(TTaskActionKind kind)
{
    TTaskDefinition& d = def();
    if (d.actions.empty()) {  // a new task: its program
        d.actions.emplace_back();
        m_currentAction = 1;
    }
    if (m_currentAction < 1)
        m_currentAction = 1;
    // SetCurrentAction takes any number unchecked, so the upper bound is tested here, before the
    // vector is indexed.
    if (size_t(m_currentAction) > d.actions.size())
        throw ETaskError(QStringLiteral("Task \"%1\" has no action %2.").arg(Name()).arg(m_currentAction));
    TTaskAction& a = d.actions[size_t(m_currentAction - 1)];
    if (a.kind != kind)
        throw ETaskError(QStringLiteral("Action %1 of task \"%2\" is not to %3.")
                             .arg(m_currentAction)
                             .arg(Name(), ActionKindText(kind).toLower()));
    return a;
}

// The reading counterpart of currentActionOf: it adds and chooses nothing, and answers null where
// that one would raise an error, so a form can read the fields of every kind whatever action is
// chosen.
const TTaskAction* TTaskItem::currentActionIf(TTaskActionKind kind) const
{
    const std::vector<TTaskAction>& actions = Definition().actions;
    if (m_currentAction < 1 || size_t(m_currentAction) > actions.size())
        return nullptr;
    const TTaskAction& a = actions[size_t(m_currentAction - 1)];
    return a.kind == kind ? &a : nullptr;
}

void TTaskItem::SetApplicationName(const QString& value)
{
    currentActionOf(akExec).path = value;
}

QString TTaskItem::Parameters() const
{
    // Reading has a lasting effect here: the first action becomes the current one. After this call
    // on a task with three actions and none chosen, ApplicationName describes the first action
    // instead of answering "Multiple actions". On a task without actions the index becomes 1 as
    // well, and currentActionIf still finds nothing.
    if (m_currentAction < 1)
        m_currentAction = 1;
    return actionText(akExec, &TTaskAction::arguments);
}

void TTaskItem::SetParameters(const QString& value)
{
    currentActionOf(akExec).arguments = value;
}

QString TTaskItem::WorkingDirectory() const
{
    // Chooses the first action just as Parameters does, so the two fields read from the same
    // action in whichever order a form asks.
    if (m_currentAction < 1)
        m_currentAction = 1;
    return actionText(akExec, &TTaskAction::workingDirectory);
}

void TTaskItem::SetWorkingDirectory(const QString& value)
{
    currentActionOf(akExec).workingDirectory = value;
}

// The member pointer picks the field, so one function serves the program, e-mail and message
// getters. No current action, or one of another kind, reads as empty text.
QString TTaskItem::actionText(TTaskActionKind kind, QString TTaskAction::*field) const
{
    const TTaskAction* a = currentActionIf(kind);
    return a ? a->*field : QString();
}

void TTaskItem::setActionText(TTaskActionKind kind, QString TTaskAction::*field, const QString& value)
{
    // Without this test currentActionOf would choose the first action, or add one to an empty
    // task, merely because a form wrote back its e-mail or message fields.
    if (m_currentAction > 0)
        currentActionOf(kind).*field = value;
}

// The getters and setters below differ in kind and field alone. MailContent and MessText share the
// field body; the kind check keeps one from reading the other's text.
QString TTaskItem::MailSendTo() const { return actionText(akEmail, &TTaskAction::to); }
void TTaskItem::SetMailSendTo(const QString& value) { setActionText(akEmail, &TTaskAction::to, value); }
QString TTaskItem::MailSendFrom() const { return actionText(akEmail, &TTaskAction::from); }
void TTaskItem::SetMailSendFrom(const QString& value) { setActionText(akEmail, &TTaskAction::from, value); }
QString TTaskItem::MailSubject() const { return actionText(akEmail, &TTaskAction::subject); }
void TTaskItem::SetMailSubject(const QString& value) { setActionText(akEmail, &TTaskAction::subject, value); }
QString TTaskItem::MailContent() const { return actionText(akEmail, &TTaskAction::body); }
void TTaskItem::SetMailContent(const QString& value) { setActionText(akEmail, &TTaskAction::body, value); }
QString TTaskItem::MailServer() const { return actionText(akEmail, &TTaskAction::server); }
void TTaskItem::SetMailServer(const QString& value) { setActionText(akEmail, &TTaskAction::server, value); }
QString TTaskItem::MessTitle() const { return actionText(akMessage, &TTaskAction::title); }
void TTaskItem::SetMessTitle(const QString& value) { setActionText(akMessage, &TTaskAction::title, value); }
QString TTaskItem::MessText() const { return actionText(akMessage, &TTaskAction::body); }
void TTaskItem::SetMessText(const QString& value) { setActionText(akMessage, &TTaskAction::body, value); }

QString TTaskItem::Comment() const
{
    return Definition().comment;
}

void TTaskItem::SetComment(const QString& value)
{
    def().comment = value;
}

QString TTaskItem::Creator() const
{
    return Definition().creator;
}

void TTaskItem::SetCreator(const QString& value)
{
    def().creator = value;
}

QString TTaskItem::AccountName() const
{
    return m_scheduler->UserName();
}

bool TTaskItem::Enabled() const
{
    return Definition().enabled;
}

void TTaskItem::SetEnabled(bool value)
{
    def().enabled = value;
}

quint32 TTaskItem::MaxRunTime() const
{
    const quint64 ms = Definition().executionLimitMs();
    // Two cases read as "no limit": a stored limit of 0, and one too long for 32 bits. 49 days are
    // 4,233,600,000 ms and fit; 50 days are 4,320,000,000 ms, above 4,294,967,295, and read as
    // 0xFFFFFFFF.
    return ms == 0 || ms >= 0xFFFFFFFFull ? 0xFFFFFFFFu : quint32(ms);
}

void TTaskItem::SetMaxRunTime(quint32 ms)
{
    // The division drops the rest of a minute: 5,430,000 ms are stored as 90 minutes, and
    // MaxRunTime then gives 5,400,000.
    def().timeSettings[tsExecutionTimeLimit] = ms == 0xFFFFFFFFu ? QStringLiteral("PT0S") : MinutesToDuration(ms / 60000);
}

namespace {

// Each flag and the setting it stands for.
bool TTaskDefinition::*const kFlagSettings[kVistaFlagCount] = {
    &TTaskDefinition::allowDemandStart,
    &TTaskDefinition::allowHardTerminate,
    &TTaskDefinition::disallowStartIfOnBatteries,
    &TTaskDefinition::stopIfGoingOnBatteries,
    &TTaskDefinition::enabled,
    &TTaskDefinition::hidden,
    &TTaskDefinition::runOnlyIfIdle,
    &TTaskDefinition::stopOnIdleEnd,
    &TTaskDefinition::restartOnIdle,
    &TTaskDefinition::runOnlyIfNetworkAvailable,
    &TTaskDefinition::startWhenAvailable,
    &TTaskDefinition::wakeToRun,
    &TTaskDefinition::needLogon,
};

}  // namespace

TTaskVistaFlags TTaskItem::VistaFlags() const
{
    const TTaskDefinition& d = Definition();
    TTaskVistaFlags f = 0;
    // Bit i stands for the setting at place i of kFlagSettings: a task with just allowDemandStart
    // (bit 0) and enabled (bit 4) gives 1 + 16 = 17.
    for (int i = 0; i < kVistaFlagCount; ++i) {
        if (d.*kFlagSettings[i])
            f |= VistaFlag(TTaskVistaFlag(i));
    }
    return f;
}

// Replaces the whole set: a flag missing from the argument is switched off. Writing 17 leaves
// demand start and enabled on and turns the other eleven off. To change one flag, start from
// VistaFlags(); leaving out tfvEnabled disables the task. Bits above the thirteenth are ignored.
void TTaskItem::SetVistaFlags(TTaskVistaFlags flags)
{
    TTaskDefinition& d = def();
    for (int i = 0; i < kVistaFlagCount; ++i)
        d.*kFlagSettings[i] = flags & VistaFlag(TTaskVistaFlag(i));
}

TTaskInstancesPolicy TTaskItem::TaskInstancesPolicy() const
{
    return Definition().multipleInstances;
}

void TTaskItem::SetTaskInstancesPolicy(TTaskInstancesPolicy value)
{
    // A number outside the enum, such as a list index of -1, falls back to tipIgnoreNew instead of
    // being stored.
    def().multipleInstances = value >= tipParallel && value <= tipStopExisting ? value : tipIgnoreNew;
}

void TTaskItem::GetTimeProperties(std::array<QString, 6>& values) const
{
    values = Definition().timeSettings;
}

void TTaskItem::SetTimeProperties(const std::array<QString, 6>& values)
{
    // The restart count is the one value checked. Empty text passes, as ok stays true and toInt
    // gives 0; " 3 " passes and is stored with its blanks; "-1" and "x" raise EConvertError before
    // def() is called, so none of the six values changes.
    const QString count = values[tsRestartCount].trimmed();
    bool ok = true;
    if (!count.isEmpty())
        count.toInt(&ok);
    if (!ok || count.toInt() < 0)
        throw EConvertError(QStringLiteral("'%1' is not a valid restart count").arg(values[tsRestartCount]));
    def().timeSettings = values;
}

int TTaskItem::ActionsCount() const
{
    return int(Definition().actions.size());
}

void TTaskItem::InsertAction(int kind)
{
    if (kind != akExec && kind != akEmail && kind != akMessage)
        return;  // a COM handler has no meaning here
    TTaskAction a;
    a.kind = TTaskActionKind(kind);
    // The new action goes last and the current action stays as it was; a caller who wants to fill
    // the new one calls SetCurrentAction(ActionsCount()) first. Growing the vector can move the
    // actions, which ends references to them.
    def().actions.push_back(a);
}

void TTaskItem::RemoveAction(int index)
{
    if (index < 1 || index > ActionsCount())
        return;
    std::vector<TTaskAction>& actions = def().actions;
    // Indexes count from 1 here and from 0 in the vector, so index 1 erases the first element.
    actions.erase(actions.begin() + (index - 1));
    // Keeps the current action within the list: removing the third of three while it is current
    // makes it 2, and removing the last one left makes it 0, none chosen.
    if (m_currentAction > ActionsCount())
        m_currentAction = ActionsCount();
}

// Appends to both lists without clearing them, so callers pass empty ones. Entry i of one belongs
// to entry i of the other.
void TTaskItem::GetTasksLists(QStringList& details, QStringList& kinds) const
{
    for (const TTaskAction& a : Definition().actions) {
        kinds << ActionKindText(a.kind);
        details << ActionDetailsText(a);
    }
}

QByteArray TTaskItem::GetBinaryData() const
{
    return Definition().data;
}

void TTaskItem::SetBinaryData(const QByteArray& data)
{
    // The size is tested before def(), so data that is too large neither replaces the old data nor
    // marks the item dirty. Exactly kMaxTaskDataBytes still passes.
    if (data.size() > kMaxTaskDataBytes)
        throw ETaskError(QStringLiteral("The data of task \"%1\" holds %2 bytes; a task keeps at most %3.")
                             .arg(Name()).arg(data.size()).arg(kMaxTaskDataBytes));
    def().data = data;
}

TTriggers& TTaskItem::Triggers()
{
    ensureLoaded();
    // Built at first use from the loaded definition, hence ensureLoaded above. The object is kept
    // until Deactivate(false) drops unsaved changes; a reference held by a caller ends there.
    if (!m_triggers) {
        m_triggers = std::make_unique<TTriggers>(this);
        m_triggers->InitTriggers();
    }
    return *m_triggers;
}

QString TTaskItem::TriggerString() const
{
    // Goes through the trigger objects rather than the stored records, so asking for the text
    // builds them when they do not exist yet.
    TTriggers& triggers = const_cast<TTaskItem*>(this)->Triggers();
    if (triggers.Count() == 0)
        return QStringLiteral("Task not scheduled");
    if (triggers.Count() == 1)
        return triggers.Items(0)->AsString();
    return QStringLiteral("Multiple schedule times");
}

void TTaskItem::SetTriggerRecords(const std::vector<TTriggerRecord>& records)
{
    ensureLoaded();
    // Comparing first keeps an unchanged list from marking the item dirty; otherwise each
    // Deactivate(true) of a task whose triggers were merely looked at would write and install it
    // again.
    if (m_def.triggers != records) {
        m_def.triggers = records;
        m_dirty = true;
    }
}

TTaskStatus TTaskItem::Status() const
{
    requireSaved();
    return statusWhile(TTaskStore::holderOf(TaskFile()));
}

// The first test that holds decides, so the order is the rule: a disabled task whose run goes on
// is still "Running", and a disabled one without triggers is "Disabled". The last run's result
// counts only for a task that is enabled, installed and has a run to come.
TTaskStatus TTaskItem::statusWhile(TTaskStore::TRunHolder holder) const
{
    const TTaskDefinition& d = Definition();
    const QString file = TaskFile();
    if (holder != TTaskStore::TRunHolder::None)
        return tsRunning;
    if (TTaskStore::isQueued(file))  // a start that is about to take the run on
        return ts2Queued;
    if (!d.enabled)
        return tsDisabled;
    if (d.triggers.empty())
        return tsNotScheduled;
    // One usable trigger is enough; the status reports a problem only when not a single one can be
    // used.
    if (std::none_of(d.triggers.begin(), d.triggers.end(), [](const TTriggerRecord& t) { return IsUsableTrigger(t); }))
        return tsNoValidTriggers;
    // A backend that does not hold the task as it is defined here will not start it, whatever the
    // file says. With the scheduler closed there is nobody to ask and the test is skipped.
    if (TTaskBackend* backend = m_scheduler->Backend(); backend && !backend->isInstalled(file, d))
        return tsNotScheduled;
    if (!HasLaterRun(d, m_scheduler->Now()))
        return tsNoMoreRuns;
    const TTaskRunState state = TTaskStore::loadState(file);
    if (state.result == TTaskRunState::Result::Terminated)
        return tsTerminated;
    if (state.result == TTaskRunState::Result::None)
        return tsHasNotRun;
    return tsReady;
}

QString TTaskItem::StatusText() const
{
    requireSaved();
    const QString file = TaskFile();
    TTaskRunState state;
    // The holder is looked up once and handed to statusWhile, so that the choice of text and the
    // status rest on the same look; a second look could find the run ended in between.
    const TTaskStore::TRunHolder holder = TTaskStore::holderOf(file, &state);
    if (holder == TTaskStore::TRunHolder::None)
        return TaskStatusText(statusWhile(holder));
    QString text = TaskStatusText(tsRunning);
    // A lock held where the task has no run recorded is a runner's as far as anyone can tell.
    if (holder == TTaskStore::TRunHolder::Leftover ||
        (holder == TTaskStore::TRunHolder::Lock && state.result != TTaskRunState::Result::None)) {
        text = QStringLiteral("Held by a process left by the run started at ") + RunTimeText(state.lastStart);
    }
    // Queued starts are added here because statusWhile answers tsRunning while a run goes on and
    // so hides them. With two waiting, the text becomes "Running; 2 starts queued".
    if (const int queued = TTaskStore::queuedStarts(file); queued > 0)
        text += queued == 1 ? QStringLiteral("; 1 start queued") : QStringLiteral("; %1 starts queued").arg(queued);
    return text;
}

quint32 TTaskItem::ExitCode() const
{
    requireSaved();
    return quint32(TTaskStore::loadState(TaskFile()).exitCode);
}

QString TTaskItem::LastResult() const
{
    requireSaved();
    return TaskResultText(TTaskStore::loadState(TaskFile()), RunsThisProgram(Definition().programPath()));
}

QString TTaskItem::LastResultHint() const
{
    requireSaved();
    const TTaskRunState state = TTaskStore::loadState(TaskFile());
    // Only a program that ended by itself has an exit status worth explaining; a stopped, lost or
    // signalled run gives no hint.
    if (state.result != TTaskRunState::Result::Finished || state.signal != 0)
        return {};
    return ExitStatusHint(state.exitCode, RunsThisProgram(Definition().programPath()));
}

QDateTime TTaskItem::MostRecentRunTime() const
{
    requireSaved();
    return TTaskStore::loadState(TaskFile()).lastStart;
}

QDateTime TTaskItem::NextRunTime() const
{
    requireSaved();
    const TTaskDefinition& d = Definition();
    // A disabled task has no next run, although its triggers would still yield a time.
    return d.enabled ? NextRunTimeOf(d, m_scheduler->Now()) : QDateTime();
}

void TTaskItem::Activate()
{
    if (!m_scheduler->Active())
        throw ESchedulerError(QStringLiteral("Task Scheduler service is not running."));
    // A new item has no file, so what has been set in memory is kept as it is.
    if (m_isNew) {
        m_loaded = true;
        return;
    }
    // If reading fails, the assignment does not take place: m_def keeps its former content and the
    // flags below stay unchanged. The cause is replaced by one message naming the task.
    try {
        m_def = TTaskStore::loadFile(TaskFile());
    } catch (const Exception&) {
        throw ESchedulerError(QStringLiteral("Could not activate \"%1\" task.").arg(Name()));
    }
    m_loaded = true;
    m_dirty = false;
    // Loading again discards unsaved edits and goes back to the first action, or to none for a
    // task without actions. Trigger objects already built are filled again from the new
    // definition, so they do not show the old one.
    m_currentAction = m_def.actions.empty() ? 0 : 1;
    if (m_triggers)
        m_triggers->InitTriggers();
}

void TTaskItem::Deactivate(bool saveChanges)
{
    if (!saveChanges) {
        // A new item is left alone, since there is no stored version to return to.
        if (!m_isNew && m_dirty) {
            m_loaded = false;  // unsaved changes go; the stored task is read again when used
            m_dirty = false;
            m_triggers.reset();
        }
        return;
    }
    // Must come before the dirty test: trigger edits reach the definition through
    // SetTriggerRecords, which may be what makes the item dirty.
    if (m_triggers)
        m_triggers->UpdateTriggers();
    if (!m_dirty)
        return;
    m_scheduler->RequireFolder();
    ensureLoaded();
    // The file is written first because install is given its path. The item counts as saved from
    // here on, so when install raises an error the task is stored, though not scheduled.
    m_scheduler->Store().save(m_storedName, m_def);
    m_isNew = false;
    m_dirty = false;
    if (TTaskBackend* backend = m_scheduler->Backend()) {
        try {
            backend->install(TaskFile(), m_def);
        } catch (const Exception& e) {
            throw ETaskError(QStringLiteral("Could not schedule task \"%1\": %2").arg(Name(), e.message()));
        }
    }
}

void TTaskItem::Run()
{
    requireSaved();
    TTaskBackend* backend = m_scheduler->Backend();
    if (!backend)
        throw ESchedulerError(QStringLiteral("Task Scheduler service is not running."));
    // The runner would start nothing and say why only in its log: the user hears it here.
    const TTaskDefinition& d = Definition();
    // Definition() gives the copy in memory, unsaved edits included, whereas the backend is handed
    // the file; save changes before running the task.
    if (!d.enabled)
        throw ETaskError(QStringLiteral("Could not run task \"%1\": it is disabled.").arg(Name()));
    if (!d.allowDemandStart)
        throw ETaskError(QStringLiteral("Could not run task \"%1\": \"%2\" is off in its settings.")
                             .arg(Name(), VistaFlagText(tfvAllowDemandStart)));
    try {
        backend->runNow(TaskFile());
    } catch (const Exception& e) {
        throw ETaskError(QStringLiteral("Could not run task \"%1\": %2").arg(Name(), e.message()));
    }
}

// ---- TTaskScheduler ----

TTaskScheduler::TTaskScheduler() : TTaskScheduler(Setup{}) {}

// m_store is built from m_setup, so m_setup must stay declared before it in the class. The
// argument has been moved from by then; the body reads m_setup only.
TTaskScheduler::TTaskScheduler(Setup setup)
    : m_setup(std::move(setup)),
      m_store(m_setup.storeFolder.isEmpty() ? TTaskStore::defaultFolder() : m_setup.storeFolder)
{
    if (m_setup.configHome.isEmpty())
        m_setup.configHome = userAppDataFolder();
    if (m_setup.runnerPath.isEmpty())
        m_setup.runnerPath = DefaultRunnerPath();
    // Commands passed in stay the caller's and must outlive the scheduler. Otherwise m_ownCommands
    // holds them, declared before m_backend so that it is destroyed after the backend that was
    // given them.
    if (!m_setup.commands) {
        m_ownCommands = std::make_unique<ProcessCommandRunner>();
        m_setup.commands = m_ownCommands.get();
    }
}

TTaskScheduler::~TTaskScheduler()
{
    Clear();
}

void TTaskScheduler::SetActive(bool value)
{
    if (value)
        Open();
    else
        Close();
}

bool TTaskScheduler::StartScheduler()
{
    // The backend found is thrown away at once: this only asks, and Active() does not change. Open
    // does the choosing that lasts.
    return AnsweringTaskBackend(*m_setup.commands, m_setup.runnerPath, m_setup.configHome) != nullptr;
}

void TTaskScheduler::Open()
{
    // The old backend goes first, so that when choosing raises an error the scheduler is left
    // closed instead of working on with the former one.
    m_backend.reset();
    m_backend = ChooseTaskBackend(*m_setup.commands, m_setup.runnerPath, m_setup.configHome);
}

void TTaskScheduler::Close()
{
    m_backend.reset();
}

QString TTaskScheduler::TargetComputer() const
{
    return m_setup.hostName.isEmpty() ? localHostName() : m_setup.hostName;
}

QString TTaskScheduler::UserName() const
{
    return m_setup.userName.isEmpty() ? currentUserName() : m_setup.userName;
}

bool TTaskScheduler::AppliesVistaFlag(TTaskVistaFlag flag) const
{
    // The range is tested first because UnappliedFlagReason gives an empty text for an unknown
    // flag too, which would read as "applied".
    return flag >= 0 && flag < kVistaFlagCount && UnappliedFlagReason(flag).isEmpty();
}

TLingerState TTaskScheduler::LingerState(QString* why) const
{
    return UserLingerState(*m_setup.commands, UserName(), why);
}

QString TTaskScheduler::LoginManagerProblem() const
{
    return SessionWatcherUnavailableReason(*m_setup.commands, m_setup.runnerPath);
}

QDateTime TTaskScheduler::Now() const
{
    // Refresh, Status and NextRunTime take the time from here, so a clock given in Setup governs
    // expiry and next runs alike.
    return m_setup.clock ? m_setup.clock->now() : QDateTime::currentDateTime();
}

void TTaskScheduler::requireActive() const
{
    if (!Active())
        throw ESchedulerError(QStringLiteral("Task Scheduler service is not running."));
}

bool TTaskScheduler::InRootFolder() const
{
    return CurrentFolderPath.isEmpty() || CurrentFolderPath == QStringLiteral("\\") ||
           CurrentFolderPath == QStringLiteral("/");
}

void TTaskScheduler::RequireFolder() const
{
    if (!InRootFolder())
        throw ESchedulerError(QStringLiteral("Task folder \"%1\" does not exist.").arg(CurrentFolderPath));
}

TTaskItem* TTaskScheduler::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw ESchedulerError(QStringLiteral("Task index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

// Destroys the items, unsaved new ones included; pointers from Items, ActivateTask and
// CreateNewItem are invalid afterwards.
void TTaskScheduler::Clear()
{
    while (!m_items.empty())
        m_items.pop_back();
}

// Compares the full stored name with its extension, case included; callers build the key with
// AppendJobExtension first.
qsizetype TTaskScheduler::findExact(const QString& storedName) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->StoredName() == storedName)
            return qsizetype(i);
    }
    return -1;
}

void TTaskScheduler::insertSorted(std::unique_ptr<TTaskItem> item)
{
    const auto before = [](const std::unique_ptr<TTaskItem>& a, const std::unique_ptr<TTaskItem>& b) {
        const int c = TaskCompareText(a->StoredName(), b->StoredName());
        // Names that TaskCompareText finds equal are put in order by TaskCompareStr, so names
        // differing in case alone keep a fixed place whatever order they arrive in.
        return c != 0 ? c < 0 : TaskCompareStr(a->StoredName(), b->StoredName()) < 0;
    };
    const auto at = std::upper_bound(m_items.begin(), m_items.end(), item, before);
    m_items.insert(at, std::move(item));
}

void TTaskScheduler::Refresh()
{
    // The list is emptied before the checks, so a call that raises an error leaves no items
    // behind. Past the checks m_backend is known to be set, which the removal below relies on.
    Clear();
    requireActive();
    RequireFolder();
    // Taken once, so that the whole list is judged by the same moment.
    const QDateTime now = Now();
    for (const QString& stored : m_store.storedNames()) {
        const QString file = m_store.fileOf(stored);
        // A task that deletes itself once expired goes, as the runner would remove it.
        bool hidden = false;
        try {
            const TTaskDefinition task = TTaskStore::loadFile(file);
            if (IsExpiredTask(task, TTaskStore::loadState(file).lastEnd, now) &&
                TTaskStore::holderOf(file) == TTaskStore::TRunHolder::None) {
                // An expired task is removed only when no run holds it. The backend entry goes
                // before the files; if either step raises an error, the task stays in the list.
                m_backend->remove(file);
                TTaskStore::removeFiles(file);
                continue;
            }
            hidden = task.hidden;
        } catch (const Exception&) {
            // listed all the same: its item reports what is wrong with it
        }
        if (hidden && !m_showHidden)
            continue;
        auto item = std::make_unique<TTaskItem>(this, stored, false);
        bool canAdd = true;
        // The handler sees the item before it is in the list. With canAdd set to false the item is
        // destroyed at the end of this round, so the handler must not keep its address.
        if (m_onBeforeTaskAdded)
            m_onBeforeTaskAdded(*this, *item, canAdd);
        if (canAdd)
            insertSorted(std::move(item));
    }
}

TTaskItem* TTaskScheduler::ActivateTask(const QString& taskName)
{
    // With AutoRefresh on, each lookup rebuilds the list: pointers obtained earlier end here, and
    // so do items not yet saved.
    if (m_autoRefresh)
        Refresh();
    const QString key = AppendJobExtension(taskName);
    if (const qsizetype at = findExact(key); at >= 0)
        return m_items[size_t(at)].get();
    // Reached for a stored task that is not listed: hidden, turned down by the handler, or added
    // since the last Refresh. It joins the list without the handler being asked.
    if (!InRootFolder() || !m_store.exists(key))
        return nullptr;
    auto item = std::make_unique<TTaskItem>(this, key, false);
    TTaskItem* raw = item.get();
    insertSorted(std::move(item));
    return raw;
}

TTaskItem* TTaskScheduler::CreateNewItem(const QString& taskName)
{
    if (m_autoRefresh)
        Refresh();
    requireActive();
    RequireFolder();
    const QString key = AppendJobExtension(taskName);
    CheckTaskName(RemoveJobExtension(key));
    const qsizetype at = findExact(key);
    if (at >= 0 || m_store.exists(key)) {
        if (m_duplicate == tdError)
            throw ETaskError(QStringLiteral("Task with the name \"%1\" already exists.").arg(taskName));
        // Under tdActivateFirst a listed item is returned as it is, with its unsaved edits; a task
        // found only in the store is brought into the list by ActivateTask.
        return at >= 0 ? m_items[size_t(at)].get() : ActivateTask(taskName);
    }
    auto item = std::make_unique<TTaskItem>(this, key, true);
    TTaskItem* raw = item.get();
    insertSorted(std::move(item));
    return raw;
}

void TTaskScheduler::DeleteTask(const QString& taskName)
{
    requireActive();
    RequireFolder();
    const QString key = AppendJobExtension(taskName);
    const qsizetype at = findExact(key);
    const bool listed = at >= 0;
    // The item is destroyed before the files are touched, and stays out of the list even if the
    // removal below fails.
    if (listed)
        m_items.erase(m_items.begin() + at);
    const QString file = m_store.fileOf(key);
    // Noted before the removal, since afterwards the file's absence would say nothing about
    // whether the task existed.
    const bool stored = QFileInfo::exists(file);
    try {
        // Runs even without a file, so that an entry left in the backend is cleared as well. The
        // backend comes first: if it fails, the files are still there and the deletion can be
        // tried again.
        m_backend->remove(file);
        TTaskStore::removeFiles(file);
    } catch (const Exception& e) {
        throw ETaskError(QStringLiteral("Could not delete task \"%1\": %2").arg(taskName, e.message()));
    }
    // An item created but never saved has no file, yet deleting it succeeds because it was listed.
    if (!stored && !listed)
        throw ETaskError(QStringLiteral("Could not delete task \"%1\": there is no such task.").arg(taskName));
}
