/*
 * Appends the file name with no separator, so the folder text must end in one.
 */
#include "foundation/UConfigFile.h"

#include "foundation/USystemUtil.h"

QString GetConfigIniFileName()
{
    return GetAppDataSubFolder(QStringLiteral("Morvane")) + QStringLiteral("config.ini");
}
