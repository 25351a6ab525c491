// Entry point of morvane. Any parameter runs the command line (no display needed);
// no parameter opens the main window.
#include "engine/app/UMorvane.h"

#ifdef MORVANE_WITH_UI
#include "ui/UWindowMode.h"
#endif

int main(int argc, char** argv)
{
#ifdef MORVANE_WITH_UI
    // The windows: window mode's start and its run. These references also link them in.
    SetWindowModeStarter(StartWindowMode);
    TTollark::SetGUIRunner(RunWindow);
#endif
    return ProgramMain(argc, argv);
}
