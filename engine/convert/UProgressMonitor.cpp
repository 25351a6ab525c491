/*
 * Builds the texts of a progress display from a position, a total and the elapsed milliseconds.
 * WaitingText hands over to WorkText when there is no note or no known total, and WorkText takes
 * its rate from RateText when the total is unknown. The functions keep no state between calls.
 */
#include "engine/convert/UProgressMonitor.h"

#include "foundation/UTimeUtil.h"

QString TProgressMonitor::WorkText(qint64 position, qint64 total, const QString& unit, double elapsedMs)
{
    if (total < 0)
        return QString::number(position) + u' ' + unit + QStringLiteral("    ") + RateText(position, unit, elapsedMs) +
               QStringLiteral("    Elapsed: ") + FormatElapsedTime(elapsedMs);
    const QString done = QString::number(position) + u' ' + unit + QStringLiteral(" / ") + QString::number(total) + u' ' +
                         unit + QStringLiteral("    Elapsed: ") + FormatElapsedTime(elapsedMs);
    // Nothing done yet says nothing of the time left: none is made up.
    if (position <= 0 && total > 0)
        return done;
    // Here either the position is above 0 or the total is 0.
    const double remaining = EstimateRemainingTime(double(position), double(total), elapsedMs);
    return done + QStringLiteral("    Remaining: ") + FormatElapsedTime(remaining);
}

QString TProgressMonitor::WaitingText(qint64 position, qint64 total, const QString& unit, double elapsedMs,
                                      const QString& note)
{
    // Without a known total there is no remaining time to replace, so the note follows the rate
    // text.
    if (note.isEmpty() || total < 0)
        return WorkText(position, total, unit, elapsedMs) + (note.isEmpty() ? QString() : QStringLiteral("    ") + note);
    return QString::number(position) + u' ' + unit + QStringLiteral(" / ") + QString::number(total) + u' ' + unit +
           QStringLiteral("    Elapsed: ") + FormatElapsedTime(elapsedMs) + QStringLiteral("    ") + note;
}

QString TProgressMonitor::PercentText(qint64 position, qint64 total)
{
    if (total <= 0)
        return QString();
    return QString::asprintf("%.0f %%", double(position) * 100.0 / double(total));
}

QString TProgressMonitor::RateText(qint64 position, const QString& unit, double elapsedMs)
{
    // For 500 positions in 2000 ms this is 500 * 1000 / 2000 = 250 per second; the test prevents a
    // division by zero.
    const double rate = elapsedMs > 0 ? double(position) * 1000.0 / elapsedMs : 0.0;
    return QString::number(rate, 'f', 0) + u' ' + unit + QStringLiteral("/s");
}
