/*
 * Holds the web settings in one static array that the getters, the setters and the loader share.
 * Loading empties the array before it fills it from the ini file, so values set earlier do not
 * survive it. The setters change memory only and write nothing back.
 */
#include "foundation/UWebSettings.h"

#include "foundation/UConfigFile.h"
#include "foundation/UMyIniFile.h"

#include <QFileInfo>

namespace {

// KeyCount must stay last, since it sizes both arrays and ends the loading loop. A new key needs
// its name at the same position in keyNames.
enum Key { Homepage, Support, VersionCheck, DownloadPage, UpdateNews, Report, KeyCount };

// The keys of "[Web]" in the order of Key.
const char* const keyNames[KeyCount] = {"HomepageUrl", "SupportEmail", "VersionCheckUrl",
                                        "DownloadPageUrl", "UpdateNewsUrl", "ReportUrl"};
// No lock guards these texts, so setting or loading must not overlap with a read on another
// thread.
QString g_values[KeyCount];

}  // namespace

QString TWebSettings::HomepageUrl() { return g_values[Homepage]; }
QString TWebSettings::SupportEmail() { return g_values[Support]; }
QString TWebSettings::VersionCheckUrl() { return g_values[VersionCheck]; }
QString TWebSettings::DownloadPageUrl() { return g_values[DownloadPage]; }
QString TWebSettings::UpdateNewsUrl() { return g_values[UpdateNews]; }
QString TWebSettings::ReportUrl() { return g_values[Report]; }

// Trimming here as in LoadFrom makes an entry of blanks count as empty.
void TWebSettings::SetHomepageUrl(const QString& url) { g_values[Homepage] = url.trimmed(); }
void TWebSettings::SetSupportEmail(const QString& address) { g_values[Support] = address.trimmed(); }
void TWebSettings::SetVersionCheckUrl(const QString& url) { g_values[VersionCheck] = url.trimmed(); }
void TWebSettings::SetDownloadPageUrl(const QString& url) { g_values[DownloadPage] = url.trimmed(); }
void TWebSettings::SetUpdateNewsUrl(const QString& url) { g_values[UpdateNews] = url.trimmed(); }
void TWebSettings::SetReportUrl(const QString& url) { g_values[Report] = url.trimmed(); }

void TWebSettings::Load()
{
    LoadFrom(GetConfigIniFileName());
}

void TWebSettings::LoadFrom(const QString& fileName)
{
    // Cleared before the file is looked for, so that a missing file leaves empty values and not
    // those of an earlier load.
    for (QString& value : g_values)
        value.clear();
    if (!QFileInfo::exists(fileName))
        return;
    TMyIniFile ini(fileName);
    for (int key = 0; key < KeyCount; ++key)
        g_values[key] = ini.ReadString(QStringLiteral("Web"), QLatin1String(keyNames[key]), QString()).trimmed();
}
