#pragma once
// Saving sessions from the windows: one manager for the whole window run, installed at
// window start (registerUiClasses, which hands it the application's batch-file creator) and
// reached through TSessionManager::Instance(); without one the wizards save nothing and close
// without asking. Tests install their own with TScopedSessionManager.
//
//   AskToSave(session)  whether a changed session is to be saved (USessionSaver.h)
//   Save(session)       the "Save Session" dialog and the save; then, when the batch button
//                       closed it and the file exists, the batch-file dialog for the file
//                       (TLogonBatchFileCreator::ShowDialogForSession; a cancelled batch
//                       dialog leaves the session saved). True when the session's own file
//                       (TTaskSession::OwnFileName) exists afterwards.
//
// Errors (a file that cannot be written, no batch-file dialog in this build) are raised to
// the caller.
#include <functional>
#include <memory>

class TLogonBatchFileCreator;
class TTaskSession;

class TSessionManager {
public:
    // The creator is asked for when a batch file is wanted (the application's, made after
    // the windows' classes are registered).
    using TCreatorSource = std::function<TLogonBatchFileCreator*()>;
    explicit TSessionManager(TCreatorSource batchFileCreator);

    bool AskToSave(TTaskSession& session);
    bool Save(TTaskSession& session);

    // The installed manager; null before window start.
    static TSessionManager* Instance();
    // Installs the manager (null: none); answers the one installed before.
    static std::unique_ptr<TSessionManager> Install(std::unique_ptr<TSessionManager> manager);

private:
    TCreatorSource m_batchFileCreator;
};

// A manager installed for a scope, the one before back at its end.
class TScopedSessionManager {
public:
    explicit TScopedSessionManager(TSessionManager::TCreatorSource batchFileCreator);
    ~TScopedSessionManager();
    TScopedSessionManager(const TScopedSessionManager&) = delete;
    TScopedSessionManager& operator=(const TScopedSessionManager&) = delete;

private:
    std::unique_ptr<TSessionManager> m_previous;
};
