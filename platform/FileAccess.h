#pragma once
// Opening files with the program's error texts.
#include <QFile>
#include <QString>

#include <optional>

#include <sys/types.h>

// Opens the file for reading; raises EFOpenError "Cannot open file "<name>". <reason>".
void openFileForRead(QFile& file, const QString& fileName);
// Creates the file or empties an existing one for writing; raises EInOutError
// "Cannot create file "<name>". <reason>".
void createFileForWrite(QFile& file, const QString& fileName);
// Creates a file that did not exist, for writing, with the process's default permissions.
// Never opens an existing name and never follows a symbolic link (O_CREAT | O_EXCL |
// O_NOFOLLOW): a name taken by anything at all (a file, a folder, a link, even a dangling one,
// a device, a pipe) gives Exists. Failed comes with the system's reason. (An open descriptor
// leaves the QFile without a name: the caller keeps it.) Unbuffered: every write goes to the
// system at once, so a failed one leaves nothing behind to be written later.
enum class NewFileResult { Created, Exists, Failed };
NewFileResult createNewFile(QFile& file, const QString& fileName, QString* reason = nullptr, bool unbuffered = false);
// Opens an existing file for appending (every write goes to its end), never through a symbolic
// link (O_NOFOLLOW); false with the system's reason ("it is a symbolic link" for one).
bool openFileForAppend(QFile& file, const QString& fileName, QString* reason = nullptr);
// An input file that the program reads whole (a session, a workspace): empty when it is a
// regular file of at most maxBytes that can be opened for reading, else why not
// ("not exists", "is not a regular file", "is larger than 16 MiB", or the system's reason).
QString inputFileProblem(const QString& fileName, qint64 maxBytes);
// Writes every byte to the descriptor at once (no buffer), going on after partial writes and
// interruptions: empty, else the system's reason ("No space left on device").
QString writeToDescriptor(int fd, const char* data, qint64 size);
// Writes every byte; raises EInOutError naming the file (fileName, else the QFile's own name).
void writeFileBytes(QFile& file, const QByteArray& bytes, const QString& fileName = QString());
// How writeFileAtomically sets a file's permission bits and how far it waits.
struct AtomicWriteOptions {
    mode_t createMode = 0666;  // bits of a new file, less the umask
    bool forceMode = false;    // exactly createMode, for an existing file too (else it keeps its own)
    bool sync = false;         // the bytes reach the disk before the file is replaced
    // The file written takes the name itself, whatever is there: a symbolic link at the name is
    // replaced, never followed (a regular file there keeps its bits, unless forceMode or
    // freshMode), and nothing is written in place. (Without it a link's target is replaced.)
    // For a file at a name the user gave, once the user agreed to replace what is there.
    bool replaceName = false;
    // The bits are createMode less the umask, also where a file was (a script made anew).
    bool freshMode = false;
    // The bits, owner and group of this regular file (takeAttributesOf), in place of createMode
    // and whatever is at the name: a copy of a file (its ".bak") is no more open than the file.
    QString attributesOf{};
};
// Writes the bytes through a temporary file in the same folder that then replaces the file (a
// symbolic link's target is replaced, the link kept, unless replaceName): a reader sees the old
// bytes or the new ones, never a part. A file replaced keeps its bits, owner and group as
// takeAttributesOf gives them (unless forceMode or freshMode). Where no file may be created in the folder, an existing
// file is written in place (never with replaceName). False with the system's reason in *reason
// when the file could not be written (the file is then as it was, and no temporary file is left).
bool writeFileAtomically(const QString& fileName, const QByteArray& bytes, const AtomicWriteOptions& options = {},
                         QString* reason = nullptr);
// A file written in steps under a temporary name beside its own (a new file, created with
// O_EXCL, so never through a link), then put in place by commit() in one rename, which takes
// the name whatever is there (a symbolic link is replaced, never followed): a reader sees the
// file before or the file after, never a half-written one. Not committed, the temporary file
// is removed when the object goes.
//
//   StagedFile staged;
//   if (!staged.begin(name, oldBytes, oldMode, &reason)) ...;   // write into staged.tempName() ...
//   if (!staged.commit(&reason)) ...;
class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Creates the temporary file holding bytes, with exactly the bits mode when given (an earlier
    // file's: it takes that file's owner and group too, as takeAttributesOf gives them), else
    // 0666 less the umask; false with the system's reason.
    bool begin(const QString& fileName, const QByteArray& bytes, std::optional<mode_t> mode, QString* reason = nullptr);
    const QString& tempName() const { return m_tempName; }
    // Renames the temporary file to the name; false with the system's reason (the temporary
    // file is then removed and the name is as it was).
    bool commit(QString* reason = nullptr);

private:
    QString m_fileName;
    QString m_tempName;
};
// What is at a name, a symbolic link at it not followed: nothing, a regular file, a symbolic
// link (its target as written in the link, which may lead nowhere), or something else (a
// folder, a device, a pipe, a socket). Error: the name could not be looked at (reason says why).
struct NameAt {
    enum class Kind { Nothing, File, SymLink, Other, Error };
    Kind kind = Kind::Nothing;
    QString linkTarget;
    mode_t mode = 0;  // the bits of a file, a link's own otherwise
    QString reason;
};
NameAt nameAt(const QString& fileName);
// Which file or folder a name leads to (symbolic links followed): its device and inode. Two
// names of one file (a hard link, a symbolic link, a path through "..") give the same
// identity; nothing there (or a name that cannot be looked at) gives none.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> fileIdentity(const QString& fileName);
// A file and the state of its content, for a name looked at again later without holding the
// file open: another file at the name gives another version even where it got the freed inode
// of the first, and so does the same file written again (its size or modification time).
struct FileVersion {
    FileIdentity identity;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileVersion&) const = default;
};
std::optional<FileVersion> fileVersion(const QString& fileName);
// Removing or renaming a file of this run by its name, after a while in which anything may
// have been put at that name (another run took it, a user moved the file away and put another
// there): done only while the name still leads to the file the run holds open (the descriptor
// fd: the same device and inode, a symbolic link at the name never counting as it). Holding
// the file open keeps its inode from being reused by another file meanwhile.
//   Done: removed (renamed);  NotMine: the name leads elsewhere (another file, a link,
//   nothing), which stays as it is;  Failed: the system refused (reason says why).
enum class OwnNameResult { Done, NotMine, Failed };
OwnNameResult removeIfStillMine(const QString& fileName, int fd, QString* reason = nullptr);
// Renames the file at `from` to `to` (whatever is at `to` is replaced, as rename() does).
OwnNameResult renameIfStillMine(const QString& from, const QString& to, int fd, QString* reason = nullptr);
// A file about to take the place of the regular file at fileName (a temporary file renamed over
// it), open as fd, is given what that file has: its permission bits, and its owner and group as
// far as the system lets this process give them (another user's file stays this user's; a group
// the user is not in is not given, and then neither are the group's bits, which would go to the
// user's own group). A file the user had made private stays private, one shared with a group
// stays shared with it. Nothing at the name (or a link, or anything else): fd keeps its own bits,
// those of a new file (0666 less the umask when it was created so). False with the system's
// reason when the bits could not be set.
bool takeAttributesOf(const QString& fileName, int fd, QString* reason = nullptr);
// Appends the bytes to the end of a file opened for appending, whole or not at all: what a
// write takes only in part (a full disk, a file size limit) is cut off again, so the file
// ends where it ended before (unless another process appended meanwhile). Empty, else the
// system's reason ("No space left on device", "File too large").
QString appendWhole(int fd, const char* data, qint64 size);
// A write past the process's file size limit (ulimit -f, a unit's LimitFSIZE=) fails with
// EFBIG, "File too large", like a full disk, instead of ending the process by SIGXFSZ. Called
// once at the start of the program.
void failWritesPastFileSizeLimit();
// Reads up to count bytes at offset of an open descriptor, going on after partial reads and
// interruptions; returns the bytes read (fewer only at the end of the file), or -1 with
// errno set.
qint64 readFileAt(int fd, char* buffer, qint64 count, qint64 offset);
