/*
 * Cuts string values read from an ini file to MaxValueLength; ReadBool takes its text through the
 * same override and falls back to defaultValue in conversion.
 */
#include "foundation/UMyIniFile.h"

#include "foundation/UStringUtil.h"

QString TMyIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    QString value = TIniFile::ReadString(section, key, defaultValue);
    if (value.size() > MaxValueLength)
        value.truncate(MaxValueLength);
    return value;
}

bool TMyIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return StrToBoolDef(ReadString(section, key, QString()), defaultValue);
}
