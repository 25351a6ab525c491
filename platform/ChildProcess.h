#pragma once
// A program run directly (no shell) as a child in a process group of its own, so that a stop
// reaches whatever it started too. Standard input is /dev/null; output and errors are the
// caller's. Used by the task runner, which polls it so that its clock decides the time limit.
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
};
