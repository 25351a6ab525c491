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
    // A flag by the settings rule (TBooleanTextRule::SettingsText: "1", "-1", "true" ...);
    // the default when the key is missing or holds no boolean. A session's options read their
    // flags through TDataConvertModel::FlagOf, which refuses a text that is no flag.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
};
