#pragma once
// Window mode from start to end; main.cpp installs the two entry points:
//
//   SetWindowModeStarter(StartWindowMode);   // engine/app/UMorvane.h
//   TTollark::SetGUIRunner(RunWindow);       // engine/app/UTollark.h
//
// StartWindowMode (before the application object exists): the TMorvaneApplication from the
// real argc/argv, the error report installed (ShowExceptionReport for TApp and
// TExceptionStat), the update check as the application's starter
// (TNotifyUpdateDlg::NotifyUpdate), registerUiClasses().
// RunWindow (TApp::Run calls it between InitLogs and DoneLogs): application title "Morvane",
// the wizard pages registered, the destination logon's window hooks, the main window shown,
// the event loop until it closes, then the running update checks ended; returns the exit
// status (0).
//
// The main window asks for the logon when shown (TMainForm::FormShow).
//
// Test switch: with MORVANE_TEST_CLOSE_MAIN_WINDOW=1 in the environment the modal dialogs of
// the start (the logon form) are closed as they open, then the main window closes itself
// (start-up tests of the real program).
#include <QApplication>

#include <memory>

class TDBLogon;
class TTollark;

// The application object of window mode: every exception that an event handler raises is
// handed to HandleUiException instead of crossing Qt's event loop.
class TMorvaneApplication : public QApplication {
    Q_OBJECT
public:
    TMorvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

std::unique_ptr<QCoreApplication> StartWindowMode(int& argc, char** argv);
int RunWindow(TTollark& app);

// The window-mode hooks of a logon: the host-key question on its tunnel (OK stores the key
// in the known-hosts file, Cancel refuses it) and a message box for a failed reopen in
// CheckConnection.
void InstallLogonHooks(TDBLogon& logon);
