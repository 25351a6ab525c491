#pragma once
// The task store: one file "<name>.job" per task in "Morvane/tasks/" under the user's
// application-data folder, and beside it what runs write: "<name>.job.state" (the last run)
// and "<name>.job.lock" (held while a run goes on).
//
// A task file is written whole: a temporary file beside it replaces it (mode 0600, also for
// an existing file), its data synced first, so a runner never reads half a task. The runner
// writes only the state file the same way, so an edit never races a run.
//
// Task names: not empty, no "/", no control character, no leading "." and no double quote (the
// runner's parameters are split by double quotes). CheckTaskName raises ETaskError naming the
// name and the reason.
#include "tasks/core/UTaskDefinition.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The name with ".job" appended unless its extension (from its last point) already is ".job"
// in any case.
QString AppendJobExtension(const QString& name);
// The name without a trailing ".job" (any case); other names unchanged.
QString RemoveJobExtension(const QString& name);

void CheckTaskName(const QString& name);

// The last run of a task, as the runner records it.
struct TTaskRunState {
    enum class Result { None, Running, Finished, Terminated, NotStarted };
    Result result = Result::None;  // None: the task has not run
    QDateTime lastStart;
    QDateTime lastEnd;
    int exitCode = 0;
    int signal = 0;     // the signal that ended the program, 0 when it exited
    qint64 pid = 0;     // the program's process while it runs
    int trigger = 0;    // the trigger that started it (0: run on demand)
    QString message;    // why a run did not start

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

    // The file names ("<name>.job") of the stored tasks, in no particular order.
    QStringList storedNames() const;
    bool exists(const QString& storedName) const;

    // Raises ETaskError "Could not read task file ..." when the file is missing or unreadable.
    static TTaskDefinition loadFile(const QString& taskFile);
    TTaskDefinition load(const QString& storedName) const { return loadFile(fileOf(storedName)); }
    // Creates the folder (0700) when missing; raises ETaskError naming the task on failure.
    void save(const QString& storedName, const TTaskDefinition& task) const;
    // Removes the task's state and lock files, then the task file. Raises ETaskError naming the
    // file that stays and the reason (the task file stays whenever one of them does).
    static void removeFiles(const QString& taskFile);

    // A missing or unreadable state file gives the state of a task that has not run.
    static TTaskRunState loadState(const QString& taskFile);
    static void saveState(const QString& taskFile, const TTaskRunState& state);
    // True while a run holds the task's lock.
    static bool isRunning(const QString& taskFile);

private:
    QString m_folder;
};
