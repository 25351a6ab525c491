#pragma once
// What the session watcher ("morvane-task --watch") starts when the login manager tells of a
// logon or a session event, when a user needs the watcher at all, and what a window says
// when the watcher cannot work on this computer.
//
// An event is told of one session (its user, whether it is remote); a trigger of the event's
// kind starts when it is usable, its task is enabled, its user is empty ("Any User") or the
// session's, and, for connect and disconnect, its connection type is 0 (either), 1 (a local
// session) or 2 (a remote one) as the session is. An idle trigger starts when the computer
// becomes idle (its user and connection type play no part). The watcher starts
// "morvane-task <task file> <trigger number>" for each, so the runner applies every condition,
// limit and policy as for a timer's start; the task runs as the user who scheduled it, as
// every task does.
//
// A logon trigger starts at the logon of its user (any user's for "Any User"): a new session
// the login manager announces while the watcher runs, and the session of the desktop login
// whose autostart entry started the watcher ("--watch <folder> --logon"), which began before
// the watcher could hear of it. Sessions that exist when a watcher starts otherwise are not
// new (a save that starts the watcher starts no logon). Each session's logon starts once,
// whoever sees it first: ClaimSessionLogon records it in the user's runtime folder
// ($XDG_RUNTIME_DIR, emptied at each boot), so a watcher started again, or the autostart
// entry of a login the running watcher saw, starts it no second time.
//
// Nothing here talks to D-Bus (neither the program nor its windows map QtDBus): the runner
// answers "morvane-task --can-watch" for them.
#include "tasks/core/UTaskDefinition.h"

#include <QList>
#include <QString>

#include <utility>

class CommandRunner;
class TTaskStore;

struct TSessionEventFacts {
    TTriggerType kind = ttUnknown;  // ttAtLogon, ttOnIdle, ttOnConnect, ttOnDisconnect, ttOnLock, ttOnUnlock
    QString userName;
    bool remote = false;
};

// True for the kinds the session watcher starts: logon and the session kinds
// (IsSessionTriggerType).
bool IsWatchedTriggerType(int type);
// True for a usable trigger (IsUsableTrigger) of such a kind: one the watcher starts.
bool IsWatchedTrigger(const TTriggerRecord& trigger);
bool SessionTriggerMatches(const TTriggerRecord& trigger, const TSessionEventFacts& event);
// (task file, trigger number) of every trigger of the store's tasks the event starts, by task
// file name; a task file that cannot be read is passed over.
QList<std::pair<QString, int>> SessionTriggersToStart(const TTaskStore& store, const TSessionEventFacts& event);
// True when the task is enabled and has a usable trigger the watcher starts (logon, idle,
// lock, unlock, connect, disconnect).
bool NeedsSessionWatcher(const TTaskDefinition& task);
// The same for any task of the store but the one stored in leavingFile (a task being removed).
bool StoreNeedsSessionWatcher(const TTaskStore& store, const QString& leavingFile = QString());

// Takes the logon of the session (LoginSessionFacts::key) on for the store: true the first
// time, false when it was taken on before. The record cannot be written: true, with why set
// (the logon then starts, at the risk of a second start, rather than not at all).
bool ClaimSessionLogon(const QString& storeFolder, const QString& sessionKey, QString* why = nullptr);
// Forgets the record of a session that ended.
void ForgetSessionLogon(const QString& storeFolder, const QString& sessionKey);

// Why the session watcher cannot follow the login manager on this computer (no system bus, no
// login manager on it), as the runner says it ("<runnerPath> --can-watch"); empty when it can.
QString SessionWatcherUnavailableReason(CommandRunner& commands, const QString& runnerPath);
