// Entry point of morvane. Any parameter runs the command line (no display needed);
// no parameter opens the main window.
#include "engine/app/UMorvane.h"
#include "engine/app/UWindowModuleEntry.h"

int main(int argc, char** argv)
{
#ifdef MORVANE_WITH_UI
    // The windows are a library beside the program, loaded when window mode starts: the
    // command line never maps QtGui or QtWidgets.
    SetWindowModule(QStringLiteral(MORVANE_WINDOW_MODULE), WindowModuleEntry);
#endif
    return ProgramMain(argc, argv);
}
