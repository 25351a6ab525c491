#include "tasks/core/UTaskRunner.h"

#include "foundation/UParameterUtil.h"
#include "platform/ChildProcess.h"
#include "platform/FileLock.h"
#include "platform/Folders.h"
#include "platform/PowerSupply.h"
#include "tasks/core/UTaskCalendar.h"
#include "tasks/core/UTaskErrors.h"
#include "tasks/core/UTaskExitStatus.h"

#include <QFileInfo>
#include <QThread>

#include <csignal>

void TSystemTaskClock::sleepFor(qint64 ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

bool IsDueNow(const TTaskDefinition& task, int triggerNumber, const QDateTime& now, const QDateTime& lastStart, QString* why)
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
    if (!IsTimeTriggerType(t.type)) {
        if (t.beginDate.isValid() && now.date() < t.beginDate)
            return no(QStringLiteral("trigger %1 begins on %2").arg(triggerNumber).arg(t.beginDate.toString(Qt::ISODate)));
        if (t.hasEndDate && t.endDate.isValid() && now.date() > t.endDate)
            return no(QStringLiteral("trigger %1 ended on %2").arg(triggerNumber).arg(t.endDate.toString(Qt::ISODate)));
        return true;
    }
    const auto previous = PreviousRunOf(t, now);
    if (!previous)
        return no(QStringLiteral("trigger %1 has no run due").arg(triggerNumber));
    if (lastStart.isValid() && lastStart >= *previous)
        return no(QStringLiteral("the run of %1 has been started already").arg(previous->toString(Qt::ISODate)));
    if (previous->secsTo(now) > TTaskRunner::kLateMinutes * 60 && !task.startWhenAvailable)
        return no(QStringLiteral("trigger %1 has no run due (the last was at %2)")
                      .arg(triggerNumber)
                      .arg(previous->toString(Qt::ISODate)));
    return true;
}

TTaskRunner::TTaskRunner(Options options) : m_options(std::move(options))
{
    m_clock = m_options.clock ? m_options.clock : &m_systemClock;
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

bool TTaskRunner::expireIfDue(const QString& taskFile, const TTaskDefinition& task, const TTaskRunState& state)
{
    if (!IsExpiredTask(task, state.lastEnd, m_clock->now()) || TTaskStore::isRunning(taskFile))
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

void TTaskRunner::runOnce(const QString& taskFile, const TTaskDefinition& task, TTaskRunState& state)
{
    state.lastStart = m_clock->now();
    state.lastEnd = QDateTime();
    state.result = TTaskRunState::Result::Running;
    state.exitCode = 0;
    state.signal = 0;
    state.pid = 0;
    state.message.clear();

    QString program = task.application;
    QStringList args = splitParameters(task.parameters);
    const QFileInfo info(program);
    if (info.isFile() && !info.isExecutable()) {  // a script without execute permission
        args.prepend(program);
        program = QStringLiteral("/bin/sh");
    }
    const QString folder = task.workingDirectory.isEmpty() ? userHomeFolder() : task.workingDirectory;

    ChildProcess child;
    QString error;
    if (program.isEmpty())
        error = QStringLiteral("The task has no program to run.");
    if (!error.isEmpty() || !child.start(program, args, folder, &error)) {
        state.result = TTaskRunState::Result::NotStarted;
        state.exitCode = 127;
        state.lastEnd = m_clock->now();
        state.message = error;
        TTaskStore::saveState(taskFile, state);
        return;
    }
    state.pid = child.pid();
    TTaskStore::saveState(taskFile, state);

    const quint64 limit = task.executionLimitMs();
    const QDateTime started = m_clock->now();
    bool terminated = false;
    while (!child.poll()) {
        if (limit > 0 && quint64(started.msecsTo(m_clock->now())) >= limit) {
            terminated = true;
            child.sendSignal(SIGTERM);
            const QDateTime signalled = m_clock->now();
            while (!child.poll() && signalled.msecsTo(m_clock->now()) < kKillGraceMs)
                m_clock->sleepFor(kPollMs);
            if (!child.finished()) {
                child.sendSignal(SIGKILL);
                while (!child.poll())
                    QThread::msleep(10);
            }
            break;
        }
        m_clock->sleepFor(kPollMs);
    }
    state.lastEnd = m_clock->now();
    state.signal = child.signal();
    state.exitCode = child.signal() ? 128 + child.signal() : child.exitCode();
    state.result = terminated ? TTaskRunState::Result::Terminated : TTaskRunState::Result::Finished;
    state.pid = 0;
    state.message = terminated ? QStringLiteral("stopped at the run-time limit") : QString();
    TTaskStore::saveState(taskFile, state);
}

int TTaskRunner::run(const QString& taskFile, int triggerNumber)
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
    const QDateTime now = m_clock->now();
    // The first reason not to start, in this order; IsDueNow gives its own.
    QString why;
    if (!task.enabled)
        why = QStringLiteral("the task is disabled");
    else if (triggerNumber == 0 && !task.allowDemandStart)
        why = QStringLiteral("the task may not be run on demand");
    else if (triggerNumber == 0 || IsDueNow(task, triggerNumber, now, state.lastStart, &why)) {
        if (task.disallowStartIfOnBatteries && isOnBatteryPower(m_options.powerSupplyFolder))
            why = QStringLiteral("the computer runs on battery");
    }
    if (!why.isEmpty()) {
        m_message = QStringLiteral("not started: ") + why;
        return 0;
    }

    ExclusiveFileLock lock;
    QString lockError;
    if (!lock.tryLock(TTaskStore::lockFileOf(taskFile), &lockError)) {
        m_message = QStringLiteral("not started: ") +
                    (lockError.isEmpty() ? QStringLiteral("the task is running already") : lockError);
        return 0;
    }
    state.trigger = triggerNumber;
    const int restarts = task.restartCount();
    const bool thisProgram = RunsThisProgram(task.application);
    for (int attempt = 0;; ++attempt) {
        try {
            runOnce(taskFile, task, state);
        } catch (const Exception& e) {  // the state file could not be written
            m_message = e.message();
            return 1;
        }
        const bool failed = state.result == TTaskRunState::Result::NotStarted ||
                            (state.result == TTaskRunState::Result::Finished && IsFailedExit(state.exitCode, thisProgram));
        if (!failed || attempt >= restarts)
            break;
        m_clock->sleepFor(qMax<qint64>(qint64(task.restartIntervalMs()), 60000));
    }
    lock.unlock();

    switch (state.result) {
    case TTaskRunState::Result::Finished:
        m_message = QStringLiteral("ran: exit code %1").arg(state.exitCode);
        break;
    case TTaskRunState::Result::Terminated:
        m_message = QStringLiteral("ran: terminated at the run-time limit");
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
