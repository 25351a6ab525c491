#pragma once
// Libraries loaded at run time: the program's own from its folder (the windows are one: only
// window mode loads them, so the command line never maps QtGui or QtWidgets), and system ones a
// run needs only sometimes (libcurl, for a download).
//
// A library is opened with every symbol bound at once (a missing symbol fails the load, not a
// later call). The program's own are opened global, their symbols visible to what loads after
// them; their undefined symbols bind to the program's, which exports them, so the logs,
// settings and registries stay the program's single ones. A loaded library stays until the
// process ends. Costs one dlopen.
#include <QString>

// fileName in the folder of the running executable (the target of /proc/self/exe).
QString pathBesideProgram(const QString& fileName);

// Opens a library: a path, or a name the system's loader looks for (global: its symbols
// visible to what loads after it). nullptr with the loader's reason, naming the file, in *error.
void* openModule(const QString& file, bool global, QString* error);
// The exported symbol name of an opened library; nullptr with the reason in *error.
void* moduleSymbol(void* module, const QString& file, const char* name, QString* error);

// Opens the library at path (global) and returns its exported symbol entryName. Returns nullptr when
// the file is missing, is no library this program can load, or lacks the symbol; error then
// *error holds the loader's reason, which names the file.
void* loadModuleSymbol(const QString& path, const char* entryName, QString* error);
