#pragma once
// Base of the run outputers: lines of a run go to the run log (when a log file is set).
//
// A log that cannot take a line (a full disk) raises nothing: the outputer keeps the system's
// reason (LogFailure), says it where it can (LogFailed: the command line on stderr, the window
// in its log), and writes no further line into that log, which so ends where it failed rather
// than going on after a gap. A converting outputer hands the reason to its status, and the run
// ends at its next rejected row, whose message the log cannot keep.
#include "platform/Object.h"

#include <QString>

class TOutputer : public TObject {
    MORVANE_OBJECT(TOutputer)
public:
    TOutputer() = default;

    virtual void Bind() = 0;
    virtual void Clear() {}
    // One line into the run log; nothing when no log file is set, or once the log failed.
    virtual void Output(const QString& text);
    // An error: into the run log like Output and, where the outputer has a console (the
    // command line), onto it as one line (consoleLine, else the text on one line).
    virtual void OutputError(const QString& text, const QString& consoleLine = QString())
    {
        Q_UNUSED(consoleLine);
        Output(text);
    }

    void SetLogFile(const QString& fileName)
    {
        LogFile = fileName;
        m_logFailure.clear();
    }
    const QString& GetLogFile() const { return LogFile; }
    // Why the run log takes no more lines ("Cannot write log file "/l/run.log": No space left
    // on device"); empty while it takes them.
    const QString& LogFailure() const { return m_logFailure; }

protected:
    // The log has just failed (LogFailure says why) on the line text, which it does not hold.
    virtual void LogFailed(const QString& text) { Q_UNUSED(text); }

    QString LogFile;

private:
    QString m_logFailure;
};
