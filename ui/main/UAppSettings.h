#pragma once
// Whether the main window shows the start dialog after the first logon of a run: the global
// ShowLaunch, kept as the settings string "NotShowLaunch" under "Software\Kestavel\Morvane"
// holding the negation as "-1" (true) or "0" (false). A missing or non-boolean value reads
// as not set, so a fresh installation shows the dialog. The start dialog's check box writes
// it at once (SaveShowLaunch).
#include <QString>

class TAppSettings {
public:
    TAppSettings() = delete;

    static QString Key() { return QStringLiteral("Software\\Kestavel\\Morvane"); }
    static bool ShowLaunch();
    static void SetShowLaunch(bool show);
    // Reads "NotShowLaunch" (creating it empty when missing).
    static void LoadShowLaunch();
    // Writes "NotShowLaunch" = "-1" when ShowLaunch is false, else "0".
    static void SaveShowLaunch();
};
