// morvane-task <task file> <trigger number> [step [<window start>]]: runs a scheduled task
// once, as a timer, cron, an autostart entry or "run now" (trigger 0) asks; "step" starts one
// step of a trigger's repetition (UTaskRunner.h). A trigger number may carry a suffix after a
// "-" ("0-20240304T073000123"), which tells apart the units of runs started by hand. What it
// did goes to standard error (the journal or cron's mail); the exit status is the program's.
//
// Two switches of the environment, read here once: MORVANE_TASK_SYSTEM_ROOT (the folder read
// in place of "/" for the power supply and the network state) and MORVANE_TEST_TASK_CLOCK
// ("<milliseconds since 1970>:<speed>", a clock that runs faster; tests only).
#include "platform/CommandRunner.h"
#include "platform/Folders.h"
#include "tasks/core/UTaskBackend.h"
#include "tasks/core/UTaskRunner.h"
#include "tasks/core/UTaskSettings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: morvane-task <task file> <trigger number> [step [<window start>]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || args.size() > 4 || (args.size() > 2 && args[2] != QLatin1String("step")))
        return usage();
    bool ok = false;
    const int trigger = args[1].section(u'-', 0, 0).toInt(&ok);
    if (!ok || trigger < 0)
        return usage();
    TTaskRunner::Start start;
    start.step = args.size() > 2;
    if (args.size() == 4) {
        start.windowStart = QDateTime::fromString(args[3], Qt::ISODate);
        if (!start.windowStart.isValid())
            return usage();
    }
    const QString taskFile = QFileInfo(args[0]).absoluteFilePath();

    ProcessCommandRunner commands;
    TTaskRunner::Options options;
    const QString root = qEnvironmentVariable("MORVANE_TASK_SYSTEM_ROOT");
    if (!root.isEmpty())
        options.systemRoot = root;
    std::optional<TFastTaskClock> fast;
    if (qEnvironmentVariableIsSet("MORVANE_TEST_TASK_CLOCK")) {
        fast = TFastTaskClock::fromText(qEnvironmentVariable("MORVANE_TEST_TASK_CLOCK"));
        if (!fast) {
            std::fprintf(stderr, "morvane-task: MORVANE_TEST_TASK_CLOCK is not \"<milliseconds since 1970>:<speed>\"\n");
            return 2;
        }
        options.clock = &*fast;
    }
    options.runnerPath = QCoreApplication::applicationFilePath();
    options.unschedule = [&](const QString& file) {
        ChooseTaskBackend(commands, DefaultRunnerPath(), userAppDataFolder())->remove(file);
    };
    TTaskRunner runner(options);
    const int status = runner.run(taskFile, trigger, start);
    std::fprintf(stderr, "morvane-task: %s: %s\n", QFile::encodeName(taskFile).constData(),
                 runner.lastMessage().toUtf8().constData());
    return status;
}
