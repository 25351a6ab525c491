#pragma once
// Twins of the settings-string functions (see URegistryUtil.h).
#include "foundation/URegistryUtil.h"

#include <QString>

// The same as ReadUserRegString: a missing value is created with the empty string.
QString RegReadString(const QString& key, const QString& valueName);
// Writes the string value, creating the key. Nothing for a key path that cannot be opened
// (empty); a store that cannot be written raises ERegistryException.
void RegWriteString(const QString& key, const QString& valueName, const QString& text);
