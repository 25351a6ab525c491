/*
 * Builds the text a window shows when a saved task depends on a login manager that cannot be
 * followed. TaskStartWarning is the entry: it returns early unless there is a problem and the task
 * needs the login manager, then gathers one line for the watched triggers and one for the logon
 * condition, and closes with the reason. An empty string means "nothing to say" throughout, so
 * callers test the result rather than a flag.
 */
#include "tasks/core/UTaskStartWarning.h"

#include "tasks/core/USessionTriggers.h"
#include "tasks/core/saTriggers.h"

#include <QStringList>

bool NeedsLoginManager(const TTaskDefinition& task)
{
    return NeedsSessionWatcher(task) || (task.enabled && task.needLogon);
}

QString WatchedTriggersWarning(const std::vector<TTriggerRecord>& triggers, const QString& userName,
                               const LocaleSettings& locale)
{
    QStringList named;
    bool ownLogon = false;
    for (const TTriggerRecord& t : triggers) {
        if (!IsWatchedTrigger(t))
            continue;
        named << u'"' + TTrigger(nullptr, t).AsString(locale) + u'"';
        // One matching trigger is enough, and the flag stays set for the rest of the loop. A logon
        // trigger without a user name counts for any user, so it matches too.
        ownLogon = ownLogon || (t.type == ttAtLogon && (t.userName.isEmpty() || t.userName == userName));
    }
    if (named.isEmpty())
        return QString();
    QString text = QStringLiteral("%1 will not start it: the session watcher, which starts tasks on logons and session "
                                  "events, cannot follow the login manager.")
                       .arg(named.join(QStringLiteral(", ")));
    if (ownLogon)
        text += QStringLiteral(" Your own logins at this computer's desktop still start it.");
    return text;
}

QString LoginManagerSilence(const QString& problem)
{
    return QStringLiteral("The login manager (systemd-logind on the system bus) does not answer here: ") + problem;
}

QString TaskStartWarning(const QString& taskName, const TTaskDefinition& task, const QString& problem,
                         const QString& userName, const LocaleSettings& locale)
{
    if (problem.isEmpty() || !NeedsLoginManager(task))
        return QString();
    QStringList lines;
    // A disabled task starts from no trigger, so neither line is made for it.
    if (task.enabled) {
        const QString watched = WatchedTriggersWarning(task.triggers, userName, locale);
        if (!watched.isEmpty())
            lines << QStringLiteral("- ") + watched;
    }
    if (task.enabled && task.needLogon)
        lines << QStringLiteral("- It will not start at all while \"Start Only when user logged on\" is ticked: the "
                                "login manager cannot say whether you are logged on (\"Did not start\" in the task "
                                "list).");
    if (lines.isEmpty())
        return QString();
    // The three texts go in with one arg call, which fills the places in a single pass: a task
    // name holding "%2" is shown as it is and not filled with the lines.
    return QStringLiteral("The task \"%1\" is saved, but on this computer:\n%2\n\n%3")
        .arg(taskName, lines.join(u'\n'), LoginManagerSilence(problem));
}
