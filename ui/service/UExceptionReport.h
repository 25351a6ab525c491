#pragma once
// The error report of the windows: the one function that shows an error to the user. It is
// installed as the report of TExceptionStat (after a run that logged errors) and of
// TApp::HandleException (every exception that reaches a Qt frame), and is shown when the
// application object cannot be created in window mode.
//
// Today it is a box titled "Error Message" with the text and an OK button, asked through
// Prompter(); the report dialog of the update-check work replaces the body of this function.
#include <QString>

void ShowExceptionReport(const QString& message);

// Makes ShowExceptionReport the report of TExceptionStat and of the application object.
void InstallExceptionReport();
