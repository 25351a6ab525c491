#include "dataaccess/db/UDBSettingsFile.h"

#include "dataaccess/db/UDBImportSettings.h"
#include "dataaccess/db/UDBReadSettings.h"
#include "platform/Exceptions.h"

#include <QDir>

// Stand-in for GetAppDataSubFolder of the foundation helpers until they are on main.
static QString GetAppDataSubFolder(const QString& name)
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    const QString folder = base + u'/' + name;
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Cannot create \"%1\"").arg(folder));
    return folder + u'/';
}

QString GetConfigIniFileName()
{
    return GetAppDataSubFolder(QStringLiteral("Morvane")) + QStringLiteral("config.ini");
}

void LoadDBSettings()
{
    TDBImportSettings::Load();
    TDBReadSettings::Load();
}
