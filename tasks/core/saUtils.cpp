/*
 * Converts schedule values between stored forms and text: bit sets to lists, dates to and from ISO
 * text, minutes to and from durations, and format patterns to locale text. It also holds the text
 * comparisons and the administrator check. The functions keep no state between calls, and the
 * locale for names and patterns is passed in, while comparisons use Qt's default locale. Parsing
 * differs in strictness: a malformed ISO date raises EConvertError, whereas a duration skips
 * letters it does not know.
 */
#include "tasks/core/saUtils.h"

#include "platform/Exceptions.h"
#include "platform/SystemInfo.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <limits>

QString MonthsToText(unsigned months)
{
    // Bit 0 is month 1, so 0x805 gives "1, 3, 12" and an empty set gives an empty text.
    QString out;
    for (int i = 1; i <= 12; ++i) {
        if (months & (1u << (i - 1))) {
            if (!out.isEmpty())
                out += QStringLiteral(", ");
            out += QString::number(i);
        }
    }
    return out;
}

QString DaysToText(unsigned days, const LocaleSettings& locale)
{
    QString out;
    // Bit 0 is the first name in the list, Sunday, so 0x22 gives Monday and Friday. A list that is
    // too short falls back to the English names.
    for (int i = 0; i < 7; ++i) {
        if (days & (1u << i)) {
            if (!out.isEmpty())
                out += QStringLiteral(", ");
            out += i < locale.longDayNames.size() ? locale.longDayNames[i] : LocaleSettings::enUS().longDayNames[i];
        }
    }
    return out;
}

QDateTime IsoDateTimeToDateTime(const QString& text)
{
    // Empty text means no date and yields an invalid QDateTime, not an error.
    if (text.isEmpty())
        return {};
    const auto fail = [&]() -> QDateTime {
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    };
    // The length is tested first because the later tests and reads index up to position 18.
    // Whatever follows the seconds, such as a fraction or "Z", is ignored, and the result is local
    // time.
    if (text.size() < 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
        text[16] != u':')
        return fail();
    const auto number = [&](int from, int count) {
        bool ok = true;
        for (int i = from; i < from + count; ++i)
            ok = ok && text[i] >= u'0' && text[i] <= u'9';
        return ok ? text.mid(from, count).toInt() : -1;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!date.isValid() || !time.isValid())
        return fail();
    return QDateTime(date, time);
}

QString DateTimeToIsoText(const QDateTime& value)
{
    // Seconds are cut, not rounded: 07:08:59 is written as 07:08:00.
    return value.date().toString(QStringLiteral("yyyy-MM-dd")) + u'T' +
           value.time().toString(QStringLiteral("HH:mm")) + QStringLiteral(":00");
}

// Counts days from 30 December 1899, with the time of day as the fraction: noon on 1 January 1900
// gives 2.5.
double TaskTimeToDateTime(const TTaskSystemTime& time)
{
    static constexpr int monthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                             {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
    const int year = time.year;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    quint16 d = time.day;  // 16 bits, as the record's fields
    // Turns the day of the month into the day of the year: 1 March 2024 becomes 1 + 31 + 29 = 61.
    // The bound on m keeps a month above 12 from reading past the table.
    for (int m = 1; m < time.month && m <= 12; ++m)
        d = quint16(d + monthDays[leap][m - 1]);
    // Days of the full years before this one, leap days included; 693594 shifts the count so that
    // 30 December 1899 is 0.
    const qint64 y = year - 1;
    const qint64 days = y * 365 + y / 4 - y / 100 + y / 400 + d - 693594;
    const qint64 ms = qint64(time.hour) * 3600000 + qint64(time.minute) * 60000 + qint64(time.second) * 1000 +
                      time.milliseconds;
    return double(days) + double(ms) / 86400000.0;
}

bool IsUserAnAdmin()
{
    return runsAsRoot();
}

QString MinutesToDuration(unsigned minutes)
{
    // 1500 minutes split into 1 day, 1 hour and 0 minutes, written "P1DT1H0M". Units below the
    // largest are written even when zero, and 0 minutes gives "PT0M".
    const unsigned days = minutes / 1440, hours = (minutes % 1440) / 60, mins = (minutes % 1440) % 60;
    if (days > 0)
        return QStringLiteral("P%1DT%2H%3M").arg(days).arg(hours).arg(mins);
    if (hours > 0)
        return QStringLiteral("PT%1H%2M").arg(hours).arg(mins);
    return QStringLiteral("PT%1M").arg(mins);
}

unsigned DigitsBeforeToInt(const QString& text, qsizetype pos)
{
    unsigned value = 0, scale = 1;
    // Reads leftward from the character before pos, each digit worth ten times the last. For "90M"
    // and pos 2 it takes 0, then 90; with no digit there the result is 0.
    for (qsizetype i = pos - 1; i >= 0 && i < text.size() && text[i] >= u'0' && text[i] <= u'9'; --i) {
        value += scale * unsigned(text[i].unicode() - u'0');
        scale *= 10;
    }
    return value;
}

unsigned DurationToMinutes(const QString& duration)
{
    // The split decides what "M" means: "P1M" is a month, 43200 minutes, while "PT1M" is one
    // minute.
    const qsizetype t = duration.indexOf(u'T');
    // Without "T" the whole text after "P" is the date part and there is no time part.
    const QString datePart = t < 0 ? duration.mid(1) : duration.mid(1, t - 1);
    const QString timePart = t < 0 ? QString() : duration.mid(t + 1);
    // A month and a year have no fixed length; a task counts them as 30 and 365 days, so that
    // "delete a month after the last run" never becomes "at once".
    quint64 minutes = 0;
    // Starts at 1 because a unit letter needs a digit before it. Digits reach the default case and
    // are read only when their letter comes up.
    for (qsizetype i = 1; i < datePart.size(); ++i) {
        const quint64 n = DigitsBeforeToInt(datePart, i);
        switch (datePart[i].unicode()) {
        case u'Y': minutes += n * 365 * 1440; break;
        case u'M': minutes += n * 30 * 1440; break;
        case u'W': minutes += n * 7 * 1440; break;
        case u'D': minutes += n * 1440; break;
        default: break;
        }
    }
    // Seconds are summed apart and only full minutes count: "PT90S" adds 1, "PT59S" adds 0.
    quint64 seconds = 0;
    for (qsizetype i = 1; i < timePart.size(); ++i) {
        const quint64 n = DigitsBeforeToInt(timePart, i);
        switch (timePart[i].unicode()) {
        case u'H': minutes += n * 60; break;
        case u'M': minutes += n; break;
        case u'S': seconds += n; break;
        default: break;
        }
    }
    minutes += seconds / 60;
    // The sum is kept in 64 bits and capped here, so a huge duration becomes the largest unsigned
    // value instead of wrapping to a small one.
    return unsigned(std::min<quint64>(minutes, std::numeric_limits<unsigned>::max()));
}

namespace {

int compareWith(const QString& a, const QString& b, Qt::CaseSensitivity cs)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(cs);
    int r = collator.compare(a, b);
    if (r == 0 && cs == Qt::CaseSensitive && a != b)
        r = QString::compare(a, b, Qt::CaseSensitive);  // a collation that ignores the difference
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

int TaskCompareText(const QString& a, const QString& b)
{
    // A result of 0 does not mean identical texts, since they may differ in case.
    return compareWith(a, b, Qt::CaseInsensitive);
}

int TaskCompareStr(const QString& a, const QString& b)
{
    // Here 0 means identical texts, because compareWith breaks a collation tie by comparing the
    // characters.
    return compareWith(a, b, Qt::CaseSensitive);
}

QString FormatLocaleDateTime(const QString& pattern, const QDateTime& value, const LocaleSettings& locale)
{
    const QDate date = value.date();
    const QTime time = value.time();
    // Settled before the loop, since the hour usually stands ahead of its marker in the pattern.
    const bool twelveHours = pattern.contains(QStringLiteral("ampm"), Qt::CaseInsensitive) ||
                             pattern.contains(QStringLiteral("am/pm"), Qt::CaseInsensitive);
    const auto name = [](const QStringList& list, int index, const QStringList& fallback) {
        return index >= 0 && index < list.size() ? list[index] : fallback.value(index);
    };
    const LocaleSettings us = LocaleSettings::enUS();
    QString out;
    // Tells minutes from months for "m": set by an hour, cleared by the next other letter field.
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const QChar lower = c.toLower();
        qsizetype run = 1;
        // Only letters form runs, whatever their case; any other character is handled singly.
        while (i + run < pattern.size() && pattern[i + run].toLower() == lower && lower.isLetter())
            ++run;
        // Has to come before the letter branches, which would take the "m" of the marker for a
        // month or a minute.
        if (pattern.mid(i, 4).compare(QStringLiteral("ampm"), Qt::CaseInsensitive) == 0 ||
            pattern.mid(i, 5).compare(QStringLiteral("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? locale.timeAMString : locale.timePMString;
            i += pattern.mid(i, 4).compare(QStringLiteral("ampm"), Qt::CaseInsensitive) == 0 ? 4 : 5;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            // Quoted text is copied without its quotes; if the closing quote is absent, it runs to
            // the end of the pattern.
            qsizetype end = pattern.indexOf(c, i + 1);
            if (end < 0)
                end = pattern.size();
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        // Qt numbers Sunday 7 while the name lists start with it, hence the remainder by 7.
        if (lower == u'd') {
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += two(date.day());
            else
                out += name(run == 3 ? locale.shortDayNames : locale.longDayNames, date.dayOfWeek() % 7,
                            run == 3 ? us.shortDayNames : us.longDayNames);
        } else if (lower == u'm' && afterHour && run <= 2) {
            // In "h:mm" the "mm" is minutes, in "mm/dd" the month. Three or more letters name the
            // month even after an hour.
            out += run == 1 ? QString::number(time.minute()) : two(time.minute());
        } else if (lower == u'm') {
            if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += two(date.month());
            else
                out += name(run == 3 ? locale.shortMonthNames : locale.longMonthNames, date.month() - 1,
                            run == 3 ? us.shortMonthNames : us.longMonthNames);
        } else if (lower == u'y') {
            out += run <= 2 ? two(date.year() % 100) : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        } else if (lower == u'h') {
            int h = time.hour();
            // On the twelve-hour clock 0 and 12 both show as 12, and 15 as 3.
            if (twelveHours)
                h = h % 12 == 0 ? 12 : h % 12;
            out += run == 1 ? QString::number(h) : two(h);
        } else if (lower == u'n') {
            out += run == 1 ? QString::number(time.minute()) : two(time.minute());
        } else if (lower == u's') {
            out += run == 1 ? QString::number(time.second()) : two(time.second());
        } else if (c == u'/') {
            out += locale.dateSeparator;
        } else if (c == u':') {
            out += locale.timeSeparator;
        } else {
            out += pattern.mid(i, run);
        }
        // Separators leave the flag alone, so the colon in "h:mm" does not cut the minutes off
        // from their hour.
        if (lower.isLetter())
            afterHour = lower == u'h';
        i += run;
    }
    return out;
}

QString RunTimeText(const QDateTime& value, const LocaleSettings& locale)
{
    // An invalid time stands for a run that has not happened, so it gets a word instead of a
    // formatted date.
    if (!value.isValid())
        return QStringLiteral("Never");
    return FormatLocaleDateTime(locale.shortDateFormat, value, locale) + u' ' +
           FormatLocaleDateTime(locale.longTimeFormat, value, locale);
}
