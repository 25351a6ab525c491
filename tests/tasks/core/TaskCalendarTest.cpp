// Calendars of the triggers: the golden OnCalendar and cron texts, systemd's own next elapses
// against our calculator, and what the runner checks that calendars cannot say.
#include "TaskTestSupport.h"

#include "tasks/core/UTaskCalendar.h"
#include "tasks/core/UTaskRunner.h"

#include <QRegularExpression>

namespace {

using tasktest::systemdAnalyze;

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

constexpr unsigned kMon = 2, kTue = 4, kFri = 32, kSat = 64, kSun = 1;
constexpr unsigned kJanMar = 1 | 4;

struct CalendarCase {
    const char* trap;
    TTriggerRecord trigger;
    const char* onCalendar;
    const char* cron;
};

std::vector<CalendarCase> calendarCases()
{
    TTriggerRecord once = trigger(ttOnce);
    once.beginDate = QDate(2024, 3, 5);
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

QList<QDateTime> systemdElapses(const QString& calendar, const QDateTime& base, int iterations)
{
    const tasktest::AnalyzeResult r =
        systemdAnalyze({QStringLiteral("calendar"), QStringLiteral("--iterations=%1").arg(iterations),
                        QStringLiteral("--base-time=") + base.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), calendar});
    EXPECT_EQ(r.exitCode, 0) << calendar.toStdString() << ": " << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Normalized form: "))) << r.out.toStdString();
    QList<QDateTime> out;
    static const QRegularExpression line(
        QStringLiteral("(?:Next elapse|Iter\\. #\\d+): \\w+ (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"));
    for (auto it = line.globalMatch(r.out); it.hasNext();)
        out << QDateTime::fromString(it.next().captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return out;
}

TEST(TaskCalendar, SystemdAcceptsEveryCalendarAndAgreesOnTheNextThreeRuns)
{
    for (const QDateTime& base : {QDateTime(QDate(2024, 1, 10), QTime(12, 0)), QDateTime(QDate(2025, 2, 28), QTime(7, 30))}) {
        for (const CalendarCase& c : calendarCases()) {
            SCOPED_TRACE(std::string(c.trap) + " from " + base.toString(Qt::ISODate).toStdString());
            const QList<QDateTime> theirs = systemdElapses(OnCalendarText(c.trigger), base, 3);
            QList<QDateTime> ours;
            QDateTime at = base;
            for (int i = 0; i < 3; ++i) {
                const auto next = NextRunOf(c.trigger, at);
                if (!next)
                    break;
                ours << *next;
                at = *next;
            }
            EXPECT_EQ(ours, theirs);
        }
    }
}

TEST(TaskCalendar, RulesCalendarsCannotSay)
{
    // Every 3 days from the begin date, until the end date.
    TTriggerRecord every3 = trigger(ttDaily);
    every3.beginDate = QDate(2024, 3, 1);
    every3.daysInterval = 3;
    every3.hasEndDate = true;
    every3.endDate = QDate(2024, 3, 10);
    EXPECT_EQ(*NextRunOf(every3, QDateTime(QDate(2024, 2, 1), QTime(0, 0))), QDateTime(QDate(2024, 3, 1), QTime(7, 30)));
    EXPECT_EQ(*NextRunOf(every3, QDateTime(QDate(2024, 3, 1), QTime(7, 30))), QDateTime(QDate(2024, 3, 4), QTime(7, 30)));
    EXPECT_EQ(*NextRunOf(every3, QDateTime(QDate(2024, 3, 7), QTime(7, 30))), QDateTime(QDate(2024, 3, 10), QTime(7, 30)));
    EXPECT_FALSE(NextRunOf(every3, QDateTime(QDate(2024, 3, 10), QTime(7, 30))));  // past the end date

    // Every 2 weeks on Monday, counted from the begin date's week (a Wednesday).
    TTriggerRecord biweekly = trigger(ttWeekly, kMon);
    biweekly.beginDate = QDate(2024, 3, 6);
    biweekly.weeksInterval = 2;
    EXPECT_EQ(*NextRunOf(biweekly, QDateTime(QDate(2024, 3, 6), QTime(0, 0))), QDateTime(QDate(2024, 3, 18), QTime(7, 30)));

    // A one-time trigger runs in its own year only (cron's fields repeat every year).
    TTriggerRecord once = trigger(ttOnce);
    once.beginDate = QDate(2024, 3, 5);
    EXPECT_FALSE(NextRunOf(once, QDateTime(QDate(2024, 3, 5), QTime(7, 30))));

    // Unusable triggers never run.
    for (TTriggerRecord t : {trigger(ttWeekly), trigger(ttMonthlyDate, 0, kJanMar), trigger(ttMonthlyDow, kTue, 0)}) {
        EXPECT_FALSE(IsUsableTrigger(t));
        EXPECT_FALSE(NextRunOf(t, QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
    }
    TTriggerRecord off = trigger(ttDaily);
    off.enabled = false;
    EXPECT_FALSE(IsUsableTrigger(off));
}

TEST(TaskCalendar, RunnerChecksWhatTheCalendarFiresFor)
{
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
    const QTime at(7, 30, 5);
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
        EXPECT_EQ(IsDueNow(task, 1, c.now, c.lastStart, &why), c.due) << why.toStdString();
        EXPECT_FALSE(IsDueNow(task, 2, c.now, c.lastStart));  // no such trigger
    }
}

}  // namespace
