// Entry point of morvane. Any parameter runs the command line (no display needed);
// no parameter opens the main window.
#include "engine/app/UMorvane.h"

int main(int argc, char** argv)
{
    return ProgramMain(argc, argv);
}
