#pragma once
// The ini-file class through which session files, their logon sections and config.ini are
// read. String values come back whole up to 307,200 characters (option models keep field
// lists and SQL texts in single keys); a longer value is cut to its first 307,200.
#include "platform/IniFile.h"

class TMyIniFile : public TIniFile {
public:
    static constexpr int MaxValueLength = 307200;

    explicit TMyIniFile(const QString& fileName) : TIniFile(fileName) {}

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const override;
};
