#pragma once
// The task store: one file "<name>.job" per task in "Morvane/tasks/" under the user's
// application-data folder, and beside it what runs write: "<name>.job.state" (the last run),
// "<name>.job.lock" (its first byte locked by every run while it goes on, shared by runs that
// go on side by side, and held by the run's program too, so that a run whose runner was killed
// still holds it; its second byte held while a runner reads and writes the state; from its
// third byte on one byte, each its own, by every start that waits for the run going on to end)
// and, for a moment, "<name>.job.stop" (a request that the runs going on stop, holding why and
// which start asks).
//
// A run records its runner and its program (pid and start, ProcessIdentity.h) while it goes on,
// so that what became of a run whose runner was killed can be told: its program may run on
// (TRunLiveness::Orphaned), or have ended unseen (Lost), which loadState reads as
// Result::RunnerLost. It records the process group of each program too, and keeps those that
// still have processes after the run: what a program left running in the background. The lock
// alone cannot tell what goes on, since a program may close the descriptor it inherits
// (OpenSSH's client, daemons) and a process it left may keep it: TRunHolder says who keeps a
// run of the task going, from the state and the lock together.
//
// A task file is written whole: a temporary file beside it replaces it (mode 0600, also for
// an existing file), its data synced first, so a runner never reads half a task. The runner
// writes only the state file the same way, so an edit never races a run.
//
// Task names: not empty, no "/", no control character, no leading "." and no double quote (the
// runner's parameters are split by double quotes). CheckTaskName raises ETaskError naming the
// name and the reason.
#include "platform/ProcessIdentity.h"
#include "tasks/core/UTaskDefinition.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The name with ".job" appended unless its extension (from its last point) already is ".job"
// in any case.
QString AppendJobExtension(const QString& name);
// The name without a trailing ".job" (any case); other names unchanged.
QString RemoveJobExtension(const QString& name);

void CheckTaskName(const QString& name);

// Why a run was stopped (Result::Terminated).
enum class TTaskStopReason {
    TimeLimit,      // the run-time limit
    Battery,        // "Stop if switches to battery power"
    NewRun,         // a start under the "stop existing" instance policy
    RepetitionEnd,  // the end of the repetition's duration ("KillAtDurationEnd")
    IdleEnd,        // "Stop on idle end"
    RunnerEnded,    // the runner got SIGTERM, SIGHUP or SIGINT and stopped its program
};
// The word kept in the state and in a stop request ("TimeLimit", ...), and back (nullopt for
// a word that names none).
QString StopReasonWord(TTaskStopReason reason);
// In the user's words: "time limit", "on battery", "a new run started", "end of repetition",
// "idle ended", "the runner was ended".
QString StopReasonText(TTaskStopReason reason);
std::optional<TTaskStopReason> StopReasonOfWord(const QString& word);

// The last run of a task, as the runner records it.
struct TTaskRunState {
    // ActionFailed: an e-mail or a message could not be given (message says why). RunnerLost:
    // the run's runner was gone (killed) before the run ended, and so is its program: how it
    // ended is not known.
    enum class Result { None, Running, Finished, Terminated, NotStarted, ActionFailed, RunnerLost };
    Result result = Result::None;  // None: the task has not run
    QDateTime lastStart;
    QDateTime lastEnd;
    int exitCode = 0;
    int signal = 0;     // the signal that ended the program, 0 when it exited
    ProcessIdentity program;  // the program's process while it runs
    // The runner that took the run's lock last: it holds it while it lives, but for a moment
    // as it ends (kept after the run).
    ProcessIdentity runner;
    // The process groups of the run's programs, kept after the run while a process of them
    // runs: what a program left running in the background.
    QList<ProcessGroup> groups;
    int trigger = 0;    // the trigger that started it (0: run on demand)
    QString message;    // why a run did not start, or why it was stopped
    TTaskStopReason stopReason = TTaskStopReason::TimeLimit;  // of a Terminated run
    // The latest scheduled start a runner took on (a trigger's time or a step of its
    // repetition), whether or not it ran: no second runner starts it again.
    QDateTime lastScheduled;

    // A run recorded as going on that ended unseen (its runner and its program gone):
    // Result::RunnerLost with a message saying so, its runner and program forgotten (its
    // groups stay: what its program left may run on).
    void markRunnerLost();
    // The groups of the run that still have a process.
    QList<ProcessGroup> groupsAlive() const;

    bool operator==(const TTaskRunState&) const = default;
};

class TTaskStore {
public:
    // The store of the current user: GetAppDataSubFolder("Morvane") + "tasks/".
    TTaskStore();
    explicit TTaskStore(const QString& folder);
    static QString defaultFolder();

    // With a trailing "/".
    const QString& folder() const { return m_folder; }
    // The file of a stored name (".job" appended as AppendJobExtension does).
    QString fileOf(const QString& storedName) const;
    static QString stateFileOf(const QString& taskFile) { return taskFile + QStringLiteral(".state"); }
    static QString lockFileOf(const QString& taskFile) { return taskFile + QStringLiteral(".lock"); }
    static QString stopFileOf(const QString& taskFile) { return taskFile + QStringLiteral(".stop"); }
    // The slots of the lock file: the runs', the state's (held while it is read and written),
    // and the waiting starts', one each (a start that finds all of them taken waits uncounted).
    static constexpr int kRunSlot = 0;
    static constexpr int kStateSlot = 1;
    static constexpr int kQueueSlot = 2;
    static constexpr int kQueueSlots = 64;

    // The file names ("<name>.job") of the stored tasks, in no particular order.
    QStringList storedNames() const;
    bool exists(const QString& storedName) const;

    // Raises ETaskError "Could not read task file ..." when the file is missing or unreadable.
    static TTaskDefinition loadFile(const QString& taskFile);
    TTaskDefinition load(const QString& storedName) const { return loadFile(fileOf(storedName)); }
    // Creates the folder (0700) when missing; raises ETaskError naming the task on failure.
    void save(const QString& storedName, const TTaskDefinition& task) const;
    // Removes the task's state, stop and lock files, then the task file. Raises ETaskError
    // naming the file that stays and the reason (the task file stays whenever one of them does).
    static void removeFiles(const QString& taskFile);

    // The last run as it stands: a run recorded as going on whose runner and program are both
    // gone reads as Result::RunnerLost (lastEnd unknown). A missing or unreadable state file
    // gives the state of a task that has not run.
    static TTaskRunState loadState(const QString& taskFile);
    // The state as the file holds it, for the runner's read-modify-write.
    static TTaskRunState loadStateAsWritten(const QString& taskFile);
    // The message is written on one line with its control characters escaped (ReadableText).
    static void saveState(const QString& taskFile, const TTaskRunState& state);
    // True while a run holds the task's lock (its runner or its program).
    static bool isRunning(const QString& taskFile);
    // True while a start waits for the run going on to end (queue, stop existing).
    static bool isQueued(const QString& taskFile) { return queuedStarts(taskFile) > 0; }
    // How many starts wait for the run going on to end.
    static int queuedStarts(const QString& taskFile);

    // What became of a run the state records as going on (Result::Running).
    enum class TRunLiveness {
        Live,      // its runner runs (or the state names none, as before runners named
                   // themselves, and a run holds the lock)
        Orphaned,  // its runner is gone; its program runs on
        Lost,      // its runner and its program are gone: the run ended unseen
    };
    static TRunLiveness livenessOf(const QString& taskFile, const TTaskRunState& state);
    // The same, told whether another process holds the run's lock (for the runner, which may
    // hold it itself).
    static TRunLiveness livenessOf(const TTaskRunState& state, bool lockHeld);

    // Who keeps a run of the task going.
    enum class TRunHolder {
        None,      // nothing: a start may run
        Runner,    // a runner runs it (or is between two attempts of it, or at its start or end)
        Program,   // its program runs on after its runner was killed (holding the lock or not)
        Leftover,  // processes a program of the run left in its process group run on, after
                   // the run ended or after its runner and program were gone
        Lock,      // none of those, but the run's lock is held: a process the run left that
                   // went its own way (a session of its own) with the lock's descriptor
    };
    // From the state as written and whether another process holds the run's lock.
    static TRunHolder holderOf(const TTaskRunState& state, bool lockHeld);
    // For the task as it stands now; with the state it was told from (as written) into
    // *written when given.
    static TRunHolder holderOf(const QString& taskFile, TTaskRunState* written = nullptr);

    // Asks the runs of the task that go on to stop for the reason (they look every
    // TTaskRunner::kPollMs and stop as at the run-time limit); a run that starts later
    // removes the request. The request names this process ("NewRun <pid> <start>"): it stands
    // only while this process lives. Raises ETaskError "cannot write "<file>": <reason>" when it
    // cannot be written.
    static void requestStop(const QString& taskFile, TTaskStopReason reason);
    // The reason of a standing request; nullopt when there is none, or when the process that
    // wrote it is gone (a start killed while it waited asks nothing any more). A request that
    // does not read asks for a stop all the same.
    static std::optional<TTaskStopReason> stopRequest(const QString& taskFile);
    static void clearStopRequest(const QString& taskFile);
    // Removes the request when this process wrote it (a start that gives up).
    static void withdrawStopRequest(const QString& taskFile);

private:
    QString m_folder;
};
