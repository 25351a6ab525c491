#pragma once
// Base of the executors that run a loaded session.
#include "platform/Object.h"

#include <QString>

class TOutputer;
class TTaskSession;

class TSessionExecutor : public TObject {
    MORVANE_OBJECT(TSessionExecutor)
public:
    TSessionExecutor() = default;

    virtual void SetSession(TTaskSession* session) { Session = session; }
    // True when the items ran (each may still have failed); false when the run failed
    // outside the items.
    virtual bool Execute() = 0;
    virtual void Stop() = 0;

    void SetOutputer(TOutputer* outputer) { Outputer = outputer; }
    void SetCommandLineRun(bool value) { CommandLineRun = value; }

protected:
    TTaskSession* Session = nullptr;  // not owned
    TOutputer* Outputer = nullptr;    // not owned
    bool CommandLineRun = false;
    bool StopFlag = false;
};
