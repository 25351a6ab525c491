#include "tasks/core/UTaskRunner.h"

#include "foundation/UParameterUtil.h"
#include "platform/ChildProcess.h"
#include "platform/FileLock.h"
#include "platform/Folders.h"
#include "platform/NetworkState.h"
#include "platform/PowerSupply.h"
#include "platform/StopForwarding.h"
#include "platform/StopSignals.h"
#include "tasks/core/UTaskCalendar.h"
#include "tasks/core/UTaskErrors.h"
#include "tasks/core/UTaskExitStatus.h"
#include "tasks/core/saUtils.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include <csignal>
#include <list>
#include <memory>

namespace {

const QString kWindowFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

QString timeText(const QDateTime& t)
{
    return t.toString(Qt::ISODate);
}

// A task's text in a line of the state or of standard error: control characters (a line
// break in an address) as "\x" and two hex digits.
QString oneLine(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

}  // namespace

void TSystemTaskClock::sleepFor(qint64 ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

std::optional<TFastTaskClock> TFastTaskClock::fromText(const QString& text)
{
    const qsizetype colon = text.indexOf(u':');
    bool originOk = false, speedOk = false;
    const qint64 origin = text.left(colon).toLongLong(&originOk);
    const double speed = text.mid(colon + 1).toDouble(&speedOk);
    if (colon < 0 || !originOk || !speedOk || speed <= 0)
        return std::nullopt;
    return TFastTaskClock(QDateTime::fromMSecsSinceEpoch(origin), speed);
}

QDateTime TFastTaskClock::now()
{
    const QDateTime real = QDateTime::currentDateTime();
    if (real <= m_origin)
        return real;
    return m_origin.addMSecs(qint64(double(m_origin.msecsTo(real)) * m_speed));
}

void TFastTaskClock::sleepFor(qint64 ms)
{
    if (ms > 0)
        QThread::usleep(static_cast<unsigned long>(double(ms) * 1000 / m_speed) + 1);
}

bool IsDueNow(const TTaskDefinition& task, int triggerNumber, const QDateTime& now, const QDateTime& claimedUpTo,
              QString* why, TDueStart* start, const QDateTime& windowStart, const QDateTime& step)
{
    const auto no = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (triggerNumber < 1 || size_t(triggerNumber) > task.triggers.size())
        return no(QStringLiteral("the task has no trigger %1").arg(triggerNumber));
    const TTriggerRecord& t = task.triggers[size_t(triggerNumber - 1)];
    if (!IsUsableTrigger(t))
        return no(QStringLiteral("trigger %1 is disabled or incomplete").arg(triggerNumber));
    TDueStart due;
    if (!IsTimeTriggerType(t.type)) {
        if (t.beginDate.isValid() && now.date() < t.beginDate)
            return no(QStringLiteral("trigger %1 begins on %2").arg(triggerNumber).arg(t.beginDate.toString(Qt::ISODate)));
        if (t.hasEndDate && t.endDate.isValid() && now.date() > t.endDate)
            return no(QStringLiteral("trigger %1 ended on %2").arg(triggerNumber).arg(t.endDate.toString(Qt::ISODate)));
        if (!windowStart.isValid()) {
            if (start)
                *start = due;
            return true;
        }
    }
    // The start of the window: the trigger's last time, or the one a step was made for.
    QDateTime windowBegin = windowStart;
    if (!windowBegin.isValid()) {
        const auto previous = PreviousRunOf(t, now);
        if (!previous)
            return no(QStringLiteral("trigger %1 has no run due").arg(triggerNumber));
        windowBegin = *previous;
    } else if (IsTimeTriggerType(t.type) && PreviousRunOf(t, windowBegin) != windowBegin) {
        return no(QStringLiteral("trigger %1 does not start at %2").arg(triggerNumber).arg(timeText(windowBegin)));
    }
    due.scheduled = LastStepOf(t, windowBegin, now);
    if (!due.scheduled.isValid())
        return no(QStringLiteral("trigger %1 starts at %2").arg(triggerNumber).arg(timeText(windowBegin)));
    if (step.isValid()) {
        if (step > now || LastStepOf(t, windowBegin, step) != step)
            return no(QStringLiteral("trigger %1 has no step at %2").arg(triggerNumber).arg(timeText(step)));
        due.scheduled = step;  // late maybe, but never one after it
    }
    if (RepeatsWithinDay(t))
        due.windowEnd = RepetitionEndOf(t, windowBegin);
    if (claimedUpTo.isValid() && claimedUpTo >= due.scheduled)
        return no(QStringLiteral("the run of %1 has been started already").arg(timeText(due.scheduled)));
    if (due.scheduled.secsTo(now) > TTaskRunner::kLateMinutes * 60 && !task.startWhenAvailable)
        return no(QStringLiteral("trigger %1 has no run due (the last was at %2)").arg(triggerNumber).arg(timeText(due.scheduled)));
    if (start)
        *start = due;
    return true;
}

TTaskRunner::TTaskRunner(Options options) : m_options(std::move(options))
{
    m_clock = m_options.clock ? m_options.clock : &m_systemClock;
    if (!m_options.systemRoot.endsWith(u'/'))
        m_options.systemRoot += u'/';
}

QStringList TTaskRunner::splitParameters(const QString& parameters)
{
    QStringList out;
    qsizetype pos = 0;
    for (;;) {
        const QString p = GetNextParam(parameters, pos);
        if (p.isEmpty())
            break;
        out << p;
    }
    return out;
}

QStringList TTaskRunner::stepArguments(const QDateTime& windowStart, const QDateTime& step)
{
    QStringList out{QStringLiteral("step")};
    if (windowStart.isValid()) {
        out << windowStart.toString(kWindowFormat);
        if (step.isValid())
            out << step.toString(kWindowFormat);
    }
    return out;
}

bool TTaskRunner::expireIfDue(const QString& taskFile, const TTaskDefinition& task, const TTaskRunState& state)
{
    if (!IsExpiredTask(task, state.lastEnd, m_clock->now()) || TTaskStore::holderOf(taskFile) != TTaskStore::TRunHolder::None)
        return false;
    try {
        if (m_options.unschedule)
            m_options.unschedule(taskFile);
        TTaskStore::removeFiles(taskFile);
    } catch (const Exception& e) {
        m_message = QStringLiteral("expired, but could not be removed: ") + e.message();
        return false;
    }
    m_message = QStringLiteral("expired: removed");
    return true;
}

void TTaskRunner::updateState(const QString& taskFile, const std::function<void(TTaskRunState&)>& change)
{
    // Runners going on side by side each write the state; one at a time reads and writes it.
    FileLock lock;
    QString error;
    while (!lock.tryLock(TTaskStore::lockFileOf(taskFile), FileLock::Mode::Exclusive, TTaskStore::kStateSlot, &error)) {
        if (!error.isEmpty())
            throw ETaskError(error);
        QThread::msleep(2);
    }
    TTaskRunState state = TTaskStore::loadStateAsWritten(taskFile);
    const TTaskRunState before = state;
    change(state);
    if (state != before)
        TTaskStore::saveState(taskFile, state);
}

void TTaskRunner::recordRefusal(const QString& taskFile, int triggerNumber, const QString& why)
{
    try {
        updateState(taskFile, [&](TTaskRunState& state) {
            if (TTaskStore::holderOf(state, TTaskStore::isRunning(taskFile)) != TTaskStore::TRunHolder::None)
                return;  // the run going on is what the state tells
            const QDateTime scheduled = state.lastScheduled;
            state = TTaskRunState();
            state.result = TTaskRunState::Result::NotStarted;
            state.lastStart = state.lastEnd = m_clock->now();
            state.trigger = triggerNumber;
            state.message = why;
            state.lastScheduled = scheduled;
        });
    } catch (const Exception& e) {  // the state could not be read or written
        m_message += QStringLiteral("; ") + e.message();
    }
}

bool TTaskRunner::claim(const QString& taskFile, const TTaskDefinition& task, int triggerNumber, const Start& start,
                        TDueStart& due, QString& why)
{
    bool due_ = false;
    updateState(taskFile, [&](TTaskRunState& state) {
        // A state written before starts were recorded says only when the task last ran.
        const QDateTime claimed = state.lastScheduled.isValid() ? state.lastScheduled : state.lastStart;
        due_ = IsDueNow(task, triggerNumber, m_clock->now(), claimed, &why, &due, start.windowStart, start.stepAt);
        if (due_ && due.scheduled.isValid())
            state.lastScheduled = due.scheduled;
    });
    return due_;
}

TTaskRunner::Acquired TTaskRunner::acquire(FileLock& lock, const QString& taskFile, const TTaskDefinition& task,
                                           const QDateTime& giveUpAt, QString& why)
{
    using Holder = TTaskStore::TRunHolder;
    const TTaskInstancesPolicy policy = task.multipleInstances;
    const QString lockFile = TTaskStore::lockFileOf(taskFile);
    const FileLock::Mode mode = policy == tipParallel ? FileLock::Mode::Shared : FileLock::Mode::Exclusive;
    FileLock queued;  // held while this start waits: the task list counts it
    Stopping stopping;
    for (;;) {
        TTaskRunState seen;
        Holder holder = Holder::None;
        QString error, earlier;
        // A run going on is told from the state it wrote. The lock is taken, and a lock that
        // no process the state names holds is told, only under the state's lock, which a
        // runner that takes the run's lock holds until it has named itself in the state.
        if (policy != tipParallel && TTaskStore::isRunning(taskFile)) {
            seen = TTaskStore::loadStateAsWritten(taskFile);
            holder = TTaskStore::holderOf(seen, true);
        }
        try {
            if (holder == Holder::None || holder == Holder::Lock) {
                updateState(taskFile, [&](TTaskRunState& state) {
                    bool taken = lock.tryLock(lockFile, mode, TTaskStore::kRunSlot, &error);
                    seen = state;
                    if (!error.isEmpty())
                        return;
                    if (policy != tipParallel) {
                        holder = TTaskStore::holderOf(state, !taken);
                        // The last process of a group may have ended since the lock was tried.
                        if (holder == Holder::Lock && (taken = lock.tryLock(lockFile, mode, TTaskStore::kRunSlot, &error)))
                            holder = TTaskStore::holderOf(state, false);
                        if (!error.isEmpty())
                            return;
                    } else if (!taken) {
                        holder = Holder::Runner;  // a run of another policy that goes on alone
                    }
                    if (!taken)
                        return;
                    if (holder != Holder::None) {  // what the run left goes on without the lock
                        lock.unlock();
                        return;
                    }
                    earlier = noteEndedRun(state, stopping.signalled.isValid());
                    if (policy != tipParallel) {
                        state.runner = ProcessIdentity::self();
                        state.groups.clear();
                    }
                });
            }
        } catch (const Exception& e) {  // the state could not be read or written
            why = e.message();
            return Acquired::Failed;
        }
        if (!error.isEmpty()) {
            why = error;
            return Acquired::Failed;
        }
        if (lock.isLocked()) {
            if (!earlier.isEmpty())
                m_earlier = earlier;
            break;
        }
        const bool leftover = holder == Holder::Leftover || holder == Holder::Lock;
        if (policy == tipIgnoreNew) {
            why = leftover ? leftoverText(seen) : QStringLiteral("the task is running already");
            return Acquired::GivenUp;
        }
        for (int slot = TTaskStore::kQueueSlot; !queued.isLocked() && slot < TTaskStore::kQueueSlot + TTaskStore::kQueueSlots; ++slot)
            queued.tryLock(lockFile, FileLock::Mode::Exclusive, slot);
        if (policy == tipStopExisting) {
            if (holder == Holder::Lock) {  // nothing to signal, and no runner to read a request
                why = leftoverText(seen);
                TTaskStore::withdrawStopRequest(taskFile);
                return Acquired::Failed;
            }
            if (!askToStop(taskFile, task, seen, holder, stopping, why))
                return Acquired::Failed;
        }
        if (giveUpAt.isValid() && m_clock->now() >= giveUpAt) {
            why = QStringLiteral("its repetition ended at %1 while it waited for the run going on").arg(timeText(giveUpAt));
            return Acquired::GivenUp;
        }
        m_clock->sleepFor(kPollMs);
    }
    // A request standing now was for the runs before this one (or its maker is gone).
    TTaskStore::clearStopRequest(taskFile);
    return Acquired::Taken;
}

QString TTaskRunner::leftoverText(const TTaskRunState& state)
{
    const QString run = state.lastStart.isValid() ? QStringLiteral("the run started at ") + timeText(state.lastStart)
                                                  : QStringLiteral("an earlier run");
    return QStringLiteral("a process left by %1 still holds the task").arg(run);
}

bool TTaskRunner::askToStop(const QString& taskFile, const TTaskDefinition& task, const TTaskRunState& seen,
                            TTaskStore::TRunHolder holder, Stopping& stopping, QString& why)
{
    if (holder == TTaskStore::TRunHolder::Runner) {
        if (TTaskStore::stopRequest(taskFile))
            return true;
        try {
            TTaskStore::requestStop(taskFile, TTaskStopReason::NewRun);
        } catch (const Exception& e) {
            why = QStringLiteral("cannot ask the run going on to stop: ") + e.message();
            return false;
        }
        return true;
    }
    // No runner reads a request: the program, and what the run left in its process groups,
    // are stopped here, as a runner would stop them.
    const QDateTime now = m_clock->now();
    int signal = 0;
    if (!stopping.signalled.isValid()) {
        signal = SIGTERM;
        stopping.signalled = now;
    } else if (!stopping.killed && task.allowHardTerminate && stopping.signalled.msecsTo(now) >= kKillGraceMs) {
        signal = SIGKILL;
        stopping.killed = true;
    }
    if (!signal)
        return true;
    const bool program = holder == TTaskStore::TRunHolder::Program && seen.program.signalGroup(signal);
    for (const ProcessGroup& group : seen.groups) {
        if (!program || group.leader != seen.program)  // its own group had it already
            group.signal(signal);
    }
    return true;
}

QString TTaskRunner::noteEndedRun(TTaskRunState& state, bool stoppedHere)
{
    const QString run = QStringLiteral("the run started at %1").arg(timeText(state.lastStart));
    if (state.result != TTaskRunState::Result::Running) {
        return stoppedHere ? QStringLiteral("what %1 left running was stopped for this one").arg(run) : QString();
    }
    if (TTaskStore::livenessOf(state, false) != TTaskStore::TRunLiveness::Lost)
        return QString();
    if (stoppedHere) {
        state.result = TTaskRunState::Result::Terminated;
        state.stopReason = TTaskStopReason::NewRun;
        state.message = QStringLiteral("stopped: ") + StopReasonText(TTaskStopReason::NewRun);
        state.lastEnd = m_clock->now();
        state.program = {};
        state.runner = {};
        return run + QStringLiteral(", whose runner was gone, was stopped for this one");
    }
    state.markRunnerLost();
    return run + QStringLiteral(" ended after its runner was gone; how it ended is not known");
}

void TTaskRunner::recordLostRun(const QString& taskFile)
{
    const TTaskRunState recorded = TTaskStore::loadStateAsWritten(taskFile);
    if (recorded.result != TTaskRunState::Result::Running ||
        TTaskStore::livenessOf(taskFile, recorded) != TTaskStore::TRunLiveness::Lost)
        return;
    QString earlier;
    try {
        updateState(taskFile, [&](TTaskRunState& state) {
            if (state == recorded)  // else another start recorded it first
                earlier = noteEndedRun(state, false);
        });
    } catch (const Exception& e) {
        m_earlier = QStringLiteral("the run started at %1 lost its runner, and the state cannot say so: ")
                        .arg(timeText(recorded.lastStart)) + e.message();
        return;
    }
    m_earlier = earlier;
}

bool TTaskRunner::pause(const QString& taskFile, qint64 ms, const QDateTime& deadline)
{
    const QDateTime until = m_clock->now().addMSecs(ms);
    for (QDateTime now = m_clock->now(); now < until; now = m_clock->now()) {
        if (TTaskStore::stopRequest(taskFile) || (deadline.isValid() && now >= deadline))
            return false;
        m_clock->sleepFor(qMin(kPowerCheckMs, now.msecsTo(until)));
    }
    return true;
}

bool TTaskRunner::readIdle(TIdleState* idle, QString* why)
{
    QString error;
    if (!m_options.idleState) {
        *why = QStringLiteral("the login manager cannot be asked whether the computer is idle");
        return false;
    }
    if (!m_options.idleState(idle, &error)) {
        *why = QStringLiteral("the login manager cannot say whether the computer is idle: ") + error;
        return false;
    }
    return true;
}

bool TTaskRunner::waitForIdle(const TTaskDefinition& task, QString* why)
{
    const quint64 needMs = quint64(DurationToMinutes(task.timeSettings[tsIdleDuration])) * 60000;
    const QString wait = task.timeSettings[tsIdleWaitTimeout];
    const bool waitsForever = wait.trimmed().isEmpty();
    const quint64 waitMs = quint64(DurationToMinutes(wait)) * 60000;
    const QDateTime begin = m_clock->now();
    QDateTime idleSeen;  // since when the computer is idle
    for (;;) {
        TIdleState idle;
        if (!readIdle(&idle, why))
            return false;
        const QDateTime now = m_clock->now();
        if (!idle.idle) {
            idleSeen = QDateTime();
        } else {
            if (!idleSeen.isValid())
                idleSeen = idle.since.isValid() && idle.since <= now ? idle.since : now;
            if (quint64(idleSeen.msecsTo(now)) >= needMs)
                return true;
        }
        if (!waitsForever && quint64(begin.msecsTo(now)) >= waitMs) {
            *why = needMs ? QStringLiteral("the computer was not idle for %1 minute(s) within the wait").arg(needMs / 60000)
                          : QStringLiteral("the computer was not idle within the wait");
            return false;
        }
        m_clock->sleepFor(kIdlePollMs);
    }
}

bool TTaskRunner::runProgram(const QString& taskFile, const TTaskDefinition& task, const TTaskAction& action,
                             TTaskRunState& state, const QDateTime& deadline, bool stopOnIdleEnd,
                             const std::function<void()>& record)
{
    QString program = action.path;
    QStringList args = splitParameters(action.arguments);
    const QFileInfo info(program);
    if (info.isFile() && !info.isExecutable()) {  // a script without execute permission
        args.prepend(program);
        program = QStringLiteral("/bin/sh");
    }
    const QString folder = action.workingDirectory.isEmpty() ? userHomeFolder() : action.workingDirectory;

    ChildProcess child;
    child.setInherited(m_runLockFd);  // the run's lock lives as long as the program too
    QString error;
    if (program.isEmpty())
        error = QStringLiteral("The task has no program to run.");
    if (!error.isEmpty() || !child.start(program, args, folder, &error)) {
        state.result = TTaskRunState::Result::NotStarted;
        state.exitCode = 127;
        state.message = error;
        return false;
    }
    const TStopForwarding::Child forward(child.pid());  // it ends with its runner
    state.program = ProcessIdentity::of(child.pid());
    if (const ProcessGroup group = ProcessGroup::ledBy(state.program); group.isKnown())
        state.groups << group;
    record();

    StopLooks looks = beginStopLooks(task);
    QDateTime signalled;
    std::optional<TTaskStopReason> stop;
    bool killed = false;
    while (!child.poll()) {
        const QDateTime now = m_clock->now();
        if (!stop) {
            stop = stopReason(taskFile, task, deadline, stopOnIdleEnd, looks, now);
            if (stop) {
                // Once: a program that stops in order (morvane) takes a second SIGTERM as "at once".
                if (*stop != TTaskStopReason::RunnerEnded)  // the runner's signal handler sent it
                    child.sendSignal(SIGTERM);
                signalled = now;
            }
        } else if (!killed && task.allowHardTerminate && signalled.msecsTo(now) >= kKillGraceMs) {
            child.sendSignal(SIGKILL);  // without "Force stop", the run is waited for
            killed = true;
        }
        m_clock->sleepFor(kPollMs);
    }
    if (!stop && TStopForwarding::Received())  // it ended at the stop forwarded before a look
        stop = TTaskStopReason::RunnerEnded;
    state.signal = child.signal();
    state.exitCode = child.signal() ? 128 + child.signal() : child.exitCode();
    state.result = stop ? TTaskRunState::Result::Terminated : TTaskRunState::Result::Finished;
    state.stopReason = stop.value_or(TTaskStopReason::TimeLimit);
    state.program = {};
    if (stop) {
        state.message = QStringLiteral("stopped: ") + StopReasonText(*stop);
        if (*stop == TTaskStopReason::RunnerEnded)
            state.message += QStringLiteral(" by ") + TStopSignals::Name(TStopForwarding::Received());
        return false;
    }
    return !IsFailedExit(state.exitCode, RunsThisProgram(action.path));
}

TTaskRunner::StopLooks TTaskRunner::beginStopLooks(const TTaskDefinition& task) const
{
    StopLooks looks;
    looks.started = looks.idle = m_clock->now();
    looks.limit = task.executionLimitMs();
    return looks;
}

std::optional<TTaskStopReason> TTaskRunner::stopReason(const QString& taskFile, const TTaskDefinition& task,
                                                       const QDateTime& deadline, bool stopOnIdleEnd, StopLooks& looks,
                                                       const QDateTime& now)
{
    std::optional<TTaskStopReason> stop;
    if (looks.limit > 0 && quint64(looks.started.msecsTo(now)) >= looks.limit) {
        stop = TTaskStopReason::TimeLimit;
    } else if (deadline.isValid() && now >= deadline) {
        stop = TTaskStopReason::RepetitionEnd;
    } else if (task.stopIfGoingOnBatteries && (!looks.power.isValid() || looks.power.msecsTo(now) >= kPowerCheckMs)) {
        looks.power = now;
        if (isOnBatteryPower(m_options.systemRoot + QStringLiteral("sys/class/power_supply")))
            stop = TTaskStopReason::Battery;
    } else if (stopOnIdleEnd && looks.idle.msecsTo(now) >= kIdlePollMs) {
        looks.idle = now;
        TIdleState idle;
        QString why;
        if (readIdle(&idle, &why) && !idle.idle)  // a login manager gone silent stops nothing
            stop = TTaskStopReason::IdleEnd;
    }
    if (!stop && TStopForwarding::Received())
        stop = TTaskStopReason::RunnerEnded;
    if (!stop)
        stop = TTaskStore::stopRequest(taskFile);
    return stop;
}

std::function<bool()> TTaskRunner::actionStopCheck(const QString& taskFile, const TTaskDefinition& task,
                                                   const QDateTime& deadline, bool stopOnIdleEnd,
                                                   std::optional<TTaskStopReason>* stop)
{
    struct Looks {
        StopLooks checks;
        QDateTime looked;
    };
    const auto looks = std::make_shared<Looks>(Looks{beginStopLooks(task), QDateTime()});
    return [this, &taskFile, &task, deadline, stopOnIdleEnd, stop, looks] {
        const QDateTime now = m_clock->now();
        if (*stop || (looks->looked.isValid() && looks->looked.msecsTo(now) < kPollMs))
            return stop->has_value();
        looks->looked = now;
        *stop = stopReason(taskFile, task, deadline, stopOnIdleEnd, looks->checks, now);
        return stop->has_value();
    };
}

void TTaskRunner::runOnce(const QString& taskFile, const TTaskDefinition& task, TTaskRunState& state, const QDateTime& deadline,
                          bool stopOnIdleEnd)
{
    state.lastStart = m_clock->now();
    state.lastEnd = QDateTime();
    state.result = TTaskRunState::Result::Running;
    state.stopReason = TTaskStopReason::TimeLimit;
    state.exitCode = 0;
    state.signal = 0;
    state.program = {};
    state.runner = ProcessIdentity::self();
    state.groups = state.groupsAlive();  // what an attempt before this one left still counts
    state.message.clear();
    // The run's own fields; the scheduled starts taken on stay as the claims left them.
    const auto record = [&] {
        updateState(taskFile, [&](TTaskRunState& stored) {
            const QDateTime scheduled = stored.lastScheduled;
            stored = state;
            stored.lastScheduled = scheduled;
        });
    };

    if (task.actions.empty()) {
        state.result = TTaskRunState::Result::NotStarted;
        state.exitCode = 127;
        state.message = QStringLiteral("The task has no action to run.");
    } else {
        record();
    }
    for (const TTaskAction& action : task.actions) {
        if (const int signal = TStopForwarding::Received()) {  // it came during the action before
            state.result = TTaskRunState::Result::Terminated;
            state.stopReason = TTaskStopReason::RunnerEnded;
            state.message = QStringLiteral("stopped: %1 by %2").arg(StopReasonText(state.stopReason), TStopSignals::Name(signal));
            break;
        }
        if (action.kind == akExec) {
            if (!runProgram(taskFile, task, action, state, deadline, stopOnIdleEnd, record))
                break;
            continue;
        }
        const bool mail = action.kind == akEmail;
        const auto& give = mail ? m_options.sendMail : m_options.showMessage;
        std::optional<TTaskStopReason> stop;
        const std::function<bool()> shouldStop = actionStopCheck(taskFile, task, deadline, stopOnIdleEnd, &stop);
        QString why = QStringLiteral("this runner cannot give it");
        const TStopForwarding::Hold hold;  // a SIGTERM of the runner stops the action, as it stops a program
        const bool given = give && give(action, shouldStop, &why);
        if (!given && stop) {
            state.result = TTaskRunState::Result::Terminated;
            state.stopReason = *stop;
            state.message = QStringLiteral("stopped: %1 while %2")
                                .arg(StopReasonText(*stop),
                                     mail ? QStringLiteral("sending the e-mail to ") + oneLine(action.to.trimmed())
                                          : QStringLiteral("showing the message \"%1\"").arg(oneLine(action.title)));
            break;
        }
        if (!given) {
            state.result = TTaskRunState::Result::ActionFailed;
            state.message = mail ? QStringLiteral("e-mail to %1 not sent: %2").arg(oneLine(action.to.trimmed()), why)
                                 : QStringLiteral("message \"%1\" not shown: %2").arg(oneLine(action.title), why);
            break;
        }
        if (state.result == TTaskRunState::Result::Running)
            state.result = TTaskRunState::Result::Finished;  // exit code 0 unless a program said more
    }
    state.lastEnd = m_clock->now();
    state.program = {};
    // What the programs left running in their groups is kept: the run goes on while it runs.
    state.groups = state.groupsAlive();
    record();
}

int TTaskRunner::repeat(const QString& taskFile, const TTaskDefinition& task, int triggerNumber)
{
    const TTriggerRecord& t = task.triggers[size_t(triggerNumber - 1)];
    const QDateTime now = m_clock->now();
    // The window: the trigger's last time, or, at startup and logon, from now.
    QDateTime windowStart = now;
    if (IsTimeTriggerType(t.type)) {
        const auto previous = PreviousRunOf(t, now);
        if (!previous) {
            m_message = QStringLiteral("not started: trigger %1 has no run due").arg(triggerNumber);
            return 0;
        }
        windowStart = *previous;
    } else {
        QString why;
        if (!IsDueNow(task, triggerNumber, now, {}, &why)) {  // its begin and end dates
            m_message = QStringLiteral("not started: ") + why;
            return 0;
        }
        windowStart = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
    }
    if (m_options.runnerPath.isEmpty())
        return runStart(taskFile, triggerNumber, Start{true, windowStart, {}});

    // Each step is a runner of its own, started at its minute, which checks, takes the step on
    // and runs by the instance policy as any start does; this one waits for them all. Under
    // systemd this runner is the timer's unit, which the timer does not start again while it
    // runs: when the trigger's next start comes while a step still goes on (the last step of a
    // window that lasts until midnight, running past it), this runner takes the next window
    // on, as cron's lines would, so that no window costs the next one its steps. A new window
    // takes the place of the one before (its steps still due are not started), as under cron.
    // A step's runner is told its step and takes that one on however late it comes; the next
    // step's runner is made once it has (or has ended), so that on a busy machine a step whose
    // runner was slow starts once, late, and the runners of two steps never both take on the
    // later one. A SIGTERM, SIGHUP or SIGINT of this runner reaches the steps' runners, which
    // stop their programs; no later step or window is made.
    struct Step {
        ChildProcess process;
        std::optional<TStopForwarding::Child> forward;
        QDateTime unclaimed;  // the step it was made for, until it has taken it on
    };
    std::list<Step> steps;  // in the order made: only the last may not have taken its step on yet
    int status = 0, made = 0;
    const auto awaitingClaim = [&] {
        if (steps.empty() || !steps.back().unclaimed.isValid())
            return false;
        QDateTime& unclaimed = steps.back().unclaimed;
        if (TTaskStore::loadStateAsWritten(taskFile).lastScheduled >= unclaimed)
            unclaimed = QDateTime();
        return unclaimed.isValid();
    };
    const auto reap = [&] {
        for (auto it = steps.begin(); it != steps.end();) {
            if (it->process.poll()) {
                status = it->process.signal() ? 128 + it->process.signal() : it->process.exitCode();
                it = steps.erase(it);
            } else {
                ++it;
            }
        }
    };
    const auto windowAfter = [&](const QDateTime& window) {
        const auto next = IsTimeTriggerType(t.type) ? NextRunOf(t, window) : std::nullopt;
        return next ? *next : QDateTime();
    };
    QStringList windows{timeText(windowStart)};
    QDateTime nextWindow = windowAfter(windowStart);
    for (QDateTime step = LastStepOf(t, windowStart, now);;) {
        reap();
        if (TStopForwarding::Received())
            step = nextWindow = QDateTime();
        const QDateTime at = m_clock->now();
        if (nextWindow.isValid() && at >= nextWindow) {  // still here at the next start: it is ours
            windowStart = nextWindow;
            nextWindow = windowAfter(windowStart);
            step = LastStepOf(t, windowStart, at);
            windows << timeText(windowStart);
            continue;
        }
        // The state is read for the claim only when the next step is due.
        const bool due = step.isValid() && at >= step;
        if (due && !awaitingClaim()) {
            QString error;
            Step& newStep = steps.emplace_back();
            const QStringList args =
                QStringList{taskFile, QString::number(triggerNumber)} + stepArguments(windowStart, step);
            if (!newStep.process.start(m_options.runnerPath, args, QString(), &error)) {
                steps.pop_back();
                m_message = QStringLiteral("repetition stopped: ") + error;
                return 1;
            }
            newStep.forward.emplace(newStep.process.pid());
            ++made;
            newStep.unclaimed = step;
            step = NextStepOf(t, windowStart, step);
            continue;
        }
        if (!step.isValid() && steps.empty())
            break;
        qint64 wait = kPollMs;
        for (const QDateTime& moment : {due ? QDateTime() : step, nextWindow}) {  // a due step waits for the claim
            if (moment.isValid())
                wait = qMin(wait, at.msecsTo(moment));
        }
        m_clock->sleepFor(qMax<qint64>(wait, 1));
    }
    m_message = QStringLiteral("repeated from %1: %2 step(s) started").arg(windows.join(QStringLiteral(", then from "))).arg(made);
    if (const int signal = TStopForwarding::Received())
        m_message += QStringLiteral("; stopped: the runner was ended by ") + TStopSignals::Name(signal);
    return status;
}

int TTaskRunner::run(const QString& taskFile, int triggerNumber, const Start& start)
{
    m_earlier.clear();
    recordLostRun(taskFile);
    const int status = runStart(taskFile, triggerNumber, start);
    if (!m_earlier.isEmpty())
        m_message = m_earlier + QStringLiteral("; ") + m_message;
    return status;
}

int TTaskRunner::runStart(const QString& taskFile, int triggerNumber, const Start& start)
{
    m_message.clear();
    TTaskDefinition task;
    try {
        task = TTaskStore::loadFile(taskFile);
    } catch (const Exception& e) {
        m_message = e.message();
        return 2;
    }
    TTaskRunState state = TTaskStore::loadState(taskFile);
    if (expireIfDue(taskFile, task, state))
        return 0;
    const TTriggerRecord* trigger =
        triggerNumber >= 1 && size_t(triggerNumber) <= task.triggers.size() ? &task.triggers[size_t(triggerNumber - 1)] : nullptr;
    // The first reason not to start, in this order; IsDueNow gives its own.
    QString why;
    TDueStart due;
    if (!task.enabled)
        why = QStringLiteral("the task is disabled");
    else if (triggerNumber == 0 && !task.allowDemandStart)
        why = QStringLiteral("the task may not be run on demand");
    else if (trigger && !start.step && IsUsableTrigger(*trigger) && RepeatsWithinDay(*trigger))
        return repeat(taskFile, task, triggerNumber);
    try {
        if (why.isEmpty() && triggerNumber != 0)
            claim(taskFile, task, triggerNumber, start, due, why);
    } catch (const Exception& e) {  // the state could not be read or written
        m_message = e.message();
        return 1;
    }
    // A start that was due and that a condition refuses is recorded: the task list says why.
    const bool wasDue = why.isEmpty();
    if (why.isEmpty() && task.disallowStartIfOnBatteries &&
        isOnBatteryPower(m_options.systemRoot + QStringLiteral("sys/class/power_supply")))
        why = QStringLiteral("the computer runs on battery");
    if (why.isEmpty() && task.runOnlyIfNetworkAvailable && !isNetworkConnected(m_options.systemRoot))
        why = QStringLiteral("no network connection is up");
    if (why.isEmpty() && task.needLogon) {
        bool loggedOn = false;
        QString error;
        if (!m_options.userLoggedOn || !m_options.userLoggedOn(&loggedOn, &error))
            why = QStringLiteral("the login manager cannot say whether the user is logged on: ") +
                  (m_options.userLoggedOn ? error : QStringLiteral("it cannot be asked"));
        else if (!loggedOn)
            why = QStringLiteral("the user is not logged on");
    }
    // The idle conditions hold for a start by a trigger.
    const bool needsIdle = trigger && (task.runOnlyIfIdle || trigger->type == ttOnIdle);
    if (why.isEmpty() && needsIdle)
        waitForIdle(task, &why);
    if (!why.isEmpty()) {
        m_message = QStringLiteral("not started: ") + why;
        if (wasDue)
            recordRefusal(taskFile, triggerNumber, why);
        return 0;
    }

    // At the end of the repetition's window a run still going on is stopped, and a start
    // still waiting is given up, when the trigger says so.
    const QDateTime deadline = trigger && trigger->killAtDurationEnd ? due.windowEnd : QDateTime();
    FileLock lock;
    if (const Acquired acquired = acquire(lock, taskFile, task, deadline, why); acquired != Acquired::Taken) {
        m_message = QStringLiteral("not started: ") + why;
        return acquired == Acquired::Failed ? 1 : 0;
    }
    m_runLockFd = lock.descriptor();
    const auto forgetLock = qScopeGuard([this] { m_runLockFd = -1; });
    state.trigger = triggerNumber;
    const int restarts = task.restartCount();
    const bool thisProgram = RunsThisProgram(task.programPath());
    for (int attempt = 0;;) {
        try {
            runOnce(taskFile, task, state, deadline, needsIdle && task.stopOnIdleEnd);
        } catch (const Exception& e) {  // the state file could not be written
            m_message = e.message();
            return 1;
        }
        if (state.result == TTaskRunState::Result::Terminated && state.stopReason == TTaskStopReason::IdleEnd) {
            QString idleWhy;
            if (task.restartOnIdle && waitForIdle(task, &idleWhy))
                continue;  // not a failure: the run starts again with the idle computer
            break;
        }
        const bool failed = state.result == TTaskRunState::Result::NotStarted ||
                            state.result == TTaskRunState::Result::ActionFailed ||
                            (state.result == TTaskRunState::Result::Finished && IsFailedExit(state.exitCode, thisProgram));
        if (!failed || attempt++ >= restarts || TStopForwarding::Received())
            break;
        if (!pause(taskFile, qMax<qint64>(qint64(task.restartIntervalMs()), 60000), deadline))
            break;
    }
    lock.unlock();

    switch (state.result) {
    case TTaskRunState::Result::Finished:
        m_message = QStringLiteral("ran: exit code %1").arg(state.exitCode);
        break;
    case TTaskRunState::Result::Terminated:
    case TTaskRunState::Result::ActionFailed:
        m_message = QStringLiteral("ran: ") + state.message;
        break;
    default:
        m_message = QStringLiteral("not started: ") + state.message;
        break;
    }
    const QString ran = m_message;
    if (expireIfDue(taskFile, task, state))
        m_message = ran + QStringLiteral("; ") + m_message;
    if (state.result == TTaskRunState::Result::Finished)
        return qBound(0, state.exitCode, 255);
    return 1;
}
