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
#include <QStringList>

class TOutputer : public TObject {
    MORVANE_OBJECT(TOutputer)
public:
    TOutputer() = default;

    virtual void Bind() = 0;
    virtual void Clear() {}
    // One line into the run log; nothing when no log file is set; once the log failed, the
    // line goes to LineNotLogged.
    virtual void Output(const QString& text);
    // A message the program says in several lines (an exception's lines()): a line of the run
    // log each, in one write.
    void OutputLines(const QStringList& lines);
    // An error: into the run log like OutputLines and, where the outputer has a console (the
    // command line), onto it as one line (consoleLine, else the lines on one line).
    virtual void OutputError(const QStringList& lines, const QString& consoleLine = QString())
    {
        Q_UNUSED(consoleLine);
        OutputLines(lines);
    }
    void OutputError(const QString& text, const QString& consoleLine = QString()) { OutputError(QStringList{text}, consoleLine); }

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
    // The lines Output takes while one lives are the lines of one message (a rejected row's
    // place, each column's value and the reason): they go into the log in one write when it
    // ends, not a write (an open of the file) each. Where the log does not take them whole,
    // they go line by line, so the log ends with the last line it takes and the failure is
    // said at the first it does not, as without it.
    class TMessageLines {
    public:
        explicit TMessageLines(TOutputer& outputer) : m_outputer(outputer) { m_outputer.m_collecting = true; }
        ~TMessageLines() { m_outputer.WriteCollected(); }
        TMessageLines(const TMessageLines&) = delete;
        TMessageLines& operator=(const TMessageLines&) = delete;

    private:
        TOutputer& m_outputer;
    };

    // The log has just failed (LogFailure says why) on the line text, which it does not hold.
    virtual void LogFailed(const QString& text) { Q_UNUSED(text); }
    // A line after the log failed, which it no longer takes.
    virtual void LineNotLogged(const QString& text) { Q_UNUSED(text); }

    QString LogFile;

private:
    void LogLine(const QString& text);
    void WriteCollected() noexcept;

    QString m_logFailure;
    bool m_collecting = false;
    QStringList m_collected;
};
