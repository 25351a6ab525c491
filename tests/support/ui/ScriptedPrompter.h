#pragma once
// The prompter of the window tests: it records every message, question and dialog the
// windows ask for and gives scripted answers (OK / the first scripted answer when none is
// left for questions), so no dialog ever blocks a test. Install it for a test with
//   TScriptedPrompter prompter;  TScopedPrompter use(&prompter);
#include "ui/UPrompter.h"

#include <QList>
#include <QStringList>
#include <QUrl>

class TScriptedPrompter : public TPrompter {
public:
    struct Shown {
        QString Title;
        QString Text;
        Icon Kind = Icon::None;
        Buttons Offered = Buttons::Ok;
    };
    QList<Shown> Messages;       // every message box, in order
    QList<Answer> Answers;       // answers to message boxes, in order; Ok (Yes) when empty
    QStringList Files;           // answers to file dialogs, in order; empty (cancel) when none left
    QStringList Folders;         // answers to folder dialogs
    QStringList Inputs;          // answers to input boxes; cancel when none left
    QStringList DialogCaptions;  // captions of the file, folder and input dialogs asked for
    QStringList StartPaths;      // where the file dialogs asked for start, in order
    QStringList InputPrompts;    // prompts of the input boxes, in order
    QList<QUrl> OpenedUrls;
    bool OpenUrlWorks = true;    // false: the desktop has no program for what is opened

    // The texts of the message boxes with that title (all when empty).
    QStringList Texts(const QString& title = QString()) const;

    Answer Message(const QString& title, const QString& text, Icon icon, Buttons buttons) override;
    bool InputText(const QString& title, const QString& label, QString& value) override;
    QString OpenFileName(const QString& caption, const QString& startPath, const QString& filter,
                         const QString& defaultSuffix) override;
    QString SaveFileName(const QString& caption, const QString& startPath, const QString& filter,
                         const QString& defaultSuffix) override;
    QString ExistingDirectory(const QString& caption, const QString& startPath) override;
    bool OpenUrl(const QUrl& url) override;
};
