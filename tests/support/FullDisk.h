#pragma once
// Disks that fill, for the tests of what the program says on a full disk. Each gives the
// write that does not fit the system's own error:
// - SmallFileSystem: a tmpfs of the given size mounted on a folder, unmounted at the end (root,
//   on a system that lets it mount: mounted() says whether it did). Fill() leaves it a given
//   number of bytes free. The write past them fails with "No space left on device".
// - FileSizeLimit: files may not grow past a size (RLIMIT_FSIZE), in the test's own process
//   while the guard lives (SIGXFSZ ignored meanwhile, as the program does at its start, so the
//   write fails with "File too large" instead of killing the process), or in a child started
//   with ChildLimit (SIGXFSZ ignored) or ChildLimitAsShell (SIGXFSZ at its default action, as
//   under "ulimit -f": the program must ignore it itself, as morvane does). Needs nothing: the
//   fall-back where no file system can be mounted (CI without mount), so that the same write
//   path is tested there, never skipped.
// Disks() lists the kinds this machine offers, the limit always; the tmpfs always for root under
// CI (CI=true), where a mount that fails fails the test instead of leaving it out.
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <memory>
#include <vector>

namespace fulldisk {

class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return m_mounted; }
    // Fills it with a file "filler" until only `freeBytes` are left.
    bool Fill(qint64 freeBytes);

private:
    QString m_folder;
    bool m_mounted = false;
};

class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // For QProcess::setChildProcessModifier (after fork, before exec: system calls only).
    static void ChildLimit(qint64 bytes);
    static void ChildLimitAsShell(qint64 bytes);

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
};

// One way of filling a disk, for a table of cases.
struct Disk {
    const char* name;       // "tmpfs", "file size limit"
    bool mounted;           // a SmallFileSystem (else a FileSizeLimit)
    QString reason;         // the system's words for the failed write
};
std::vector<Disk> Disks();

}  // namespace fulldisk
