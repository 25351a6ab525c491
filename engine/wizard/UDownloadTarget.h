#pragma once
// Whether the URL page's download may replace what is at its Save To name, and what the user is
// asked first, without a widget. A download replaces the file at the name, or a symbolic link
// there by a file of its own (never following it). Nothing there is replaced without the user's
// yes, except what the page may replace without one (AllowFile): the file its own download wrote,
// the file an opened session names as its download's file, a file picked in the save dialog
// (which asked). A yes (Allow) and these hold for that name as long as what is there is the same
// file, unchanged (FileVersion), or the same link: a file put there since is asked about again.
//
//   const TDownloadTarget::TCheck check = target.Check(name);
//   if (!check.Refusal.isEmpty()) ...                           // say it, download nothing
//   if (!check.Question.isEmpty()) { if (!ask(check.Question)) ...; target.Allow(name); }
//
// | at the name                              | Check (TWriteTarget's words, what = "File")            |
// |------------------------------------------|--------------------------------------------------------|
// | nothing                                  | nothing to ask                                         |
// | a file or link let through, unchanged    | nothing to ask                                         |
// | any other file                           | Question: File "<f>" already exists.\r\nReplace it?    |
// | any other symbolic link                  | Question: File "<f>"\r\nis a symbolic link to "<t>".   |
// |                                          | \r\nReplace the link with a new file? The file it      |
// |                                          | points to is not changed.                              |
// | a folder; a device, a pipe, a socket     | Refusal: File "<f>" is a folder, not a file. / ... is  |
// |                                          | not a regular file.                                    |
#include "platform/FileAccess.h"

#include <QList>
#include <QString>

#include <optional>

class TDownloadTarget {
public:
    struct TCheck {
        QString Refusal;   // nothing can be saved there: say it, download nothing
        QString Question;  // ask before the download; a yes is Allow(name)
    };
    TCheck Check(const QString& fileName) const;
    // What is at the name now (a file or a link) may be replaced without a question.
    void Allow(const QString& fileName);
    // The same for a regular file at the name only (a link stays asked about).
    void AllowFile(const QString& fileName);

private:
    // What is at a name, as far as it tells one file from another.
    struct TState {
        NameAt::Kind Kind = NameAt::Kind::Nothing;
        QString LinkTarget;
        std::optional<FileVersion> Version;
        bool operator==(const TState&) const = default;
    };
    static TState StateAt(const QString& fileName);
    static QString Key(const QString& fileName);
    QList<std::pair<QString, TState>> m_allowed;  // by absolute name
};
