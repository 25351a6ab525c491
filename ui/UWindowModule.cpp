/*
 * Hands window mode's start and run functions to the program's hooks.
 */
#include "ui/UWindowModule.h"

#include "engine/app/UMorvane.h"
#include "engine/app/UTollark.h"
#include "ui/UWindowMode.h"

void InstallWindowMode()
{
    SetWindowModeStarter(StartWindowMode);
    TTollark::SetGUIRunner(RunWindow);
}
