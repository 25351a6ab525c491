#pragma once
// What the command line and the main window ask of the session object factory: whether a file
// is a session file, the session in a file, and the executor and run-log outputer of a run.
#include "platform/Object.h"

#include <QString>
#include <memory>

class TOutputer;
class TSessionExecutor;
class TTaskSession;

class TSessionObjectFactory : public TObject {
    MORVANE_OBJECT(TSessionObjectFactory)
public:
    // The most a session or workspace file may hold: each is read whole.
    static constexpr qint64 MaxInputFileBytes = qint64(16) << 20;

    // Raises when the file cannot be a session, before anything else is done with it:
    // "session file: <name> not exists." (or "is not a regular file", "is larger than 16 MiB",
    // the system's reason), a file without the settings section, an unknown convert type.
    virtual void CheckSessionFile(const QString& fileName) = 0;
    // True when the file's extension (with its point) is a registered one, compared with case.
    virtual bool IsSessionFile(const QString& fileName) = 0;
    // The session stored in the file (CheckSessionFile first), loaded; the caller owns it.
    virtual std::unique_ptr<TTaskSession> LoadSession(const QString& fileName) = 0;
    // A new executor; the caller owns it.
    virtual TSessionExecutor* NewExecutor(const QString& fileName) = 0;
    // A new run-log outputer writing to logFile; the caller owns it.
    virtual TOutputer* NewOutputer(const QString& sessionFile, const QString& logFile) = 0;
};
