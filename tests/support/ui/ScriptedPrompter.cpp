/*
 * Answers prompts from queues the test fills beforehand, taking each entry once from the front,
 * and records each request before answering, so cancelled ones are logged too. Open and save
 * dialogs share one queue of files.
 */
#include "ScriptedPrompter.h"

QStringList TScriptedPrompter::Texts(const QString& title) const
{
    QStringList out;
    for (const Shown& s : Messages)
        if (title.isEmpty() || s.Title == title)
            out << s.Text;
    return out;
}

TPrompter::Answer TScriptedPrompter::Message(const QString& title, const QString& text, Icon icon, Buttons buttons)
{
    Messages.append({title, text, icon, buttons});
    if (!Answers.isEmpty())
        return Answers.takeFirst();
    // An unscripted question counts as confirmed.
    return (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel) ? Answer::Yes : Answer::Ok;
}

bool TScriptedPrompter::InputText(const QString& title, const QString& label, QString& value)
{
    DialogCaptions << title;
    InputPrompts << label;
    // On cancel the caller's value stays as it was.
    if (Inputs.isEmpty())
        return false;
    value = Inputs.takeFirst();
    return true;
}

QString TScriptedPrompter::OpenFileName(const QString& caption, const QString& startPath, const QString&, const QString&)
{
    DialogCaptions << caption;
    StartPaths << startPath;
    return Files.isEmpty() ? QString() : Files.takeFirst();
}

QString TScriptedPrompter::SaveFileName(const QString& caption, const QString& startPath, const QString&, const QString&)
{
    DialogCaptions << caption;
    StartPaths << startPath;
    return Files.isEmpty() ? QString() : Files.takeFirst();
}

// The start path is not recorded here: a folder dialog followed by a file dialog leaves two
// captions but one entry in StartPaths.
QString TScriptedPrompter::ExistingDirectory(const QString& caption, const QString&)
{
    DialogCaptions << caption;
    return Folders.isEmpty() ? QString() : Folders.takeFirst();
}

// Recorded even when OpenUrlWorks makes the call fail.
bool TScriptedPrompter::OpenUrl(const QUrl& url)
{
    OpenedUrls << url;
    return OpenUrlWorks;
}
