/*
 * Reads a duration from a serial or a text into days, microseconds and one shared sign, and writes
 * it back as interval text. The text readers share one index, which each moves past what it
 * consumed, so FromText can chain them and readClock can insist that the text ends where it stops.
 * Both From functions clear the result first and set the sign only for a duration that is not
 * zero, so "-00:00:00" is never written from their results.
 */
#include "foundation/UDurationValue.h"

#include "foundation/UDateTimeValue.h"

#include <charconv>
#include <cmath>

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads up to `most` digits at i (at least one); false when there are none or more.
bool readNumber(QStringView t, qsizetype& i, int most, qint64& value)
{
    const qsizetype from = i;
    value = 0;
    while (i < t.size() && isDigit(t[i])) {
        value = value * 10 + (t[i].unicode() - u'0');
        ++i;
    }
    // The whole run of digits is consumed before its length is judged, so ten digits under a limit
    // of 9 fail instead of leaving one for the next reader.
    return i > from && i - from <= most;
}

// True only for "-"; a "+" is consumed as well, and without a sign i stays put.
bool readSign(QStringView t, qsizetype& i)
{
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        return t[i++] == u'-';
    return false;
}

// Exactly two digits below 60 at i.
bool readSixty(QStringView t, qsizetype& i, qint64& value)
{
    if (i + 2 > t.size() || !isDigit(t[i]) || !isDigit(t[i + 1]))
        return false;
    value = (t[i].unicode() - u'0') * 10 + (t[i + 1].unicode() - u'0');
    i += 2;
    return value < 60;
}

// ":MM[:SS[.f]]" at i after the hours, to the end of t.
bool readClock(QStringView t, qsizetype& i, qint64 hours, qint64& micros, const char*& reason)
{
    reason = "hours:minutes[:seconds] takes two digits below 60 for the minutes and seconds";
    qint64 minutes = 0, seconds = 0, fraction = 0;
    if (i >= t.size() || t[i] != u':' || !readSixty(t, ++i, minutes))
        return false;
    if (i < t.size() && t[i] == u':') {
        if (!readSixty(t, ++i, seconds))
            return false;
        if (i < t.size() && t[i] == u'.') {
            const qsizetype from = ++i;
            if (!readNumber(t, i, 6, fraction)) {
                reason = "the seconds' fraction takes 1 to 6 digits";
                return false;
            }
            // Scales the fraction to microseconds by its digit count: ".5" is read as 5 and
            // multiplied by ten five times, giving 500000.
            for (qsizetype k = i - from; k < 6; ++k)
                fraction *= 10;
        }
    }
    if (i != t.size()) {
        reason = "it does not end after the seconds";
        return false;
    }
    // "90:30" gives 5430 minutes, or 325800000000 microseconds. The callers' limit of nine hour
    // digits keeps this near 3.6e18 at most, within qint64.
    micros = ((hours * 60 + minutes) * 60 + seconds) * kMicrosPerSecond + fraction;
    return true;
}

}  // namespace

bool TDurationValue::FromSerial(double serial, TDurationValue& out)
{
    out = TDurationValue();
    if (!std::isfinite(serial) || std::fabs(serial) > TDateTimeValue::MaxSerial)
        return false;
    // The magnitude is split and the sign kept apart: -1.5 becomes 1 day and 43200000000
    // microseconds, Negative.
    TDateTimeValue::SplitSerial(std::fabs(serial), out.Days, out.Micros);
    out.Negative = serial < 0 && (out.Days != 0 || out.Micros != 0);
    return true;
}

// After false, `out` may still hold parts already read, such as the days before a bad clock, so
// use it only on true.
bool TDurationValue::FromText(QStringView text, TDurationValue& out, QString* why)
{
    out = TDurationValue();
    const char* reason = "it is no hours:minutes[:seconds], no number of days, nor the two";
    // Captures `reason` by reference, so it reports the text in force when it is called, including
    // one readClock has set.
    const auto fail = [&] {
        if (why)
            *why = QString::fromLatin1(reason);
        return false;
    };
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].isSpace())
        ++from;
    while (to > from && text[to - 1].isSpace())
        --to;
    const QStringView t = text.mid(from, to - from);
    qsizetype i = 0;
    const bool negative = readSign(t, i);
    qint64 number = 0;
    const qsizetype digits = i;
    // Whether these are hours or days is not known yet, so the wider limit of nine applies; the
    // days' own limit is checked once "day" is seen.
    if (!readNumber(t, i, 9, number))
        return fail();
    if (i < t.size() && t[i] == u':') {
        if (!readClock(t, i, number, out.Micros, reason))
            return fail();
        out.Negative = negative && out.Micros != 0;
        return true;
    }
    // "N day(s)", then maybe the clock.
    qsizetype k = i;
    while (k < t.size() && t[k].isSpace())
        ++k;
    // A bare number ends here too, as nothing follows it that could name its unit.
    if (!t.mid(k).startsWith(QLatin1String("day"), Qt::CaseInsensitive))
        return fail();
    if (i - digits > 7) {
        reason = "a number of days takes up to 7 digits";
        return fail();
    }
    out.Days = number;
    k += 3;
    if (k < t.size() && (t[k] == u's' || t[k] == u'S'))
        ++k;
    if (k < t.size()) {
        const qsizetype clock = k;
        while (k < t.size() && t[k].isSpace())
            ++k;
        // At least one blank must part the days from the clock: "2 days03:00" is refused.
        if (k == clock)
            return fail();
        const bool clockNegative = readSign(t, k);
        qint64 hours = 0;
        if (!readNumber(t, k, 9, hours) || !readClock(t, k, hours, out.Micros, reason))
            return fail();
        if (clockNegative != negative) {
            // The server applies each sign to its own part: "-1 days 02:00:00" is 22 hours back.
            reason = "the days and the time carry different signs";
            return fail();
        }
    }
    out.Negative = negative && (out.Days != 0 || out.Micros != 0);
    return true;
}

int TDurationValue::Write(char* out) const
{
    int n = 0;
    if (Days != 0) {
        if (Negative)
            out[n++] = '-';
        n = int(std::to_chars(out + n, out + TextSize, Days).ptr - out);
        for (const char c : {' ', 'd', 'a', 'y', 's'})
            out[n++] = c;
        if (Micros == 0)
            return n;
        out[n++] = ' ';
    }
    // The sign is repeated for the time part because the server reads each part's sign separately:
    // one day and two hours back is "-1 days -02:00:00". A zero duration comes out as "00:00:00".
    if (Negative)
        out[n++] = '-';
    return n + TDateTimeValue::WriteClock(out + n, Micros);
}
