#pragma once
// What "morvane-task <task file> <trigger number>" does when a timer, cron, an autostart entry
// or "run now" (trigger 0) starts it:
//
//  1. reads the task; removes it (file, state, units) when it has expired: no later run and its
//     DeleteExpiredTaskAfter delay past;
//  2. checks what calendars cannot say (IsDueNow): the trigger's begin and end dates, every n
//     days or weeks from the begin date, a one-time trigger's year, the week of the month under
//     cron, and that the run is not late (a run missed by more than kLateMinutes starts only
//     when "Start as soon as possible" is set and the task has not run since);
//  3. runs nothing when the task is disabled, when run on demand is not allowed, on battery
//     when "Start if the computer is on AC power" is set, or while a run of it holds its lock
//     (a new instance is ignored);
//  4. runs the program directly, no shell: its parameters split as a command line is (double
//     quotes group blanks), in its working folder; a script without execute permission
//     through /bin/sh;
//  5. stops it at the run-time limit (SIGTERM to its process group, SIGKILL after
//     kKillGraceMs): the run is "Terminated";
//  6. after a failed run (exit code not 0, or the program did not start) runs it again after
//     the restart interval, at most the restart count times; a run of this program that ended
//     partly done (1) or stopped by a signal (130, 143) is not run again, since its rows written
//     stay and a second run would write them twice (IsFailedExit, UTaskExitStatus.h);
//  7. records each run in "<task>.job.state"; afterwards removes a task whose delay is "now"
//     (DeleteExpiredTaskAfter "PT0S", "Immediately") and that has no later run.
//
// Time comes from the clock given (tests give one that runs faster); the child runs in real
// time and is polled every kPollMs of the clock.
#include "tasks/core/UTaskDefinition.h"
#include "tasks/core/UTaskStore.h"

#include <QDateTime>
#include <QString>

#include <functional>

class TTaskBackend;

class TTaskClock {
public:
    virtual ~TTaskClock() = default;
    virtual QDateTime now() = 0;
    virtual void sleepFor(qint64 ms) = 0;
};

class TSystemTaskClock : public TTaskClock {
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void sleepFor(qint64 ms) override;
};

// True when the trigger (1-based number) may start the task at the moment: see step 2 above.
// lastStart is the start of the task's last run (null when it has not run).
bool IsDueNow(const TTaskDefinition& task, int triggerNumber, const QDateTime& now, const QDateTime& lastStart,
              QString* why = nullptr);

class TTaskRunner {
public:
    static constexpr int kLateMinutes = 10;
    static constexpr qint64 kPollMs = 200;
    static constexpr qint64 kKillGraceMs = 10000;

    struct Options {
        TTaskClock* clock = nullptr;                     // the system clock when null
        QString powerSupplyFolder = QStringLiteral("/sys/class/power_supply");
        // Unschedules an expired task (the chosen backend's remove); none: only files go.
        std::function<void(const QString& taskFile)> unschedule;
    };

    explicit TTaskRunner(Options options);

    // Exit status of the runner: the program's exit code when it ran (1 when it was
    // terminated or did not start), 0 when a check said not to run, 2 when the task file
    // cannot be read.
    int run(const QString& taskFile, int triggerNumber);
    // What the last run() did, for the log ("not due: ...", "ran: exit code 0").
    const QString& lastMessage() const { return m_message; }
    // The program's parameters as the runner splits them.
    static QStringList splitParameters(const QString& parameters);

private:
    bool expireIfDue(const QString& taskFile, const TTaskDefinition& task, const TTaskRunState& state);
    void runOnce(const QString& taskFile, const TTaskDefinition& task, TTaskRunState& state);

    Options m_options;
    TSystemTaskClock m_systemClock;
    TTaskClock* m_clock;
    QString m_message;
};
