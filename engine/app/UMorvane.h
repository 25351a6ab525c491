#pragma once
// The product's application class and the start-up of the process.
#include "engine/app/UTollark.h"

#include <functional>
#include <memory>

class QCoreApplication;

class TMorvane : public TTollark {
    MORVANE_OBJECT(TMorvane)
public:
    // The single instance, created on the first call (executablePath names the program).
    static TMorvane* Instance(const QString& executablePath = QString());

private:
    explicit TMorvane(const QString& executablePath) : TTollark(executablePath) {}
};

// What the units of the program set up before the application object exists, in this order:
// the loggers, the settings file "config.ini", the classes found by qualified name.
void InitializeUnits();

// The start of window mode, installed by the windows (their library's entry, or a test): makes
// the QApplication from the real argc/argv (argc lives as long as it) and registers the
// window classes. Called without parameters only, after the display check, before the
// application object exists; the command line never calls it and never makes a widget.
using TWindowModeStarter = std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)>;
void SetWindowModeStarter(TWindowModeStarter starter);
// The windows as a library beside the program (main.cpp names the file and its entry, a
// TWindowModuleEntry of UWindowModuleEntry.h).
// Loaded only in window mode, after the display check, when no starter is installed yet; a
// library that is missing, fails to load or lacks the entry: a message naming the file on
// stderr and status 2. The command line never loads it.
void SetWindowModule(const QString& fileName, const char* entryName);
// True when Qt can find a display: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set.
bool HasDisplay();

// The whole program: start-up, the application object, its run; returns the exit status.
// Without parameters and without a display it says so on stderr and returns 2, as it does when
// the windows' library cannot be loaded; a failed creation of the application object in window mode shows the error report, then returns 2.
int ProgramMain(int argc, char** argv);
