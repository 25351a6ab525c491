#pragma once
// One save of one session from a window, for the session manager (USessionManager.h).
//
//   AskToSave       true only for a session that is not blank, is modified (its file, when it
//                   has one, holds other settings) and whose user answers Yes to "Save
//                   changed session now?" + CR LF + the session's title (its own file, or
//                   "From : ... To : ..." for a session that has none or was given another
//                   source or destination since: TTaskSession::OwnFileName)
//   ShowSaveDialog  "Save Session" (USessionSaveDlg.h) on the session's own file (none
//                   proposed for a session that has none), filter and default extension;
//                   after OK the session is saved into the file chosen
//                   (its ".bak" and the recent list as every save; a file that did not
//                   exist before the dialog gets no ".bak"); BatchWanted tells whether the
//                   batch button closed it
//
// Errors of the save itself (a file that cannot be written) are raised to the caller.
#include <QString>

class TTaskSession;

class TSessionSaver {
public:
    explicit TSessionSaver(TTaskSession& session) : m_session(session) {}

    bool AskToSave();
    bool ConfirmSave();
    void ShowSaveDialog();
    bool BatchWanted() const { return m_batch; }

    static QString QuestionText(const QString& title);

private:
    TTaskSession& m_session;
    bool m_batch = false;
};
