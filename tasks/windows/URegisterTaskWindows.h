#pragma once
// Makes the task windows reachable from ui/ (UTaskWindows.h): "Scheduled Tasks" shows the task
// list, the batch-file dialog's "Create && Schedule Task" opens the new-task wizard with its
// script and then the list. Each call makes a task list of its own over a scheduler made from
// the setup (the user's store, backend and commands by default; tests and the gallery give
// the fake command runner, a fixed clock and names). Called at window start by the windows'
// library entry, and by tests and the gallery with their setup.
#include "tasks/core/saTask.h"

void RegisterTaskWindows(const TTaskScheduler::Setup& setup = {});
