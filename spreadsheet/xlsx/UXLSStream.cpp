/*
 * Implements the byte sources and the in-memory stream. A file source opens its descriptor in the
 * constructor, notes the size at that moment and keeps the descriptor until it is destroyed. The
 * sources take an offset with each read and hold no position of their own, while the memory stream
 * advances its position by what it delivers and returns 0 once used up.
 */
#include "spreadsheet/xlsx/UXLSStream.h"

#include "platform/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TXLSFileSource::TXLSFileSource(const QString& fileName) : m_name(fileName)
{
    const QByteArray path = fileName.toLocal8Bit();
    m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // A constructor that throws gets no destructor call, so the descriptor must be closed here.
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(fileName));
    }
    m_size = st.st_size;
}

TXLSFileSource::~TXLSFileSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int64_t TXLSFileSource::ReadAt(int64_t offset, char* buffer, int64_t count) const
{
    const qint64 done = readFileAt(m_fd, buffer, count, offset);
    if (done < 0)
        throw EInOutError(QStringLiteral("Read error in file \"%1\". %2")
                              .arg(m_name, QString::fromLocal8Bit(std::strerror(errno))));
    return done;
}

int64_t TXLSMemorySource::ReadAt(int64_t offset, char* buffer, int64_t count) const
{
    if (offset < 0 || offset >= m_data.size() || count <= 0)
        return 0;
    // With 10 bytes held, offset 8 and count 5 give 2 bytes.
    const int64_t n = std::min<int64_t>(count, m_data.size() - offset);
    std::memcpy(buffer, m_data.constData() + offset, size_t(n));
    return n;
}

int64_t TXLSMemoryStream::Read(char* buffer, int64_t count)
{
    const int64_t n = std::min<int64_t>(count, m_data.size() - m_pos);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_data.constData() + m_pos, size_t(n));
    m_pos += n;
    return n;
}
