#pragma once
// The program's contract with the windows' library (libmorvane-windows.so beside the
// program): the library exports one function of this type under this name, without
// parameters, which installs the window-mode starter and the GUI runner (UMorvane.h,
// UTollark.h). The program loads the library only when window mode starts and calls the entry
// by name (SetWindowModule); the library implements it. Raises nothing.
extern "C" void MorvaneInstallWindowMode();
using TWindowModuleEntry = void (*)();

// The entry's exported name, as the program looks it up.
inline constexpr char WindowModuleEntry[] = "MorvaneInstallWindowMode";
