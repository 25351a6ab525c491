#pragma once
// The file a session is saved into, from what the user typed into the "Save Session" dialog:
//
// | typed                   | file                                                      |
// |-------------------------|-----------------------------------------------------------|
// | '' (or blanks)          | none: "Please choose/enter Sessoin file."                 |
// | my session              | <documents>/Morvane/my_session.xlf (the folder is made)   |
// | /w/sales                | /w/sales.xlf (the kind's default extension)               |
// | /w/sales.xlf            | itself                                                    |
//
// Anything at the name (a file, a symbolic link, a folder) is left as it is: the dialog asks
// before replacing it (TWriteTarget); the save copies a file to ".bak" first. At a free name a
// new file is created empty at once (never through a link), so a folder that cannot take it is
// named before anything is saved: "Can not create Session file "<f>": <reason>, please select
// another file.". Created tells the save that the file is this probe, not a file to keep a
// ".bak" of.
#include <QString>

struct TSessionFileName {
    QString FileName;  // the file the session goes into ('' when Text is empty)
    QString Problem;   // '' when the file exists or was created
    bool Created = false;  // the file did not exist: it was created empty here
    explicit operator bool() const { return Problem.isEmpty(); }
};

// The folder a bare name is saved into: the documents folder's "Morvane".
QString SessionFolder(const QString& documentsFolder);
// Where "Open Session" starts: SessionFolder when it exists, else the documents folder.
QString SessionOpenFolder(const QString& documentsFolder);
// The file for the typed text; documentsFolder is the user's documents folder, defaultExt
// without its point ("xlf").
TSessionFileName ResolveSessionFileName(const QString& typed, const QString& documentsFolder,
                                        const QString& defaultExt);
