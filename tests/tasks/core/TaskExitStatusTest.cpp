// What a run's exit status means: which tasks run this program (its own binary, or a batch
// script as Create Batch File writes it), the words the task list shows for either kind, and
// which statuses the runner restarts.
#include "TaskTestSupport.h"

#include "engine/cmdline/UBatchOptions.h"
#include "tasks/core/UTaskExitStatus.h"
#include "tasks/core/saTask.h"

namespace {

using tasktest::writeFile;

TEST(TaskExitStatus, WhichProgramsAreThisProgram)
{
    ScopedTestHome home;
    const QString dir = home.path() + QStringLiteral("/scripts/");
    TBatchOptions batch;
    batch.SessionFile = QStringLiteral("/w/it's sales.xlf");
    batch.LogFile = QStringLiteral("/w/it's sales.log");
    const struct {
        const char* name;     // the file, or a path when it starts with "/"
        QByteArray script;    // written as the file when not empty
        bool thisProgram;
    } cases[] = {
        // As Create Batch File writes it (the real writer), a quote in the paths included.
        {"batch.sh", batch.ScriptText(QStringLiteral("/usr/local/bin/morvane")).toUtf8(), true},
        {"/opt/morvane/bin/morvane", {}, true},  // the program itself, by its file name
        {"double.sh", "#!/bin/sh\nexec \"/opt/x y/morvane\" session=a.xlf\n", true},
        {"continued.sh", "#!/bin/sh\ncd /w || exit 3\nexec /usr/bin/morvane \\\n  session=a.xlf\n\n# done\n", true},
        {"escaped.sh", "#!/bin/bash\nexec /opt/x\\ y/morvane session=a.xlf\n", true},
        // trap: a script that runs the program and then something else ends with that thing's status
        {"after.sh", "#!/bin/sh\n/usr/bin/morvane session=a.xlf\nrm -f /tmp/lock\n", false},
        {"no-exec.sh", "#!/bin/sh\n/usr/bin/morvane session=a.xlf\n", false},  // only an exec hands the process over
        {"other.sh", "#!/bin/sh\nexec /usr/bin/rsync -a /w /backup\n", false},
        {"prefix.sh", "#!/bin/sh\nexec /usr/bin/morvane-task /w/a.job 0\n", false},  // trap: a name that starts alike
        {"execute.sh", "#!/bin/sh\nexecute /usr/bin/morvane\n", false},
        {"no-shebang.sh", "exec /usr/bin/morvane session=a.xlf\n", false},
        {"open-quote.sh", "#!/bin/sh\nexec '/usr/bin/morvane session=a.xlf\n", false},
        {"big.sh", "#!/bin/sh\n" + QByteArray(70 * 1024, '#') + "\nexec /usr/bin/morvane\n", false},
        {"/bin/true", {}, false},
        {"/w/missing.sh", {}, false},
        {"", {}, false},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        QString path = name;
        if (!c.script.isEmpty()) {
            path = dir + name;
            writeFile(path, c.script);
        }
        EXPECT_EQ(RunsThisProgram(path), c.thisProgram) << c.name;
    }
}

TEST(TaskExitStatus, WordsForEachStatusOfEitherKind)
{
    using R = TTaskRunState::Result;
    const struct {
        R result;
        int exitCode, signal;
        bool thisProgram;
        const char* text;
        bool hint;  // a tool tip that explains the status
    } cases[] = {
        {R::Finished, 0, 0, true, "Succeeded", true},
        {R::Finished, 1, 0, true, "Partly done: exit code 1", true},  // trap: rows rejected is no failure
        {R::Finished, 2, 0, true, "Failed: exit code 2", true},
        {R::Finished, 130, 0, true, "Interrupted: SIGINT", true},
        {R::Finished, 143, 0, true, "Interrupted: SIGTERM", true},
        {R::Finished, 3, 0, true, "Failed: exit code 3", true},
        {R::Finished, 137, 9, true, "Failed: ended by signal 9", false},
        {R::Terminated, 143, 15, true, "Stopped: time limit", false},  // the runner's limit, not a user's stop
        // Another program's status means what that program says.
        {R::Finished, 0, 0, false, "Succeeded", false},
        {R::Finished, 1, 0, false, "Failed: exit code 1", false},
        {R::Finished, 130, 0, false, "Failed: exit code 130", false},
    };
    for (const auto& c : cases) {
        TTaskRunState state;
        state.result = c.result;
        state.exitCode = c.exitCode;
        state.signal = c.signal;
        EXPECT_EQ(TaskResultText(state, c.thisProgram), QString::fromLatin1(c.text)) << c.text;
        if (c.result == R::Finished && c.signal == 0) {
            EXPECT_EQ(!ExitStatusHint(c.exitCode, c.thisProgram).isEmpty(), c.hint) << c.text;
        }
    }
    EXPECT_TRUE(ExitStatusHint(1, true).contains(QStringLiteral("rows were rejected")));
}

TEST(TaskExitStatus, WhichStatusesAreFailuresToRestart)
{
    const struct {
        int exitCode;
        bool thisProgram, failed;
    } cases[] = {
        {0, true, false},  {0, false, false},
        {1, true, false},  // its rows written stay: a second run would write them again
        {1, false, true},  {2, true, true},    {2, false, true},
        {130, true, false}, {143, true, false}, {143, false, true},
        {127, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFailedExit(c.exitCode, c.thisProgram), c.failed) << c.exitCode << " " << c.thisProgram;
}

}  // namespace
