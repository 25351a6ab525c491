#include "platform/FileAccess.h"

#include "platform/Exceptions.h"
#include "platform/SystemError.h"

#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reasonFor(const QFile& file, int savedErrno)
{
    if (savedErrno != 0)
        return systemErrorText(savedErrno);
    return file.errorString();
}

}  // namespace

void openFileForRead(QFile& file, const QString& fileName)
{
    file.setFileName(fileName);
    errno = 0;
    if (fileName.isEmpty() || QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly)) {
        int err = errno;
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
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        if (reason)
            *reason = file.errorString();
        ::close(fd);
        ::unlink(path.constData());
        return NewFileResult::Failed;
    }
    return NewFileResult::Created;
}

QString inputFileProblem(const QString& fileName, qint64 maxBytes)
{
    if (fileName.isEmpty())
        return QStringLiteral("not exists");
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? QStringLiteral("not exists") : systemErrorText(errno);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("is not a regular file");
    if (qint64(st.st_size) > maxBytes) {
        const qint64 mib = maxBytes >> 20;
        return (mib << 20) == maxBytes ? QStringLiteral("is larger than %1 MiB").arg(mib)
                                       : QStringLiteral("is larger than %1 bytes").arg(maxBytes);
    }
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return systemErrorText(errno);
    ::close(fd);
    return QString();
}

void writeFileBytes(QFile& file, const QByteArray& bytes, const QString& fileName)
{
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int err = errno;
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName.isEmpty() ? file.fileName() : fileName, reasonFor(file, err)));
    }
}

qint64 readFileAt(int fd, char* buffer, qint64 count, qint64 offset)
{
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, buffer + done, size_t(count - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}
