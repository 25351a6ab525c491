#pragma once
// The product's application class and the start-up of the process.
#include "engine/app/UTollark.h"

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

// The whole program: start-up, the application object, its run; returns the exit status.
int ProgramMain(int argc, char** argv);
