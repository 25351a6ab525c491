#pragma once
// Facts about the system and the user's folders, a console command, the port check.
#include <QChar>
#include <QString>

// Names the system and its kernel version; contains "64" exactly on 64-bit systems.
QString GetOSVersionText();
// True when GetOSVersionText contains "64".
bool IsWin64OS();
// "x64" when IsWin64OS, else "x86".
QString GetOSPlatform();
// The version of our own executable + " (" + the architecture it was built for + ")".
QString GetAppVersionText();
// The architecture this program was built for ("x64" on amd64).
QString GetAppPlatform();

// The program paths kept in the settings value "AccessPath" / "ExcelPath" under
// "Software\Kestavel\" + the executable's name without extension (a missing value is created
// empty), their version texts ("" for an empty path) and their platforms.
QString GetAccessPath();
QString GetExcelPath();
QString GetAccessVersion();
QString GetExcelVersion();
QString GetAccessPlatform();
QString GetExcelPlatform();

// "x64" when the file is a 64-bit executable, else "x86"; never fails.
QString GetExePlatform(const QString& fileName);
// "v%d.%d.%d build %d" of the file's version numbers; "GetFileVersionInfo failed: (%d) %s"
// with the system error when the file has no version information.
QString GetFileVersionBuildText(const QString& fileName);

// The user's application-data folder and documents folder, without a trailing "/".
QString GetAppDataFolder();
QString GetMyDocumentsFolder();
// GetAppDataFolder + "/" + name + "/", created with every missing level; raises Exception
// "Cannot create "<folder>"" when that fails.
QString GetAppDataSubFolder(const QString& name);
// GetAppDataSubFolder(name) + "exception.log".
QString GetExceptionLogFileName(const QString& name);

// Runs the command through the shell in the folder, standard output and standard error
// together, and returns its output; the empty text when the shell cannot be started.
QString RunConsoleCommand(const QString& command, const QString& folder);
// True when something listens on the TCP port of 127.0.0.1.
bool IsPortListening(int port);

// The display name of the language of the user's locale (at most 255 characters).
QString GetSystemLanguageName();
// The decimal separator of the system default locale.
QChar GetSystemDecimalSeparator();
