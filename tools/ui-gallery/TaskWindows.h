#pragma once
// The gallery's task windows: "Create Batch File" for a saved session, the task list over four
// stored tasks, every page of the new-task wizard with each trigger panel, the properties
// form's pages. The scheduler works
// in the gallery's home on a command runner of its own that answers as systemd's user manager
// does (no systemctl, crontab or loginctl is ever run), at a fixed moment, host and user.
#include <QString>
#include <QWidget>

#include <functional>

struct TaskWindowShotSaver {
    std::function<void(QWidget* window, const char* file)> save;
    std::function<void(const QString& text)> fail;
};

void renderTaskWindows(const TaskWindowShotSaver& out);
