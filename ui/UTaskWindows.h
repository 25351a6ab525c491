#pragma once
// What the windows of ui/ ask of the scheduled-task windows (tasks/windows/, a library that
// sits above this one and is never linked from it): the task list "Scheduled Tasks" opens,
// and the scheduling of a program (the batch-file dialog's "Create && Schedule Task"). The
// task windows install both at window start (RegisterTaskWindows); without them each call
// raises Exception "No task windows in this build.".
//
//   TTaskWindows::ShowTaskList(this);                        // modal
//   TTaskWindows::ScheduleProgram(this, "/w/sales.sh");      // wizard with the program, then the list
#include <QString>

#include <functional>

class QWidget;

class TTaskWindows {
public:
    struct Hooks {
        // Shows the task list modally.
        std::function<void(QWidget* parent)> showTaskList;
        // Opens the new-task wizard with the program to run, then shows the task list modally.
        std::function<void(QWidget* parent, const QString& program)> scheduleProgram;
    };

    TTaskWindows() = delete;
    static void Install(Hooks hooks);
    static bool Installed();

    static void ShowTaskList(QWidget* parent);
    static void ScheduleProgram(QWidget* parent, const QString& program);
};
