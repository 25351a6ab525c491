#pragma once
// Per-user settings strings, kept in the user settings store (platform/UserSettingsStore.h)
// in place of the current user's registry. Key paths are written with "\"
// ("Software\Kestavel\Morvane").
#include <QString>

// The stored string. A missing value is created with the empty string (and "" returned); a
// key path that cannot be opened or a store that cannot be written gives "" and writes nothing.
QString ReadUserRegString(const QString& key, const QString& valueName);
