/*
 * Installs two hooks that each build a task list and run it modally; each holds its own copy of
 * the setup, so it can run after this call has returned.
 */
#include "tasks/windows/URegisterTaskWindows.h"

#include "tasks/windows/TaskList.h"
#include "ui/UTaskWindows.h"

void RegisterTaskWindows(const TTaskScheduler::Setup& setup)
{
    TTaskWindows::Hooks hooks;
    hooks.showTaskList = [setup](QWidget* parent) {
        TTaskListForm list(setup, parent);
        list.exec();
    };
    hooks.scheduleProgram = [setup](QWidget* parent, const QString& program) {
        TTaskListForm list(setup, parent);
        list.NewTask(program);
        list.exec();
    };
    TTaskWindows::Install(std::move(hooks));
}
