/*
 * Writes run log lines singly or, while a message is being collected, gathers them for one write.
 * Output chooses the route, LogLine keeps the failure state, and WriteCollected falls back on
 * LogLine when the single write fails.
 */
#include "engine/convert/UOutputer.h"

#include "foundation/ULogLine.h"
#include "platform/Exceptions.h"

#include <utility>

void TOutputer::Output(const QString& text)
{
    if (LogFile.isEmpty())
        return;
    if (m_collecting && m_logFailure.isEmpty())
        m_collected << text;
    else
        LogLine(text);
}

void TOutputer::OutputLines(const QStringList& lines)
{
    TMessageLines message(*this);
    for (const QString& line : lines)
        Output(line);
}

void TOutputer::LogLine(const QString& text)
{
    if (!m_logFailure.isEmpty()) {
        LineNotLogged(text);
        return;
    }
    try {
        WriteLogLine(LogFile, text);
    } catch (const std::exception& e) {
        m_logFailure = MessageOf(e);
        LogFailed(text);
    }
}

void TOutputer::WriteCollected() noexcept
{
    m_collecting = false;
    // Emptied before the write, so a failure cannot carry these lines over into the next message.
    const QStringList lines = std::exchange(m_collected, QStringList());
    try {
        WriteLogLines(LogFile, lines);
        return;
    } catch (const std::exception&) {
        // Not taken whole, so cut off again: line by line below, which says the failure.
    }
    for (const QString& line : lines)
        LogLine(line);
}
