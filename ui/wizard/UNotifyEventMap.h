#pragma once
// The handlers a view took off its controls while its events are switched off, kept by the
// name "<control>.<event>" (compared without regard to case) until they are put back.
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The handler of one control event: Notify for the plain events (sender), Cell for a grid's
// committed edit (row, column). An empty handler does nothing when the event fires.
struct TEventHandler {
    std::function<void(QObject* sender)> Notify;
    std::function<void(int row, int column)> Cell;
    explicit operator bool() const { return Notify || Cell; }
};

class TNotifyEventMap {
public:
    // Appends the handler under the name; an entry of the same name kept before stays first.
    void Add(const QString& name, const TEventHandler& handler);
    // True when the name is kept; handler receives the first entry of that name.
    bool Find(const QString& name, TEventHandler& handler) const;
    // Takes the first entry of that name out; false when the name was not kept.
    bool Take(const QString& name, TEventHandler& handler);
    int Count() const { return m_entries.size(); }

private:
    int IndexOf(const QString& name) const;
    QList<std::pair<QString, TEventHandler>> m_entries;
};
