#pragma once
// config.ini: the program's settings file in the product's folder under the user's
// application-data folder. Each layer reads its own sections ("DBImport", "DBRead" and
// "Unload" in dataaccess/db, "Tasks" in tasks/core).
#include <QString>

// The file's full name; creates the product folder when it is missing (raises "Cannot
// create ..." when that fails).
QString GetConfigIniFileName();
