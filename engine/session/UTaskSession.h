#pragma once
// A session that lives in a session file: its file name, the kind of file (dialog filter,
// default extension, the section that holds the option keys) and the list of recently used
// files of its kind.
//
// Session files are written key by key (TIniFile): a save never removes a key or a section, so
// the logon sections "SourceDB"/"TargetDB", comments and keys of older saves stay.
#include "engine/session/URecentFileList.h"
#include "platform/Object.h"

#include <QString>
#include <memory>

// The kind of a session file, one per convert type.
struct TSessionFileSetting {
    QString MruSubKey;    // recent list under Software\Kestavel\Morvane ("SessionList")
    QString FileFilter;   // "1 To 1 Excel Load Session (*.xlf)|*.xlf"
    QString DefaultExt;   // without the point ("xlf")
    QString SectionName;  // "Load"
};

class TTaskSession : public TObject {
    MORVANE_OBJECT(TTaskSession)
public:
    static QString RecentListRootKey() { return QStringLiteral("Software\\Kestavel\\Morvane\\"); }

    TTaskSession() = default;

    // Saves the session into the file: an existing file is first copied to name + ".bak" (the
    // version before this save, with its bits; a failed copy is logged and the save goes on),
    // SaveOptions writes the keys into a temporary file that starts as the file was, and that
    // file then replaces the name in one rename (a reader never sees half a save; a symbolic link
    // at the name is replaced, never followed, and the new file holds this session alone: ask
    // the user first, TWriteTarget; in a folder that takes no new file an existing file is
    // written in place). Then the file name is set and added to the recent list.
    // Raises EInOutError "Cannot save session file "<f>": <reason>" (the file is then as it was).
    virtual void SaveToFile(const QString& fileName);
    // Sets the file name and adds it to the recent list; descendants then read their keys and
    // end with keepSubject.
    virtual void LoadFromFile(const QString& fileName);
    virtual bool SameAs(TTaskSession* other) = 0;
    // Writes the keys only (no ".bak", no recent list): also used to dump a session into
    // another file.
    virtual void SaveOptions(const QString& fileName) = 0;
    virtual bool IsBlank() = 0;
    virtual std::unique_ptr<TTaskSession> NewEmptySession() = 0;
    virtual QString Describe() = 0;
    // What the session reads and where it writes, as one text (the workbook, its address or the
    // folder, and the destination); the options of either side are not part of it.
    virtual QString Subject() = 0;

    void ApplyFileSetting(const TSessionFileSetting& setting);
    // True without a file name; otherwise whether the file, loaded into an empty twin, holds
    // other settings than this session.
    bool IsModified();
    // The session's own file: the file name while the session has the subject it had when it
    // was saved into or loaded from that file. Empty without a file name, and once the user gave
    // the session another source or destination: that is another session, saved where the user
    // chooses, and the earlier file is replaced only when the user chooses it again.
    QString OwnFileName();
    // OwnFileName when set, else Describe.
    QString GetTitle();

    const QString& FileName() const { return m_fileName; }
    const QString& FileFilter() const { return m_fileFilter; }
    const QString& DefaultExt() const { return m_defaultExt; }
    // The section of the option keys ("Convert" when the kind names none).
    QString SectionName() const;
    TRecentFileList& RecentFiles() { return m_recent; }

protected:
    void addToRecentFiles(const QString& fileName);
    // The subject now is the one of the file name (the end of a load).
    void keepSubject() { m_subject = Subject(); }

    QString m_fileName;

private:
    TRecentFileList m_recent;
    QString m_subject;  // Subject when the file name was set; empty while a load is under way
    QString m_fileFilter;
    QString m_defaultExt;
    QString m_sectionName;
};
