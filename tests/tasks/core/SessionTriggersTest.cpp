// What a window says about a task whose triggers the session watcher starts, when the watcher
// cannot follow the login manager here (the runner's answer given by the fake CommandRunner;
// the real answers are in SessionEventsSerialTest).
#include "TaskTestSupport.h"

#include "tasks/core/USessionTriggers.h"

namespace {

// Checks the message SessionTriggerProblem builds when the fake runner reports that the login
// manager can't be followed. Each case puts a few triggers into a task, asks on behalf of user
// "ann", and compares the whole text: a head, the events named, the runner's reason, and a closing
// sentence on what still starts. trigger() supplies the records; just type and user name vary
// between them. The second half clears the runner's problem and expects silence.
TTriggerRecord trigger(TTriggerType type, const QString& user = QString())
{
    TTriggerRecord t;
    t.type = type;
    t.beginDate = QDate(2024, 3, 1);
    t.startHour = 7;
    t.userName = user;
    return t;
}

TEST(SessionTriggerProblem, NamesTheEventsTheWatcherWouldStartAndWhatStillWorks)
{
    // The expected text is put together as head + events + why + none or own. The closing full
    // stop of why isn't in the runner's answer, so the function has to add it.
    const QString head = QStringLiteral("The session watcher, which starts this task at ");
    const QString why = QStringLiteral(", cannot follow the login manager on this computer: no system bus: Failed to "
                                       "connect to socket /run/dbus/system_bus_socket: No such file or directory.");
    const QString none = QStringLiteral(" The task will not start at any of them.");
    // This ending is expected when an enabled logon trigger covers "ann", either by name or by
    // naming nobody. A logon of "bob" gets the other ending.
    const QString own = QStringLiteral(" Only your own logins at this computer's desktop still start it.");
    TTriggerRecord disabled = trigger(ttOnLock);
    disabled.enabled = false;
    const struct {
        const char* trap;
        std::vector<TTriggerRecord> triggers;
        QString text;  // empty: nothing to say
    } cases[] = {
        {"a time trigger needs no watcher", {trigger(ttDaily)}, QString()},
        {"a disabled lock trigger needs none", {disabled, trigger(ttDaily)}, QString()},
        {"any user's logon: the own desktop login still works", {trigger(ttAtLogon)},
         head + QStringLiteral("a logon of any user") + why + own},
        {"the user's own logon", {trigger(ttAtLogon, QStringLiteral("ann"))}, head + QStringLiteral("a logon of ann") + why + own},
        {"another user's logon: nothing works", {trigger(ttAtLogon, QStringLiteral("bob"))},
         head + QStringLiteral("a logon of bob") + why + none},
        {"every event once, in the triggers' order",
         {trigger(ttOnLock), trigger(ttOnIdle), trigger(ttOnLock, QStringLiteral("bob")), trigger(ttOnDisconnect)},
         head + QStringLiteral("a session lock, idle time and a disconnection from a session") + why + none},
        {"an own logon among others", {trigger(ttOnUnlock), trigger(ttAtLogon, QStringLiteral("ann"))},
         head + QStringLiteral("a session unlock and a logon of ann") + why + own},
    };
    tasktest::FakeCommandRunner commands;
    commands.watchProblem = "no system bus: Failed to connect to socket /run/dbus/system_bus_socket: No such file or directory";
    // In the repeated-lock case the second lock trigger names "bob" yet adds nothing: four
    // triggers give three events, joined by a comma and a final "and".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        TTaskDefinition task;
        task.triggers = c.triggers;
        EXPECT_EQ(SessionTriggerProblem(commands, QStringLiteral("/opt/morvane/morvane-task"), task, QStringLiteral("ann")),
                  c.text);
    }
    // The watcher can follow the login manager: nothing to say, whatever the triggers.
    commands.watchProblem.clear();
    TTaskDefinition task;
    // With the problem still set, both of these triggers would be named.
    task.triggers = {trigger(ttAtLogon, QStringLiteral("bob")), trigger(ttOnLock)};
    EXPECT_EQ(SessionTriggerProblem(commands, QStringLiteral("/opt/morvane/morvane-task"), task, QStringLiteral("ann")),
              QString());
}

}  // namespace
