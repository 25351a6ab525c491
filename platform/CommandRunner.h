#pragma once
// External commands (systemctl, crontab, a program started on its own) and the programs
// running on the machine behind one narrow interface, so the scheduler's backends can be driven
// by a fake that records what they ask.
//
// ProcessCommandRunner runs the real programs, found in PATH; nothing goes through a shell.
// Tests hand the scheduler a recording CommandRunner instead.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct CommandResult {
    bool started = false;  // false: the program could not be started (errorText says why)
    int exitCode = -1;     // -1 when it did not exit normally
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText;

    bool succeeded() const { return started && exitCode == 0; }
    // The program's own message (its standard error, else its output), trimmed, or errorText.
    QString message() const;
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Runs the program with the arguments, writes input to its standard input and waits for
    // its end.
    virtual CommandResult run(const QString& program, const QStringList& arguments,
                              const QByteArray& input = QByteArray()) = 0;
    // Starts the program on its own (not waited for, not a child of this process once it runs).
    // False with errorText set when it cannot be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments, QString* errorText) = 0;
    // The names of the programs running on the machine (RunningProgramNames of "/proc").
    virtual std::optional<QStringList> runningPrograms() { return RunningProgramNames(QStringLiteral("/proc")); }

    // The name of each process under procRoot (a /proc: "<pid>/comm"; for a program started
    // through busybox, the applet it runs, "crond" of "busybox crond"), in no order. Nothing
    // (std::nullopt) when the list cannot be whole: no such folder, or process 1 not listed,
    // as when /proc is mounted with hidepid and other users' processes are hidden.
    static std::optional<QStringList> RunningProgramNames(const QString& procRoot);
};

class ProcessCommandRunner : public CommandRunner {
public:
    // Waits at most timeoutMs for a command's end (the command is then killed).
    explicit ProcessCommandRunner(int timeoutMs = 60000) : m_timeoutMs(timeoutMs) {}
    CommandResult run(const QString& program, const QStringList& arguments, const QByteArray& input) override;
    bool startDetached(const QString& program, const QStringList& arguments, QString* errorText) override;

private:
    int m_timeoutMs;
};
