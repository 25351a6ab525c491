#include "engine/convert/UOutputer.h"

#include "foundation/ULogLine.h"

void TOutputer::Output(const QString& text)
{
    if (!LogFile.isEmpty())
        WriteLogLine(LogFile, text);
}
