/*
 * Turns durations, dates and database time stamps into padded text and fills date placeholders.
 * Plain times fetch their separator from the locale settings at each call, while durations and
 * database time stamps use a fixed colon. Nothing is kept between calls, so a result depends only
 * on the arguments, those settings and, for the placeholder function without a time argument, the
 * clock.
 */
#include "foundation/UTimeUtil.h"

#include "platform/LocaleSettings.h"

#include <cmath>
#include <cstdlib>

namespace {

// Pads but never shortens: 7 becomes "07", while 123 in two digits stays "123".
QString pad(qint64 value, int digits)
{
    return QString::number(value).rightJustified(digits, u'0');
}

// Nearest whole number, a half to the even neighbour.
double roundHalfEven(double x)
{
    // std::round takes halves away from zero, so an exact half is handled apart: 2.5 is halved to
    // 1.25, rounded to 1 and doubled to 2, while 3.5 goes through 1.75 and 2 to 4.
    const double r = std::round(x);
    if (std::fabs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return r;
}

QString timeText(int h, int n, int s)
{
    const QChar sep = LocaleSettings::current().timeSeparator;
    return pad(h, 2) + sep + pad(n, 2) + sep + pad(s, 2);
}

QString stampText(int y, int mo, int d, int h, int mi, int s, quint32 fractions)
{
    return QString::asprintf("%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3u", y, mo, d, h, mi, s, unsigned(fractions));
}

}  // namespace

QString FormatElapsedTime(double milliseconds)
{
    // The comparison is negated on purpose: any comparison with NaN is false, so "milliseconds <=
    // 0" would let it pass.
    if (!(milliseconds > 0))  // negative or NaN
        milliseconds = 0;
    const double maxMs = 1e15;  // some 31,000 years: keeps the arithmetic in range
    if (milliseconds > maxMs)
        milliseconds = maxMs;
    // Rounding before the split lets a carry run through all parts: 3,599,500 ms is 3599.5 s,
    // rounds to 3600 and shows as "01:00:00".
    const qint64 total = qint64(roundHalfEven(milliseconds / 1000.0));
    const qint64 hours = total / 3600;
    const qint64 minutes = total % 3600 / 60;
    const qint64 seconds = total % 60;
    return pad(hours, 2) + u':' + pad(minutes, 2) + u':' + pad(seconds, 2);
}

double EstimateRemainingTime(double done, double total, double elapsed)
{
    if (done == 0 || total == 0)
        return 0;
    // With 25 of 100 done after 10 seconds the whole is put at 10 / 0.25 = 40, which leaves 30.
    // The check above keeps both divisors from being zero.
    return elapsed / (done / total) - elapsed;
}

QString ReplaceDateTimePlaceholders(const QString& text)
{
    if (text.isEmpty() || !text.contains(u'#'))
        return text;
    return ReplaceDateTimePlaceholders(text, QDateTime::currentDateTime());
}

QString ReplaceDateTimePlaceholders(const QString& text, const QDateTime& now)
{
    if (text.isEmpty() || !text.contains(u'#'))
        return text;
    const QDate d = now.date();
    const QTime t = now.time();
    // Each placeholder needs both of its own "#" marks, and the order matters when two share one:
    // in "#yyyy#mm#" the year goes first and takes the middle mark with it, so "mm#" stays as
    // text.
    QString out = text;
    out.replace(QStringLiteral("#yyyy#"), pad(d.year(), 4), Qt::CaseInsensitive);
    out.replace(QStringLiteral("#mm#"), pad(d.month(), 2), Qt::CaseInsensitive);
    out.replace(QStringLiteral("#dd#"), pad(d.day(), 2), Qt::CaseInsensitive);
    out.replace(QStringLiteral("#hh#"), pad(t.hour(), 2), Qt::CaseInsensitive);
    out.replace(QStringLiteral("#mi#"), pad(t.minute(), 2), Qt::CaseInsensitive);
    out.replace(QStringLiteral("#ss#"), pad(t.second(), 2), Qt::CaseInsensitive);
    return out;
}

QString DateToText(const QDateTime& value)
{
    const QDate d = value.date();
    return pad(d.year(), 4) + u'-' + pad(d.month(), 2) + u'-' + pad(d.day(), 2);
}

QString TimeToText(const QDateTime& value)
{
    const QTime t = value.time();
    return timeText(t.hour(), t.minute(), t.second());
}

QString DateTimeToText(const QDateTime& value)
{
    return DateToText(value) + u' ' + TimeToText(value);
}

QString SQLTimeStampToText(const TSQLTimeStamp& v)
{
    return stampText(v.Year, v.Month, v.Day, v.Hour, v.Minute, v.Second, v.Fractions);
}

QString SQLTimeStampOffsetToText(const TSQLTimeStampOffset& v)
{
    // The sign is found separately because an offset of minus 30 minutes has the hour 0, which
    // cannot carry a minus. Both parts are then written without their sign.
    const bool negative = v.TimeZoneHour < 0 || (v.TimeZoneHour == 0 && v.TimeZoneMinute < 0);
    return stampText(v.Year, v.Month, v.Day, v.Hour, v.Minute, v.Second, v.Fractions) + u' ' +
           (negative ? u'-' : u'+') + QString::asprintf("%.2d:%.2d", std::abs(int(v.TimeZoneHour)),
                                                        std::abs(int(v.TimeZoneMinute)));
}
