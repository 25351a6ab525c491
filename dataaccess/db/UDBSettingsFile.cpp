/*
 * Loads the import settings first, then the readers' fetch size.
 */
#include "dataaccess/db/UDBSettingsFile.h"

#include "dataaccess/db/UDBImportSettings.h"
#include "dataaccess/db/UDBReadSettings.h"

void LoadDBSettings()
{
    TDBImportSettings::Load();
    TDBReadSettings::Load();
}
