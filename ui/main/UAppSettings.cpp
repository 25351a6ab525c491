#include "ui/main/UAppSettings.h"

#include "foundation/URegUtil.h"
#include "foundation/UStringUtil.h"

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
    // A settings flag ("-1" as saved, "True"); a text that is no boolean counts as false, so
    // the dialog shows.
    g_showLaunch = !StrToBoolDef(RegReadString(Key(), notShowLaunch), false);
}

void TAppSettings::SaveShowLaunch()
{
    RegWriteString(Key(), notShowLaunch, g_showLaunch ? QStringLiteral("0") : QStringLiteral("-1"));
}
