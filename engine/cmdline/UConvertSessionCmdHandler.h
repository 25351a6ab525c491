#pragma once
// Runs one session file from the command line: loads the session, makes its run-log outputer
// on the log file and its executor, and executes it as a command-line run.
#include "engine/cmdline/UCmdLineProcessor.h"

#include <functional>

class TConvertSessionCmdHandler {
public:
    void SetSessionFactory(TSessionObjectFactory* factory) { m_factory = factory; }
    // The stop request the run polls (TCmdLineProcessor::StopSignal).
    void SetInterruptSource(std::function<int()> source) { m_interruptSource = std::move(source); }
    // Raises what loading the session raises; item failures are the executor's to report.
    void Execute(const QString& sessionFile, const QString& logFile);
    // Success when every item succeeded, Partly when some rows or items were not converted or
    // the run log could not be written to its end, Failed when the run or an item failed.
    TCmdLineOutcome Outcome() const { return m_outcome; }
    // The stop signal that ended the run and was reported in its log (0: none).
    int Signal() const { return m_signal; }

private:
    TSessionObjectFactory* m_factory = nullptr;
    TCmdLineOutcome m_outcome = TCmdLineOutcome::Success;
    std::function<int()> m_interruptSource;
    int m_signal = 0;
};
