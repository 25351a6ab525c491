#include "tasks/core/UTaskStartWarning.h"

#include "tasks/core/UNewTaskRules.h"
#include "tasks/core/USessionTriggers.h"

#include <QStringList>

bool NeedsLoginManager(const TTaskDefinition& task)
{
    return NeedsSessionWatcher(task) || (task.enabled && task.needLogon);
}

QString TaskStartWarning(const QString& taskName, const TTaskDefinition& task, const QString& problem,
                         const QString& userName, const LocaleSettings& locale)
{
    if (problem.isEmpty() || !NeedsLoginManager(task))
        return QString();
    QStringList triggers;
    bool ownLogon = false;
    for (const TTriggerRecord& t : task.triggers) {
        if (!task.enabled || !IsWatchedTrigger(t))
            continue;
        triggers << u'"' + NewTaskFinishText(t, locale) + u'"';
        ownLogon = ownLogon || (t.type == ttAtLogon && (t.userName.isEmpty() || t.userName == userName));
    }
    QStringList lines;
    if (!triggers.isEmpty()) {
        lines << QStringLiteral("- %1 will not start it: the session watcher, which starts tasks on logons and session "
                                "events, cannot follow the login manager.")
                     .arg(triggers.join(QStringLiteral(", ")));
        // The watcher's autostart entry starts it at the desktop login it is started by.
        if (ownLogon)
            lines.last() += QStringLiteral(" Your own logins at this computer's desktop still start it.");
    }
    if (task.enabled && task.needLogon)
        lines << QStringLiteral("- It will not start at all while \"Start Only when user logged on\" is ticked: the "
                                "login manager cannot say whether you are logged on (\"Did not start\" in the task "
                                "list).");
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("The task \"%1\" is saved, but on this computer:\n%2\n\nThe login manager (systemd-logind on "
                          "the system bus) does not answer here: %3")
        .arg(taskName, lines.join(u'\n'), problem);
}
