// A check of scheduled tasks against the real services, never run by the test suite:
//   MORVANE_LIVE_TIMERS=1 build/tests/task_live_check   (a desktop with a systemd user manager)
//   scripts/live-cron-check.sh                          (cron in the foreground, as root)
// It schedules a task due at the next minute that writes a file, waits for the runner's state
// file, and deletes the task again. The task lives in the real task store and units of the
// account (XDG_CONFIG_HOME); it is named "morvane-live-check-<pid>".
#include "platform/CommandRunner.h"
#include "tasks/core/UTaskRunner.h"
#include "tasks/core/saTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "task_live_check: FAILED: %s\n", message.toUtf8().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable("MORVANE_LIVE_TIMERS") != QStringLiteral("1")) {
        std::fprintf(stderr, "task_live_check: set MORVANE_LIVE_TIMERS=1 to schedule a real task\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const QString script = dir.filePath(QStringLiteral("live check.sh"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write ") + script);
    f.write(QStringLiteral("#!/bin/sh\ndate > '%1'\n").arg(marker).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TTaskScheduler::Setup setup;
    setup.runnerPath = QCoreApplication::arguments().value(1);  // empty: beside the program or in PATH
    TTaskScheduler scheduler(setup);
    try {
        scheduler.SetActive(true);
        std::printf("backend: %s\n", scheduler.Backend()->name().toUtf8().constData());
        const QString name = QStringLiteral("morvane-live-check-%1").arg(QCoreApplication::applicationPid());
        TTaskItem* task = scheduler.CreateNewItem(name);
        task->SetApplicationName(script);
        const QDateTime due = QDateTime::currentDateTime().addSecs(60);
        TTrigger* trigger = task->Triggers().Add(ttOnce);
        trigger->SetBeginDate(due.date());
        trigger->SetStartTime(due.time());
        task->Deactivate(true);
        std::printf("scheduled %s at %s; waiting for its run\n", name.toUtf8().constData(),
                    due.toString(QStringLiteral("HH:mm")).toUtf8().constData());
        TTaskRunState state;
        for (int i = 0; i < 180 && state.result != TTaskRunState::Result::Finished; ++i) {
            QThread::sleep(1);
            state = TTaskStore::loadState(task->TaskFile());
        }
        scheduler.DeleteTask(name);
        if (state.result != TTaskRunState::Result::Finished || state.exitCode != 0 || !QFile::exists(marker))
            return fail(QStringLiteral("the task did not run (state file: %1)").arg(int(state.result)));
        std::printf("ran at %s with exit code 0; deleted\nPASSED\n",
                    state.lastStart.toString(Qt::ISODate).toUtf8().constData());
        return 0;
    } catch (const Exception& e) {
        return fail(e.message());
    }
}
