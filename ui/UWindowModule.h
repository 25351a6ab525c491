#pragma once
// The entry of the windows' library (libmorvane-windows.so beside the program). The program
// loads the library only when window mode starts and calls this entry by name. The library
// holds the window code alone (ui/ and the task windows of tasks/windows/ above it);
// everything below it is the program's own. The entry is defined by the library's top layer
// (tasks/windows/UWindowModuleEntry.cpp): it calls InstallWindowMode() and installs the task
// windows. Raises nothing.
extern "C" void MorvaneInstallWindowMode();

// The entry's exported name, as the program looks it up.
inline constexpr char WindowModuleEntry[] = "MorvaneInstallWindowMode";

// The part of ui/: window mode's start and its run (UWindowMode.h) as the program's starter
// and GUI runner.
void InstallWindowMode();
