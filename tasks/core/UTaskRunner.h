#pragma once
// What "morvane-task <task file> <trigger number> [step [<window start> [<step>]]]" does when a timer,
// cron, an autostart entry or "run now" (trigger 0) starts it:
//
//  1. reads the task; removes it (file, state, units) when it has expired: no later run and its
//     DeleteExpiredTaskAfter delay past;
//  2. runs nothing when the task is disabled or when run on demand is not allowed; checks what
//     calendars cannot say (IsDueNow): the trigger's begin and end dates, every n days or weeks
//     from the begin date, a one-time trigger's year, the week of the month under cron, that the
//     run is not late (a start missed by more than kLateMinutes starts only with "Start as soon
//     as possible") and that no runner took this start on before: the scheduled start is
//     recorded in the state ("LastScheduled") under the state's lock, so a start is made once
//     whoever asks for it (a timer, cron's catch-up line, a step);
//  3. a trigger that repeats within its start (UTaskCalendar.h), started without "step": makes
//     the steps itself, each a runner of its own ("<runner> <task file> <n> step <window
//     start> <step>") started at its minute, and waits for them, taking the trigger's next
//     window on when it comes meanwhile (a timer does not start its unit again while this
//     runs); a step's runner takes on the step it was made for, also when it comes late (a
//     busy machine), and the next step's runner is made only once it has, so that a late step
//     starts once, late, and never takes the place of the one after it; with "step" (cron's
//     lines, the steps made here) it is one start of the repetition (cron's: the window's last
//     step by now), which ends at the window's end when KillAtDurationEnd is set;
//  4. runs nothing on battery when "Start if the computer is on AC power" is set, without a
//     network connection when "Start if the connection Avaible" is set (platform/NetworkState.h),
//     or while the user has no session with the login manager when "Start Only when user logged
//     on" is set (a desktop, a text console or an ssh login; not a timer or cron of its own);
//     such a start that was due is recorded in the state as not started, with why ("Did not
//     start: ..." in the task list), unless a run of the task goes on; a start that is not due
//     (step 2) leaves the state alone;
//     a start by a trigger of a task that starts only when the computer is idle ("Start if the
//     computer is idle", or an idle trigger) waits until the login manager says the computer
//     has been idle for the task's IdleDuration, at most its IdleWaitTimeout (none: as long as
//     it takes; "PT0S": not at all); a start on demand does not wait, since whoever asks for it
//     is at the computer;
//  5. while a run of the task goes on, does what its instance policy says (TTaskInstancesPolicy):
//     starts beside it, waits for it, does nothing, or asks it to stop (the task's stop request,
//     UTaskStore.h) and starts once it has; a start that waits gives up at the end of its
//     repetition's window when KillAtDurationEnd is set, and is counted as queued while it waits
//     (TTaskStore::queuedStarts). A run goes on while anything of it runs (TTaskStore::holderOf):
//     its runner; its program after its runner was killed, whether or not it kept the run's lock
//     (it inherits the lock's descriptor, but may close it: OpenSSH's client, daemons); what its
//     programs left running in their process groups, also after the run ended ("cmd &"); and
//     whatever holds the run's lock. Where no runner reads a request, "stop existing" stops the
//     program and those groups itself (SIGTERM, SIGKILL after kKillGraceMs with "Force stop
//     runing task"); a lock held by a process that left the run's groups (a session of its own)
//     cannot be stopped so, and such a start gives up ("not started: a process left by the run
//     started at <time> still holds the task", status 1), as "ignore new" does with status 0. A
//     start that cannot write its stop request does not start ("cannot ask the run going on to
//     stop: <reason>", status 1). Each start first records a run whose runner and program are
//     gone as ended unseen (Result::RunnerLost), or stopped by it, and says so first in
//     lastMessage(), as it says that it stopped what an ended run left running;
//  6. runs the actions in their order, the first that fails ending the run: a program
//     directly, no shell: its parameters split as a command line is (double quotes group
//     blanks), in its working folder; a script without execute permission through /bin/sh;
//     an e-mail through sendMail, a message through showMessage ("ActionFailed" when one
//     cannot be given; what stops a program in 7 stops them too, by their shouldStop, the
//     run then "Terminated" with its reason);
//  7. stops a program (SIGTERM to its process group; with "Force stop runing task" SIGKILL
//     after kKillGraceMs, without it the run is waited for) at the run-time limit, at the end
//     of its repetition's window (KillAtDurationEnd), when the computer goes on battery ("Stop
//     if switches to battery power", looked at every kPowerCheckMs), when the computer is no
//     longer idle ("Stop on idle end", for a start that waited for idleness, looked at every
//     kIdlePollMs), on a stop request and when the runner gets SIGTERM, SIGHUP or SIGINT (under
//     a TStopForwarding guard: the program ends with its runner, RunnerEnded, and the caller then
//     ends by the signal): the run is "Terminated" with that reason; with
//     "Restart if the idle resume" a run stopped at the idle end starts again once the
//     computer is idle again (waiting as in 4);
//  8. after a failed run (exit code not 0, the program did not start, an action failed) runs it again after
//     the restart interval, at most the restart count times; a run of this program that ended
//     partly done (1) or stopped by a signal (130, 143) is not run again, since its rows written
//     stay and a second run would write them twice (IsFailedExit, UTaskExitStatus.h);
//  9. records each run in "<task>.job.state"; afterwards removes a task whose delay is "now"
//     (DeleteExpiredTaskAfter "PT0S", "Immediately") and that has no later run.
//
// Time comes from the clock given (tests give one that runs faster); the child runs in real
// time and is polled every kPollMs of the clock.
#include "platform/ProcessIdentity.h"
#include "tasks/core/UTaskDefinition.h"
#include "tasks/core/UTaskStore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <optional>

class FileLock;
class TTaskBackend;

// Whether the computer is idle, as the login manager says.
struct TIdleState {
    bool idle = false;
    QDateTime since;  // null when not known
};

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

// A clock that runs speed times as fast as the real one from the real moment origin on (and
// with it before): every process given the same two reads the same time. For tests of the
// runner as its own program (MORVANE_TEST_TASK_CLOCK), so that minutes pass in moments.
class TFastTaskClock : public TTaskClock {
public:
    TFastTaskClock(const QDateTime& origin, double speed) : m_origin(origin), m_speed(speed > 0 ? speed : 1) {}
    // "<milliseconds since 1970>:<speed>"; nullopt for a text of another form.
    static std::optional<TFastTaskClock> fromText(const QString& text);
    QDateTime now() override;
    void sleepFor(qint64 ms) override;

private:
    QDateTime m_origin;
    double m_speed;
};

// A start the trigger may make now: the scheduled start it stands for (a time trigger's time,
// or the step of its repetition; null for a startup or logon trigger outside a repetition)
// and the end of its repetition's window (null without repetition).
struct TDueStart {
    QDateTime scheduled;
    QDateTime windowEnd;
};

// True when the trigger (1-based number) may start the task at the moment: see step 2 above.
// claimedUpTo is the latest scheduled start taken on (the state's LastScheduled, else its
// last start; null when the task has not run). windowStart: the start of the repetition
// window a step belongs to (null: the window of the trigger's last time, or, for a startup or
// logon trigger, none). step: the step of that window the start stands for, which has come
// (null: the window's last step by the moment).
bool IsDueNow(const TTaskDefinition& task, int triggerNumber, const QDateTime& now, const QDateTime& claimedUpTo,
              QString* why = nullptr, TDueStart* start = nullptr, const QDateTime& windowStart = {},
              const QDateTime& step = {});

// How a start came: the trigger itself, or one step of its repetition.
struct TTaskStart {
    bool step = false;
    QDateTime windowStart;  // of a step made by a runner; null: the trigger's last time
    QDateTime stepAt;       // the step a runner made it for; null: the window's last step by now
};

class TTaskRunner {
public:
    using Start = TTaskStart;
    static constexpr int kLateMinutes = 10;
    static constexpr qint64 kPollMs = 200;
    static constexpr qint64 kKillGraceMs = 10000;
    static constexpr qint64 kPowerCheckMs = 1000;
    static constexpr qint64 kIdlePollMs = 1000;

    struct Options {
        TTaskClock* clock = nullptr;                     // the system clock when null
        // Where the kernel's files are read from: sys/class/power_supply, sys/class/net,
        // proc/net/route ("/" but in tests).
        QString systemRoot = QStringLiteral("/");
        // The runner's own program, which makes the steps of a repetition; none: a repeating
        // trigger started without "step" runs once, as its first step.
        QString runnerPath;
        // Unschedules an expired task (the chosen backend's remove); none: only files go.
        std::function<void(const QString& taskFile)> unschedule;
        // The computer's idle state; false with why when the login manager cannot be asked.
        // None: a task that needs an idle computer does not start.
        std::function<bool(TIdleState* state, QString* why)> idleState;
        // Whether the user who runs the task has a session; false with why when the login
        // manager cannot be asked. None: a task that needs the user logged on does not start.
        std::function<bool(bool* loggedOn, QString* why)> userLoggedOn;
        // Gives an e-mail or a message action; false with why. It asks shouldStop while it
        // waits (a server, the bus) and gives up at once when it says true. None: such an
        // action fails.
        using GiveAction =
            std::function<bool(const TTaskAction& action, const std::function<bool()>& shouldStop, QString* why)>;
        GiveAction sendMail;
        GiveAction showMessage;
    };

    explicit TTaskRunner(Options options);

    // Exit status of the runner: the program's exit code when it ran (1 when it was
    // terminated or did not start, or when the state or the stop request cannot be written),
    // 0 when a check said not to run, 2 when the task file cannot be read. A repetition made
    // here ends with the status of its last step.
    int run(const QString& taskFile, int triggerNumber, const Start& start = {});
    // What the last run() did, for the log ("not due: ...", "ran: exit code 0").
    const QString& lastMessage() const { return m_message; }
    // The program's parameters as the runner splits them.
    static QStringList splitParameters(const QString& parameters);
    // The words after the trigger number that start one step of a repetition (the window and
    // the step left out when null).
    static QStringList stepArguments(const QDateTime& windowStart, const QDateTime& step = {});

private:
    // What acquire did.
    enum class Acquired { Taken, GivenUp, Failed };
    // What a "stop existing" start signalled itself of a run no runner reads requests for.
    struct Stopping {
        QDateTime signalled;  // SIGTERM; null before
        bool killed = false;  // SIGKILL, after kKillGraceMs with "Force stop runing task"
    };

    int runStart(const QString& taskFile, int triggerNumber, const Start& start);
    bool expireIfDue(const QString& taskFile, const TTaskDefinition& task, const TTaskRunState& state);
    // Takes the start on (IsDueNow under the state's lock); false with why when it is not due.
    bool claim(const QString& taskFile, const TTaskDefinition& task, int triggerNumber, const Start& start,
               TDueStart& due, QString& why);
    // Records in the state that a due start did not happen, and why (not over a run going on).
    void recordRefusal(const QString& taskFile, int triggerNumber, const QString& why);
    int repeat(const QString& taskFile, const TTaskDefinition& task, int triggerNumber);
    // The run's lock by the instance policy, taken only when nothing keeps a run of the task
    // going (TTaskStore::holderOf: its runner, its program, what it left running, the lock);
    // with why when the start is given up or failed.
    Acquired acquire(FileLock& lock, const QString& taskFile, const TTaskDefinition& task, const QDateTime& giveUpAt,
                     QString& why);
    // "a process left by the run started at <time> still holds the task".
    static QString leftoverText(const TTaskRunState& state);
    // Asks the run going on to stop ("stop existing"): its runner by the stop request, else
    // its program and what it left in its process groups by signals (seen is the state as
    // acquire read it); false with why when the request cannot be written.
    bool askToStop(const QString& taskFile, const TTaskDefinition& task, const TTaskRunState& seen,
                   TTaskStore::TRunHolder holder, Stopping& stopping, QString& why);
    // Records in the state a run recorded as going on whose runner and program are gone as
    // ended unseen (or, stoppedHere, as stopped for this start); what this start says of the
    // run before it first (empty when nothing), also of what it stopped of an ended run.
    QString noteEndedRun(TTaskRunState& state, bool stoppedHere);
    // noteEndedRun for the state as it stands, into m_earlier.
    void recordLostRun(const QString& taskFile);
    void runOnce(const QString& taskFile, const TTaskDefinition& task, TTaskRunState& state, const QDateTime& deadline,
                 bool stopOnIdleEnd);
    // Runs one program action into the state; false when the run is to end there.
    bool runProgram(const QString& taskFile, const TTaskDefinition& task, const TTaskAction& action,
                    TTaskRunState& state, const QDateTime& deadline, bool stopOnIdleEnd,
                    const std::function<void()>& record);
    // What the stop checks of one action last looked at: when the action began, its run-time
    // limit, and when the power supply and the idle state were last asked.
    struct StopLooks {
        QDateTime started;
        quint64 limit = 0;
        QDateTime power, idle;
    };
    StopLooks beginStopLooks(const TTaskDefinition& task) const;
    // Why the action that looks keeps is to stop now (step 7), the first of: the run-time limit,
    // the end of the repetition's window, the battery (asked every kPowerCheckMs), the idle end
    // (asked every kIdlePollMs), the runner's own signal, a stop request; nullopt when none.
    // A program's loop asks it at each poll, an e-mail's or a message's through actionStopCheck.
    std::optional<TTaskStopReason> stopReason(const QString& taskFile, const TTaskDefinition& task,
                                              const QDateTime& deadline, bool stopOnIdleEnd, StopLooks& looks,
                                              const QDateTime& now);
    // The shouldStop of an e-mail or a message action: true, with the reason in *stop, once
    // stopReason gives one; it looks every kPollMs of the clock.
    std::function<bool()> actionStopCheck(const QString& taskFile, const TTaskDefinition& task, const QDateTime& deadline,
                                          bool stopOnIdleEnd, std::optional<TTaskStopReason>* stop);
    // Waits until the computer has been idle for the task's idle duration; false with why when
    // it did not within the task's wait.
    bool waitForIdle(const TTaskDefinition& task, QString* why);
    // Asks the login manager whether the computer is idle; false with why when it cannot be asked.
    bool readIdle(TIdleState* idle, QString* why);
    // Waits ms of the clock, looking for a stop request every kPowerCheckMs; false when one
    // or the deadline came first.
    bool pause(const QString& taskFile, qint64 ms, const QDateTime& deadline);
    void updateState(const QString& taskFile, const std::function<void(TTaskRunState&)>& change);

    Options m_options;
    TSystemTaskClock m_systemClock;
    TTaskClock* m_clock;
    QString m_message;
    QString m_earlier;        // what this start recorded of an earlier run
    int m_runLockFd = -1;     // the run's lock, which the program inherits
};
