#pragma once
// What the task windows say after saving a task that, as saved, cannot start as it says on
// this computer because the login manager (systemd-logind on the system bus) does not answer
// here: its logon, idle, lock, unlock, connect and disconnect triggers are started by the
// session watcher, which follows the login manager, and "Start Only when user logged on" asks
// it at every start. The task is saved all the same (the computer may be mended, the task moved);
// the window says so once, through its message box.
//
//   if (NeedsLoginManager(task))
//       warning = TaskStartWarning(name, task, scheduler.LoginManagerProblem(), user);   // "" when it answers
#include "platform/LocaleSettings.h"
#include "tasks/core/UTaskDefinition.h"

#include <QString>

// True when the task, as saved, relies on the login manager: it needs the session watcher
// (NeedsSessionWatcher, USessionTriggers.h), or it is enabled with "Start Only when user
// logged on".
bool NeedsLoginManager(const TTaskDefinition& task);

// The warning for the task named, given why the login manager cannot be followed here
// (TTaskScheduler::LoginManagerProblem): which triggers will not start it (named as the
// wizard's Finish names them, NewTaskFinishText), that the scheduling user's own desktop
// logins still start a logon trigger of theirs (the watcher's autostart entry starts it
// there), and that a task to start only while its user is logged on starts never, and why.
// Empty when problem is empty or the task does not need the login manager. userName: the user
// who schedules the task.
QString TaskStartWarning(const QString& taskName, const TTaskDefinition& task, const QString& problem,
                         const QString& userName, const LocaleSettings& locale = LocaleSettings::current());
