#include "foundation/UMyIniFile.h"

QString TMyIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    QString value = TIniFile::ReadString(section, key, defaultValue);
    if (value.size() > MaxValueLength)
        value.truncate(MaxValueLength);
    return value;
}
