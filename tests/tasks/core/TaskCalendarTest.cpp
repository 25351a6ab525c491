// Calendars of the triggers: the golden OnCalendar and cron texts, systemd's own next elapses
// against our calculator, and what the runner checks that calendars cannot say.
#include "TaskTestSupport.h"

#include "tasks/core/UTaskCalendar.h"
#include "tasks/core/UTaskRunner.h"

#include <QRegularExpression>

namespace {

using tasktest::systemdAnalyze;

// Pins down how a trigger becomes text for systemd and cron, and how the runner decides whether a
// firing counts. Small builders make trigger records. The golden table in calendarCases feeds both
// the text checks and a comparison of NextRunOf with systemd-analyze, and later tests put rules
// that a calendar cannot express to NextRunOf and IsDueNow. The second half adds repetition within
// a start and checks the cron lines minute by minute against the steps worked out from the
// trigger. Cron may fire too often, because IsDueNow turns the surplus away, but it may not miss a
// step.
TTriggerRecord trigger(TTriggerType type, unsigned days = 0, unsigned months = 0, int week = wwFirst,
                       unsigned daysOfMonth = 0)
{
    TTriggerRecord t;
    t.type = type;
    t.beginDate = QDate(2024, 1, 1);
    t.startHour = 7;
    t.startMinute = 30;
    t.daysOfWeek = days;
    t.months = months;
    t.whichWeek = week;
    t.daysOfMonth = daysOfMonth;
    return t;
}

// The bit's position is the weekday number cron uses: Monday is bit 1 (value 2) and Friday bit 5
// (value 32), so Monday and Friday together make 34 and come out as "1,5". Sunday is bit 0.
constexpr unsigned kMon = 2, kTue = 4, kFri = 32, kSat = 64, kSun = 1;
// Months count from bit 0 as well: January is 1 and March 4, so 0xFFF, all twelve bits, stands for
// every month and is written as "*".
constexpr unsigned kJanMar = 1 | 4;

// One trigger with both of its golden texts. The trap names what the row guards against and goes
// into the failure trace, so keep it distinct for each row.
struct CalendarCase {
    const char* trap;
    TTriggerRecord trigger;
    const char* onCalendar;
    const char* cron;
};

std::vector<CalendarCase> calendarCases()
{
    // A one-time trigger takes its day and month from the begin date, so this row needs a date of
    // its own instead of the builder's 1 January.
    TTriggerRecord once = trigger(ttOnce);
    once.beginDate = QDate(2024, 3, 5);
    // Day n of the month is bit n-1, so day 31 is 1u << 30. A week of the month is a range of
    // seven days: the second is 8 to 14 and the fourth 22 to 28. "~07/1" counts from the month's
    // end, which gives 25 to 31 in March. Cron has no such form beside a weekday, so its line
    // fires in each week of the month and IsDueNow has to pick the right one.
    return {
        {"once: a full date", once, "2024-03-05 07:30:00", "30 7 5 3 *"},
        {"daily", trigger(ttDaily), "*-*-* 07:30:00", "30 7 * * *"},
        {"weekly Monday and Friday (bits 34)", trigger(ttWeekly, kMon | kFri), "Mon,Fri *-*-* 07:30:00", "30 7 * * 1,5"},
        {"Sunday is bit 0 but last in systemd's order", trigger(ttWeekly, kSun | kSat), "Sat,Sun *-*-* 07:30:00", "30 7 * * 0,6"},
        {"day 31 of January and March", trigger(ttMonthlyDate, 0, kJanMar, wwFirst, 1u << 30), "*-01,03-31 07:30:00", "30 7 31 1,3 *"},
        {"days 1 and 15 of every month", trigger(ttMonthlyDate, 0, 0xFFF, wwFirst, 1u | (1u << 14)), "*-*-01,15 07:30:00", "30 7 1,15 * *"},
        {"second Tuesday: days 8 to 14; cron leaves the week to the runner", trigger(ttMonthlyDow, kTue, kJanMar, wwSecond),
         "Tue *-01,03-08..14 07:30:00", "30 7 * 1,3 2"},
        {"last Tuesday: the month's last seven days", trigger(ttMonthlyDow, kTue, kJanMar, wwLast), "Tue *-01,03~07/1 07:30:00",
         "30 7 * 1,3 2"},
        {"fourth Saturday and Sunday of February", trigger(ttMonthlyDow, kSat | kSun, 2, wwFourth), "Sat,Sun *-02-22..28 07:30:00",
         "30 7 * 2 0,6"},
        {"last Friday of every month", trigger(ttMonthlyDow, kFri, 0xFFF, wwLast), "Fri *-*~07/1 07:30:00", "30 7 * * 5"},
    };
}

TEST(TaskCalendar, GoldenOnCalendarAndCronTexts)
{
    for (const CalendarCase& c : calendarCases()) {
        SCOPED_TRACE(c.trap);
        EXPECT_EQ(OnCalendarText(c.trigger), QString::fromLatin1(c.onCalendar));
        EXPECT_EQ(CronTimeFields(c.trigger), QString::fromLatin1(c.cron));
    }
    EXPECT_EQ(CronTimeFields(trigger(ttAtStartup)), QStringLiteral("@reboot"));
}

// Asks systemd-analyze for the next elapses after base and reads them from its output. The list
// can be shorter than iterations: a one-time date already past has no elapse to print, so it gives
// an empty list.
QList<QDateTime> systemdElapses(const QString& calendar, const QDateTime& base, int iterations)
{
    const tasktest::AnalyzeResult r =
        systemdAnalyze({QStringLiteral("calendar"), QStringLiteral("--iterations=%1").arg(iterations),
                        QStringLiteral("--base-time=") + base.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), calendar});
    // These checks do not end the function. A rejected calendar is reported here with systemd's
    // own message, and the caller still gets whatever list could be read.
    EXPECT_EQ(r.exitCode, 0) << calendar.toStdString() << ": " << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Normalized form: "))) << r.out.toStdString();
    QList<QDateTime> out;
    // The first elapse has a label of its own and the later ones are numbered, hence the two
    // alternatives. The weekday is skipped and only date and time are captured, so the result is a
    // plain local time that compares directly with NextRunOf's.
    static const QRegularExpression line(
        QStringLiteral("(?:Next elapse|Iter\\. #\\d+): \\w+ (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"));
    for (auto it = line.globalMatch(r.out); it.hasNext();)
        out << QDateTime::fromString(it.next().captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return out;
}

TEST(TaskCalendar, SystemdAcceptsEveryCalendarAndAgreesOnTheNextThreeRuns)
{
    // The first base lies after 07:30, so a daily trigger must move on to 11 January, and it is in
    // a leap year. The second is exactly 07:30 on the last Friday of February 2025: a run at the
    // base itself must not be counted, and that trigger goes on to 28 March.
    for (const QDateTime& base : {QDateTime(QDate(2024, 1, 10), QTime(12, 0)), QDateTime(QDate(2025, 2, 28), QTime(7, 30))}) {
        for (const CalendarCase& c : calendarCases()) {
            SCOPED_TRACE(std::string(c.trap) + " from " + base.toString(Qt::ISODate).toStdString());
            const QList<QDateTime> theirs = systemdElapses(OnCalendarText(c.trigger), base, 3);
            QList<QDateTime> ours;
            QDateTime at = base;
            // Each result becomes the next base. This moves forward only because NextRunOf answers
            // strictly later than the time it is given; if it returned that same time, the list
            // would hold one run three times.
            for (int i = 0; i < 3; ++i) {
                const auto next = NextRunOf(c.trigger, at);
                if (!next)
                    break;
                ours << *next;
                at = *next;
            }
            // Compares length as well as times, so a trigger that runs out has to run out on both
            // sides. From the 2025 base the one-time row gives two empty lists.
            EXPECT_EQ(ours, theirs);
        }
    }
}

TEST(TaskCalendar, RulesCalendarsCannotSay)
{
    // Every 3 days from the begin date, until the end date.
    TTriggerRecord every3 = trigger(ttDaily);
    every3.beginDate = QDate(2024, 3, 1);
    // Counted from 1 March, the starts are 1, 4, 7 and 10 March. The end date falls on the last of
    // them, which shows that the end date itself still counts.
    every3.daysInterval = 3;
    every3.hasEndDate = true;
    every3.endDate = QDate(2024, 3, 10);
    // Asked a month too early, the answer is the begin date itself: the rhythm starts there and is
    // not projected back before it.
    EXPECT_EQ(*NextRunOf(every3, QDateTime(QDate(2024, 2, 1), QTime(0, 0))), QDateTime(QDate(2024, 3, 1), QTime(7, 30)));
    EXPECT_EQ(*NextRunOf(every3, QDateTime(QDate(2024, 3, 1), QTime(7, 30))), QDateTime(QDate(2024, 3, 4), QTime(7, 30)));
    EXPECT_EQ(*NextRunOf(every3, QDateTime(QDate(2024, 3, 7), QTime(7, 30))), QDateTime(QDate(2024, 3, 10), QTime(7, 30)));
    EXPECT_FALSE(NextRunOf(every3, QDateTime(QDate(2024, 3, 10), QTime(7, 30))));  // past the end date

    // Every 2 weeks on Monday, counted from the begin date's week (a Wednesday).
    TTriggerRecord biweekly = trigger(ttWeekly, kMon);
    // The Monday of the begin date's week is 4 March, before the trigger begins. The week of 11
    // March is the one left out, so the first run is on 18 March.
    biweekly.beginDate = QDate(2024, 3, 6);
    biweekly.weeksInterval = 2;
    EXPECT_EQ(*NextRunOf(biweekly, QDateTime(QDate(2024, 3, 6), QTime(0, 0))), QDateTime(QDate(2024, 3, 18), QTime(7, 30)));

    // A one-time trigger runs in its own year only (cron's fields repeat every year).
    TTriggerRecord once = trigger(ttOnce);
    once.beginDate = QDate(2024, 3, 5);
    // The question is put at the very moment of its single run, so nothing is left afterwards, not
    // even the same date a year later.
    EXPECT_FALSE(NextRunOf(once, QDateTime(QDate(2024, 3, 5), QTime(7, 30))));

    // Unusable triggers never run.
    for (TTriggerRecord t : {trigger(ttWeekly), trigger(ttMonthlyDate, 0, kJanMar), trigger(ttMonthlyDow, kTue, 0)}) {
        EXPECT_FALSE(IsUsableTrigger(t));
        // Midnight on the begin date is before 07:30, so a run would still lie ahead if the masks
        // allowed one. The refusal therefore comes from the empty mask and not from the date.
        EXPECT_FALSE(NextRunOf(t, QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
    }
    TTriggerRecord off = trigger(ttDaily);
    off.enabled = false;
    EXPECT_FALSE(IsUsableTrigger(off));
}

TEST(TaskCalendar, RunnerChecksWhatTheCalendarFiresFor)
{
    // now is when the runner is started and lastStart the latest start already taken on, with a
    // null value for none. Together with startWhenAvailable they decide due.
    struct Case {
        const char* trap;
        TTriggerRecord trigger;
        QDateTime now;
        QDateTime lastStart;
        bool startWhenAvailable;
        bool due;
    };
    TTriggerRecord every3 = trigger(ttDaily);
    every3.beginDate = QDate(2024, 3, 1);
    every3.daysInterval = 3;
    TTriggerRecord ended = trigger(ttDaily);
    ended.hasEndDate = true;
    ended.endDate = QDate(2024, 3, 2);
    TTriggerRecord lastTue = trigger(ttMonthlyDow, kTue, 0xFFF, wwLast);
    TTriggerRecord once = trigger(ttOnce);
    once.beginDate = QDate(2024, 3, 5);
    TTriggerRecord startup = trigger(ttAtStartup);
    startup.beginDate = QDate(2024, 3, 5);
    // Five seconds past the start time, as a timer or cron brings the runner up slightly after the
    // minute. An exact comparison with 07:30:00 would refuse all of these starts.
    const QTime at(7, 30, 5);
    // In March 2024 the Tuesdays are 5, 12, 19 and 26, so only the 26th passes as the last. At
    // 09:00 today's 07:30 start is 90 minutes old: it is refused without catch-up, and taken with
    // catch-up if the last start was yesterday's. A last start at 08:00 today already covers it,
    // so it is refused again.
    const Case cases[] = {
        {"every 3 days: a day on the rhythm", every3, QDateTime(QDate(2024, 3, 4), at), {}, false, true},
        {"every 3 days: daily timer fires on a day between", every3, QDateTime(QDate(2024, 3, 5), at), {}, false, false},
        {"end date passed", ended, QDateTime(QDate(2024, 3, 3), at), {}, false, false},
        {"end date itself", ended, QDateTime(QDate(2024, 3, 2), at), {}, false, true},
        {"last Tuesday: cron fires on every Tuesday", lastTue, QDateTime(QDate(2024, 3, 19), at), {}, false, false},
        {"last Tuesday of March 2024", lastTue, QDateTime(QDate(2024, 3, 26), at), {}, false, true},
        {"once: cron fires again a year later", once, QDateTime(QDate(2025, 3, 5), at), {}, false, false},
        {"once: its day", once, QDateTime(QDate(2024, 3, 5), at), {}, false, true},
        {"late without catch-up", trigger(ttDaily), QDateTime(QDate(2024, 3, 5), QTime(9, 0)), {}, false, false},
        {"late, start as soon as possible", trigger(ttDaily), QDateTime(QDate(2024, 3, 5), QTime(9, 0)),
         QDateTime(QDate(2024, 3, 4), QTime(7, 30)), true, true},
        {"late, caught up already", trigger(ttDaily), QDateTime(QDate(2024, 3, 5), QTime(9, 0)),
         QDateTime(QDate(2024, 3, 5), QTime(8, 0)), true, false},
        {"startup before its begin date", startup, QDateTime(QDate(2024, 3, 4), at), {}, false, false},
        {"startup on its begin date", startup, QDateTime(QDate(2024, 3, 5), at), {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        TTaskDefinition task;
        task.startWhenAvailable = c.startWhenAvailable;
        task.triggers = {c.trigger};
        QString why;
        // Triggers are numbered from 1 here, so 1 is the task's single trigger and 2 names none.
        // The reason text is shown only when the answer is wrong.
        EXPECT_EQ(IsDueNow(task, 1, c.now, c.lastStart, &why), c.due) << why.toStdString();
        EXPECT_FALSE(IsDueNow(task, 2, c.now, c.lastStart));  // no such trigger
    }
}

}  // namespace

namespace {

// Works on its own copy, so a trigger passed in can be used again without repetition. Both numbers
// are minutes.
TTriggerRecord repeating(TTriggerRecord t, unsigned interval, unsigned duration)
{
    t.minutesInterval = interval;
    t.minutesDuration = duration;
    return t;
}

TEST(TaskCalendar, RepetitionStepsWithinEachStart)
{
    const TTriggerRecord t = repeating(trigger(ttDaily), 20, 60);  // 07:30, 07:50, 08:10
    const QDate day(2024, 3, 4);
    const QDateTime start(day, QTime(7, 30));
    // A step counts as the last one from its own second on, while the next one is strictly later:
    // at 07:50 exactly the last would be 07:50 and the next 08:10. Before the start there is no
    // last step, and the start itself is the next.
    const struct {
        QTime at;
        QTime last, next;  // null: none
    } cases[] = {
        {QTime(7, 29, 59), QTime(), QTime(7, 30)},
        {QTime(7, 30), QTime(7, 30), QTime(7, 50)},
        {QTime(7, 49, 59), QTime(7, 30), QTime(7, 50)},
        {QTime(8, 10, 30), QTime(8, 10), QTime()},
        {QTime(8, 30), QTime(8, 10), QTime()},  // the window has ended: its last step
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.toString().toStdString());
        const QDateTime at(day, c.at);
        EXPECT_EQ(LastStepOf(t, start, at), c.last.isValid() ? QDateTime(day, c.last) : QDateTime());
        EXPECT_EQ(NextStepOf(t, start, at), c.next.isValid() ? QDateTime(day, c.next) : QDateTime());
    }
    // The window ends at 08:30 although the last step is 08:10. The end is exclusive: 60 minutes
    // in steps of 20 hold three steps, and a fourth at 08:30 would already lie outside.
    EXPECT_EQ(RepetitionEndOf(t, start), QDateTime(day, QTime(8, 30)));
    // The next start of the trigger counts the steps; the task list's next run too.
    EXPECT_EQ(*NextStartOf(t, QDateTime(day, QTime(7, 35))), QDateTime(day, QTime(7, 50)));
    // At 08:15 the window is still open but has no step left, so the answer moves to the next
    // day's start instead of stopping at the window's end.
    EXPECT_EQ(*NextStartOf(t, QDateTime(day, QTime(8, 15))), QDateTime(day.addDays(1), QTime(7, 30)));
    TTaskDefinition task;
    task.triggers = {t};
    EXPECT_EQ(NextRunTimeOf(task, QDateTime(day, QTime(7, 55))), QDateTime(day, QTime(8, 10)));
    // Without both numbers there is no repetition.
    for (const auto& [interval, duration] : {std::pair{0u, 60u}, std::pair{20u, 0u}}) {
        const TTriggerRecord plain = repeating(trigger(ttDaily), interval, duration);
        EXPECT_FALSE(RepeatsWithinDay(plain));
        // A plain trigger still has one step, its start, so LastStepOf answers 07:30 at 08:00 and
        // callers need no special case for it.
        EXPECT_EQ(LastStepOf(plain, start, QDateTime(day, QTime(8, 0))), start);
        EXPECT_EQ(*NextStartOf(plain, QDateTime(day, QTime(7, 35))), QDateTime(day.addDays(1), QTime(7, 30)));
    }
}

// A crontab line's five fields as cron matches them, for the fields CronStepTimeFields writes
// (lists and "*"; cron takes a day of the month OR a weekday when both are limited).
bool cronMatches(const QString& fields, const QDateTime& at)
{
    const QStringList f = fields.split(u' ');
    // Values are compared as text without leading zeros, so "7" matches hour 7 but "07" would not.
    // Ranges and "/" steps are not understood: if the writer starts to use them, this has to learn
    // them first.
    const auto in = [](const QString& field, int value) {
        return field == QLatin1String("*") || field.split(u',').contains(QString::number(value));
    };
    // Qt numbers Sunday 7 and cron's lists here use 0; the remainder maps 7 to 0 and leaves Monday
    // to Saturday as they are.
    const int weekday = at.date().dayOfWeek() % 7;
    const bool dayOk = f[2] != QLatin1String("*") && f[4] != QLatin1String("*")
                           ? in(f[2], at.date().day()) || in(f[4], weekday)
                           : in(f[2], at.date().day()) && in(f[4], weekday);
    return in(f[0], at.time().minute()) && in(f[1], at.time().hour()) && in(f[3], at.date().month()) && dayOk;
}

TEST(TaskCalendar, CronStepLinesFireAtEveryStepAndTheRunnerTakesNothingElse)
{
    struct Case {
        const char* trap;
        TTriggerRecord trigger;
        QStringList lines;  // golden
    };
    // Starting at 23:30 and repeating every 30 minutes for 90, the steps are 23:30 on Monday and
    // 00:00 and 00:30 on Tuesday. One weekday field cannot serve both days, so the golden lines
    // drop the weekday.
    TTriggerRecord lateMonday = trigger(ttWeekly, kMon);
    lateMonday.startHour = 23;
    lateMonday.startMinute = 30;
    TTriggerRecord every3 = trigger(ttDaily);
    every3.daysInterval = 3;
    const Case cases[] = {
        {"every 20 minutes for an hour", repeating(trigger(ttDaily), 20, 60), {"30,50 7 * * *", "10 8 * * *"}},
        {"the same minutes in several hours share a line", repeating(trigger(ttWeekly, kMon | kFri), 30, 180),
         {"30 7 * * 1,5", "0,30 8,9 * * 1,5", "0 10 * * 1,5"}},
        {"past midnight: every day, the runner checks the rest", repeating(lateMonday, 30, 90),
         {"0,30 0 * * *", "30 23 * * *"}},
        {"every minute all day", repeating(every3, 1, 1440), {"* * * * *"}},
        {"every 7 minutes for two days", repeating(trigger(ttMonthlyDate, 0, kJanMar, wwFirst, 1), 7, 2880), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        const QStringList lines = CronStepTimeFields(c.trigger);
        // The seven-minute case gives no golden lines: 2880 minutes hold 412 steps spread over
        // many hours. It is judged by the minute-by-minute comparison alone.
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(lines, c.lines);
        }
        // Oracle over two weeks, minute by minute: the steps from the trigger's own starts.
        TTaskDefinition task;
        task.triggers = {c.trigger};
        const QDateTime from(QDate(2024, 1, 1), QTime(0, 0));
        QSet<QDateTime> steps;
        // Begins three days early so that a window opened before the range could still reach into
        // it; the longest one here lasts two days. Starts beyond the fourteenth day only add steps
        // that are never looked up.
        for (QDateTime start = from.addDays(-3); start < from.addDays(15);) {
            const auto s = NextRunOf(c.trigger, start);
            if (!s)
                break;
            // The start is itself the first step. NextStepOf returns an invalid time after the
            // last one, which ends the loop.
            for (QDateTime step = *s; step.isValid(); step = NextStepOf(c.trigger, *s, step))
                steps.insert(step);
            start = *s;
        }
        for (QDateTime at = from; at < from.addDays(14); at = at.addSecs(60)) {
            const bool fired = std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return cronMatches(l, at); });
            const bool step = steps.contains(at);
            // One direction only: each step needs a firing, but a firing without a step is allowed
            // here and is left for the runner to refuse.
            ASSERT_TRUE(!step || fired) << "no line fires at the step " << at.toString(Qt::ISODate).toStdString();
            if (fired) {
                // Every earlier start taken on: the runner starts exactly the steps.
                const bool due = IsDueNow(task, 1, at.addSecs(5), at.addSecs(-60));
                ASSERT_EQ(due, step) << at.toString(Qt::ISODate).toStdString();
            }
        }
    }
}

TEST(TaskCalendar, RunnerTakesOnEachStepOnce)
{
    TTaskDefinition task;
    task.triggers = {repeating(trigger(ttDaily), 20, 60)};
    const QDate day(2024, 3, 4);
    // windowStart and step are what a runner was told it was started for. With neither given,
    // IsDueNow picks the step from the clock. With a step given, it judges that one even if a
    // later step has passed: at 08:10:01 a start made for 07:50 stays 07:50. The step must belong
    // to the window, must have come, and must be later than the claimed one.
    const struct {
        const char* trap;
        QTime now;
        QDateTime claimed;
        QDateTime windowStart;
        bool startWhenAvailable;
        QTime scheduled;  // null: not due
        QTime step;       // the step a runner made the start for; null: none
    } cases[] = {
        {"the first step", QTime(7, 30, 5), {}, {}, false, QTime(7, 30), {}},
        {"the second step", QTime(7, 50, 5), QDateTime(day, QTime(7, 30)), {}, false, QTime(7, 50), {}},
        {"the second step taken on already", QTime(7, 52), QDateTime(day, QTime(7, 50)), {}, false, QTime(), {}},
        {"a step missed by more than ten minutes", QTime(8, 5), QDateTime(day, QTime(7, 30)), {}, false, QTime(), {}},
        {"... caught up as soon as possible", QTime(8, 5), QDateTime(day, QTime(7, 30)), {}, true, QTime(7, 50), {}},
        {"a step of the window given", QTime(8, 10, 1), {}, QDateTime(day, QTime(7, 30)), false, QTime(8, 10), {}},
        {"a window the trigger does not start", QTime(8, 10, 1), {}, QDateTime(day, QTime(7, 31)), false, QTime(), {}},
        {"the step given, come past the next, as soon as possible", QTime(8, 10, 1), QDateTime(day, QTime(7, 30)),
         QDateTime(day, QTime(7, 30)), true, QTime(7, 50), QTime(7, 50)},
        {"the step given, taken on already", QTime(8, 10, 1), QDateTime(day, QTime(7, 50)), QDateTime(day, QTime(7, 30)),
         false, QTime(), QTime(7, 50)},
        {"the step given, to come", QTime(7, 49), QDateTime(day, QTime(7, 30)), QDateTime(day, QTime(7, 30)), false,
         QTime(), QTime(7, 50)},
        {"a time given that is no step of the window", QTime(8, 10, 1), QDateTime(day, QTime(7, 30)),
         QDateTime(day, QTime(7, 30)), false, QTime(), QTime(7, 55)},
        {"the step given, missed by more than ten minutes", QTime(8, 10, 1), QDateTime(day, QTime(7, 30)),
         QDateTime(day, QTime(7, 30)), false, QTime(), QTime(7, 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        task.startWhenAvailable = c.startWhenAvailable;
        TDueStart due;
        QString why;
        // An invalid time tells IsDueNow that no step was named; combining the day with a null
        // QTime directly would not say that clearly.
        const QDateTime step = c.step.isValid() ? QDateTime(day, c.step) : QDateTime();
        EXPECT_EQ(IsDueNow(task, 1, QDateTime(day, c.now), c.claimed, &why, &due, c.windowStart, step),
                  c.scheduled.isValid())
            << why.toStdString();
        // What was filled in is looked at only for a start that is due. The window's end is 08:30
        // whichever step was chosen, since it belongs to the window and not to the step.
        if (c.scheduled.isValid()) {
            EXPECT_EQ(due.scheduled, QDateTime(day, c.scheduled));
            EXPECT_EQ(due.windowEnd, QDateTime(day, QTime(8, 30)));
        }
    }
}

}  // namespace
