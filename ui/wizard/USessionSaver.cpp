#include "ui/wizard/USessionSaver.h"

#include "engine/session/UTaskSession.h"
#include "ui/UPrompter.h"
#include "ui/wizard/USessionSaveDlg.h"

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
    dialog.SetSession(m_session.GetTitle(), m_session.FileName(), m_session.FileFilter(), m_session.DefaultExt());
    if (dialog.Execute())
        m_session.SaveToFile(dialog.FileName());
    m_batch = dialog.Batch();
}
