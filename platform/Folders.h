#pragma once
// The user's folders. Paths are joined with "/".
#include <QString>

// The application-data folder: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config; created when missing; no trailing "/".
QString userAppDataFolder();
// The documents folder: $XDG_DOCUMENTS_DIR when it is an absolute path, else ~/Documents when
// it exists, else the home folder; no trailing "/".
QString userDocumentsFolder();
// The user's runtime folder, which the system empties at each boot: $XDG_RUNTIME_DIR when it is
// an absolute path, else /run/user/<uid> when it is a folder of this user; empty when there is
// none.
QString userRuntimeFolder();
// The home folder ($HOME, else the account's home).
QString userHomeFolder();
// Creates the folder with every missing parent. True when it exists as a folder afterwards.
bool makeFolderPath(const QString& path);
