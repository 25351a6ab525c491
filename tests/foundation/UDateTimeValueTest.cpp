/*
 * Checks the conversion between spreadsheet serial numbers, civil dates and ISO text, for both the
 * 1900 and the 1904 date system. FromSerial splits a serial into days and microseconds, which the
 * formatting methods then append to a string. The 1900 system counts a 29 February 1900 that never
 * existed, so days 0 and 60 can be shown as a sheet shows them but yield no date. Tables fix the
 * edges, and loops then compare the conversions with each other and with QDate.
 */
#include "foundation/UDateTimeValue.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cmath>
#include <limits>

namespace {

QString iso(const TDateTimeValue& v)
{
    QString out;
    v.AppendIso(out);  // serials carry no offset
    return out;
}

}  // namespace

TEST(DateTimeValue, SerialsOfBothDateSystems)
{
    // A refused serial makes FromSerial return false, whereas days 0 and 60 succeed with a time
    // and no date. In the carry row the serial is 1e-12 of a day short of 1, about 0.09
    // microseconds, so rounding reaches a full day and must move on to day 1 at midnight. The 1904
    // row matches the 1900 one because 43538 + 1462 = 45000.
    struct Case {
        double serial;
        bool date1904;
        const char* expected;  // nullptr: refused
        const char* trap;
    } cases[] = {
        {1, false, "1900-01-01 00:00:00", "day 1 of the 1900 system"},
        {59, false, "1900-02-28 00:00:00", "last day before the fictitious leap day"},
        {60, false, "00:00:00", "1900-02-29 does not exist: no date"},
        {61, false, "1900-03-01 00:00:00", "days after it count from 1899-12-30"},
        {0, false, "00:00:00", "day 0 (1900-01-00) is no date"},
        {0.75, false, "18:00:00", "a time-only cell"},
        {45000.3125, false, "2023-03-15 07:30:00", "a date and time"},
        {0.999999999999, false, "1900-01-01 00:00:00", "rounding to the microsecond carries into day 1"},
        {45000 + 1.5 / 86400e3, false, "2023-03-15 00:00:00.001500", "a fraction of a millisecond"},
        {0, true, "1904-01-01 00:00:00", "day 0 of the 1904 system"},
        {43538, true, "2023-03-15 00:00:00", "the 1904 system is 1462 days behind"},
        {2958465, false, "9999-12-31 00:00:00", "the last day"},
        {2958466, false, nullptr, "past 9999-12-31"},
        {-1, false, nullptr, "negative"},
        {std::numeric_limits<double>::quiet_NaN(), false, nullptr, "not a number"},
        {std::numeric_limits<double>::infinity(), false, nullptr, "infinite"},
    };
    for (const Case& c : cases) {
        TDateTimeValue v;
        const bool ok = TDateTimeValue::FromSerial(c.serial, c.date1904, v);
        if (!c.expected) {
            EXPECT_FALSE(ok) << c.trap;
            // The output value is not looked at after a refusal.
            continue;
        }
        ASSERT_TRUE(ok) << c.trap;
        EXPECT_EQ(iso(v), QString::fromLatin1(c.expected)) << c.trap;
    }
}

TEST(DateTimeValue, WholeSecondsOfPresentDaySerialsStayWhole)
{
    // A serial written for a whole second comes back as that second: as the nearest double
    // (the scaling must not add the product's rounding to the serial's own), and as the 16
    // significant digits some workbook writers store (08:16:10 written 45292.34456018519 lies
    // 0.6 microseconds past the second).
    for (const double day : {45292.0, 60000.0, 2958000.0, 1.0}) {
        // A step of 97 seconds shares no factor with 60, so the samples pass through every second
        // of the minute without testing all 86400.
        for (int s = 0; s < 86400; s += 97) {
            const double serial = day + s / 86400.0;
            for (const double stored : {serial, QString::number(serial, 'g', 16).toDouble()}) {
                TDateTimeValue v;
                ASSERT_TRUE(TDateTimeValue::FromSerial(stored, false, v));
                // Near day 2958000 neighbouring doubles lie about 40 microseconds apart, so
                // rounding to the nearest microsecond alone would miss the whole second. The
                // comparison is exact on purpose.
                ASSERT_EQ(v.Micros, qint64(s) * 1000000) << qint64(day) << " " << s;
            }
        }
    }
    // Below a day the serial holds microseconds, and they are kept.
    TDateTimeValue v;
    // Half a day is 43200000000 microseconds, and the extra 3 must survive. Doubles are fine
    // enough at this size to hold them, so snapping to whole seconds must not reach this far.
    ASSERT_TRUE(TDateTimeValue::FromSerial(0.5 + 3e-6 / 86400, false, v));
    EXPECT_EQ(v.Micros, 43200000003);
}

TEST(DateTimeValue, SerialDaysAsSpreadsheetsShowThem)
{
    struct Case {
        qint64 serialDay;
        bool date1904;
        const char* shown;  // yyyy-mm-dd as the sheet shows it
        const char* weekday;
        const char* trap;
    } cases[] = {
        {0, false, "1900-01-00", "Sat", "day 0 of the 1900 system shown as the 0th of January"},
        {1, false, "1900-01-01", "Sun", "the 1900 system counts 1900-01-01 a Sunday"},
        {59, false, "1900-02-28", "Tue", "the last real day before the leap day"},
        {60, false, "1900-02-29", "Wed", "the fictitious leap day"},
        {61, false, "1900-03-01", "Thu", "the real calendar from here on"},
        {45000, false, "2023-03-15", "Wed", "a present-day serial"},
        {2958465, false, "9999-12-31", "Fri", "the last day of the 1900 system"},
        {0, true, "1904-01-01", "Fri", "day 0 of the 1904 system is a date"},
        {43538, true, "2023-03-15", "Wed", "the 1904 system is 1462 days behind"},
        {2957003, true, "9999-12-31", "Fri", "the last day of the 1904 system"},
    };
    // Index 0 is Sunday. In the 1900 rows the weekday equals (serialDay + 6) % 7, with no jump at
    // the fictitious day: day 60 gives 66 % 7 = 3, Wednesday.
    static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (const Case& c : cases) {
        int y = 0, m = 0, d = 0;
        TDateTimeValue::ShownDateOfSerialDay(c.serialDay, c.date1904, y, m, d);
        EXPECT_EQ(QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0')),
                  QString::fromLatin1(c.shown))
            << c.trap;
        EXPECT_STREQ(names[TDateTimeValue::WeekdayOfSerialDay(c.serialDay, c.date1904)], c.weekday) << c.trap;
    }
    // The two limits name the same date, 9999-12-31, and so differ by 1462.
    EXPECT_EQ(TDateTimeValue::LastSerialDay(false), 2958465);
    EXPECT_EQ(TDateTimeValue::LastSerialDay(true), 2957003);
    // The plain count runs from 1899-12-30 without the fictitious leap day and accepts negative
    // days. Its day 1 is 1899-12-31, while FromSerial reads serial 1 as 1900-01-01.
    EXPECT_EQ(TDateTimeValue::DaysFromPlainSerialDay(1), TDateTimeValue::DaysFromCivil(1899, 12, 31));
    EXPECT_EQ(TDateTimeValue::DaysFromPlainSerialDay(-1), TDateTimeValue::DaysFromCivil(1899, 12, 29));

    // Every real day of both systems: the civil date goes back to its serial day, the days
    // agree with FromSerial, and from 1900-03-01 on the weekday is the real one (oracle: QDate).
    for (const bool date1904 : {false, true}) {
        // Days below 800 are taken one by one, which covers the days around the fictitious leap
        // day. After that the stride of 997 is no multiple of 7, so the samples still fall on all
        // weekdays.
        for (qint64 serialDay = 0; serialDay <= TDateTimeValue::LastSerialDay(date1904); serialDay += serialDay < 800 ? 1 : 997) {
            qint64 days = 0;
            const bool isDate = TDateTimeValue::DaysFromSerialDay(serialDay, date1904, days);
            TDateTimeValue v;
            ASSERT_TRUE(TDateTimeValue::FromSerial(double(serialDay), date1904, v));
            ASSERT_EQ(v.HasDate, isDate) << serialDay << " " << date1904;
            if (!isDate) {
                // Days 0 and 60 of the 1900 system are the only ones allowed to have no date.
                EXPECT_TRUE(!date1904 && (serialDay == 0 || serialDay == 60)) << serialDay;
                continue;
            }
            ASSERT_EQ(v.Days, days);
            int y = 0, m = 0, d = 0;
            TDateTimeValue::ShownDateOfSerialDay(serialDay, date1904, y, m, d);
            ASSERT_EQ(TDateTimeValue::SerialDayFromCivil(y, m, d, date1904), serialDay) << y << "-" << m << "-" << d;
            // QDate numbers Monday 1 to Sunday 7, and % 7 turns Sunday into 0. Earlier 1900 days
            // are left out because their shown weekday is one behind the calendar: day 1 counts as
            // Sunday, but 1900-01-01 was a Monday.
            if (date1904 || serialDay >= 61)
                ASSERT_EQ(TDateTimeValue::WeekdayOfSerialDay(serialDay, date1904), QDate(y, m, d).dayOfWeek() % 7)
                    << serialDay << " " << date1904;
        }
    }
    // Dates before a system's day 0 count backwards from it.
    EXPECT_EQ(TDateTimeValue::SerialDayFromCivil(1899, 12, 30, false), -1);
    // Day 0 here is 1904-01-01 itself, whereas the 1900 system has its day 0 on 1899-12-31.
    EXPECT_EQ(TDateTimeValue::SerialDayFromCivil(1903, 12, 31, true), -1);
}

TEST(DateTimeValue, CivilDaysAndOffsets)
{
    // Days count from 1970-01-01. The ends of the list are 0001-01-01 and 9999-12-31, and 11016 is
    // the leap day 2000-02-29.
    for (qint64 days : {-719162LL, -1LL, 0LL, 1LL, 11016LL, 19431LL, 2932896LL}) {
        int y = 0, m = 0, d = 0;
        TDateTimeValue::CivilFromDays(days, y, m, d);
        EXPECT_EQ(TDateTimeValue::DaysFromCivil(y, m, d), days);
    }
    EXPECT_EQ(TDateTimeValue::DaysFromCivil(1970, 1, 1), 0);
    EXPECT_TRUE(TDateTimeValue::IsValidCivil(2024, 2, 29));
    EXPECT_FALSE(TDateTimeValue::IsValidCivil(2023, 2, 29));
    // A century year is a leap year only if 400 divides it, so 1900 is refused here although the
    // 1900 date system shows that day.
    EXPECT_FALSE(TDateTimeValue::IsValidCivil(1900, 2, 29));
    EXPECT_TRUE(TDateTimeValue::IsValidCivil(2000, 2, 29));
    EXPECT_FALSE(TDateTimeValue::IsValidCivil(2023, 4, 31));
    EXPECT_FALSE(TDateTimeValue::IsValidCivil(0, 1, 1));

    TDateTimeValue v;
    v.HasDate = v.HasTime = v.HasOffset = true;
    v.Days = TDateTimeValue::DaysFromCivil(2023, 3, 15);
    v.Micros = (7 * 3600 + 30 * 60) * 1000000LL;
    // The sign covers hours and minutes together: -19800 seconds prints as -05:30. The offset is
    // written after the time and does not shift it.
    v.OffsetSeconds = -(5 * 3600 + 30 * 60);
    QString out;
    v.AppendIsoTimestamp(out, true);
    EXPECT_EQ(out, QStringLiteral("2023-03-15 07:30:00-05:30"));
    // The method appends, so the earlier text has to be cleared first.
    out.clear();
    v.AppendIsoTimestamp(out, false);
    EXPECT_EQ(out, QStringLiteral("2023-03-15 07:30:00"));
}
