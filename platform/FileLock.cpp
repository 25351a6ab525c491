#include "platform/FileLock.h"

#include "platform/SystemError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool ExclusiveFileLock::tryLock(const QString& fileName, QString* errorText)
{
    unlock();
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errorText)
            *errorText = QStringLiteral("Cannot open \"%1\": %2").arg(fileName, systemErrorText(errno));
        return false;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (errorText && err != EWOULDBLOCK)
            *errorText = QStringLiteral("Cannot lock \"%1\": %2").arg(fileName, systemErrorText(err));
        return false;
    }
    m_fd = fd;
    return true;
}

void ExclusiveFileLock::unlock()
{
    if (m_fd >= 0) {
        ::close(m_fd);  // closing the descriptor releases the lock
        m_fd = -1;
    }
}

bool ExclusiveFileLock::isHeld(const QString& fileName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
