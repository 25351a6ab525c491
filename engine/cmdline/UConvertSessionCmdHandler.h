#pragma once
// Runs one session file from the command line: loads the session, makes its run-log outputer
// on the log file and its executor, and executes it as a command-line run.
#include "engine/cmdline/UCmdLineProcessor.h"

class TConvertSessionCmdHandler {
public:
    void SetSessionFactory(TSessionObjectFactory* factory) { m_factory = factory; }
    // Raises what loading the session raises; item failures are the executor's to report.
    void Execute(const QString& sessionFile, const QString& logFile);
    // Success when every item succeeded, Partly when some rows or items were not converted,
    // Failed when the run or an item failed.
    TCmdLineOutcome Outcome() const { return m_outcome; }

private:
    TSessionObjectFactory* m_factory = nullptr;
    TCmdLineOutcome m_outcome = TCmdLineOutcome::Success;
};
