// A check of scheduled tasks against the real services, never run by the test suite:
//   MORVANE_LIVE_TIMERS=1 build/tests/task_live_check   (a desktop with a systemd user manager)
//   scripts/live-cron-check.sh                          (cron in the foreground, as root)
// It schedules a task due at the next minute that repeats a minute later (every minute for two
// minutes: the runner's own steps under systemd, a crontab line per step under cron) and adds a
// line to a file at each run, waits for both runs, and deletes the task again. The task lives in the real task store and units of the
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
    f.write(QStringLiteral("#!/bin/sh\ndate >> '%1'\n").arg(marker).toUtf8());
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
        trigger->SetInterval(1);
        trigger->SetDuration(2);
        task->Deactivate(true);
        std::printf("scheduled %s at %s, again a minute later; waiting for both runs\n", name.toUtf8().constData(),
                    due.toString(QStringLiteral("HH:mm")).toUtf8().constData());
        const auto runs = [&] {
            QFile m(marker);
            return m.open(QIODevice::ReadOnly) ? m.readAll().count('\n') : 0;
        };
        TTaskRunState state;
        for (int i = 0; i < 240 && (runs() < 2 || state.result != TTaskRunState::Result::Finished); ++i) {
            QThread::sleep(1);
            state = TTaskStore::loadState(task->TaskFile());
        }
        scheduler.DeleteTask(name);
        if (state.result != TTaskRunState::Result::Finished || state.exitCode != 0 || runs() != 2)
            return fail(QStringLiteral("the task did not run twice (runs: %1, state file: %2)").arg(runs()).arg(int(state.result)));
        std::printf("ran twice, the second at %s with exit code 0; deleted\nPASSED\n",
                    state.lastStart.toString(Qt::ISODate).toUtf8().constData());
        return 0;
    } catch (const Exception& e) {
        return fail(e.message());
    }
}
