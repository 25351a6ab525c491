#pragma once
// Base of the run outputers: lines of a run go to the run log (when a log file is set).
#include "platform/Object.h"

#include <QString>

class TOutputer : public TObject {
    MORVANE_OBJECT(TOutputer)
public:
    TOutputer() = default;

    virtual void Bind() = 0;
    virtual void Clear() {}
    // One line into the run log; nothing when no log file is set. Raises on I/O errors.
    virtual void Output(const QString& text);
    // An error: into the run log like Output and, where the outputer has a console (the
    // command line), onto it as one line (consoleLine, else the text on one line).
    virtual void OutputError(const QString& text, const QString& consoleLine = QString())
    {
        Q_UNUSED(consoleLine);
        Output(text);
    }

    void SetLogFile(const QString& fileName) { LogFile = fileName; }
    const QString& GetLogFile() const { return LogFile; }

protected:
    QString LogFile;
};
