#include "ui/service/UExceptionReport.h"

#include "engine/app/UApp.h"
#include "foundation/UExceptionStat.h"
#include "ui/UPrompter.h"

void ShowExceptionReport(const QString& message)
{
    Prompter().Message(QStringLiteral("Error Message"), message, TPrompter::Icon::Error, TPrompter::Buttons::Ok);
}

void InstallExceptionReport()
{
    TExceptionStat::SetReporter(ShowExceptionReport);
    TApp::SetExceptionReporter(ShowExceptionReport);
}
