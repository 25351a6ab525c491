// morvane-task <task file> <trigger number>: runs a scheduled task once, as a timer, cron, an
// autostart entry or "run now" (trigger 0) asks. What it did goes to standard error (the
// journal or cron's mail); the exit status is the program's.
#include "platform/CommandRunner.h"
#include "platform/Folders.h"
#include "tasks/core/UTaskBackend.h"
#include "tasks/core/UTaskRunner.h"
#include "tasks/core/UTaskSettings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = false;
    const int trigger = args.size() == 2 ? args[1].toInt(&ok) : -1;
    if (!ok || trigger < 0) {
        std::fprintf(stderr, "usage: morvane-task <task file> <trigger number>\n");
        return 2;
    }
    const QString taskFile = QFileInfo(args[0]).absoluteFilePath();

    ProcessCommandRunner commands;
    TTaskRunner::Options options;
    options.unschedule = [&](const QString& file) {
        ChooseTaskBackend(commands, DefaultRunnerPath(), userAppDataFolder())->remove(file);
    };
    TTaskRunner runner(options);
    const int status = runner.run(taskFile, trigger);
    std::fprintf(stderr, "morvane-task: %s: %s\n", QFile::encodeName(taskFile).constData(),
                 runner.lastMessage().toUtf8().constData());
    return status;
}
