#include "tasks/core/UTaskCalendar.h"

#include "tasks/core/saUtils.h"

#include <QStringList>

namespace {

constexpr int kSearchDays = 366 * 11;  // covers a 29 February that comes every eight years

// Sunday on or before the day.
QDate weekStart(const QDate& d)
{
    return d.addDays(-(d.dayOfWeek() % 7));
}

int sundayBasedDay(const QDate& d)
{
    return d.dayOfWeek() % 7;  // Qt: Monday 1 ... Sunday 7
}

QTime startTime(const TTriggerRecord& t)
{
    return QTime(t.startHour, t.startMinute);
}

// What the calendar of the trigger's kind says about the day (no begin, end or interval).
bool calendarMatches(const TTriggerRecord& t, const QDate& day)
{
    switch (t.type) {
    case ttOnce:
        return day == t.beginDate;
    case ttDaily:
        return true;
    case ttWeekly:
        return t.daysOfWeek & (1u << sundayBasedDay(day));
    case ttMonthlyDate:
        return (t.months & (1u << (day.month() - 1))) && (t.daysOfMonth & (1u << (day.day() - 1)));
    case ttMonthlyDow: {
        if (!(t.months & (1u << (day.month() - 1))) || !(t.daysOfWeek & (1u << sundayBasedDay(day))))
            return false;
        if (t.whichWeek == wwLast)
            return day.day() > day.daysInMonth() - 7;
        return (day.day() - 1) / 7 + 1 == t.whichWeek;
    }
    default:
        return false;
    }
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString bitList(unsigned bits, int count, int firstNumber, bool padded)
{
    QStringList parts;
    for (int i = 0; i < count; ++i) {
        if (bits & (1u << i))
            parts << (padded ? twoDigits(i + firstNumber) : QString::number(i + firstNumber));
    }
    return parts.join(u',');
}

// systemd's day names, Monday first as its normalized form has them.
QString systemdDays(unsigned days)
{
    static const char* const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    QStringList parts;
    for (int i = 0; i < 7; ++i) {
        const int bit = (i + 1) % 7;  // Monday is bit 1, Sunday bit 0
        if (days & (1u << bit))
            parts << QString::fromLatin1(names[i]);
    }
    return parts.join(u',');
}

QString cronDays(unsigned days)
{
    return bitList(days & 0x7F, 7, 0, false);
}

}  // namespace

bool IsUsableTrigger(const TTriggerRecord& t)
{
    if (!t.enabled || !IsOfferedTriggerType(t.type))
        return false;
    if (!IsTimeTriggerType(t.type))
        return true;
    if (!t.beginDate.isValid() || !startTime(t).isValid())
        return false;
    if (t.hasEndDate && (!t.endDate.isValid() || t.endDate < t.beginDate))
        return false;
    switch (t.type) {
    case ttWeekly:
        return t.daysOfWeek & 0x7F;
    case ttMonthlyDate:
        return (t.months & 0xFFF) && (t.daysOfMonth & 0x7FFFFFFF);
    case ttMonthlyDow:
        return (t.months & 0xFFF) && (t.daysOfWeek & 0x7F) && t.whichWeek >= wwFirst && t.whichWeek <= wwLast;
    default:
        return true;
    }
}

bool IsRunDay(const TTriggerRecord& t, const QDate& day)
{
    if (!IsUsableTrigger(t) || !IsTimeTriggerType(t.type) || day < t.beginDate)
        return false;
    if (t.hasEndDate && day > t.endDate)
        return false;
    if (!calendarMatches(t, day))
        return false;
    if (t.type == ttDaily)
        return t.beginDate.daysTo(day) % qMax(1u, t.daysInterval) == 0;
    if (t.type == ttWeekly)
        return (weekStart(t.beginDate).daysTo(weekStart(day)) / 7) % qMax(1u, t.weeksInterval) == 0;
    return true;
}

std::optional<QDateTime> NextRunOf(const TTriggerRecord& t, const QDateTime& after)
{
    if (!IsUsableTrigger(t) || !IsTimeTriggerType(t.type))
        return std::nullopt;
    QDate day = qMax(after.date(), t.beginDate);
    for (int i = 0; i < kSearchDays; ++i, day = day.addDays(1)) {
        if (t.hasEndDate && day > t.endDate)
            break;
        if (IsRunDay(t, day)) {
            const QDateTime run(day, startTime(t));
            if (run > after)
                return run;
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> PreviousRunOf(const TTriggerRecord& t, const QDateTime& atOrBefore)
{
    if (!IsUsableTrigger(t) || !IsTimeTriggerType(t.type))
        return std::nullopt;
    QDate day = atOrBefore.date();
    if (t.hasEndDate && day > t.endDate)
        day = t.endDate;
    for (int i = 0; i < kSearchDays && day >= t.beginDate; ++i, day = day.addDays(-1)) {
        if (IsRunDay(t, day)) {
            const QDateTime run(day, startTime(t));
            if (run <= atOrBefore)
                return run;
        }
    }
    return std::nullopt;
}

QString OnCalendarText(const TTriggerRecord& t)
{
    const QString time = QStringLiteral(" %1:%2:00").arg(twoDigits(t.startHour), twoDigits(t.startMinute));
    const QString months = (t.months & 0xFFF) == 0xFFF ? QStringLiteral("*") : bitList(t.months & 0xFFF, 12, 1, true);
    switch (t.type) {
    case ttOnce:
        return t.beginDate.toString(QStringLiteral("yyyy-MM-dd")) + time;
    case ttDaily:
        return QStringLiteral("*-*-*") + time;
    case ttWeekly:
        return systemdDays(t.daysOfWeek) + QStringLiteral(" *-*-*") + time;
    case ttMonthlyDate:
        return QStringLiteral("*-") + months + u'-' + bitList(t.daysOfMonth & 0x7FFFFFFF, 31, 1, true) + time;
    case ttMonthlyDow: {
        const QString days = t.whichWeek == wwLast
                                 ? QStringLiteral("~07/1")
                                 : QStringLiteral("-%1..%2").arg(twoDigits((t.whichWeek - 1) * 7 + 1), twoDigits(t.whichWeek * 7));
        return systemdDays(t.daysOfWeek) + QStringLiteral(" *-") + months + days + time;
    }
    default:
        return QString();
    }
}

QString CronTimeFields(const TTriggerRecord& t)
{
    const QString mh = QStringLiteral("%1 %2 ").arg(t.startMinute).arg(t.startHour);
    const QString months = (t.months & 0xFFF) == 0xFFF ? QStringLiteral("*") : bitList(t.months & 0xFFF, 12, 1, false);
    switch (t.type) {
    case ttOnce:  // the runner checks the year
        return mh + QStringLiteral("%1 %2 *").arg(t.beginDate.day()).arg(t.beginDate.month());
    case ttDaily:
        return mh + QStringLiteral("* * *");
    case ttWeekly:
        return mh + QStringLiteral("* * ") + cronDays(t.daysOfWeek);
    case ttMonthlyDate:
        return mh + bitList(t.daysOfMonth & 0x7FFFFFFF, 31, 1, false) + u' ' + months + QStringLiteral(" *");
    case ttMonthlyDow:  // cron would take the days of the month OR the weekday: the runner checks the week
        return mh + QStringLiteral("* ") + months + u' ' + cronDays(t.daysOfWeek);
    case ttAtStartup:
        return QStringLiteral("@reboot");
    default:
        return QString();
    }
}

QDateTime NextRunTimeOf(const TTaskDefinition& task, const QDateTime& now)
{
    QDateTime best;
    for (const TTriggerRecord& t : task.triggers) {
        if (const auto next = NextRunOf(t, now); next && (!best.isValid() || *next < best))
            best = *next;
    }
    return best;
}

bool HasLaterRun(const TTaskDefinition& task, const QDateTime& now)
{
    for (const TTriggerRecord& t : task.triggers) {
        if (IsUsableTrigger(t) && !IsTimeTriggerType(t.type)) {
            if (!t.hasEndDate || !t.endDate.isValid() || t.endDate >= now.date())
                return true;
        }
    }
    return NextRunTimeOf(task, now).isValid();
}

bool IsExpiredTask(const TTaskDefinition& task, const QDateTime& lastRunEnd, const QDateTime& now)
{
    if (!task.deletesWhenExpired() || HasLaterRun(task, now))
        return false;
    QDateTime last = lastRunEnd;
    for (const TTriggerRecord& t : task.triggers) {
        if (const auto prev = PreviousRunOf(t, now); prev && (!last.isValid() || *prev > last))
            last = *prev;
    }
    if (!last.isValid())
        return false;  // never scheduled: not expired, just not scheduled
    const qint64 delayMinutes = DurationToMinutes(task.timeSettings[tsDeleteExpiredTaskAfter]);
    return last.addSecs(delayMinutes * 60) <= now;
}
