/*
 * Checks the texts made from durations, dates and SQL time stamps, and the estimate of the time
 * left. Inputs are fixed values, so the expected texts do not depend on the clock; the one call
 * that uses the current time is checked by its length alone. Locale settings are swapped in for a
 * scope where the separator matters.
 */
#include "foundation/UTimeUtil.h"
#include "platform/LocaleSettings.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TimeUtil, FormatElapsedTime)
{
    // Seconds are rounded before they are split, and halves go to the even second: 500 ms gives 0,
    // while 1500 and 2500 both give 2. Rounding carries over, so 3599500 ms becomes one full hour.
    // Hours do not wrap at 24, and negative or NaN input gives zero.
    struct Case {
        double ms;
        const char* expected;
    } cases[] = {
        {0, "00:00:00"},           {3723400, "01:02:03"},   {500, "00:00:00"},     {1500, "00:00:02"},
        {2500, "00:00:02"},        {59400, "00:00:59"},     {59600, "00:01:00"},   {3599500, "01:00:00"},
        {360000000, "100:00:00"},  {-5000, "00:00:00"},     {NAN, "00:00:00"},     {61500, "00:01:02"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatElapsedTime(c.ms), QString::fromLatin1(c.expected)) << c.ms;
}

TEST(TimeUtil, EstimateRemainingTime)
{
    // 25 parts took 10000 ms, or 400 ms each, so the 75 left need 30000 ms.
    EXPECT_DOUBLE_EQ(EstimateRemainingTime(25, 100, 10000), 30000);
    // With nothing done there is no rate to work from, and the estimate is 0.
    EXPECT_DOUBLE_EQ(EstimateRemainingTime(0, 100, 10000), 0);
    EXPECT_DOUBLE_EQ(EstimateRemainingTime(10, 0, 10000), 0);
    EXPECT_DOUBLE_EQ(EstimateRemainingTime(100, 100, 10000), 0);
}

TEST(TimeUtil, ReplaceDateTimePlaceholders)
{
    const QDateTime now(QDate(2024, 3, 7), QTime(9, 5, 4));
    // Names match in any case, so minutes need their own name, mi, beside mm for the month. An
    // unknown name stays in the text with its marks.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"log_#yyyy##mm##dd#_#hh##mi##ss#.txt", "log_20240307_090504.txt"},
        {"#YYYY#-#MM#-#Dd#", "2024-03-07"},
        {"#mi# is minutes, #mm# the month", "05 is minutes, 03 the month"},
        {"#yyyy##yyyy#", "20242024"},
        {"no placeholders", "no placeholders"},
        {"#other#", "#other#"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceDateTimePlaceholders(QString::fromLatin1(c.text), now), QString::fromLatin1(c.expected))
            << c.text;
    const QString live = ReplaceDateTimePlaceholders(QStringLiteral("#yyyy#"));
    EXPECT_EQ(live.size(), 4);
    EXPECT_EQ(ReplaceDateTimePlaceholders(QStringLiteral("plain.txt")), QStringLiteral("plain.txt"));
}

TEST(TimeUtil, DateAndTimeTexts)
{
    LocaleSettings dotted = LocaleSettings::enUS();
    dotted.timeSeparator = u'.';
    // A year below 1000 shows the padding to four digits, and the 678 ms must vanish from the
    // texts.
    const QDateTime v(QDate(987, 1, 2), QTime(3, 4, 5, 678));
    {
        ScopedLocaleSettings us(LocaleSettings::enUS());
        EXPECT_EQ(DateToText(v), QStringLiteral("0987-01-02"));
        EXPECT_EQ(TimeToText(v), QStringLiteral("03:04:05"));
        EXPECT_EQ(DateTimeToText(v), QStringLiteral("0987-01-02 03:04:05"));
    }
    ScopedLocaleSettings scoped(dotted);
    EXPECT_EQ(DateTimeToText(v), QStringLiteral("0987-01-02 03.04.05"));
}

TEST(TimeUtil, SqlTimeStampTexts)
{
    TSQLTimeStamp ts;
    ts.Year = 2024;
    ts.Month = 2;
    ts.Day = 29;
    ts.Hour = 23;
    ts.Minute = 59;
    ts.Second = 58;
    struct Case {
        quint32 fractions;
        const char* expected;
    } cases[] = {{5, "2024-02-29 23:59:58.005"}, {0, "2024-02-29 23:59:58.000"}, {999, "2024-02-29 23:59:58.999"}};
    for (const Case& c : cases) {
        ts.Fractions = c.fractions;
        EXPECT_EQ(SQLTimeStampToText(ts), QString::fromLatin1(c.expected));
    }

    TSQLTimeStampOffset o;
    o.Year = 2024;
    o.Month = 1;
    o.Day = 1;
    o.Hour = 12;
    o.Fractions = 50;
    struct OffsetCase {
        // Hour and minute both carry the sign, so -30 minutes beside hour 0 must still print as
        // -00:30.
        qint16 h, m;
        const char* expected;
    } offsets[] = {
        {-5, -30, "2024-01-01 12:00:00.050 -05:30"},
        {5, 30, "2024-01-01 12:00:00.050 +05:30"},
        {0, -30, "2024-01-01 12:00:00.050 -00:30"},
        {0, 0, "2024-01-01 12:00:00.050 +00:00"},
    };
    for (const OffsetCase& c : offsets) {
        o.TimeZoneHour = c.h;
        o.TimeZoneMinute = c.m;
        EXPECT_EQ(SQLTimeStampOffsetToText(o), QString::fromLatin1(c.expected));
    }
}
