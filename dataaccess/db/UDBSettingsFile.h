#pragma once
// config.ini of the database layer, in the product's folder under the user's
// application-data folder.
#include "foundation/UConfigFile.h"

#include <QString>

// Reads both settings of config.ini; called once at start-up, before the application object
// is created.
void LoadDBSettings();
