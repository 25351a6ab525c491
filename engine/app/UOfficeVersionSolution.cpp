/*
 * Chooses a hint for errors about Access files from the error text and three stored facts on
 * platforms and version. Find is the entry: it asks decide for a verdict and turns that into Hint
 * and Keyword. Only FromSystem reads the system; the decision itself depends on nothing but the
 * members and the text.
 */
#include "engine/app/UOfficeVersionSolution.h"

#include "foundation/USystemUtil.h"

const QString TOfficeVersionSolution::EngineHint = QStringLiteral(
    "If you can not open Office 2007 and above file (*.accdb, *.xlsx), and have not installed Office 2007 or "
    "above, please download and install Microsoft Access Database Engine.");
const QString TOfficeVersionSolution::ArchitectureHint = QStringLiteral(
    "If you can not open Office 2007 and above file (*.accdb, *.xlsx), and have installed Office 2007 or above, "
    "please reinstall Morvane {ChangeToArch} version. ");

TOfficeVersionSolution::TOfficeVersionSolution(QString appPlatform, QString accessPlatform, QString accessVersion)
    : AppPlatform(std::move(appPlatform)), AccessPlatform(std::move(accessPlatform)), AccessVersion(std::move(accessVersion))
{
}

TOfficeVersionSolution TOfficeVersionSolution::FromSystem()
{
    return TOfficeVersionSolution(GetAppPlatform(), GetAccessPlatform(), GetAccessVersion());
}

TOfficeVersionSolution::Result TOfficeVersionSolution::decide(const QString& text) const
{
    // The match is case-sensitive, so "DATA.ACCDB" alone gets no hint.
    if (!text.contains(QLatin1String(".mdb")) && !text.contains(QLatin1String(".accdb")) &&
        !text.contains(QLatin1String("Cannot create ODBC alias")))
        return Result::None;
    const bool accdb = text.contains(QLatin1String(".accdb"));
    const bool noAccess = AccessVersion.isEmpty();
    // The number between the first "v" and the next "." (0 when it is none).
    const qsizetype v = AccessVersion.indexOf(u'v');
    // For "v14.0.1 build 7", v is 0 and dot is 3, so mid(1, 2) gives "14" and major is 14. Text
    // without a "v", or without a dot after it, such as "v12", gives 0 and counts as old.
    const qsizetype dot = AccessVersion.indexOf(u'.', v + 1);
    const int major = v >= 0 && dot > v ? AccessVersion.mid(v + 1, dot - v - 1).toInt() : 0;
    const bool oldAccess = noAccess || major < 12;
    const bool access32 = AccessPlatform == QLatin1String("x86");
    const bool access64 = AccessPlatform == QLatin1String("x64");

    if (AppPlatform == QLatin1String("x86")) {
        // An x86 program gets a hint only for .accdb, and only when the Access platform is one of
        // the two known values.
        if (!accdb || !(access32 || access64))
            return Result::None;
        if (oldAccess)
            return Result::Engine;
        return access64 ? Result::Architecture : Result::None;
    }
    if (AppPlatform == QLatin1String("x64")) {
        if (accdb) {
            // Age is tested before platform, so an old x86 Access leads to the engine hint, not
            // the architecture hint.
            if (oldAccess)
                return Result::Engine;
            return access32 ? Result::Architecture : Result::None;
        }
        // Reached for .mdb or the ODBC alias text without .accdb. The version number plays no part
        // here: an x86 Access of version 11 gets the architecture hint just as version 14 does.
        return noAccess || access32 ? Result::Architecture : Result::None;
    }
    return Result::None;
}

bool TOfficeVersionSolution::Find(const QString& errorText)
{
    switch (decide(errorText)) {
    case Result::None:
        // Hint and Keyword keep the values of an earlier call, so read them only after a true
        // result.
        return false;
    case Result::Engine:
        Hint = EngineHint;
        Keyword = QStringLiteral("office_engine");
        return true;
    case Result::Architecture:
        Hint = ArchitectureHint;
        // 14 is the length of "{ChangeToArch}". Hint is copied afresh from the constant above, so
        // the placeholder is there on a repeated call too.
        Hint.replace(Hint.indexOf(QLatin1String("{ChangeToArch}")), 14,
                     AppPlatform == QLatin1String("x64") ? QStringLiteral("x86") : QStringLiteral("x64"));
        Keyword = QStringLiteral("arch");
        return true;
    }
    return false;
}
