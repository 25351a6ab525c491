// The windows' library entry (see ui/UWindowModule.h). It lives in the library's top layer:
// the task windows sit above ui/, which reaches them only through the hooks installed here.
#include "tasks/windows/URegisterTaskWindows.h"
#include "ui/UWindowModule.h"

extern "C" void MorvaneInstallWindowMode()
{
    InstallWindowMode();
    RegisterTaskWindows();
}
