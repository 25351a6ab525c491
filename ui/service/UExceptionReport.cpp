/*
 * Passes an error message to the current prompter, and registers that one function as reporter in
 * two places.
 */
#include "ui/service/UExceptionReport.h"

#include "engine/app/UApp.h"
#include "foundation/UExceptionStat.h"
#include "ui/UPrompter.h"

void ShowExceptionReport(const QString& message)
{
    Prompter().ExceptionReport(message);
}

void InstallExceptionReport()
{
    TExceptionStat::SetReporter(ShowExceptionReport);
    TApp::SetExceptionReporter(ShowExceptionReport);
}
