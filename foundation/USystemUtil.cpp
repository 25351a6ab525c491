/*
 * Answers questions about the system, this program and two configured program paths by handing
 * them to platform calls and shaping the results into text. The bitness of the system is read out
 * of its description text, and the version and platform of a configured program are worked out
 * anew from its stored path on each call. The folder functions build on one another, so asking for
 * the log file name also creates its folder. A failure shows as an empty text, a text holding the
 * error, or an exception, depending on the function.
 */
#include "foundation/USystemUtil.h"

#include "foundation/UFileUtil.h"
#include "foundation/URegistryUtil.h"
#include "foundation/UVersionUtil.h"
#include "platform/Exceptions.h"
#include "platform/Folders.h"
#include "platform/LocaleSettings.h"
#include "platform/SystemError.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "platform/VersionInfo.h"

QString GetOSVersionText()
{
    return operatingSystemDescription();
}

bool IsWin64OS()
{
    return GetOSVersionText().contains(QLatin1String("64"));
}

QString GetOSPlatform()
{
    return IsWin64OS() ? QStringLiteral("x64") : QStringLiteral("x86");
}

QString GetAppVersionText()
{
    FileVersionInfo own;
    ownVersionInfo(own);
    return own.text + QStringLiteral(" (") + GetAppPlatform() + u')';
}

QString GetAppPlatform()
{
    return buildArchitecture();
}

namespace {

QString programPathSetting(const QString& valueName)
{
    // For an executable named Tool.exe the key ends in "\Tool", so a renamed copy of the program
    // has settings of its own.
    const QString key = QStringLiteral("Software\\Kestavel\\") + ExtractFileNameNoExt(ownExecutablePath());
    return ReadUserRegString(key, valueName);
}

QString versionOfPath(const QString& path)
{
    // Without this check an unset path would reach GetFileVersionBuildText, which answers a failed
    // lookup with an error message instead of an empty text.
    return path.isEmpty() ? QString() : GetFileVersionBuildText(path);
}

}  // namespace

QString GetAccessPath()
{
    return programPathSetting(QStringLiteral("AccessPath"));
}

QString GetExcelPath()
{
    return programPathSetting(QStringLiteral("ExcelPath"));
}

QString GetAccessVersion()
{
    return versionOfPath(GetAccessPath());
}

QString GetExcelVersion()
{
    return versionOfPath(GetExcelPath());
}

QString GetAccessPlatform()
{
    // An unset path is not singled out here as it is for the version: it gets "x86" like anything
    // that is not a 64-bit executable.
    return GetExePlatform(GetAccessPath());
}

QString GetExcelPlatform()
{
    return GetExePlatform(GetExcelPath());
}

QString GetExePlatform(const QString& fileName)
{
    return executablePlatform(fileName);
}

QString GetFileVersionBuildText(const QString& fileName)
{
    FileVersionInfo info;
    int error = 0;
    if (!readFileVersionInfo(fileName, info, error))
        return QStringLiteral("GetFileVersionInfo failed: (%1) %2").arg(error).arg(systemErrorText(error));
    return QStringLiteral("v%1.%2.%3 build %4").arg(info.major).arg(info.minor).arg(info.release).arg(info.build);
}

QString GetAppDataFolder()
{
    return userAppDataFolder();
}

QString GetMyDocumentsFolder()
{
    return userDocumentsFolder();
}

QString GetAppDataSubFolder(const QString& name)
{
    QString sub = name;
    sub.replace(u'\\', u'/');
    QString folder = GetAppDataFolder() + u'/' + sub;
    // Trailing slashes go before the final one is added, so "logs" and "logs//" give the same
    // folder, and an empty name gives the application-data folder itself.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    if (!makeFolderPath(folder))
        throw Exception(QStringLiteral("Cannot create \"%1\"").arg(folder));
    return folder + u'/';
}

QString GetExceptionLogFileName(const QString& name)
{
    return GetAppDataSubFolder(name) + QStringLiteral("exception.log");
}

QString RunConsoleCommand(const QString& command, const QString& folder)
{
    QByteArray output;
    if (!runShellCommand(command, folder, output))
        return {};
    return legacyDecode(output);
}

bool IsPortListening(int port)
{
    return isLocalPortInUse(port);
}

QString GetSystemLanguageName()
{
    return LocaleSettings::current().languageName.left(255);
}

QChar GetSystemDecimalSeparator()
{
    return LocaleSettings::current().systemDecimalSeparator;
}
