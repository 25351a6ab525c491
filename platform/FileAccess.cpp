/*
 * Opens, creates, appends to and replaces files through Qt and direct POSIX calls. Some functions
 * throw the program's exceptions, while others return a result and can fill in a reason text. A
 * replacement is built in a temporary file beside the target, which is given its owner and bits,
 * filled, and then renamed over the name. Ownership has to be set before the bits, and errno has
 * to be saved before another call can change it. Whether a name still leads to an open file is
 * decided by comparing device and inode. Temporary names draw on one counter shared by the whole
 * process.
 */
#include "platform/FileAccess.h"

#include "platform/Exceptions.h"
#include "platform/SystemError.h"

#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Atomic, so that threads making temporary files at the same moment draw different numbers; the
// process id in the name keeps concurrent runs apart.
std::atomic<unsigned> g_tempCounter{0};

// Every byte, going on after partial writes and interruptions; false with errno set when a
// write failed. `written` (when given) says how many went in.
bool writeAll(int fd, const char* p, qint64 size, qint64* written = nullptr)
{
    // Serves as both the offset of the next byte and the count so far: if the first write takes 4
    // of 10 bytes, the next one asks for 6 at p + 4.
    qint64 done = 0;
    bool ok = true;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size_t(size - done));
        if (n < 0) {
            // A signal that came before a byte was taken leaves done unchanged, so the same range
            // is tried again.
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += n;
    }
    // Set after a failure too, because appendWhole needs the partial count to decide what to cut
    // off.
    if (written)
        *written = done;
    return ok;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    return writeAll(fd, bytes.constData(), bytes.size());
}

// The result is false whatever the input, so a caller can fill in the reason and return in one
// statement.
bool failWith(QString* reason, int err)
{
    if (reason)
        *reason = systemErrorText(err);
    return false;
}

QString reasonFor(const QFile& file, int savedErrno)
{
    // Zero means that no system call left an error code, and then Qt's own text is the best reason
    // there is.
    if (savedErrno != 0)
        return systemErrorText(savedErrno);
    return file.errorString();
}

}  // namespace

void openFileForRead(QFile& file, const QString& fileName)
{
    file.setFileName(fileName);
    // Cleared first, because Qt can fail without setting errno, and a value left from an earlier
    // call would then be reported as the reason.
    errno = 0;
    if (fileName.isEmpty() || QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly)) {
        int err = errno;
        // For an empty name or a folder the condition above stops before open is reached, so errno
        // need not hold a fitting code and one is chosen here.
        if (fileName.isEmpty())
            err = ENOENT;
        else if (QFileInfo(fileName).isDir())
            err = EISDIR;
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, reasonFor(file, err)));
    }
}

void createFileForWrite(QFile& file, const QString& fileName)
{
    file.setFileName(fileName);
    errno = 0;
    // The old content is gone once this succeeds; a write that fails later does not bring it back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const int err = errno;
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reasonFor(file, err)));
    }
}

NewFileResult createNewFile(QFile& file, const QString& fileName, QString* reason, bool unbuffered)
{
    const QByteArray path = QFile::encodeName(fileName);
    int fd;
    do {
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        if (reason)
            *reason = systemErrorText(err);
        return err == EEXIST ? NewFileResult::Exists : NewFileResult::Failed;
    }
    file.setFileName(fileName);
    const QIODevice::OpenMode mode = unbuffered ? QIODevice::WriteOnly | QIODevice::Unbuffered : QIODevice::WriteOnly;
    // On success the QFile owns the descriptor and closes it. If this open fails, the descriptor
    // still belongs to this function, which must close it and also remove the file it has just
    // made.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        if (reason)
            *reason = file.errorString();
        ::close(fd);
        ::unlink(path.constData());
        return NewFileResult::Failed;
    }
    return NewFileResult::Created;
}

bool openFileForAppend(QFile& file, const QString& fileName, QString* reason)
{
    const QByteArray path = QFile::encodeName(fileName);
    int fd;
    do {
        // Without O_CREAT a missing file is a failure with the system's reason, and no new one is
        // made.
        fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        // With O_NOFOLLOW a link at the end of the path fails with ELOOP, whose system text speaks
        // of too many levels of links and would mislead here.
        if (reason)
            *reason = err == ELOOP ? QStringLiteral("It is a symbolic link.") : systemErrorText(err);
        return false;
    }
    file.setFileName(fileName);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        if (reason)
            *reason = file.errorString();
        ::close(fd);
        // Unlike in createNewFile, the file is not removed, since it was there before the call.
        return false;
    }
    return true;
}

QString inputFileProblem(const QString& fileName, qint64 maxBytes)
{
    if (fileName.isEmpty())
        return QStringLiteral("not exists");
    struct stat st {};
    // ENOTDIR means that a part of the path which should be a folder is something else, as in
    // "a.txt/b", so nothing can exist at that name either.
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? QStringLiteral("not exists") : systemErrorText(errno);
    // stat follows links, so a link to a regular file passes this test.
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("is not a regular file");
    if (qint64(st.st_size) > maxBytes) {
        // MiB are named when the limit is a whole number of them: 16777216 gives 16, which shifts
        // back to the same value. 1500000 gives 1, which shifts back to 1048576, so the text names
        // 1500000 bytes instead.
        const qint64 mib = maxBytes >> 20;
        return (mib << 20) == maxBytes ? QStringLiteral("is larger than %1 MiB").arg(mib)
                                       : QStringLiteral("is larger than %1 bytes").arg(maxBytes);
    }
    // Opening the file is the actual test of the right to read it. O_NONBLOCK keeps the call from
    // waiting for a writer if the name has become a pipe since the stat.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return systemErrorText(errno);
    ::close(fd);
    return QString();
}

std::optional<FileIdentity> fileIdentity(const QString& fileName)
{
    struct stat st {};
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

namespace {

// Does what `change` does to the name (a system call on its path: 0, else -1 with errno set)
// only while the name (a link there not followed) still leads to the open file fd.
template <class Change>
OwnNameResult changeIfStillMine(const QString& fileName, int fd, QString* reason, Change change)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat own {}, named {};
    if (fileName.isEmpty() || fd < 0 || ::fstat(fd, &own) != 0) {
        failWith(reason, fd < 0 ? EBADF : errno);
        return OwnNameResult::Failed;
    }
    // lstat reports a link's own inode, so a link to the open file does not match. A name that
    // cannot be looked at also counts as NotMine, and the reason is not filled in for this result.
    if (::lstat(path.constData(), &named) != 0 || named.st_dev != own.st_dev || named.st_ino != own.st_ino)
        return OwnNameResult::NotMine;
    if (change(path.constData()) != 0) {
        failWith(reason, errno);
        return OwnNameResult::Failed;
    }
    return OwnNameResult::Done;
}

}  // namespace

OwnNameResult removeIfStillMine(const QString& fileName, int fd, QString* reason)
{
    return changeIfStillMine(fileName, fd, reason, [](const char* path) { return ::unlink(path); });
}

// Both names must lie on one file system, as rename fails with EXDEV across two.
OwnNameResult renameIfStillMine(const QString& from, const QString& to, int fd, QString* reason)
{
    const QByteArray target = QFile::encodeName(to);
    return changeIfStillMine(from, fd, reason, [&](const char* path) { return ::rename(path, target.constData()); });
}

namespace {

// Gives fd the owner and group of `like` as far as the system lets this process, and returns
// the bits fd is to have: like's, less the group's where its group could not be given.
// (Ownership first: a change of it clears the set-user-ID and set-group-ID bits.)
mode_t keepOwner(int fd, const struct stat& like)
{
    // The mask drops the file type and keeps the permission bits with the set-user-ID,
    // set-group-ID and sticky bits.
    mode_t mode = like.st_mode & 07777;
    // Owner and group are tried together, then the group alone; uid_t(-1) means that the owner
    // stays. If both attempts fail, 0660 becomes 0600.
    if (::fchown(fd, like.st_uid, like.st_gid) != 0 && ::fchown(fd, uid_t(-1), like.st_gid) != 0)
        mode &= ~mode_t(S_IRWXG | S_ISGID);
    return mode;
}

// The regular file at the path (a link not followed), if one is there.
std::optional<struct stat> regularFileAt(const QByteArray& path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return st;
}

}  // namespace

bool takeAttributesOf(const QString& fileName, int fd, QString* reason)
{
    const std::optional<struct stat> like = regularFileAt(QFile::encodeName(fileName));
    if (!like)
        return true;
    // keepOwner runs while the arguments are evaluated, so its fchown comes before fchmod puts the
    // bits in place.
    if (::fchmod(fd, keepOwner(fd, *like)) != 0)
        return failWith(reason, errno);
    return true;
}

QString appendWhole(int fd, const char* data, qint64 size)
{
    struct stat before {};
    // This size is the point to cut back to; if it cannot be read, nothing is cut.
    const bool known = ::fstat(fd, &before) == 0;
    qint64 written = 0;
    if (writeAll(fd, data, size, &written))
        return QString();
    // Saved here because fstat and ftruncate below can set errno themselves.
    const int err = errno;
    // Cut off what went in, unless someone else's bytes came after it.
    struct stat after {};
    // With 100 bytes before and 30 of 50 written, a size of 130 means that the tail is this call's
    // and is cut back to 100. A size of 140 means that another writer added 10, and the file is
    // left alone.
    if (written > 0 && known && ::fstat(fd, &after) == 0 && after.st_size == before.st_size + written) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
    }
    return systemErrorText(err);
}

// The setting holds for the whole process, and an ignored signal stays ignored across exec, so
// programs started from here inherit it.
void failWritesPastFileSizeLimit()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

std::optional<FileVersion> fileVersion(const QString& fileName)
{
    struct stat st {};
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return std::nullopt;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return FileVersion{{st.st_dev, st.st_ino}, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

QString writeToDescriptor(int fd, const char* data, qint64 size)
{
    return writeAll(fd, data, size) ? QString() : systemErrorText(errno);
}

void writeFileBytes(QFile& file, const QByteArray& bytes, const QString& fileName)
{
    errno = 0;
    // A buffered QFile may accept the bytes and meet a full disk only when flushing, so both steps
    // are checked.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int err = errno;
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName.isEmpty() ? file.fileName() : fileName, reasonFor(file, err)));
    }
}

namespace {

// A new temporary file beside targetPath ("<name>.<pid>-<n>.tmp"), opened for writing with the
// bits mode less the umask; -1 with errno set when none could be created.
int createTempBeside(const QByteArray& targetPath, mode_t mode, QByteArray& tempPath)
{
    int fd = -1;
    // Just EEXIST leads to another try, with the next number; other errors end the loop at once.
    // After 100 taken names fd is still -1 and errno is EEXIST.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Staying in the target's folder keeps the later rename within one file system. For
        // "a.csv", process 812 and counter 3 the name is "a.csv.812-3.tmp".
        tempPath = targetPath + '.' + QByteArray::number(::getpid()) + '-' +
                   QByteArray::number(g_tempCounter.fetch_add(1)) + ".tmp";
        fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

// Into a temporary file just created: exactly the bits mode (when given), the bytes, on the disk
// when sync; closed either way. False with the system's error in err.
bool fillTemp(int fd, const QByteArray& bytes, std::optional<mode_t> mode, bool sync, int& err)
{
    // fchmod ignores the umask, unlike the mode passed to open, which is how the bits come out
    // exact. The chain stops at the first failure, so errno is that step's; after success the
    // copied value means nothing.
    bool ok = (!mode || ::fchmod(fd, *mode) == 0) && writeAll(fd, bytes) && (!sync || ::fdatasync(fd) == 0);
    err = errno;
    // close can be the first call to report a failed write, so it counts as a failure, but it does
    // not replace an earlier error.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok;
}

}  // namespace

bool writeFileAtomically(const QString& fileName, const QByteArray& bytes, const AtomicWriteOptions& options,
                         QString* reason)
{
    QString target = fileName;
    if (!options.replaceName) {
        const QFileInfo info(fileName);
        // Renaming over the link itself would turn it into a plain file, so its target becomes the
        // name to replace.
        if (info.isSymLink())
            target = info.symLinkTarget();
    }
    const QByteArray targetPath = QFile::encodeName(target);

    struct stat st {};
    // A link that leads nowhere exists for lstat but not for stat, so the answer depends on
    // whether the link or its target is to be replaced.
    const bool exists = (options.replaceName ? ::lstat(targetPath.constData(), &st) : ::stat(targetPath.constData(), &st)) == 0;
    // Whose bits, owner and group the file takes: the file it copies, else the one it replaces.
    std::optional<struct stat> like;
    // A given attributesOf decides alone: if no regular file is there, like stays empty even when
    // the target exists, and createMode applies.
    if (!options.attributesOf.isEmpty())
        like = regularFileAt(QFile::encodeName(options.attributesOf));
    else if (exists && !options.forceMode && !options.freshMode && (!options.replaceName || S_ISREG(st.st_mode)))
        like = st;

    QByteArray tempPath;
    // When attributes are to be copied, the file starts at 0600, so that group and others cannot
    // open it before its final owner and bits are set.
    const int fd = createTempBeside(targetPath, like ? 0600 : options.createMode, tempPath);
    if (fd < 0) {
        const int err = errno;
        // A folder we may not create files in: write the existing file in place.
        if (exists && !options.replaceName) {
            const int inPlace = ::open(targetPath.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (inPlace >= 0) {
                const bool ok = writeAll(inPlace, bytes);
                // Saved before close, which can change errno.
                const int werr = errno;
                if (::close(inPlace) != 0 || !ok)
                    return failWith(reason, ok ? errno : werr);
                return true;
            }
        }
        return failWith(reason, err);
    }
    // Stays empty when neither case applies; the bits that open gave, createMode less the umask,
    // then stand.
    std::optional<mode_t> mode;
    if (like)
        mode = keepOwner(fd, *like);
    else if (options.forceMode)
        mode = options.createMode;
    // A second descriptor holds the temporary file until it is in place (or removed): the name
    // is renamed or removed only while it still leads to this file.
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (held < 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tempPath.constData());  // just made: nothing can have taken its name yet
        return failWith(reason, err);
    }
    int err = 0;
    bool ok = fillTemp(fd, bytes, mode, options.sync, err);
    const QString temp = QFile::decodeName(tempPath);
    QString why;
    if (ok) {
        // fillTemp has already closed fd, so the check relies on the second descriptor.
        switch (renameIfStillMine(temp, QFile::decodeName(targetPath), held, &why)) {
        case OwnNameResult::Done:
            break;
        case OwnNameResult::NotMine:
            // renameIfStillMine gives no reason for NotMine, so the text is made here.
            why = QStringLiteral("its temporary file \"%1\" was replaced by another file meanwhile").arg(temp);
            ok = false;
            break;
        case OwnNameResult::Failed:
            ok = false;
            break;
        }
    } else {
        why = systemErrorText(err);
    }
    // The same check applies here, so a file that has taken the temporary name stays. No reason is
    // passed, which keeps the first cause in why.
    if (!ok)
        removeIfStillMine(temp, held);
    ::close(held);
    if (!ok && reason)
        *reason = why;
    return ok;
}

StagedFile::~StagedFile()
{
    // After a successful commit the name is empty and there is nothing to remove.
    if (!m_tempName.isEmpty())
        ::unlink(QFile::encodeName(m_tempName).constData());
}

bool StagedFile::begin(const QString& fileName, const QByteArray& bytes, std::optional<mode_t> mode, QString* reason)
{
    // Calling begin again drops the earlier temporary file, so an object holds one at most.
    if (!m_tempName.isEmpty())
        ::unlink(QFile::encodeName(m_tempName).constData());
    m_tempName.clear();
    m_fileName = fileName;
    QByteArray tempPath;
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = createTempBeside(path, mode ? 0600 : 0666, tempPath);
    if (fd < 0)
        return failWith(reason, errno);
    std::optional<mode_t> bits;
    if (mode) {
        bits = *mode & 07777;
        // The owner and group of the file it replaces, as far as they can be given.
        if (const std::optional<struct stat> like = regularFileAt(path)) {
            // keepOwner takes the bits from st_mode, so a copy carries the wanted ones with the
            // old file's owner and group: 0640 wanted over 0100644 gives 0100640. The group bits
            // can still be dropped from the result.
            struct stat owner = *like;
            owner.st_mode = (owner.st_mode & ~mode_t(07777)) | *bits;
            bits = keepOwner(fd, owner);
        }
    }
    int err = 0;
    if (!fillTemp(fd, bytes, bits, false, err)) {
        ::unlink(tempPath.constData());
        return failWith(reason, err);
    }
    // Set last, so after a failed begin the name is empty and commit fails.
    m_tempName = QFile::decodeName(tempPath);
    return true;
}

bool StagedFile::commit(QString* reason)
{
    // Both outcomes of the rename below clear the name, so a second commit ends here with ENOENT
    // until begin succeeds again.
    if (m_tempName.isEmpty())
        return failWith(reason, ENOENT);
    const QByteArray tempPath = QFile::encodeName(m_tempName);
    if (::rename(tempPath.constData(), QFile::encodeName(m_fileName).constData()) != 0) {
        const int err = errno;
        ::unlink(tempPath.constData());
        m_tempName.clear();
        return failWith(reason, err);
    }
    m_tempName.clear();
    return true;
}

NameAt nameAt(const QString& fileName)
{
    NameAt at;
    struct stat st {};
    const QByteArray path = QFile::encodeName(fileName);
    if (fileName.isEmpty() || ::lstat(path.constData(), &st) != 0) {
        const int err = fileName.isEmpty() ? ENOENT : errno;
        // These two codes leave the kind at Nothing. Others, such as EACCES, become Error, because
        // something may well be at the name.
        if (err != ENOENT && err != ENOTDIR) {
            at.kind = NameAt::Kind::Error;
            at.reason = systemErrorText(err);
        }
        return at;
    }
    at.mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode)) {
        at.kind = NameAt::Kind::File;
    } else if (S_ISLNK(st.st_mode)) {
        at.kind = NameAt::Kind::SymLink;
        // For a link st_size is the length of its text, but some file systems, such as /proc,
        // report 0, and then 4096 is assumed. readlink adds no terminator, so the result is cut to
        // the n bytes it returned.
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        // If the link cannot be read, the kind stays SymLink and the target is empty.
        at.linkTarget = n < 0 ? QString() : QFile::decodeName(target.left(qsizetype(n)));
    } else {
        at.kind = NameAt::Kind::Other;
    }
    return at;
}

qint64 readFileAt(int fd, char* buffer, qint64 count, qint64 offset)
{
    qint64 done = 0;
    while (done < count) {
        // pread leaves the descriptor's own position unchanged, so other reads through it are not
        // disturbed.
        const ssize_t n = ::pread(fd, buffer + done, size_t(count - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The count read so far is lost here, although the buffer may already be partly
            // filled.
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}
