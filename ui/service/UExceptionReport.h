#pragma once
// The error report of the windows: the one function that shows an error to the user. It is
// installed as the report of TExceptionStat (after a run that logged errors) and of
// TApp::HandleException (every exception that reaches a Qt frame), and is shown when the
// application object cannot be created in window mode.
//
// It asks Prompter().ExceptionReport: the report dialog "Error Message" with the screenshot
// and the debug log (UExceptionReportDlg.h); a scripted prompter records it as an
// "Error Message" box.
#include <QString>

void ShowExceptionReport(const QString& message);

// Makes ShowExceptionReport the report of TExceptionStat and of the application object.
void InstallExceptionReport();
