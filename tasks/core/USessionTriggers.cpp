#include "tasks/core/USessionTriggers.h"

#include "platform/Exceptions.h"
#include "tasks/core/UTaskCalendar.h"
#include "tasks/core/UTaskStore.h"

#include <QFileInfo>

#include <algorithm>

bool SessionTriggerMatches(const TTriggerRecord& trigger, const TSessionEventFacts& event)
{
    if (trigger.type != event.kind || !IsSessionTriggerType(trigger.type) || !IsUsableTrigger(trigger))
        return false;
    if (trigger.type == ttOnIdle)
        return true;
    if (!trigger.userName.isEmpty() && trigger.userName != event.userName)
        return false;
    if (trigger.type == ttOnConnect || trigger.type == ttOnDisconnect) {
        if ((trigger.connectionType == 1 && event.remote) || (trigger.connectionType == 2 && !event.remote))
            return false;
    }
    return true;
}

QList<std::pair<QString, int>> SessionTriggersToStart(const TTaskStore& store, const TSessionEventFacts& event)
{
    QList<std::pair<QString, int>> out;
    QStringList names = store.storedNames();
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        TTaskDefinition task;
        try {
            task = store.load(name);
        } catch (const Exception&) {
            continue;
        }
        if (!task.enabled)
            continue;
        for (size_t i = 0; i < task.triggers.size(); ++i) {
            if (SessionTriggerMatches(task.triggers[i], event))
                out.append({store.fileOf(name), int(i) + 1});
        }
    }
    return out;
}

bool NeedsSessionWatcher(const TTaskDefinition& task)
{
    return task.enabled && std::any_of(task.triggers.cbegin(), task.triggers.cend(), [](const TTriggerRecord& t) {
               return IsSessionTriggerType(t.type) && IsUsableTrigger(t);
           });
}

bool StoreNeedsSessionWatcher(const TTaskStore& store, const QString& leavingFile)
{
    for (const QString& name : store.storedNames()) {
        if (!leavingFile.isEmpty() && QFileInfo(store.fileOf(name)) == QFileInfo(leavingFile))
            continue;
        try {
            if (NeedsSessionWatcher(store.load(name)))
                return true;
        } catch (const Exception&) {
        }
    }
    return false;
}
