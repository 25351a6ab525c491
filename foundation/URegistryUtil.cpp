#include "foundation/URegistryUtil.h"

#include "platform/Exceptions.h"
#include "platform/UserSettingsStore.h"

QString ReadUserRegString(const QString& key, const QString& valueName)
{
    if (UserSettingsStore::normalizeKey(key).isEmpty())
        return QString();
    try {
        return UserSettingsStore::user().readStringOrCreate(key, valueName);
    } catch (const Exception&) {
        return QString();
    }
}
