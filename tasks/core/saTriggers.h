#pragma once
// The triggers of a scheduled task item: TTriggers, the item's collection, and TTrigger, one
// trigger holding its stored record (TTriggerRecord). Changes mark the item dirty; the item's
// Deactivate(true) writes them (UpdateTriggers) before it saves.
//
// The kinds offered are once, daily, weekly, monthly by date, monthly by weekday, at startup,
// at logon, and the session events (idle, connect, disconnect, lock, unlock); Add() of
// ttUnknown gives null and adds nothing. A trigger's
// Enabled concerns that trigger alone. Texts (AsString) use the locale given, the process's by
// default: "At %s on %s", "At %s every day", "At %s every %d days", "At %s every %s of every
// week, starting %s", "At %s every %s of every %d weeks, starting %s", "At %s on day %s of
// month %s, starting %s", "Runs at %s on the %s %s of month %s, starting %s", "On system
// startup", "At logon", "When computer is idle", "At connect to user session", "At disconnect
// from user session", "At session lock", "At session unlock". A trigger of a kind with a user
// (HasUserChoice) says whose sessions start it, and connect and disconnect from where, as the
// task list, the properties form and the wizard's Finish show it: "At logon (any user)",
// "At logon (user mira)", "At connect to user session (user mira, a connection from the local
// computer)".
#include "platform/LocaleSettings.h"
#include "tasks/core/UTaskDefinition.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <memory>
#include <vector>

class TTaskItem;
class TTriggers;

// The kind details of a trigger (what the record's union holds), one record for all kinds.
struct TTriggerDetails {
    unsigned daysInterval = 1;
    unsigned weeksInterval = 1;
    unsigned daysOfWeek = 0;
    unsigned daysOfMonth = 0;
    unsigned months = 0;
    int whichWeek = wwFirst;
};

// Weeks of the month as a set: bit 0 first ... bit 3 fourth, bit 4 last.
enum TVistaMDOWWeek : int { tvmdowFirst = 0, tvmdowSecond = 1, tvmdowThird = 2, tvmdowFourth = 3, tvmdowLast = 4 };
using TVistaMDOWWeeks = unsigned;

class TTrigger {
public:
    explicit TTrigger(TTriggers* owner, const TTriggerRecord& record = {});

    TTriggerType TriggerType() const { return m_record.type; }
    void SetTriggerType(TTriggerType type);
    QDate BeginDate() const { return m_record.beginDate; }
    void SetBeginDate(const QDate& date);
    QDate EndDate() const { return m_record.endDate; }
    void SetEndDate(const QDate& date);
    bool HasEndDate() const { return m_record.hasEndDate; }
    void SetHasEndDate(bool value);
    // Hours and minutes (seconds dropped).
    QTime StartTime() const { return QTime(m_record.startHour, m_record.startMinute); }
    void SetStartTime(const QTime& time);
    // The begin date at the start time.
    QDateTime StartDateTime() const;
    // Repetition in minutes: every Interval minutes for Duration minutes from each start (the
    // runner applies it, UTaskCalendar.h).
    unsigned Duration() const { return m_record.minutesDuration; }
    void SetDuration(unsigned minutes);
    unsigned Interval() const { return m_record.minutesInterval; }
    void SetInterval(unsigned minutes);
    bool KillAtDurationEnd() const { return m_record.killAtDurationEnd; }
    void SetKillAtDurationEnd(bool value);
    bool Enabled() const { return m_record.enabled; }
    void SetEnabled(bool value);
    TTriggerDetails Details() const;
    void SetDetails(const TTriggerDetails& details);
    // The week of a day-of-week monthly trigger as a set of one.
    TVistaMDOWWeeks VistaMonthlyDOWWeeks() const;
    void SetVistaMonthlyDOWWeeks(TVistaMDOWWeeks weeks);  // the last week wins over others
    QString UserName() const { return m_record.userName; }
    void SetUserName(const QString& name);
    // Connect and disconnect: 1 a local session, 2 a remote one (0 either).
    unsigned ConnectionType() const { return m_record.connectionType; }
    void SetConnectionType(unsigned type);

    // How a monthly trigger's text names its months: by number ("of month 1, 3, 12"), or in
    // words ("of January, March and December", "of every month").
    enum class TMonths { Numbers, Words };
    QString AsString(const LocaleSettings& locale = LocaleSettings::current(), TMonths months = TMonths::Numbers) const;
    const TTriggerRecord& Record() const { return m_record; }

private:
    void changed();

    TTriggers* m_owner;
    TTriggerRecord m_record;
};

class TTriggers {
public:
    explicit TTriggers(TTaskItem* item) : m_item(item) {}

    int Count() const { return int(m_items.size()); }
    // Raises ETriggerError "Trigger index out of bounds (%d)".
    TTrigger* Items(int index) const;
    // A new trigger of the kind with today's date as begin date; null for a kind not offered.
    TTrigger* Add(TTriggerType type);
    void Clear();
    // Rebuilds the collection from the item's stored triggers.
    void InitTriggers();
    // Writes every trigger into the item's task.
    void UpdateTriggers();
    // Every trigger's record as the collection holds it, written or not.
    std::vector<TTriggerRecord> Records() const;
    // No trigger: "<Task not scheduled>"; one: its text; more: "%d. %s" each.
    void GetTriggerStrings(QStringList& list, const LocaleSettings& locale = LocaleSettings::current()) const;

    TTaskItem* TaskItem() const { return m_item; }
    void changed();

private:
    TTaskItem* m_item;
    std::vector<std::unique_ptr<TTrigger>> m_items;
};
