/*
 * Forks a child, sets up its group and descriptors, and runs the program in it, with a
 * close-on-exec pipe telling the parent whether the exec worked. start() returns only once that is
 * known, and records the pid only for a program that runs. poll() and the destructor both reap
 * that pid, and m_finished keeps either from waiting for, or signalling, a pid already given back
 * to the system.
 */
#include "platform/ChildProcess.h"

#include "platform/SystemError.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

bool fail(QString* errorText, const QString& text)
{
    if (errorText)
        *errorText = text;
    return false;
}

}  // namespace

ChildProcess::~ChildProcess()
{
    // The kill must come before the wait, or the destructor would block until the child ended by
    // itself. After release() the pid is -1 and nothing happens here.
    if (m_pid > 0 && !m_finished) {
        sendSignal(SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool ChildProcess::start(const QString& program, const QStringList& arguments, const QString& folder, QString* errorText)
{
    m_startError = 0;
    std::vector<QByteArray> args;
    args.push_back(QFile::encodeName(program));
    for (const QString& a : arguments)
        args.push_back(QFile::encodeName(a));
    // argv holds pointers into args, so args is filled completely first and must live until the
    // exec. Both are built before the fork, which spares the child allocating memory.
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(folder);

    // The child reports a failed chdir or exec through this pipe; it closes on a good exec.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        m_startError = errno;
        return fail(errorText, QStringLiteral("Cannot start \"%1\": %2").arg(program, systemErrorText(m_startError)));
    }
    const int outputFd = m_outputFd, errorFd = m_errorFd, inheritedFd = m_inheritedFd;
    const pid_t pid = ::fork();
    if (pid < 0) {
        m_startError = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(errorText, QStringLiteral("Cannot start \"%1\": %2").arg(program, systemErrorText(m_startError)));
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        // This process fails its own writes past a file size limit instead of dying of SIGXFSZ
        // (failWritesPastFileSizeLimit); the program gets the signal's usual action back.
        ::signal(SIGXFSZ, SIG_DFL);
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) {
            ::dup2(devNull, STDIN_FILENO);
            // If this process had descriptor 0 closed, open() returns 0 itself, and closing it
            // would take away the input just set up.
            if (devNull != STDIN_FILENO)
                ::close(devNull);
        }
        if (outputFd >= 0)
            ::dup2(outputFd, STDOUT_FILENO);
        if (errorFd >= 0)
            ::dup2(errorFd, STDERR_FILENO);
        if (inheritedFd >= 0)
            ::fcntl(inheritedFd, F_SETFD, 0);  // the child's own table: it stays close-on-exec here
        // Step 1 is the chdir and step 2 the exec; the parent picks its message by this number.
        struct { int step; int err; } failure{0, 0};
        if (!dir.isEmpty() && ::chdir(dir.constData()) != 0) {
            failure = {1, errno};
        } else {
            ::execvp(argv[0], argv.data());
            failure = {2, errno};
        }
        [[maybe_unused]] ssize_t n = ::write(report[1], &failure, sizeof failure);
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also from here, so that a signal right away reaches the group
    ::close(report[1]);
    // The parent's own write end had to be closed first, or this read would not see the end of the
    // pipe. A good exec closes the child's copy and gives 0 bytes; a failure gives the whole
    // struct.
    struct { int step; int err; } failure{0, 0};
    ssize_t n;
    do {
        n = ::read(report[0], &failure, sizeof failure);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == ssize_t(sizeof failure)) {
        // The failed child is reaped at once, because its pid is not stored and nothing could wait
        // for it later.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_startError = failure.err;
        return fail(errorText, failure.step == 1
                                   ? QStringLiteral("Cannot change to the folder \"%1\": %2").arg(folder, systemErrorText(failure.err))
                                   : QStringLiteral("Cannot run \"%1\": %2").arg(program, systemErrorText(failure.err)));
    }
    m_pid = pid;
    m_finished = false;
    return true;
}

bool ChildProcess::poll()
{
    if (m_finished || m_pid <= 0)
        return m_finished;
    int status = 0;
    pid_t r;
    do {
        // WNOHANG returns 0 while the child still runs, which leaves m_finished false.
        r = ::waitpid(m_pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == m_pid) {
        m_finished = true;
        if (WIFEXITED(status)) {
            m_exitCode = WEXITSTATUS(status);
            m_signal = 0;
        } else if (WIFSIGNALED(status)) {
            m_exitCode = -1;
            m_signal = WTERMSIG(status);
        }
    }
    return m_finished;
}

void ChildProcess::sendSignal(int sig)
{
    // Without the check, a pid of -1 would become kill(1), which addresses process 1, and 0 would
    // address the caller's own group.
    if (m_pid > 0 && !m_finished)
        ::kill(-m_pid, sig);
}
