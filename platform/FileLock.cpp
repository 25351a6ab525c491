#include "platform/FileLock.h"

#include "platform/SystemError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct flock slotOf(int slot, short type)
{
    struct flock l = {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = slot;
    l.l_len = 1;
    l.l_pid = 0;  // required by the open file description locks
    return l;
}

// True when someone holds a lock on any of the count bytes from first on.
bool anyHeld(int fd, int first, int count)
{
    struct flock l = slotOf(first, F_WRLCK);  // an exclusive lock meets every other holder
    l.l_len = count;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_GETLK, &l);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 && l.l_type != F_UNLCK;
}

}  // namespace

bool FileLock::tryLock(const QString& fileName, Mode mode, int slot, QString* errorText)
{
    unlock();
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errorText)
            *errorText = QStringLiteral("Cannot open \"%1\": %2").arg(fileName, systemErrorText(errno));
        return false;
    }
    struct flock l = slotOf(slot, mode == Mode::Exclusive ? F_WRLCK : F_RDLCK);
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &l);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (errorText && err != EAGAIN && err != EACCES)
            *errorText = QStringLiteral("Cannot lock \"%1\": %2").arg(fileName, systemErrorText(err));
        return false;
    }
    m_fd = fd;
    return true;
}

void FileLock::unlock()
{
    if (m_fd >= 0) {
        ::close(m_fd);  // closing the last descriptor of the description releases its locks
        m_fd = -1;
    }
}

bool FileLock::isHeld(const QString& fileName, int slot)
{
    return heldSlots(fileName, slot, 1) > 0;
}

int FileLock::heldSlots(const QString& fileName, int firstSlot, int count)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int held = anyHeld(fd, firstSlot, count) ? 1 : 0;
    // The kernel names one holder per question, not the first by place: each slot is asked.
    if (held && count > 1) {
        held = 0;
        for (int slot = firstSlot; slot < firstSlot + count; ++slot)
            held += anyHeld(fd, slot, 1) ? 1 : 0;
    }
    ::close(fd);
    return held;
}
