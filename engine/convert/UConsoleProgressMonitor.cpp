/*
 * Shows progress by rewriting one terminal line in place. BeginWork stores the total and lets the
 * next position draw at once, Work redraws at a limited rate, and EndWork draws the last position
 * and closes the line. When the display is not enabled nothing is written, so callers need not
 * test for it.
 */
#include "engine/convert/UConsoleProgressMonitor.h"

#include "engine/convert/UConvertStatus.h"
#include "foundation/UTimeUtil.h"

#include <unistd.h>

TConsoleProgressMonitor::TConsoleProgressMonitor(FILE* stream, int terminal)
    : m_stream(stream)
{
    if (terminal < 0)
        m_enabled = stream && isatty(fileno(stream));
    else
        m_enabled = stream && terminal > 0;
    UnitWord = QStringLiteral("rows");
}

void TConsoleProgressMonitor::BeginWork(qint64 total)
{
    m_total = total;
    m_drawn = false;
    // So far in the past that the interval test in draw passes for the first position.
    m_lastDraw = -1e18;
}

void TConsoleProgressMonitor::Work(qint64 position)
{
    // With a Step of 100, position 200 goes on and 250 is dropped before the clock is read.
    if (Step > 1 && position % Step != 0)
        return;
    draw(position, false);
}

void TConsoleProgressMonitor::EndWork(qint64 position)
{
    draw(position, true);
    if (m_enabled && m_drawn) {
        std::fputc('\n', m_stream);
        std::fflush(m_stream);
    }
    m_drawn = false;
    m_lastLength = 0;
}

void TConsoleProgressMonitor::BreakLine()
{
    if (m_enabled && m_drawn) {
        std::fputc('\n', m_stream);
        std::fflush(m_stream);
    }
    m_drawn = false;
    // The next line starts on an empty row, so there is no earlier text to blank out.
    m_lastLength = 0;
    m_lastDraw = -1e18;
}

void TConsoleProgressMonitor::Reset()
{
    m_total = -1;
    m_drawn = false;
    m_lastLength = 0;
    m_lastDraw = -1e18;
}

QString TConsoleProgressMonitor::LineText(qint64 position) const
{
    const double elapsed = CurrentTickMs() - StartTick;
    QString s = QString::number(position) + QLatin1Char(' ') + UnitWord;
    // A total of 0 or less counts as unknown: percent and time left are omitted, which also avoids
    // dividing by zero. Position 50 of 200 shows "25 %".
    if (m_total > 0) {
        s += QStringLiteral(" / ") + QString::number(m_total) + QLatin1Char(' ') + UnitWord;
        s += QStringLiteral("  ") + QString::number(double(position) * 100.0 / double(m_total), 'f', 0) +
             QStringLiteral(" %");
    }
    s += QStringLiteral("  ") + RateText(position, UnitWord, elapsed);
    s += QStringLiteral("  Elapsed: ") + FormatElapsedTime(elapsed);
    if (m_total > 0 && position > 0)  // nothing done yet tells no time left
        s += QStringLiteral("  Remaining: ") + FormatElapsedTime(EstimateRemainingTime(double(position), double(m_total), elapsed));
    return s;
}

void TConsoleProgressMonitor::draw(qint64 position, bool force)
{
    if (!m_enabled)
        return;
    const double now = CurrentTickMs();
    if (!force && now - m_lastDraw < MinIntervalMs)
        return;
    m_lastDraw = now;
    const QByteArray line = LineText(position).toUtf8();
    std::fputc('\r', m_stream);
    std::fwrite(line.constData(), 1, size_t(line.size()), m_stream);
    // Blank out what is left of a longer earlier line.
    for (int i = int(line.size()); i < m_lastLength; ++i)
        std::fputc(' ', m_stream);
    m_lastLength = int(line.size());
    std::fflush(m_stream);
    m_drawn = true;
}
