/*
 * Makes writes fail for lack of room, through a small tmpfs or the process's file size limit.
 * SmallFileSystem mounts in its constructor and remembers whether that worked, which Fill and the
 * destructor go by. FileSizeLimit saves the limit and the signal handler it replaces and puts both
 * back. Disks tries a real mount to decide which kinds to list.
 */
#include "support/FullDisk.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fulldisk {

SmallFileSystem::SmallFileSystem(const QString& folder, qint64 bytes) : m_folder(folder)
{
    QDir().mkpath(folder);
    if (::geteuid() != 0)
        return;
    QProcess p;
    p.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                      QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), folder});
    m_mounted = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {m_folder});
}

bool SmallFileSystem::Fill(qint64 freeBytes)
{
    struct statvfs st {};
    if (!m_mounted || ::statvfs(QFile::encodeName(m_folder).constData(), &st) != 0)
        return false;
    const qint64 available = qint64(st.f_bavail) * qint64(st.f_frsize);
    // Append keeps an earlier filler: truncating it would free blocks that the figure above
    // counted as used.
    QFile filler(m_folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block(4096, '\0');
    // With 65536 bytes available and 8192 to leave, 57344 are written, in 14 blocks.
    for (qint64 left = available - freeBytes; left > 0; left -= block.size())
        if (filler.write(block.constData(), std::min<qint64>(left, block.size())) <= 0)
            return false;
    return filler.flush();
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &m_before);
    m_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_before;
    // Only the soft limit changes, so the destructor can raise it again without privileges.
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_before);
    ::signal(SIGXFSZ, m_handler);
}

void FileSizeLimit::ChildLimit(qint64 bytes)
{
    // Must come before SIG_IGN, since it sets the default action; an ignored signal stays ignored
    // across exec.
    ChildLimitAsShell(bytes);
    ::signal(SIGXFSZ, SIG_IGN);
}

void FileSizeLimit::ChildLimitAsShell(qint64 bytes)
{
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

std::vector<Disk> Disks()
{
    std::vector<Disk> disks;
    {
        // fs is destroyed before probe, so the unmount comes before the folder is removed.
        QTemporaryDir probe;
        SmallFileSystem fs(probe.filePath(QStringLiteral("fs")), 64 * 1024);
        // CI runs as root and can mount: there the real full disk must run (its test then fails
        // at the mount), never fall back quietly.
        if (fs.mounted() || (::geteuid() == 0 && testenv::inCI()))
            disks.push_back({"tmpfs", true, QStringLiteral("No space left on device")});
    }
    disks.push_back({"file size limit", false, QStringLiteral("File too large")});
    return disks;
}

}  // namespace fulldisk
