/*
 * Starts an opener program for an address and turns whatever stops it into a TOpenResult. Open
 * checks a local path first, then starts the child with a memory file for its messages and lets a
 * timer poll it. When the child has ended, its exit status, signal and message go through
 * OpenerEndResult to the caller's callback. A shared Watch keeps child, message file and callback
 * together until the timer's lambda is destroyed.
 */
#include "platform/DesktopOpener.h"

#include "platform/ChildProcess.h"
#include "platform/SystemError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Failure = TOpenResult::Failure;

TOpenResult failure(Failure kind, const QString& reason)
{
    return TOpenResult{kind, reason};
}

TOpenResult systemFailure(const QString& path, int err)
{
    const QString reason = path + QStringLiteral(": ") + systemErrorText(err);
    switch (err) {
    case EACCES:
    case EPERM:
        return failure(Failure::AccessDenied, reason);
    case ENOENT:
        return failure(Failure::FileNotFound, reason);
    case ENOTDIR:
        return failure(Failure::PathNotFound, reason);
    case ENOMEM:
        return failure(Failure::OutOfMemory, reason);
    case EAGAIN:
        return failure(Failure::OutOfResources, reason);
    default:
        return failure(Failure::Other, reason);
    }
}

// The first bytes the opener wrote (its own message comes first; a program it started may
// write more after it).
constexpr size_t kMessageBytes = 4096;

// Reads at offset 0 with pread because the opener's writes move the file position it shares with
// this descriptor. A failed read, including one on descriptor -1, gives an empty message.
QString readMessage(int fd)
{
    QByteArray bytes(kMessageBytes, Qt::Uninitialized);
    ssize_t n;
    do {
        n = ::pread(fd, bytes.data(), kMessageBytes, 0);
    } while (n < 0 && errno == EINTR);
    bytes.truncate(n > 0 ? n : 0);
    return QString::fromUtf8(bytes).trimmed();
}

// One opener being watched: the child, its message file and the caller's callback. Dropped
// without an end (the program closing), the child is let go, not killed.
struct Watch {
    ChildProcess child;
    int messageFd = -1;
    TDesktopOpener::Done done;
    QString opener;

    ~Watch()
    {
        if (!child.finished())
            child.release();
        if (messageFd >= 0)
            ::close(messageFd);
    }
};

constexpr int kFirstPollMs = 50;
constexpr int kLaterPollMs = 500;
// 40 polls of 50 ms make 2000 ms; after that an end may be noticed up to half a second late.
constexpr int kFirstPolls = 40;  // the first two seconds, when a failure comes

}  // namespace

TOpenResult CheckFileToOpen(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        // Saved at once, since the Qt file calls below may overwrite errno.
        const int err = errno;
        if (err == ENOENT) {
            // Missing itself, or a folder on its way: a folder missing is the path's fault.
            const QString folder = QFileInfo(path).absolutePath();
            // For /a/b/c.txt, a missing /a/b gives PathNotFound naming /a/b; if /a/b is there, the
            // result is FileNotFound naming the whole path.
            if (!QFileInfo(folder).isDir())
                return failure(Failure::PathNotFound, folder + QStringLiteral(": ") + systemErrorText(ENOENT));
        }
        return systemFailure(path, err);
    }
    if (::access(name.constData(), R_OK) != 0)
        return systemFailure(path, errno);
    return {};
}

TOpenResult OpenerEndResult(int exitCode, int signal, const QString& message)
{
    if (signal != 0)
        return failure(Failure::Other, QStringLiteral("xdg-open was ended by signal %1").arg(signal) +
                                           (message.isEmpty() ? QString() : QStringLiteral(": ") + message));
    if (exitCode == 0)
        return {};
    // Its last line says what it gave up on; the lines before are what it tried.
    const QString said = message.trimmed().section(u'\n', -1).trimmed();
    const QString reason = said.isEmpty() ? QStringLiteral("xdg-open ended with exit status %1").arg(exitCode) : said;
    // Searches the whole message, not just the last line used as the reason. The phrases are
    // English, so a translated message matches none and ends as Other.
    const auto says = [&](const char* text) { return message.contains(QLatin1String(text), Qt::CaseInsensitive); };
    // Statuses 2, 3 and 5 decide alone; others, such as 4, go on to the phrases, where the first
    // match wins.
    switch (exitCode) {
    case 2:
        return failure(Failure::FileNotFound, reason);
    case 3:
        return failure(Failure::NoApplication, reason);
    case 5:
        return failure(Failure::AccessDenied, reason);
    default:
        break;
    }
    // The desktop's own opener (gio, kde-open, ...) failed: its words say why.
    if (says("no application") || says("not registered") || says("no method available") || says("no handler"))
        return failure(Failure::NoApplication, reason);
    if (says("no such file") || says("does not exist"))
        return failure(Failure::FileNotFound, reason);
    if (says("permission denied") || says("no permission"))
        return failure(Failure::AccessDenied, reason);
    if (says("cannot allocate memory") || says("out of memory"))
        return failure(Failure::OutOfMemory, reason);
    return failure(Failure::Other, reason);
}

void TDesktopOpener::Open(const QUrl& url, Done done, const QString& opener)
{
    QString target = url.toString(QUrl::FullyEncoded);
    if (url.isLocalFile()) {
        // The opener gets a plain decoded path here, not a file: address, and it is the same path
        // that was checked.
        target = QDir::cleanPath(url.toLocalFile());
        if (const TOpenResult checked = CheckFileToOpen(target); checked.failed()) {
            done(checked);
            return;
        }
    }
    auto watch = std::make_shared<Watch>();
    watch->done = std::move(done);
    watch->opener = opener;
    // Unlike a pipe, a memory file needs no reader, so the opener cannot block on a full buffer
    // while polls are far apart.
    watch->messageFd = ::memfd_create("xdg-open messages", MFD_CLOEXEC);
    watch->child.setOutputs(-1, watch->messageFd);
    QString error;
    if (!watch->child.start(opener, {target}, QString(), &error)) {
        const int err = watch->child.startError();
        const Failure kind = err == ENOMEM ? Failure::OutOfMemory : err == EAGAIN ? Failure::OutOfResources : Failure::Other;
        watch->done(failure(kind, error));
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // Nothing can poll without an event loop; the Watch is dropped on return and its
        // destructor releases a child still running.
        watch->done({});
        return;
    }
    // Owned by the application: if that is destroyed first, the timer goes too, and with it the
    // lambda's hold on the Watch.
    auto* timer = new QTimer(app);
    timer->setInterval(kFirstPollMs);
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, watch, polls] {
        if (++*polls == kFirstPolls)
            timer->setInterval(kLaterPollMs);
        if (!watch->child.poll())
            return;
        // Stopped before the callback, which may run an event loop of its own and would otherwise
        // let another tick report the end twice. Deletion is deferred because this lambda belongs
        // to the timer's connection and is still running.
        timer->stop();
        timer->deleteLater();
        const TOpenResult result =
            OpenerEndResult(watch->child.exitCode(), watch->child.signal(), readMessage(watch->messageFd));
        watch->done(result);
    });
    timer->start();
}
