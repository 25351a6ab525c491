#include "platform/ProcessIdentity.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// What /proc/<pid>/stat says of the process: its state letter, its process group, its session
// and its start.
struct StatFields {
    char state = 0;
    qint64 group = 0;
    qint64 session = 0;
    quint64 started = 0;
};

bool readStat(qint64 pid, StatFields& out)
{
    if (pid <= 0)
        return false;
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[1024];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return false;
    // "<pid> (<name>) <state> <ppid> <pgrp> ...": the name may hold blanks and parentheses, so
    // the fields are counted from its last ")".
    const QByteArray text(buffer, int(n));
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    // fields[0] is the 3rd field (state), fields[2] the 5th (pgrp), fields[3] the 6th (session),
    // fields[19] the 22nd (starttime).
    if (fields.size() < 20 || fields[0].isEmpty())
        return false;
    bool groupOk = false, sessionOk = false, startOk = false;
    out.state = fields[0][0];
    out.group = fields[2].toLongLong(&groupOk);
    out.session = fields[3].toLongLong(&sessionOk);
    out.started = fields[19].toULongLong(&startOk);
    return groupOk && sessionOk && startOk;
}

bool hasEnded(const StatFields& stat)
{
    return stat.state == 'Z' || stat.state == 'X';
}

// The process named is there with the same start and has not ended (a zombie counts as gone);
// what /proc says of it in stat.
bool readRunning(const ProcessIdentity& process, StatFields& stat)
{
    return process.isKnown() && readStat(process.pid, stat) && stat.started == process.started && !hasEnded(stat);
}

}  // namespace

ProcessIdentity ProcessIdentity::self()
{
    return of(::getpid());
}

ProcessIdentity ProcessIdentity::of(qint64 pid)
{
    StatFields stat;
    if (!readStat(pid, stat))
        return {pid, 0};
    return {pid, stat.started};
}

bool ProcessIdentity::alive() const
{
    StatFields stat;
    return readRunning(*this, stat);
}

bool ProcessIdentity::signalGroup(int sig) const
{
    StatFields stat;
    if (!readRunning(*this, stat) || stat.group != pid)
        return false;
    return ::kill(pid_t(-pid), sig) == 0;
}

ProcessGroup ProcessGroup::ledBy(const ProcessIdentity& process)
{
    StatFields stat;
    if (!process.isKnown() || !readStat(process.pid, stat) || stat.started != process.started || stat.group != process.pid)
        return {};
    return {process, stat.session};
}

QList<ProcessIdentity> ProcessGroup::processes() const
{
    return scan(false);
}

bool ProcessGroup::alive() const
{
    return !scan(true).isEmpty();
}

QList<ProcessIdentity> ProcessGroup::scan(bool firstOnly) const
{
    QList<ProcessIdentity> out;
    // No process in the group at all (the usual answer once a run is over): nothing to read.
    if (!isKnown() || (::kill(pid_t(-leader.pid), 0) != 0 && errno == ESRCH))
        return out;
    StatFields stat;
    if (readStat(leader.pid, stat) && stat.started != leader.started)
        return out;  // the number is another process's now: the group ended before it was handed out
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return out;
    while (const dirent* entry = ::readdir(proc)) {
        bool number = false;
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&number);
        if (number && readStat(pid, stat) && stat.group == leader.pid && stat.session == session &&
            stat.started >= leader.started && !hasEnded(stat)) {
            out.append({pid, stat.started});
            if (firstOnly)
                break;
        }
    }
    ::closedir(proc);
    return out;
}

bool ProcessGroup::signal(int sig) const
{
    return alive() && ::kill(pid_t(-leader.pid), sig) == 0;
}
