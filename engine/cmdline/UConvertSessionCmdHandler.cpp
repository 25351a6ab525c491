#include "engine/cmdline/UConvertSessionCmdHandler.h"

#include "engine/convert/UConvertSessionExecutor.h"
#include "engine/convert/UGridDataConverter.h"
#include "engine/convert/UOutputer.h"
#include "engine/session/UConvertSession.h"
#include "engine/session/USessionObjectFactory.h"
#include "engine/session/UTaskSession.h"
#include "platform/Exceptions.h"

#include <memory>

void TConvertSessionCmdHandler::Execute(const QString& sessionFile, const QString& logFile)
{
    if (!m_factory)
        throw Exception(QStringLiteral("invalid session file: ") + sessionFile);
    std::unique_ptr<TTaskSession> session;
    try {
        session = m_factory->LoadSession(sessionFile);
    } catch (const EDatabaseError& e) {
        // A stop signal cancelled the wait for the server (a lock held elsewhere on the table):
        // the run was stopped, not failed.
        if (m_interruptSource && m_interruptSource() != 0)
            throw EAbort(Prefixed(TGridDataConverter::StoppedText() + u' ', e.lines()));
        // The session is sound but its destination could not be read (a lock held elsewhere, a
        // time-out): its item fails before it starts.
        throw Exception(Prefixed(QStringLiteral("Convert Failed: "), e.lines()));
    }
    // Log lines appended to a file the session reads would damage it. The command line
    // refuses such a log before it opens it; this is the same rule on the loaded session.
    if (auto* convert = dynamic_cast<TConvertSession*>(session.get())) {
        convert->RefuseUrlNotGiven();
        if (const QString folders = convert->FoldersProblem(); !folders.isEmpty())
            throw Exception(folders);
        const QString clash = convert->RunLogClash(logFile);
        if (!clash.isEmpty())
            throw Exception(TCmdLineProcessor::LogFileReadText(logFile, clash));
    }
    // The outputer observes the executor's status: it goes first, before the executor.
    std::unique_ptr<TSessionExecutor> executor;
    std::unique_ptr<TOutputer> outputer(m_factory->NewOutputer(sessionFile, logFile));
    executor.reset(m_factory->NewExecutor(sessionFile));
    executor->SetSession(session.get());
    executor->SetOutputer(outputer.get());
    executor->SetCommandLineRun(true);
    auto* convertExecutor = dynamic_cast<TConvertSessionExecutor*>(executor.get());
    if (convertExecutor && m_interruptSource)
        convertExecutor->SetInterruptSource(m_interruptSource);
    const bool ran = executor->Execute();
    m_outcome = ran ? TCmdLineOutcome::Success : TCmdLineOutcome::Failed;
    if (convertExecutor) {
        const TConvertRunResult& r = convertExecutor->Result();
        m_signal = r.Signal;
        if (r.RunFailed || r.Failed > 0)
            m_outcome = TCmdLineOutcome::Failed;
        else if (!r.AllSucceeded() || r.RowsRejected > 0 || r.MovesFailed > 0)
            m_outcome = TCmdLineOutcome::Partly;
    }
    // A log that could not be written to its end (its lines went on on stderr).
    if (!outputer->LogFailure().isEmpty() && m_outcome == TCmdLineOutcome::Success)
        m_outcome = TCmdLineOutcome::Partly;
}
