/*
 * Asks a web address for the latest version and builds the notice to show. DoNotifyUpdate is the
 * automatic check, held back by a stored opt-out and by the date of the last check; DoCheckUpdate
 * runs on request and ignores both. Both go through HasNewVersion, which fetches the version and
 * compares major and minor numbers, and both store today's date unless the caller stopped the
 * check. An empty check address turns both off.
 */
#include "engine/app/UUpdateCheck.h"

#include "foundation/URegUtil.h"
#include "foundation/UStringUtil.h"
#include "foundation/UVersionUtil.h"
#include "foundation/UWebSettings.h"
#include "platform/Exceptions.h"
#include "platform/HttpClient.h"
#include "platform/Version.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace {

const QString settingsKey = QStringLiteral("Software\\Kestavel\\Morvane");
const QString notNotifyUpdate = QStringLiteral("NotNotifyUpdate");
const QString checkUpdateDate = QStringLiteral("CheckUpdateDate");

// Major and minor of "2" or "2.10" as integers; false for anything else.
bool majorMinor(const QString& text, qint64& major, qint64& minor)
{
    // At most nine digits a part, so the conversion cannot overflow. "2.10" gives 2 and 10, "2"
    // gives 2 and 0, and "2.1.3" is refused.
    static const QRegularExpression version(QStringLiteral("^([0-9]{1,9})(?:\\.([0-9]{1,9}))?$"));
    const QRegularExpressionMatch m = version.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    major = m.captured(1).toLongLong();
    minor = m.capturedLength(2) ? m.captured(2).toLongLong() : 0;
    return true;
}

// The stored day; an invalid date for a text that is no "yyyymmdd" of a real day.
QDate storedDay(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{8}$"));
    if (!digits.match(text).hasMatch())
        return QDate();
    // Eight digits can still name no real day: "20240230" gives an invalid QDate, which IsCheckDue
    // treats as due.
    return QDate(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
}

}  // namespace

TUpdateCheckSettings TUpdateCheckSettings::FromWebSettings()
{
    TUpdateCheckSettings s;
    s.VersionCheckUrl = TWebSettings::VersionCheckUrl();
    s.DownloadPageUrl = TWebSettings::DownloadPageUrl();
    s.UpdateNewsUrl = TWebSettings::UpdateNewsUrl();
    s.Version = QStringLiteral(MORVANE_VERSION_TEXT);
    return s;
}

TUpdateCheck::TUpdateCheck(TUpdateCheckSettings settings) : m_settings(std::move(settings))
{
    QString major, minor, release, build;
    SplitVersion(m_settings.Version, major, minor, release, build);
    // Only major and minor are kept for comparing, so a new release or build number alone does not
    // count as an update.
    m_currentVersion = major + u'.' + minor;
}

bool TUpdateCheck::stopped() const
{
    // Without a KeepGoing callback the check cannot be stopped. Otherwise the callback is asked
    // again on each call.
    return m_settings.KeepGoing && !m_settings.KeepGoing();
}

TUpdateNotice TUpdateCheck::DoNotifyUpdate()
{
    if (m_settings.VersionCheckUrl.isEmpty())
        return {};
    const QString text = RegReadString(settingsKey, notNotifyUpdate);
    // An empty setting marks the first check. Writing "False" makes later calls follow the date
    // rule.
    const bool firstCheck = text.isEmpty();
    if (firstCheck)
        RegWriteString(settingsKey, notNotifyUpdate, QStringLiteral("False"));
    if (StrToBoolDef(text, false))
        return {};
    // The first check skips IsCheckDue, which would find no date, store today and answer false, so
    // nothing would be fetched.
    if (!firstCheck && !IsCheckDue())
        return {};
    const bool newer = HasNewVersion();
    // A stopped check returns before the date is stored, so the next start may try again.
    if (stopped())
        return {};
    SaveCheckDate();
    return newer ? updateAvailable(QStringLiteral("Upgrade Notify")) : TUpdateNotice{};
}

TUpdateNotice TUpdateCheck::DoCheckUpdate()
{
    if (m_settings.VersionCheckUrl.isEmpty())
        return {};
    const QString caption = QStringLiteral("Check Update");
    const bool newer = HasNewVersion();
    if (stopped())
        return {};
    // A check on request stores the date too, which also puts off the next automatic one.
    SaveCheckDate();
    return newer ? updateAvailable(caption) : latestVersion(caption);
}

bool TUpdateCheck::HasNewVersion()
{
    FetchLatestVersion();
    // Both versions are read from members, so the fetch has to come first.
    return IsNewer(m_latestVersion, m_currentVersion);
}

void TUpdateCheck::FetchLatestVersion()
{
    THttpClient client;
    client.ConnectTimeoutMs = m_settings.ConnectTimeoutMs;
    client.TimeoutMs = m_settings.TimeoutMs;
    // Limits how much of a reply is accepted, since a version text is short.
    client.MaxBodyBytes = MaxReplyBytes;
    client.Progress = m_settings.KeepGoing;
    try {
        m_latestVersion = HttpGetText(client, RequestUrl(m_settings.VersionCheckUrl, m_settings.Version)).trimmed();
    } catch (const Exception&) {
        // Whatever failed, the check finds no newer version.
        m_latestVersion = m_currentVersion;
    }
}

bool TUpdateCheck::IsCheckDue()
{
    const QString text = RegReadString(settingsKey, checkUpdateDate);
    // With no stored date the waiting period starts today.
    if (text.isEmpty()) {
        SaveCheckDate();
        return false;
    }
    const QDate day = storedDay(text);
    if (!day.isValid())
        return true;
    const QDateTime now = m_settings.Now();
    const QDateTime then(day, QTime(0, 0), now.timeZone());
    // Counts days from midnight of the stored day. With 20240105 stored, 23:00 on 5 January is
    // about 0.96 and not due, while 09:00 on 6 January is 1.375 and due. The absolute value makes
    // a date more than a day in the future due as well, so a clock set back does not block checks.
    return std::abs(double(now.msecsTo(then))) / 86400000.0 > 1.0;
}

void TUpdateCheck::SaveCheckDate()
{
    // Zero padding gives the eight digits storedDay expects: 5 March 2024 becomes "20240305".
    const QDate today = m_settings.Now().date();
    RegWriteString(settingsKey, checkUpdateDate,
                   QStringLiteral("%1%2%3")
                       .arg(today.year(), 4, 10, QLatin1Char('0'))
                       .arg(today.month(), 2, 10, QLatin1Char('0'))
                       .arg(today.day(), 2, 10, QLatin1Char('0')));
}

void TUpdateCheck::SaveNotNotifyUpdate(bool notNotify)
{
    // Both values are non-empty, so after either one DoNotifyUpdate no longer takes the
    // first-check path.
    RegWriteString(settingsKey, notNotifyUpdate, notNotify ? QStringLiteral("-1") : QStringLiteral("0"));
}

QString TUpdateCheck::RequestUrl(const QString& versionCheckUrl, const QString& version)
{
    // An address that already has a query, such as one ending in "?lang=en", is continued with
    // "&". The values are escaped so that special characters in them cannot split the query.
    const QChar join = versionCheckUrl.contains(u'?') ? u'&' : u'?';
    return versionCheckUrl + join + QStringLiteral("product=") + THttpClient::Escape(QStringLiteral("Morvane")) +
           QStringLiteral("&version=") + THttpClient::Escape(version);
}

bool TUpdateCheck::IsNewer(const QString& latest, const QString& current)
{
    qint64 latestMajor = 0, latestMinor = 0, major = 0, minor = 0;
    // A reply that is no version, such as an error page, is never newer.
    if (!majorMinor(latest, latestMajor, latestMinor))
        return false;
    if (!majorMinor(current, major, minor))
        major = minor = 0;  // a build without a version: any version is newer
    // Compares numbers, not text: 2.10 is newer than 2.9, and 3.0 is newer than 2.10.
    return latestMajor > major || (latestMajor == major && latestMinor > minor);
}

TUpdateNotice TUpdateCheck::updateAvailable(const QString& caption) const
{
    // Used only after IsNewer accepted m_latestVersion, so the text shown is a plain version
    // number and not an arbitrary reply.
    return {true, caption, QStringLiteral("Updates are available for Morvane, version ") + m_latestVersion,
            QStringLiteral("Please download and install latest version from "), m_settings.DownloadPageUrl};
}

TUpdateNotice TUpdateCheck::latestVersion(const QString& caption) const
{
    return {true, caption, QStringLiteral("This is the latest version (") + m_currentVersion + QStringLiteral(") of Morvane"),
            QStringLiteral("You can see update news on this page: "), m_settings.UpdateNewsUrl};
}
