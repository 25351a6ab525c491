#include "ui/wizard/USessionSaver.h"

#include "engine/session/UTaskSession.h"
#include "ui/UPrompter.h"
#include "ui/wizard/USessionSaveDlg.h"

#include <QFile>

QString TSessionSaver::QuestionText(const QString& title)
{
    return QStringLiteral("Save changed session now?\r\n") + title;
}

bool TSessionSaver::AskToSave()
{
    return !m_session.IsBlank() && m_session.IsModified() && ConfirmSave();
}

bool TSessionSaver::ConfirmSave()
{
    return Prompter().Message(QStringLiteral("Morvane"), QuestionText(m_session.GetTitle()), TPrompter::Icon::Question,
                              TPrompter::Buttons::YesNo) == TPrompter::Answer::Yes;
}

void TSessionSaver::ShowSaveDialog()
{
    TSessionSaveDlg dialog;
    // A session given another source or destination since its file was written is another
    // session: no file is proposed, and the earlier one is replaced only after the dialog's
    // question.
    dialog.SetSession(m_session.GetTitle(), m_session.OwnFileName(), m_session.FileFilter(), m_session.DefaultExt());
    if (dialog.Execute()) {
        // A file the dialog only created to see that it can be written is no earlier session:
        // it goes, so that the save keeps no ".bak" of it.
        if (dialog.CreatedFile())
            QFile::remove(dialog.FileName());
        m_session.SaveToFile(dialog.FileName());
    }
    m_batch = dialog.Batch();
}
