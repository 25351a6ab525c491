#pragma once
// The web addresses of the program: section "Web" of config.ini. There is no maker's site: each
// key is empty unless config.ini sets it, and what it serves stays off until then.
//   HomepageUrl      "Help > Homepage" (disabled while empty)
//   SupportEmail     "Help > Support Email" and the "System Error" box (an address, without
//                    "mailto:")
//   VersionCheckUrl  the update check: at the start of the window and "Help > Check Update"
//                    (no request and "Check Update" disabled while empty)
//   DownloadPageUrl  the link of the update dialog when a newer version exists
//   UpdateNewsUrl    the link of the update dialog when this is the latest version
//   ReportUrl        where the error report is posted ("Report" disabled while empty)
// Load reads them on the GUI thread: when the main window is created, and when the update
// check starts with the window (before the main window exists). Values are trimmed.
#include <QString>

class TWebSettings {
public:
    TWebSettings() = delete;

    static QString HomepageUrl();
    static QString SupportEmail();
    static QString VersionCheckUrl();
    static QString DownloadPageUrl();
    static QString UpdateNewsUrl();
    static QString ReportUrl();
    static void SetHomepageUrl(const QString& url);
    static void SetSupportEmail(const QString& address);
    static void SetVersionCheckUrl(const QString& url);
    static void SetDownloadPageUrl(const QString& url);
    static void SetUpdateNewsUrl(const QString& url);
    static void SetReportUrl(const QString& url);

    // From config.ini (GetConfigIniFileName); every key empty when the file or the key is missing.
    static void Load();
    static void LoadFrom(const QString& fileName);
};
