#pragma once
// What the session watcher ("morvane-task --watch") starts when the login manager tells of a
// session event, and when a user needs the watcher at all.
//
// An event is told of one session (its user, whether it is remote); a trigger of the event's
// kind starts when it is usable, its task is enabled, its user is empty ("Any User") or the
// session's, and, for connect and disconnect, its connection type is 0 (either), 1 (a local
// session) or 2 (a remote one) as the session is. An idle trigger starts when the computer
// becomes idle (its user and connection type play no part). The watcher starts
// "morvane-task <task file> <trigger number>" for each, so the runner applies every condition,
// limit and policy as for a timer's start.
#include "tasks/core/UTaskDefinition.h"

#include <QList>
#include <QString>

#include <utility>

class TTaskStore;

struct TSessionEventFacts {
    TTriggerType kind = ttUnknown;  // ttOnIdle, ttOnConnect, ttOnDisconnect, ttOnLock, ttOnUnlock
    QString userName;
    bool remote = false;
};

bool SessionTriggerMatches(const TTriggerRecord& trigger, const TSessionEventFacts& event);
// (task file, trigger number) of every trigger of the store's tasks the event starts, by task
// file name; a task file that cannot be read is passed over.
QList<std::pair<QString, int>> SessionTriggersToStart(const TTaskStore& store, const TSessionEventFacts& event);
// True when the task is enabled and has a usable session trigger.
bool NeedsSessionWatcher(const TTaskDefinition& task);
// The same for any task of the store but the one stored in leavingFile (a task being removed).
bool StoreNeedsSessionWatcher(const TTaskStore& store, const QString& leavingFile = QString());
