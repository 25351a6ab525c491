#include "dataaccess/db/UDBSettingsFile.h"

#include "dataaccess/db/UDBImportSettings.h"
#include "dataaccess/db/UDBReadSettings.h"
#include "foundation/USystemUtil.h"

QString GetConfigIniFileName()
{
    return GetAppDataSubFolder(QStringLiteral("Morvane")) + QStringLiteral("config.ini");
}

void LoadDBSettings()
{
    TDBImportSettings::Load();
    TDBReadSettings::Load();
}
