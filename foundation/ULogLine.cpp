#include "foundation/ULogLine.h"

#include "foundation/UReadableText.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/SystemError.h"

#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
QMutex g_logFileLock;

void put2(char*& p, int v)
{
    *p++ = char('0' + (v / 10) % 10);
    *p++ = char('0' + v % 10);
}
}  // namespace

QString FormatLogTimeStamp(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    char buf[32];
    char* p = buf;
    int y = d.year();
    *p++ = char('0' + (y / 1000) % 10);
    *p++ = char('0' + (y / 100) % 10);
    put2(p, y % 100);
    *p++ = '-';
    put2(p, d.month());
    *p++ = '-';
    put2(p, d.day());
    *p++ = ' ';
    put2(p, t.hour());
    *p++ = ':';
    put2(p, t.minute());
    *p++ = ':';
    put2(p, t.second());
    *p++ = ':';
    int ms = t.msec();
    *p++ = char('0' + ms / 100);
    put2(p, ms % 100);
    return QString::fromLatin1(buf, int(p - buf));
}

void WriteLogLine(const QString& fileName, const QString& message)
{
    WriteLogLines(fileName, QStringList{message});
}

void WriteLogLines(const QString& fileName, const QStringList& messages)
{
    if (fileName.isEmpty() || messages.isEmpty())
        return;
    const QByteArray stamp = '[' + FormatLogTimeStamp(QDateTime::currentDateTime()).toLatin1() + "] ";
    QByteArray lines;
    for (const QString& message : messages) {
        lines += stamp;
        lines += ReadableLine(message).toUtf8();
        lines += "\r\n";
    }

    QMutexLocker lock(&g_logFileLock);
    const QByteArray path = fileName.toUtf8();
    // Never through a symbolic link: the lines would go into another file.
    int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        int err = errno;
        throw EInOutError(QStringLiteral("Cannot open log file \"%1\": %2")
                              .arg(fileName, err == ELOOP ? QStringLiteral("it is a symbolic link, which no log is written through")
                                                          : systemErrorText(err)));
    }
    // Lines the file takes only in part (a full disk, a file size limit) are cut off again:
    // the log ends as it was before them.
    if (const QString reason = appendWhole(fd, lines.constData(), lines.size()); !reason.isEmpty()) {
        ::close(fd);
        throw EInOutError(QStringLiteral("Cannot write log file \"%1\": %2").arg(fileName, reason));
    }
    if (::close(fd) != 0) {
        int err = errno;
        throw EInOutError(QStringLiteral("Cannot close log file \"%1\": %2").arg(fileName, systemErrorText(err)));
    }
}

void WriteErrorLine(FILE* stream, const QString& text)
{
    // One line: a line break (CR LF or LF) as a blank, as a run's console lines show it.
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
    QByteArray line = ReadableLine(flat).toUtf8();
    line.append('\n');
    std::fwrite(line.constData(), 1, size_t(line.size()), stream);
    std::fflush(stream);
}
