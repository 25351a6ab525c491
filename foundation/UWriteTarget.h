#pragma once
// What writing a whole file at a name the user gave would do to what is there, and the words
// for it. A symbolic link or an existing file at the name is never written through or replaced
// without the user's answer: the windows ask Question() (through Prompter(), the default
// answer being Cancel) and then write with writeFileAtomically's replaceName, so a link is
// replaced, never followed; the command line cannot ask and refuses a link (LinkRefusal).
//
//   const TWriteTarget target = TWriteTarget::Of(QStringLiteral("Batch file"), name);
//   if (!target.Refusal().isEmpty()) ...            // say it, write nothing
//   if (!target.Question().isEmpty() && !ask(target.Question())) ...   // keep what is there
//
// | at the name                 | Kind     | the words (what = "Batch file")                          |
// |-----------------------------|----------|----------------------------------------------------------|
// | nothing                     | New      | none: the file is created                                |
// | a file                      | File     | Batch file "<f>" already exists.\r\nReplace it?          |
// | a symbolic link             | Link     | Batch file "<f>"\r\nis a symbolic link to "<t>".\r\n    |
// |                             |          | Replace the link with a new file? The file it points to  |
// |                             |          | is not changed.                                          |
// | a folder                    | NotAFile | Batch file "<f>" is a folder, not a file.                |
// | a device, a pipe, a socket  | NotAFile | Batch file "<f>" is not a regular file.                  |
// | a name that cannot be seen  | NotAFile | Cannot look at batch file "<f>": <system's reason>       |
#include <QString>

class TWriteTarget {
public:
    enum class Kind { New, File, Link, NotAFile };

    static TWriteTarget Of(const QString& what, const QString& fileName);

    Kind kind() const { return m_kind; }
    const QString& fileName() const { return m_fileName; }
    // The link's target as the link holds it (Link only).
    const QString& linkTarget() const { return m_linkTarget; }
    // The question before replacing a File or a Link; empty for the other kinds.
    QString Question() const;
    // Why nothing can be written there (NotAFile); empty for the other kinds.
    QString Refusal() const { return m_refusal; }

    // The two questions by themselves (the gallery shows them for names of its own).
    static QString ReplaceFileQuestion(const QString& what, const QString& fileName);
    static QString ReplaceLinkQuestion(const QString& what, const QString& fileName, const QString& linkTarget);

    // The command line's refusal of a symbolic link at a name it would write (what: "log
    // file"): "log file: <f> is a symbolic link to <t>; the run writes no file through a link:
    // name the file itself or another one."
    static QString LinkRefusal(const QString& what, const QString& fileName, const QString& linkTarget);

private:
    Kind m_kind = Kind::New;
    QString m_what;
    QString m_fileName;
    QString m_linkTarget;
    QString m_refusal;
};
