/*
 * Answers questions about the system, its local ports and its user accounts through Qt and POSIX
 * calls, and runs shell commands. The functions share no state of their own. Failures are reported
 * through return values; lookUpUserAccount can add a text from systemErrorText.
 */
#include "platform/SystemInfo.h"

#include "platform/SystemError.h"

#include <QDir>
#include <QProcess>
#include <QSysInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

bool is64BitSystem()
{
    // Matches names such as "x86_64" and "arm64".
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
}

QString operatingSystemDescription()
{
    const bool is64 = is64BitSystem();
    QString name = QSysInfo::prettyProductName();
    if (name.isEmpty())
        name = QSysInfo::kernelType();
    // Kernel "6.1.0-13-amd64" -> "6.1"; the build suffix names the architecture and is left out.
    const QStringList kernel = QSysInfo::kernelVersion().split(u'.');
    QString version;
    // Without a second part the version stays empty, and the text below names only the edition.
    if (kernel.size() >= 2) {
        QString minor = kernel[1];
        qsizetype digits = 0;
        while (digits < minor.size() && minor[digits].isDigit())
            ++digits;
        version = kernel[0] + u'.' + minor.left(digits);
    }
    QString text = name;
    if (!version.isEmpty())
        text += QStringLiteral(" (Version %1, %2)").arg(version, is64 ? QStringLiteral("64-bit Edition") : QStringLiteral("32-bit Edition"));
    else
        text += is64 ? QStringLiteral(" (64-bit Edition)") : QStringLiteral(" (32-bit Edition)");
    // A product name containing "64" would contradict the 32-bit edition, so the kernel type
    // replaces it.
    if (!is64 && text.contains(QLatin1String("64")))
        text = QSysInfo::kernelType() + QStringLiteral(" (32-bit Edition)");
    return text;
}

// True means only that the shell started; a command that fails still returns true, with its error
// output merged into output. The wait has no time limit.
bool runShellCommand(const QString& command, const QString& folder, QByteArray& output)
{
    output.clear();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A command that reads its input gets end of file at once instead of waiting for a terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!folder.isEmpty() && QDir(folder).exists())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!process.waitForStarted(-1))
        return false;
    // QProcess drains the pipe while waiting; the caller decodes the whole output once.
    process.waitForFinished(-1);
    output = process.readAll();
    return true;
}

bool isLocalPortInUse(int port)
{
    if (port <= 0 || port > 65535)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // SO_REUSEADDR: connections lingering in TIME_WAIT do not count, a listener does.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Saved before close, which may overwrite errno.
    const int bindErrno = errno;
    ::close(fd);
    if (bound == 0)
        return false;
    if (bindErrno == EADDRINUSE)
        return true;

    // Binding is not ours to do (a privileged port): ask by connecting.
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // For port 80 without privileges, bind fails with EACCES, so a successful connect is what
    // shows a listener.
    const int connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::close(fd);
    return connected == 0;
}

QString currentUserName()
{
    // Goes by the effective user id; the USER variable serves only when the account database has
    // no entry.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

UserAccountLookup lookUpUserAccount(const QString& name, QString* why)
{
    // An embedded NUL would end the C string early, so "root", NUL, "x" would be looked up as
    // "root".
    if (name.isEmpty() || name.contains(QChar(0)))
        return UserAccountLookup::Unknown;
    const QByteArray login = name.toUtf8();
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 16384);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int err = ::getpwnam_r(login.constData(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the buffer was too small. It doubles until it reaches at least 1 MiB: from
        // 16384 bytes that takes six rounds, after which ERANGE counts as a failure.
        if (err == ERANGE && buffer.size() < (size_t(1) << 20)) {  // a long entry (many groups' worth of text)
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (found)
            return UserAccountLookup::Known;
        // "Not found" comes as 0 or, from some sources, as one of these (getpwnam_r(3)).
        if (err == 0 || err == ENOENT || err == ESRCH || err == EBADF || err == EPERM)
            return UserAccountLookup::Unknown;
        // The reason is written only for Failed; with Known or Unknown the caller's string keeps
        // its old content.
        if (why)
            *why = systemErrorText(err);
        return UserAccountLookup::Failed;
    }
}

bool runsAsRoot()
{
    return ::geteuid() == 0;
}

QString localHostName()
{
    return QSysInfo::machineHostName();
}
