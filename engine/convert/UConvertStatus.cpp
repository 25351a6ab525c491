/*
 * Resets the reused status for a new item and supplies its clock, one-line text and total
 * correction.
 */
#include "engine/convert/UConvertStatus.h"

#include <chrono>

double CurrentTickMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

QString TConvertStatus::OneLine(const QString& text)
{
    QString line = text;
    // The pair goes first, so CR LF gives one blank, not two.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    return line.trimmed();
}

void TConvertStatus::Start()
{
    ConvertedRows = 0;
    UnsettledRows = 0;
    ErrorCount = 0;
    StopText.clear();
    ErrorLines.clear();
    ErrorLine.clear();
    StartTick = CurrentTickMs();
    // Fired last, so observers see cleared counters and the new tick.
    fire(OnStart);
}

void TConvertStatus::AdjustTotal()
{
    // With no errors, -1 becomes 10 after 10 converted rows.
    if (ConvertedRows != TotalRows && ErrorCount == 0)
        TotalRows = ConvertedRows;
}
