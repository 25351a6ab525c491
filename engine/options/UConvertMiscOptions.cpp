/*
 * Keeps the error limit and log file name in one section of a session file. The limit is written
 * and read as text, which lets loading tell a missing entry from a malformed one.
 */
#include "engine/options/UConvertMiscOptions.h"

#include "foundation/UMyIniFile.h"

void TConvertMiscOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("ErrorsToAllow"), QString::number(ErrorsToAllow));
    ini.WriteString(section, QStringLiteral("LogFile"), LogFile);
}

void TConvertMiscOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TMyIniFile ini(AbsoluteFileName(fileName));
    // Missing or empty: the default. Anything else must be a count: a typo must not become
    // the default or no limit.
    const QString errors = ini.ReadString(section, QStringLiteral("ErrorsToAllow"), QString()).trimmed();
    // Spaces alone are empty after trimming and give 50, while a written 0 stays 0. A new object
    // also starts at 0, so loading a file without the key changes its limit from none to 50.
    ErrorsToAllow = errors.isEmpty() ? DefaultErrorsToAllow
                                     : CountOf(QStringLiteral("ErrorsToAllow"), errors, 0, fileName, section,
                                               QStringLiteral(" (0: no limit; empty or missing: %1)").arg(DefaultErrorsToAllow));
    LogFile = ini.ReadString(section, QStringLiteral("LogFile"), QString());
}

bool TConvertMiscOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TConvertMiscOptions>(other);
    return ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile;
}
