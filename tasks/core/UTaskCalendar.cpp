/*
 * Computes when a trigger starts a task, and writes its schedule as systemd OnCalendar text or
 * cron fields. IsUsableTrigger is the gate: IsRunDay applies it with the day rules, and the
 * forward and backward searches walk day by day through IsRunDay. Repetition steps are then laid
 * over a found start, so NextStartOf merges the next scheduled start with the next step of the
 * running repetition. The task-level functions at the end take the earliest or latest result over
 * the triggers. The text writers do not express begin date, end date or day and week intervals, so
 * their schedules can fire more often than IsRunDay allows.
 */
#include "tasks/core/UTaskCalendar.h"

#include "tasks/core/saUtils.h"

#include <QStringList>

#include <array>

namespace {

// Bounds both day searches to 4026 days, so a date that never comes, such as 30 February alone,
// ends without a result instead of looping on.
constexpr int kSearchDays = 366 * 11;  // covers a 29 February that comes every eight years

// Sunday on or before the day.
QDate weekStart(const QDate& d)
{
    // A Wednesday (3) goes back three days; a Sunday (7 % 7 = 0) stays where it is.
    return d.addDays(-(d.dayOfWeek() % 7));
}

int sundayBasedDay(const QDate& d)
{
    return d.dayOfWeek() % 7;  // Qt: Monday 1 ... Sunday 7
}

QTime startTime(const TTriggerRecord& t)
{
    // An hour or minute out of range gives an invalid QTime, which IsUsableTrigger relies on to
    // reject the trigger.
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
        // In a 30-day month this accepts days 24 to 30, seven days that hold each weekday exactly
        // once.
        if (t.whichWeek == wwLast)
            return day.day() > day.daysInMonth() - 7;
        // Days 1 to 7 give 1 and days 8 to 14 give 2, so the day is in the n-th seven-day span,
        // not the n-th calendar week. The weekday was already checked above.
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

// Lists the set bits as comma-separated numbers, bit 0 being firstNumber: bits 0 and 2 with
// firstNumber 1 and padding give "01,03". No set bit gives an empty string, which would leave a
// calendar field empty.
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
    // Cron counts Sunday as 0, so the bit positions are already its day numbers.
    return bitList(days & 0x7F, 7, 0, false);
}

}  // namespace

bool IsUsableTrigger(const TTriggerRecord& t)
{
    if (!t.enabled || !IsOfferedTriggerType(t.type))
        return false;
    // Triggers without a time of day are accepted before their dates are looked at; HasLaterRun
    // checks their end date itself.
    if (!IsTimeTriggerType(t.type))
        return true;
    if (!t.beginDate.isValid() || !startTime(t).isValid())
        return false;
    if (t.hasEndDate && (!t.endDate.isValid() || t.endDate < t.beginDate))
        return false;
    // A mask with no valid bit could never match a day, so such a trigger counts as unusable
    // rather than as one that is merely waiting.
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
    // The end date is inclusive: a run on that day still counts.
    if (t.hasEndDate && day > t.endDate)
        return false;
    if (!calendarMatches(t, day))
        return false;
    // The interval counts from the begin date, which is itself a run day: with an interval of 3,
    // days 0, 3 and 6 after it match. qMax keeps a stored 0 from dividing by zero.
    if (t.type == ttDaily)
        return t.beginDate.daysTo(day) % qMax(1u, t.daysInterval) == 0;
    // Weeks are counted from Sunday to Sunday, starting with the week that holds the begin date.
    // With an interval of 2 and a begin on a Wednesday, that week's Friday matches, the following
    // Monday does not, and the Monday after it does.
    if (t.type == ttWeekly)
        return (weekStart(t.beginDate).daysTo(weekStart(day)) / 7) % qMax(1u, t.weeksInterval) == 0;
    return true;
}

std::optional<QDateTime> NextRunOf(const TTriggerRecord& t, const QDateTime& after)
{
    if (!IsUsableTrigger(t) || !IsTimeTriggerType(t.type))
        return std::nullopt;
    // Starts on the day of "after" itself, because its start time may still lie ahead. The result
    // is strictly later than "after", so passing a run's own time moves on to the following one.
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
    // Unlike NextRunOf, a run exactly at the given moment counts, so the two split the runs around
    // a moment without gap or overlap. Starting at the end date avoids spending the search limit
    // on days after it.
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

bool RepeatsWithinDay(const TTriggerRecord& t)
{
    // Both values must be set; this also guards the divisions by minutesInterval in the step
    // functions.
    return t.minutesInterval > 0 && t.minutesDuration > 0;
}

QDateTime RepetitionEndOf(const TTriggerRecord& t, const QDateTime& start)
{
    return RepeatsWithinDay(t) ? start.addSecs(qint64(t.minutesDuration) * 60) : start;
}

QDateTime LastStepOf(const TTriggerRecord& t, const QDateTime& start, const QDateTime& atOrBefore)
{
    if (!start.isValid() || atOrBefore < start)
        return {};
    if (!RepeatsWithinDay(t))
        return start;
    // The end of the duration is not a step, hence the minus one second. Starting at 09:00 with an
    // interval of 30 and a duration of 60, asking at 10:00 caps 3600 to 3599 seconds and gives
    // 09:30.
    const qint64 elapsed = qMin(start.secsTo(atOrBefore), qint64(t.minutesDuration) * 60 - 1);
    const qint64 step = qint64(t.minutesInterval) * 60;
    return start.addSecs(elapsed / step * step);
}

QDateTime NextStepOf(const TTriggerRecord& t, const QDateTime& start, const QDateTime& after)
{
    if (!start.isValid())
        return {};
    if (after < start)
        return start;
    if (!RepeatsWithinDay(t))
        return {};
    const qint64 step = qint64(t.minutesInterval) * 60;
    // Rounds down to the current step and adds one, so the result is strictly after "after". With
    // the same 30 and 60 minutes, 09:10 gives 09:30, while 09:30 gives 3600 seconds, which is not
    // below the duration, and so no step.
    const qint64 next = (start.secsTo(after) / step + 1) * step;
    return next < qint64(t.minutesDuration) * 60 ? start.addSecs(next) : QDateTime();
}

std::optional<QDateTime> NextStartOf(const TTriggerRecord& t, const QDateTime& after)
{
    std::optional<QDateTime> next = NextRunOf(t, after);
    if (RepeatsWithinDay(t)) {
        // Only the latest start at or before "after" is followed. Its steps may run past midnight,
        // even beyond the end date, since that date limits starts and not steps.
        if (const auto start = PreviousRunOf(t, after)) {
            const QDateTime step = NextStepOf(t, *start, after);
            if (step.isValid() && (!next || step < *next))
                next = step;
        }
    }
    return next;
}

QString OnCalendarText(const TTriggerRecord& t)
{
    // Expects a usable trigger, since an empty day or month mask would leave a hole in the text.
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
        // The second week gives "-08..14", which systemd combines with the weekday so that both
        // must match. "~07/1" counts from the month's end: the seventh last day and every day
        // after it.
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

QStringList CronStepTimeFields(const TTriggerRecord& t)
{
    const QString own = CronTimeFields(t);
    // Without repetition, or without a time of day to step from, the plain fields are the whole
    // answer.
    if (!RepeatsWithinDay(t) || !IsTimeTriggerType(t.type))
        return {own};
    // The minutes of the day the steps fall on; they come round again after at most a day's
    // worth of distinct values.
    const int first = t.startHour * 60 + t.startMinute;
    const quint64 interval = t.minutesInterval, duration = t.minutesDuration;
    // Rounded up, as the last step must start before the duration ends: 60 minutes at an interval
    // of 25 make three steps, at 0, 25 and 50.
    const quint64 steps = (duration + interval - 1) / interval;
    // Starting at 23:30 with an interval of 20 and a duration of 60, the steps fall on minutes
    // 1410, 1430 and 1450; the last is 00:10 of the next day.
    const bool pastMidnight = first + (steps - 1) * interval >= 1440;
    std::array<quint64, 24> bits{};  // per hour, the minutes with a step
    for (quint64 k = 0; k < qMin(steps, quint64(1440)); ++k) {
        const quint64 minute = first + k * interval;
        bits[size_t(minute % 1440 / 60)] |= quint64(1) << (minute % 60);
    }
    // Steps after midnight fall on a day the trigger's own day fields do not name, so the lines
    // then match every day and the choice of day is left to the runner. Otherwise the fields after
    // minute and hour are kept.
    const QString days = pastMidnight ? QStringLiteral("* * *") : own.section(u' ', 2);
    // One line per set of minutes, with the hours that have it, in the order of the hours.
    QList<quint64> sets;
    QList<QStringList> hours;
    for (int h = 0; h < 24; ++h) {
        if (!bits[size_t(h)])
            continue;
        // Steps at 09:00, 09:30, 10:00 and 10:30 give hours 9 and 10 the same set, hence one line
        // starting "0,30 9,10". Separate lines are needed when sets differ, because cron combines
        // every listed minute with every listed hour.
        const qsizetype at = sets.indexOf(bits[size_t(h)]);
        if (at < 0) {
            sets << bits[size_t(h)];
            hours << QStringList{QString::number(h)};
        } else {
            hours[at] << QString::number(h);
        }
    }
    QStringList out;
    for (qsizetype i = 0; i < sets.size(); ++i) {
        QStringList minutes;
        for (int m = 0; m < 60; ++m) {
            if (sets[i] & (quint64(1) << m))
                minutes << QString::number(m);
        }
        const QString minuteField = minutes.size() == 60 ? QStringLiteral("*") : minutes.join(u',');
        const QString hourField = hours[i].size() == 24 ? QStringLiteral("*") : hours[i].join(u',');
        out << minuteField + u' ' + hourField + u' ' + days;
    }
    return out;
}

QDateTime NextRunTimeOf(const TTaskDefinition& task, const QDateTime& now)
{
    // Stays invalid when no trigger has a coming start, which HasLaterRun reads as "nothing left".
    QDateTime best;
    for (const TTriggerRecord& t : task.triggers) {
        if (const auto next = NextStartOf(t, now); next && (!best.isValid() || *next < best))
            best = *next;
    }
    return best;
}

bool HasLaterRun(const TTaskDefinition& task, const QDateTime& now)
{
    for (const TTriggerRecord& t : task.triggers) {
        // Such a trigger has no start that could be computed, so it counts as a later run until
        // its end date has passed; a missing or invalid end date means it always does.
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
    // The delay counts from the later of the last run's end and the last scheduled start, so a
    // start that never ran still postpones expiry. Unusable triggers add nothing here.
    QDateTime last = lastRunEnd;
    for (const TTriggerRecord& t : task.triggers) {
        if (const auto prev = PreviousRunOf(t, now); prev && (!last.isValid() || *prev > last))
            last = *prev;
    }
    if (!last.isValid())
        return false;  // never scheduled: not expired, just not scheduled
    const qint64 delayMinutes = DurationToMinutes(task.timeSettings[tsDeleteExpiredTaskAfter]);
    // With a last moment of 10:05 and a delay of 60 minutes, the task is expired from 11:05 on,
    // that minute included.
    return last.addSecs(delayMinutes * 60) <= now;
}
