#include "platform/FileAccess.h"

#include "platform/Exceptions.h"
#include "platform/SystemError.h"

#include <QFileInfo>

#include <cerrno>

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

void writeFileBytes(QFile& file, const QByteArray& bytes)
{
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int err = errno;
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(file.fileName(), reasonFor(file, err)));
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
