/*
 * Holds a task item's triggers as editable objects and words each one for display. InitTriggers
 * builds the objects from the item's definition, setters edit an object's own copy of its record,
 * and UpdateTriggers hands all the records back to the item. Until that call an edit lives only in
 * the collection; a setter merely reports it upward, trigger to collection to item, so that the
 * item is marked dirty. Owner and item may both be null, and then the report stops there.
 */
#include "tasks/core/saTriggers.h"

#include "tasks/core/UTaskErrors.h"
#include "tasks/core/saTask.h"
#include "tasks/core/saUtils.h"

namespace {

// "January, March and December"; "every month" for all twelve.
QString monthsInWords(unsigned months, const LocaleSettings& locale)
{
    // Only the low twelve bits count, so stray higher bits still read as every month.
    if ((months & 0xFFF) == 0xFFF)
        return QStringLiteral("every month");
    QStringList names;
    // A locale list with fewer than twelve names is topped up with the English name for the month
    // in question.
    for (int m = 0; m < 12; ++m) {
        if (months & (1u << m))
            names << (m < locale.longMonthNames.size() ? locale.longMonthNames[m] : LocaleSettings::enUS().longMonthNames[m]);
    }
    // An empty set gives an empty text and a single month its bare name; takeLast below needs a
    // list that is not empty.
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// Whose sessions start a logon or session trigger, and for connect and disconnect from where:
// " (user mira, a connection from the local computer)", " (any user)".
QString whose(const TTriggerRecord& r)
{
    // The user part is present in every case; the connection part follows only for kinds that have
    // that choice. A connectionType left over from another kind therefore stays out of the text,
    // and a value other than 1 or 2 adds nothing.
    QStringList said{r.userName.isEmpty() ? QStringLiteral("any user") : QStringLiteral("user %1").arg(r.userName)};
    if (HasConnectionChoice(r.type) && r.connectionType == 1)
        said << QStringLiteral("a connection from the local computer");
    else if (HasConnectionChoice(r.type) && r.connectionType == 2)
        said << QStringLiteral("a connection from a remote computer");
    return QStringLiteral(" (") + said.join(QStringLiteral(", ")) + u')';
}

}  // namespace

TTrigger::TTrigger(TTriggers* owner, const TTriggerRecord& record) : m_owner(owner), m_record(record) {}

void TTrigger::changed()
{
    if (m_owner)
        m_owner->changed();
}

void TTrigger::SetTriggerType(TTriggerType type)
{
    // Only the kind changes. Intervals, days, months and user keep their values, so a caller
    // switching kinds has to set the details that the new kind reads.
    m_record.type = type;
    changed();
}

void TTrigger::SetBeginDate(const QDate& date)
{
    m_record.beginDate = date;
    changed();
}

void TTrigger::SetEndDate(const QDate& date)
{
    m_record.endDate = date;
    changed();
}

void TTrigger::SetHasEndDate(bool value)
{
    // The flag and the end date are independent: clearing the flag keeps the date, and setting a
    // date does not raise the flag.
    m_record.hasEndDate = value;
    changed();
}

void TTrigger::SetStartTime(const QTime& time)
{
    // An invalid QTime reports -1 for its parts, so it is stored as 00:00 instead.
    m_record.startHour = time.isValid() ? time.hour() : 0;
    m_record.startMinute = time.isValid() ? time.minute() : 0;
    changed();
}

QDateTime TTrigger::StartDateTime() const
{
    return m_record.beginDate.isValid() ? QDateTime(m_record.beginDate, StartTime()) : QDateTime();
}

void TTrigger::SetDuration(unsigned minutes)
{
    m_record.minutesDuration = minutes;
    changed();
}

void TTrigger::SetInterval(unsigned minutes)
{
    m_record.minutesInterval = minutes;
    changed();
}

void TTrigger::SetKillAtDurationEnd(bool value)
{
    m_record.killAtDurationEnd = value;
    changed();
}

void TTrigger::SetEnabled(bool value)
{
    m_record.enabled = value;
    changed();
}

TTriggerDetails TTrigger::Details() const
{
    // Filled by position, so the order must follow the fields of TTriggerDetails; swapping two
    // unsigned values would still compile.
    return {m_record.daysInterval, m_record.weeksInterval, m_record.daysOfWeek,
            m_record.daysOfMonth,  m_record.months,        m_record.whichWeek};
}

void TTrigger::SetDetails(const TTriggerDetails& d)
{
    m_record.daysInterval = d.daysInterval;
    m_record.weeksInterval = d.weeksInterval;
    // The sets are cut to 7 weekdays, 31 days and 12 months, so 0xFF for the weekdays is stored as
    // 0x7F. The intervals and the week are stored as given.
    m_record.daysOfWeek = d.daysOfWeek & 0x7F;
    m_record.daysOfMonth = d.daysOfMonth & 0x7FFFFFFF;
    m_record.months = d.months & 0xFFF;
    m_record.whichWeek = d.whichWeek;
    changed();
}

TVistaMDOWWeeks TTrigger::VistaMonthlyDOWWeeks() const
{
    // A week out of range gives the empty set and keeps the shift below from going negative. Week
    // 3 gives 1 << 2, that is 4.
    if (m_record.whichWeek < wwFirst || m_record.whichWeek > wwLast)
        return 0;
    return 1u << (m_record.whichWeek - 1);
}

void TTrigger::SetVistaMonthlyDOWWeeks(TVistaMDOWWeeks weeks)
{
    // Searching downward makes the highest bit win: bits 1 and 4 together store week 5. A set with
    // none of the five bits leaves the record alone and does not mark the item dirty.
    for (int w = tvmdowLast; w >= tvmdowFirst; --w) {
        if (weeks & (1u << w)) {
            m_record.whichWeek = w + 1;
            changed();
            return;
        }
    }
}

void TTrigger::SetUserName(const QString& name)
{
    m_record.userName = name;
    changed();
}

void TTrigger::SetConnectionType(unsigned type)
{
    m_record.connectionType = type;
    changed();
}

QString TTrigger::AsString(const LocaleSettings& locale, TMonths months) const
{
    // Without a valid begin date a fixed day stands in, so that the start time can still be
    // formatted; texts that show a date then show that day.
    const QDateTime start = StartDateTime().isValid() ? StartDateTime() : QDateTime(QDate(1899, 12, 30), StartTime());
    const QString time = FormatLocaleDateTime(locale.longTimeFormat, start, locale);
    const QString date = FormatLocaleDateTime(locale.shortDateFormat, start, locale);
    const TTriggerRecord& r = m_record;
    // The word "month " belongs to the numbered form alone, giving "of month 1, 3" but "of January
    // and March".
    const auto monthsText = [&] {
        return months == TMonths::Words ? monthsInWords(r.months, locale) : QStringLiteral("month ") + MonthsToText(r.months);
    };
    switch (r.type) {
    case ttOnce:
        return QStringLiteral("At %1 on %2").arg(time, date);
    case ttDaily:
        // Intervals 0 and 1 both read as every day; the weekly text treats its interval the same
        // way.
        return r.daysInterval < 2 ? QStringLiteral("At %1 every day").arg(time)
                                  : QStringLiteral("At %1 every %2 days").arg(time).arg(r.daysInterval);
    case ttWeekly: {
        const QString days = DaysToText(r.daysOfWeek, locale);
        return r.weeksInterval < 2
                   ? QStringLiteral("At %1 every %2 of every week, starting %3").arg(time, days, date)
                   : QStringLiteral("At %1 every %2 of every %3 weeks, starting %4").arg(time, days).arg(r.weeksInterval).arg(date);
    }
    case ttMonthlyDate: {
        QStringList days;
        // Bit 0 is day 1, so 0x4001 reads "1, 15".
        for (int i = 0; i < 31; ++i) {
            if (r.daysOfMonth & (1u << i))
                days << QString::number(i + 1);
        }
        return QStringLiteral("At %1 on day %2 of %3, starting %4")
            .arg(time, days.join(QStringLiteral(", ")), monthsText(), date);
    }
    case ttMonthlyDow: {
        static const char* const weeks[] = {"First", "Second", "Third", "Fourth", "Last"};
        // The range check guards the array index; an unknown week leaves its place in the text
        // empty.
        const QString week = r.whichWeek >= wwFirst && r.whichWeek <= wwLast ? QString::fromLatin1(weeks[r.whichWeek - 1]) : QString();
        return QStringLiteral("Runs at %1 on the %2 %3 of %4, starting %5")
            .arg(time, week, DaysToText(r.daysOfWeek, locale), monthsText(), date);
    }
    case ttAtStartup:
        return QStringLiteral("On system startup");
    case ttOnIdle:
        return QStringLiteral("When computer is idle");
    case ttAtLogon:
        return QStringLiteral("At logon") + whose(r);
    case ttOnConnect:
        return QStringLiteral("At connect to user session") + whose(r);
    case ttOnDisconnect:
        return QStringLiteral("At disconnect from user session") + whose(r);
    case ttOnLock:
        return QStringLiteral("At session lock") + whose(r);
    case ttOnUnlock:
        return QStringLiteral("At session unlock") + whose(r);
    default:
        return QStringLiteral("Trigger %1").arg(int(r.type));
    }
}

TTrigger* TTriggers::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw ETriggerError(QStringLiteral("Trigger index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

TTrigger* TTriggers::Add(TTriggerType type)
{
    if (!IsOfferedTriggerType(type))
        return nullptr;
    TTriggerRecord record;
    record.type = type;
    // With an item, today comes from its scheduler's clock, which may differ from this machine's.
    record.beginDate = m_item ? m_item->TaskScheduler()->Now().date() : QDate::currentDate();
    m_items.push_back(std::make_unique<TTrigger>(this, record));
    changed();
    // The collection keeps ownership. The pointer survives later Add calls, because growing the
    // vector moves only the unique_ptrs, but not Clear or InitTriggers.
    return m_items.back().get();
}

void TTriggers::Clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    changed();
}

void TTriggers::InitTriggers()
{
    // Discards edits not yet written and destroys the old trigger objects, so pointers from Items
    // or Add become invalid. It does not call changed(), since loading is not an edit.
    m_items.clear();
    if (!m_item)
        return;
    for (const TTriggerRecord& r : m_item->Definition().triggers)
        m_items.push_back(std::make_unique<TTrigger>(this, r));
}

void TTriggers::UpdateTriggers()
{
    if (m_item)
        m_item->SetTriggerRecords(Records());
}

std::vector<TTriggerRecord> TTriggers::Records() const
{
    std::vector<TTriggerRecord> records;
    for (const auto& t : m_items)
        records.push_back(t->Record());
    return records;
}

void TTriggers::GetTriggerStrings(QStringList& list, const LocaleSettings& locale) const
{
    list.clear();
    if (m_items.empty()) {
        list << QStringLiteral("<Task not scheduled>");
    } else if (m_items.size() == 1) {
        list << m_items.front()->AsString(locale);
    } else {
        for (size_t i = 0; i < m_items.size(); ++i)
            list << QStringLiteral("%1. %2").arg(i + 1).arg(m_items[i]->AsString(locale));
    }
}

void TTriggers::changed()
{
    if (m_item)
        m_item->MarkDirty();
}
