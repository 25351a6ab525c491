#pragma once
// The update check without its window: whether a check is due, the request for the latest
// version, and what the dialog is to show. The windows run it on a worker thread of its own
// (ui/service/UNotifyUpdateDlg.h) and show the notice it returns on the GUI thread.
//
//   TUpdateCheck check(TUpdateCheckSettings::FromWebSettings());   // on the GUI thread
//   const TUpdateNotice notice = check.DoNotifyUpdate();          // on the worker
//
// Settings strings under "Software\Kestavel\Morvane": "NotNotifyUpdate" (boolean text; "False"
// is written at the first automatic check; true: no automatic check, the menu still checks)
// and "CheckUpdateDate" ("yyyymmdd"; today after every check that ran). A check is due when
// the stored date lies more than a day from now, either way; a date that is no "yyyymmdd" of
// a real day counts as due and is rewritten by the check.
//
// The request: GET VersionCheckUrl + "?product=Morvane&version=" + the full running version
// (the values percent-encoded; "&" in place of "?" when the address has a query already), 10 s
// to connect and 30 s in all, a reply of at most 64 KiB. Its body, for status 200, is the latest
// version "major.minor"; it is newer when its major and minor, read as integers whatever the
// locale, are above the running ones. Any failure (connection, time-out, another status, a
// body that is no version) means no update. Without VersionCheckUrl nothing is asked, read or
// written.
//
// Thread: a TUpdateCheck belongs to the thread that runs it. It reads and writes the settings
// store (safe across threads) and the network, never a window nor config.ini: its settings
// are filled in before. Raises nothing but the settings store's errors.
#include <QDateTime>
#include <QString>

#include <functional>

struct TUpdateCheckSettings {
    QString VersionCheckUrl;
    QString DownloadPageUrl;   // the link of "Updates are available ..."
    QString UpdateNewsUrl;     // the link of "This is the latest version ..."
    QString Version;           // the running program's full version ("0.1.0.0")
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    int ConnectTimeoutMs = 10000;
    int TimeoutMs = 30000;
    // Asked while the request runs; false ends it (the end of window mode), and the check
    // then shows and writes nothing.
    std::function<bool()> KeepGoing;

    // The addresses of config.ini's "[Web]" as TWebSettings holds them, the compiled-in
    // version and the system clock.
    static TUpdateCheckSettings FromWebSettings();
};

// What the dialog shows: nothing (Show false), or its caption, the two texts and the link.
struct TUpdateNotice {
    bool Show = false;
    QString Caption;
    QString Header;
    QString Notify;
    QString Link;
};

class TUpdateCheck {
public:
    static constexpr int MaxReplyBytes = 64 * 1024;

    explicit TUpdateCheck(TUpdateCheckSettings settings);

    // The check at the start of window mode (caption "Upgrade Notify"): a notice only for a
    // newer version.
    TUpdateNotice DoNotifyUpdate();
    // "Check Update" (caption "Check Update"): the newer version, or the latest-version text.
    TUpdateNotice DoCheckUpdate();

    bool HasNewVersion();
    void FetchLatestVersion();
    bool IsCheckDue();
    void SaveCheckDate();

    // major.minor of the running version ("0.1"), and the server's answer as it came, trimmed.
    const QString& CurrentVersion() const { return m_currentVersion; }
    const QString& LatestVersion() const { return m_latestVersion; }

    static QString RequestUrl(const QString& versionCheckUrl, const QString& version);
    // True when latest is "major" or "major.minor" (digits) above current's major.minor.
    static bool IsNewer(const QString& latest, const QString& current);
    // The boolean text "-1" / "0" of the dialog's "Do not remind me again".
    static void SaveNotNotifyUpdate(bool notNotify);

private:
    TUpdateNotice updateAvailable(const QString& caption) const;
    TUpdateNotice latestVersion(const QString& caption) const;
    bool stopped() const;

    TUpdateCheckSettings m_settings;
    QString m_currentVersion;
    QString m_latestVersion;
};
