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
    // True when the file's extension (with its point) is a registered one, compared with case.
    virtual bool IsSessionFile(const QString& fileName) = 0;
    // The session stored in the file, loaded; the caller owns it.
    virtual std::unique_ptr<TTaskSession> LoadSession(const QString& fileName) = 0;
    // A new executor; the caller owns it.
    virtual TSessionExecutor* NewExecutor(const QString& fileName) = 0;
    // A new run-log outputer writing to logFile; the caller owns it.
    virtual TOutputer* NewOutputer(const QString& sessionFile, const QString& logFile) = 0;
};
