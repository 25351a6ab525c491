#include "engine/convert/UConvertStatus.h"

#include <chrono>

double CurrentTickMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void TConvertStatus::Start()
{
    ConvertedRows = 0;
    ErrorCount = 0;
    StopText.clear();
    ErrorText.clear();
    ErrorLine.clear();
    StartTick = CurrentTickMs();
    fire(OnStart);
}

void TConvertStatus::AdjustTotal()
{
    if (ConvertedRows != TotalRows && ErrorCount == 0)
        TotalRows = ConvertedRows;
}
