#include "ui/main/UAppSettings.h"

#include "foundation/URegUtil.h"

namespace {
bool g_showLaunch = true;
const QString notShowLaunch = QStringLiteral("NotShowLaunch");
}  // namespace

bool TAppSettings::ShowLaunch()
{
    return g_showLaunch;
}

void TAppSettings::SetShowLaunch(bool show)
{
    g_showLaunch = show;
}

void TAppSettings::LoadShowLaunch()
{
    // Boolean text: "-1" or "1" or "True" is true, "0" or "False" false; anything else is
    // not boolean text and counts as false, so the dialog shows.
    const QString text = RegReadString(Key(), notShowLaunch).trimmed();
    bool notShow = false;
    bool isNumber = false;
    const int n = text.toInt(&isNumber);
    if (isNumber)
        notShow = n != 0;
    else
        notShow = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    g_showLaunch = !notShow;
}

void TAppSettings::SaveShowLaunch()
{
    RegWriteString(Key(), notShowLaunch, g_showLaunch ? QStringLiteral("0") : QStringLiteral("-1"));
}
