#pragma once
#include <QString>

// True when every character is a digit 0-9 or an upper-case letter A-F and at least one is
// such a letter; the empty text gives false.
bool IsHexString(const QString& text);
