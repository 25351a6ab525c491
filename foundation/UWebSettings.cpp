#include "foundation/UWebSettings.h"

#include "foundation/UConfigFile.h"
#include "foundation/UMyIniFile.h"

#include <QFileInfo>

namespace {
QString g_homepageUrl;
QString g_supportEmail;
}  // namespace

QString TWebSettings::HomepageUrl()
{
    return g_homepageUrl;
}

QString TWebSettings::SupportEmail()
{
    return g_supportEmail;
}

void TWebSettings::SetHomepageUrl(const QString& url)
{
    g_homepageUrl = url.trimmed();
}

void TWebSettings::SetSupportEmail(const QString& address)
{
    g_supportEmail = address.trimmed();
}

void TWebSettings::Load()
{
    LoadFrom(GetConfigIniFileName());
}

void TWebSettings::LoadFrom(const QString& fileName)
{
    g_homepageUrl.clear();
    g_supportEmail.clear();
    if (!QFileInfo::exists(fileName))
        return;
    TMyIniFile ini(fileName);
    SetHomepageUrl(ini.ReadString(QStringLiteral("Web"), QStringLiteral("HomepageUrl"), QString()));
    SetSupportEmail(ini.ReadString(QStringLiteral("Web"), QStringLiteral("SupportEmail"), QString()));
}
