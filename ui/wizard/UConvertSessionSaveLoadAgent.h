#pragma once
// The save-and-load agent of a wizard (USessionSaveLoadAgent.h) over the installed session
// manager (USessionManager.h): the convert page's Save Session, the question on its Close,
// and a session file opened in the wizard.
//
// | call      | what it does                                                                |
// |-----------|-----------------------------------------------------------------------------|
// | CanClose  | the pages copied into the session; no question (a blank or unchanged       |
// |           | session, or No): true; else every page checked (a failing one keeps the     |
// |           | wizard open), the "Save Session" dialog, and true also when it was          |
// |           | cancelled                                                                   |
// | Save      | every page checked, copied into the session, the dialog; true when the      |
// |           | session's file exists afterwards                                            |
// | Load      | the file into the session, then shown on every page                         |
//
// An error while closing (the session file cannot be written) is shown in the error box and
// keeps the wizard open, so the session is not lost unnoticed; Save and Load raise theirs.
#include "ui/wizard/USessionSaveLoadAgent.h"

class TConvertSession;
class TConvertSessionFormMapper;
class TSessionManager;

class TConvertSessionSaveLoadAgent : public TSessionSaveLoadAgent {
    MORVANE_OBJECT(TConvertSessionSaveLoadAgent)
public:
    TConvertSessionSaveLoadAgent(TSessionManager& manager, TConvertSession* session, TConvertSessionFormMapper& mapper)
        : m_manager(manager), m_session(session), m_mapper(mapper)
    {
    }

    bool CanClose() override;
    bool Save() override;
    void Load(const QString& fileName) override;

private:
    TSessionManager& m_manager;
    TConvertSession* m_session;  // not owned
    TConvertSessionFormMapper& m_mapper;
};
