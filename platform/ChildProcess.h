#pragma once
// A program run directly (no shell) as a child in a process group of its own, so that a stop
// reaches whatever it started too, and a Ctrl+C at the terminal does not. Standard input is
// /dev/null; output and errors are the caller's unless setOutputs gives them a file; no other
// descriptor of the caller reaches the child unless setInherited names it. Used by the task
// runner, which polls it so that its clock decides the time limit and hands the program its run's
// lock, and by the desktop opener, which releases a child it no longer waits for.
#include <QString>
#include <QStringList>

#include <sys/types.h>

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // a child still running is killed (its group) and reaped
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program (a path, or a name found in PATH) in the folder (the current one when
    // empty). False with *errorText naming the program or the folder and the system's reason
    // when it cannot be started (the folder missing, the program not found or not executable).
    bool start(const QString& program, const QStringList& arguments, const QString& folder, QString* errorText = nullptr);
    // The errno of the step that kept the last start from running the program (0 after a
    // start that ran it).
    int startError() const { return m_startError; }
    // The descriptors a child started afterwards gets as its standard output and error (-1:
    // this process's own). The caller keeps them open until start() returns.
    void setOutputs(int outputFd, int errorFd)
    {
        m_outputFd = outputFd;
        m_errorFd = errorFd;
    }
    // A descriptor of this process (close-on-exec here) that a child started afterwards keeps
    // open under the same number (-1: none). The open file description is then shared: a lock
    // held on it (FileLock) lasts until this process and the child, and whatever the child
    // starts that keeps it, have all closed it.
    void setInherited(int fd) { m_inheritedFd = fd; }
    // Forgets the child: it is neither killed nor waited for any more (it is reaped by the
    // system once this process ends).
    void release() { m_pid = -1; }

    pid_t pid() const { return m_pid; }
    // True once the child ended; then exitCode or signal (0 when it exited) is set.
    bool poll();
    bool finished() const { return m_finished; }
    int exitCode() const { return m_exitCode; }
    int signal() const { return m_signal; }
    // Sends the signal to the child's process group.
    void sendSignal(int sig);

private:
    pid_t m_pid = -1;
    bool m_finished = false;
    int m_exitCode = -1;
    int m_signal = 0;
    int m_startError = 0;
    int m_outputFd = -1;
    int m_errorFd = -1;
    int m_inheritedFd = -1;
};
