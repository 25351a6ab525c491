#pragma once
// The windows' side of the library entry whose contract the program owns
// (engine/app/UWindowModuleEntry.h). The library holds the window code alone (ui/ and the task
// windows of tasks/windows/ above it); everything below it is the program's own. The entry is
// defined by the library's top layer (tasks/windows/UWindowModuleEntry.cpp): it calls
// InstallWindowMode() and installs the task windows. Raises nothing.
#include "engine/app/UWindowModuleEntry.h"

// The part of ui/: window mode's start and its run (UWindowMode.h) as the program's starter
// and GUI runner.
void InstallWindowMode();
