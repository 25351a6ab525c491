#pragma once
// config.ini of the database layer, in the product's folder under the user's
// application-data folder.
#include <QString>

// The file's full name; creates the product folder when it is missing (raises "Cannot
// create ..." when that fails).
QString GetConfigIniFileName();

// Reads both settings of config.ini; called once at start-up, before the application object
// is created.
void LoadDBSettings();
