#pragma once
// The maker's addresses of the Help menu and of the windows' error texts: section "Web" of
// config.ini, keys "HomepageUrl" (a web address) and "SupportEmail" (an e-mail address,
// without "mailto:"). Both are empty unless config.ini sets them; the windows then disable
// "Homepage" and "Support Email". Read on the GUI thread when the main window is created.
#include <QString>

class TWebSettings {
public:
    TWebSettings() = delete;

    static QString HomepageUrl();
    static QString SupportEmail();
    static void SetHomepageUrl(const QString& url);
    static void SetSupportEmail(const QString& address);

    // From config.ini (GetConfigIniFileName); both empty when the file or the keys are missing.
    static void Load();
    static void LoadFrom(const QString& fileName);
};
