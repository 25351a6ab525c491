#include "foundation/URegUtil.h"

#include "platform/UserSettingsStore.h"

QString RegReadString(const QString& key, const QString& valueName)
{
    return ReadUserRegString(key, valueName);
}

void RegWriteString(const QString& key, const QString& valueName, const QString& text)
{
    if (UserSettingsStore::normalizeKey(key).isEmpty())
        return;
    UserSettingsStore::user().writeString(key, valueName, text);
}
