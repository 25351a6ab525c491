/*
 * Keeps the handlers in a list in the order they were added and looks a name up by a scan that
 * stops at the first match, so a later entry of the same name is reached only once Take has
 * removed the earlier one.
 */
#include "ui/wizard/UNotifyEventMap.h"

int TNotifyEventMap::IndexOf(const QString& name) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TNotifyEventMap::Add(const QString& name, const TEventHandler& handler)
{
    m_entries.append({name, handler});
}

bool TNotifyEventMap::Find(const QString& name, TEventHandler& handler) const
{
    const int i = IndexOf(name);
    if (i < 0)
        return false;
    handler = m_entries[i].second;
    return true;
}

bool TNotifyEventMap::Take(const QString& name, TEventHandler& handler)
{
    const int i = IndexOf(name);
    if (i < 0)
        return false;
    handler = m_entries.takeAt(i).second;
    return true;
}
