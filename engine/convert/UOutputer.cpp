#include "engine/convert/UOutputer.h"

#include "foundation/ULogLine.h"
#include "platform/Exceptions.h"

void TOutputer::Output(const QString& text)
{
    if (LogFile.isEmpty() || !m_logFailure.isEmpty())
        return;
    try {
        WriteLogLine(LogFile, text);
    } catch (const std::exception& e) {
        m_logFailure = MessageOf(e);
        LogFailed(text);
    }
}
