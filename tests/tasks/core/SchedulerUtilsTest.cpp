// Texts of bit sets, ISO dates and durations, a task time as a day count, the administrator
// test, locale date texts and the name comparisons.
#include "tasks/core/saUtils.h"

#include "foundation/UDateTimeValue.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(SchedulerUtils, MonthAndDayTexts)
{
    EXPECT_EQ(MonthsToText(1u | 4u | 2048u), QStringLiteral("1, 3, 12"));
    EXPECT_EQ(MonthsToText(0), QString());
    EXPECT_EQ(DaysToText(1u | 64u, LocaleSettings::enUS()), QStringLiteral("Sunday, Saturday"));
    LocaleSettings german = LocaleSettings::enUS();
    german.longDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    EXPECT_EQ(DaysToText(2u | 32u, german), QStringLiteral("Montag, Freitag"));
}

TEST(SchedulerUtils, DurationTables)
{
    struct Case {
        unsigned minutes;
        const char* text;
    };
    const Case toText[] = {
        {0, "PT0M"}, {59, "PT59M"}, {60, "PT1H0M"}, {1440, "P1DT0H0M"}, {1563, "P1DT2H3M"},
    };
    for (const Case& c : toText)
        EXPECT_EQ(MinutesToDuration(c.minutes), QString::fromLatin1(c.text)) << c.minutes;

    const Case toMinutes[] = {
        {1563, "P1DT2H3M"},
        {60, "PT1H"},
        {0, "PT0S"},
        {1, "PT90S"},               // whole minutes of seconds
        {30 * 1440, "P1M"},         // trap: a month, not a minute (no time part), counted as 30 days
        {2, "P0MT2M"},              // the same letter after "T" is minutes
        {365 * 1440 + 7 * 1440, "P1Y1W"},
        {4294967295u, "P99999Y"},   // past the range: the largest value, never a wrapped small one
        {1, "PT1M"},                // the minute after "T"
        {1440, "P1D"},              // a date part without a time part still counts its days
        {90 * 1440, "P90D"},        // the delete-after time of the properties form
        {12 * 60, "PT12H"},
        {0, ""},
        {0, "Immediately"},
    };
    for (const Case& c : toMinutes)
        EXPECT_EQ(DurationToMinutes(QString::fromLatin1(c.text)), c.minutes) << c.text;

    EXPECT_EQ(DigitsBeforeToInt(QStringLiteral("P12D"), 3), 12u);
    EXPECT_EQ(DigitsBeforeToInt(QStringLiteral("PD"), 1), 0u);
}

TEST(SchedulerUtils, TaskTimeAsADayCount)
{
    // The oracle: the one calendar of the program, counted from 30 December 1899.
    const auto serial = [](int y, int m, int d, qint64 ms) {
        return double(TDateTimeValue::DaysFromCivil(y, m, d) - TDateTimeValue::DaysFromCivil(1899, 12, 30)) +
               double(ms) / 86400000.0;
    };
    const struct {
        const char* trap;
        TTaskSystemTime time;
        double expected;
    } cases[] = {
        {"a morning", {2024, 3, 2, 5, 7, 30, 15, 0}, serial(2024, 3, 5, (7 * 3600 + 30 * 60 + 15) * 1000LL)},
        {"day 0 of the count", {1899, 12, 6, 30, 0, 0, 0, 0}, 0.0},
        {"a leap day's last millisecond", {2000, 2, 2, 29, 23, 59, 59, 999}, serial(2000, 2, 29, 86399999)},
        {"March of a leap year counts 29 February", {2024, 3, 0, 1, 0, 0, 0, 0}, serial(2024, 3, 1, 0)},
        {"1900 is no leap year", {1900, 3, 0, 1, 12, 0, 0, 0}, serial(1900, 3, 1, 12 * 3600000LL)},
        {"before the count: negative", {1600, 3, 0, 1, 0, 0, 0, 0}, serial(1600, 3, 1, 0)},
        {"the last day", {9999, 12, 5, 31, 0, 0, 0, 0}, serial(9999, 12, 31, 0)},
        {"the day of week is not read", {2024, 3, 6, 5, 0, 0, 0, 0}, serial(2024, 3, 5, 0)},
        {"a task that never ran: all zero", {}, -693959.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TaskTimeToDateTime(c.time), c.expected) << c.trap;
}

TEST(SchedulerUtils, TheAdministratorIsTheEffectiveUserIdZero)
{
    // Asked in a child that takes the user id given (only root may take another one).
    const auto askAs = [](uid_t uid) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::geteuid() != uid && ::setresuid(uid, uid, uid) != 0)
                ::_exit(3);
            ::_exit(IsUserAnAdmin() ? 1 : 0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const struct {
        const char* who;
        uid_t uid;
        int answer;  // 1 an administrator, 0 not
    } cases[] = {
        {"root", 0, 1},
        {"nobody", 65534, 0},
        {"a user", 1000, 0},
    };
    for (const auto& c : cases) {
        if (::geteuid() != 0 && c.uid != ::geteuid())
            continue;  // only root can become another user
        EXPECT_EQ(askAs(c.uid), c.answer) << c.who;
    }
    EXPECT_EQ(IsUserAnAdmin(), ::geteuid() == 0);
}

TEST(SchedulerUtils, IsoDateTimes)
{
    EXPECT_EQ(IsoDateTimeToDateTime(QStringLiteral("2024-03-05T07:30:15+01:00")),
              QDateTime(QDate(2024, 3, 5), QTime(7, 30, 15)));
    EXPECT_FALSE(IsoDateTimeToDateTime(QString()).isValid());
    for (const char* bad : {"2024-13-05T07:30:15", "2024-03-05 07:30:15", "yesterday", "2024-03-05"}) {
        try {
            IsoDateTimeToDateTime(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(bad))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(DateTimeToIsoText(QDateTime(QDate(2024, 3, 5), QTime(7, 30, 59))), QStringLiteral("2024-03-05T07:30:00"));
}

TEST(SchedulerUtils, NameComparisons)
{
    EXPECT_EQ(TaskCompareText(QStringLiteral("backup"), QStringLiteral("Backup")), 0);
    EXPECT_EQ(TaskCompareText(QStringLiteral("apple"), QStringLiteral("Banana")), -1);
    EXPECT_EQ(TaskCompareText(QStringLiteral("Zebra"), QStringLiteral("apple")), 1);
    EXPECT_NE(TaskCompareStr(QStringLiteral("backup"), QStringLiteral("Backup")), 0);
    EXPECT_EQ(TaskCompareStr(QStringLiteral("Backup"), QStringLiteral("Backup")), 0);
}

TEST(SchedulerUtils, LocaleDateAndTimeTexts)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(19, 7, 9));
    const LocaleSettings us = LocaleSettings::enUS();
    EXPECT_EQ(FormatLocaleDateTime(us.shortDateFormat, t, us), QStringLiteral("3/5/2024"));
    EXPECT_EQ(FormatLocaleDateTime(us.shortTimeFormat, t, us), QStringLiteral("7:07 PM"));
    EXPECT_EQ(FormatLocaleDateTime(us.longTimeFormat, t, us), QStringLiteral("7:07:09 PM"));
    LocaleSettings de = us;
    de.dateSeparator = u'.';
    de.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    de.shortTimeFormat = QStringLiteral("hh:nn");
    EXPECT_EQ(FormatLocaleDateTime(de.shortDateFormat, t, de), QStringLiteral("05.03.2024"));
    EXPECT_EQ(FormatLocaleDateTime(de.shortTimeFormat, t, de), QStringLiteral("19:07"));
    EXPECT_EQ(FormatLocaleDateTime(QStringLiteral("dddd, mmmm d \"at\" hh:mm"), t, us),
              QStringLiteral("Tuesday, March 5 at 19:07"));
    EXPECT_EQ(RunTimeText(QDateTime(), us), QStringLiteral("Never"));
    EXPECT_EQ(RunTimeText(t, us), QStringLiteral("3/5/2024 7:07:09 PM"));
}

}  // namespace
