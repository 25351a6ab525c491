#pragma once
// What the task windows say of a task that, as saved, cannot start as it says on this computer
// because the login manager (systemd-logind on the system bus) does not answer here: its logon,
// idle, lock, unlock, connect and disconnect triggers are started by the session watcher, which
// follows the login manager, and "Start Only when user logged on" asks it at every start. The
// task is saved all the same (the computer may be mended, the task moved); the window says so
// once, through its message box. The wizard's "Account Info" says the same of the trigger being
// made before it is saved (NewTaskWhenItRunsText), in the same words.
//
//   if (NeedsLoginManager(task))
//       warning = TaskStartWarning(name, task, scheduler.LoginManagerProblem(), user);   // "" when it answers
#include "platform/LocaleSettings.h"
#include "tasks/core/UTaskDefinition.h"

#include <QString>

#include <vector>

// True when the task, as saved, relies on the login manager: it needs the session watcher
// (NeedsSessionWatcher, USessionTriggers.h), or it is enabled with "Start Only when user
// logged on".
bool NeedsLoginManager(const TTaskDefinition& task);

// The warning for the task named, given why the login manager cannot be followed here
// (TTaskScheduler::LoginManagerProblem): which triggers will not start it
// (WatchedTriggersWarning), and that a task to start only while its user is logged on starts
// never, and why (LoginManagerSilence). Empty when problem is empty or the task does not need
// the login manager. userName: the user who schedules the task.
QString TaskStartWarning(const QString& taskName, const TTaskDefinition& task, const QString& problem,
                         const QString& userName, const LocaleSettings& locale = LocaleSettings::current());

// Of the triggers, those the session watcher starts (IsWatchedTrigger), named as the task list
// names them (TTrigger::AsString): "\"At session lock (any user)\" will not start it: the
// session watcher, which starts tasks on logons and session events, cannot follow the login
// manager.", and " Your own logins at this computer's desktop still start it." when one of them
// is a logon of userName's or of any user's (the watcher's autostart entry starts it at the
// desktop login it is started by). Empty when none of them is watched.
QString WatchedTriggersWarning(const std::vector<TTriggerRecord>& triggers, const QString& userName,
                               const LocaleSettings& locale = LocaleSettings::current());
// "The login manager (systemd-logind on the system bus) does not answer here: <problem>".
QString LoginManagerSilence(const QString& problem);
