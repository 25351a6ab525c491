#pragma once
// Free-standing helpers of the scheduled tasks: texts for day and month bit sets, ISO date-time
// and duration texts, a date and time in fields as a day count, the locale's date and time
// texts of a trigger, the two comparisons of task names and the administrator test. Nothing
// here touches files or other processes; none of it consults the C locale.
//
// Bit sets: days of the week bit 0 = Sunday ... bit 6 = Saturday; months bit 0 = January ...
// bit 11 = December. Durations are ISO 8601 texts ("P1DT2H3M", "PT1H", "PT0S", "P90D").
#include "platform/LocaleSettings.h"

#include <QDateTime>
#include <QString>

// "1, 3, 12" for January, March and December; empty for the empty set.
QString MonthsToText(unsigned months);
// The long names of the set days in the locale, Sunday first, joined by ", ".
QString DaysToText(unsigned days, const LocaleSettings& locale = LocaleSettings::current());

// "YYYY-MM-DDTHH:MM:SS" taken by position (anything after the 19th character, such as a zone
// suffix, is ignored) as a local date and time. The empty text gives an invalid (null) value;
// another text that is not a date and time raises EConvertError naming it.
QDateTime IsoDateTimeToDateTime(const QString& text);
// The inverse for a start boundary: "2024-03-05T07:30:00" (seconds always ":00").
QString DateTimeToIsoText(const QDateTime& value);

// A date and time in its fields, as a system clock hands it over; no field is checked.
struct TTaskSystemTime {
    quint16 year = 0, month = 0, dayOfWeek = 0, day = 0;
    quint16 hour = 0, minute = 0, second = 0, milliseconds = 0;
};
// The moment as a day count from 30 December 1899 (the date-time of spreadsheets and of the
// scheduler's older interface), its fraction the time of day: the days of the years before,
// of the months before in that year (a leap year's when it is one; a month past 12 counts the
// whole year), the day, less 693,594, plus the time over 86,400,000 ms. An all-zero time (a
// task that never ran) gives -693,959.
double TaskTimeToDateTime(const TTaskSystemTime& time);

// True when the user this program runs as is the administrator: the effective user id 0.
bool IsUserAnAdmin();

// "P%dDT%dH%dM", "PT%dH%dM" or "PT%dM" (0 gives "PT0M").
QString MinutesToDuration(unsigned minutes);
// The minutes of an ISO duration: years, months, weeks and days of the date part (a year
// counted as 365 days, a month as 30), hours, minutes and whole minutes of seconds of the part
// after "T". Without a "T" there is no time part: "P1M" is a month, not a minute. A text that
// is no duration counts 0; a sum past the type's range is its largest value.
unsigned DurationToMinutes(const QString& duration);
// The decimal number written by the digits right before position pos (0-based) of the text;
// 0 when no digit stands there.
unsigned DigitsBeforeToInt(const QString& text, qsizetype pos);

// Task names in the user's locale: without regard to case (TaskCompareText) and with regard
// to case (TaskCompareStr); -1, 0 or 1.
int TaskCompareText(const QString& a, const QString& b);
int TaskCompareStr(const QString& a, const QString& b);

// The value by a locale pattern in the program's format letters (see LocaleSettings):
// d dd ddd dddd, m mm mmm mmmm (minutes right after h or hh), yy yyyy, h hh, n nn, s ss,
// AMPM and am/pm, "/" and ":" as the locale's separators, text in double quotes as it stands.
QString FormatLocaleDateTime(const QString& pattern, const QDateTime& value,
                             const LocaleSettings& locale = LocaleSettings::current());
// A run time as the task list shows it (short date and long time), "Never" for a null value.
QString RunTimeText(const QDateTime& value, const LocaleSettings& locale = LocaleSettings::current());
