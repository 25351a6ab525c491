/*
 * Holds the one installed session manager and runs saving through TSessionSaver. Save judges by
 * whether the session's file exists afterwards, not by the dialog's answer, so a cancelled dialog
 * still gives true when that file was already there.
 */
#include "ui/wizard/USessionManager.h"

#include "engine/cmdline/UBatchOptions.h"
#include "engine/session/UTaskSession.h"
#include "platform/Exceptions.h"
#include "ui/wizard/USessionSaver.h"

#include <QFileInfo>

namespace {

std::unique_ptr<TSessionManager>& installed()
{
    static std::unique_ptr<TSessionManager> manager;
    return manager;
}

}  // namespace

TSessionManager::TSessionManager(TCreatorSource batchFileCreator) : m_batchFileCreator(std::move(batchFileCreator)) {}

TSessionManager* TSessionManager::Instance()
{
    return installed().get();
}

std::unique_ptr<TSessionManager> TSessionManager::Install(std::unique_ptr<TSessionManager> manager)
{
    // Moved out before the assignment, which would otherwise destroy the old manager. The caller
    // owns the result and destroys it by ignoring it.
    std::unique_ptr<TSessionManager> previous = std::move(installed());
    installed() = std::move(manager);
    return previous;
}

bool TSessionManager::AskToSave(TTaskSession& session)
{
    return TSessionSaver(session).AskToSave();
}

bool TSessionManager::Save(TTaskSession& session)
{
    TSessionSaver saver(session);
    saver.ShowSaveDialog();
    const QString own = session.OwnFileName();
    const bool exists = !own.isEmpty() && QFileInfo(own).isFile();
    if (exists && saver.BatchWanted()) {
        // The session is already saved at this point, so the exception below reports only the
        // batch file as failed.
        TLogonBatchFileCreator* creator = m_batchFileCreator ? m_batchFileCreator() : nullptr;
        if (!creator)
            throw Exception(QStringLiteral("No batch file creator in this build."));
        creator->ShowDialogForSession(own);
    }
    return exists;
}

TScopedSessionManager::TScopedSessionManager(TSessionManager::TCreatorSource batchFileCreator)
    : m_previous(TSessionManager::Install(std::make_unique<TSessionManager>(std::move(batchFileCreator))))
{
}

TScopedSessionManager::~TScopedSessionManager()
{
    // The scope's own manager is returned here and destroyed; nested scopes must therefore end in
    // reverse order.
    TSessionManager::Install(std::move(m_previous));
}
