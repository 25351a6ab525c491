#pragma once
// Libraries of the program loaded at run time from the program's own folder (the windows are
// one: only window mode loads them, so the command line never maps QtGui or QtWidgets).
//
// The library is opened with every symbol bound at once (a missing symbol fails the load, not
// a later call) and its symbols visible to what loads after it; its undefined symbols bind to
// the program's own, which exports them, so the logs, settings and registries stay the
// program's single ones. A loaded library stays until the process ends. Costs one dlopen.
#include <QString>

// fileName in the folder of the running executable (the target of /proc/self/exe).
QString pathBesideProgram(const QString& fileName);

// Opens the library at path and returns its exported symbol entryName. Returns nullptr when
// the file is missing, is no library this program can load, or lacks the symbol; error then
// holds the loader's reason, which names the file.
void* loadModuleSymbol(const QString& path, const char* entryName, QString& error);
