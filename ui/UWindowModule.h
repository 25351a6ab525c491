#pragma once
// The entry of the windows' library (libmorvane-windows.so beside the program). The program
// loads the library only when window mode starts and calls this entry by name: it installs
// window mode's start and its run (UWindowMode.h) as the program's starter and GUI runner.
// The library holds the window code alone; everything below it is the program's own.
// Raises nothing.
extern "C" void MorvaneInstallWindowMode();

// The entry's exported name, as the program looks it up.
inline constexpr char WindowModuleEntry[] = "MorvaneInstallWindowMode";
