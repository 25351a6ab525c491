#pragma once
// Where scheduled tasks are handed over to the system, behind one interface: systemd's user
// manager (TSystemdUserBackend) or the user's crontab (TCrontabBackend). Both start the
// runner "morvane-task <task file> <trigger number>", which applies what their calendars
// cannot say, the limits and the retries, so a task behaves alike on either.
//
// Logon, idle, lock, unlock, connect and disconnect triggers are started by the session
// watcher ("morvane-task --watch <store folder>", USessionTriggers.h), which runs once per store
// (a second one ends at once) while a task of the store has such a trigger:
//  - the autostart entry "morvane-task-watch.desktop" ($XDG_CONFIG_HOME/autostart/) starts it at
//    each desktop login with "--logon", so that the login's own logon starts too;
//  - under systemd the user service "morvane-task-watch.service" starts it with the user's
//    manager (the first login, ssh included, or the boot with lingering) and again 10 s after it
//    failed (a lost bus); stopping it ends the watcher alone, not the runs it started
//    (KillMode=process); under cron a save starts it at once.
// An entry "morvane-task-<name>.desktop" of an earlier version, which started a logon trigger
// at the desktop login, is removed when its task is saved.
//
// Paths are written into crontab lines, unit files and autostart entries quoted, but a control
// character (a line feed in $XDG_CONFIG_HOME or in the program's folder) would break the line:
// such a path is refused (RequireSchedulablePath) before anything is written.
//
// Every external command goes through the CommandRunner given at construction. Failures raise
// ESchedulerError naming the command and its own message, or the file and the system's reason;
// the callers add the task's name.
#include "tasks/core/UTaskDefinition.h"

#include <QString>
#include <QStringList>

class CommandRunner;

class TTaskBackend {
public:
    virtual ~TTaskBackend() = default;
    // "systemd" or "crontab".
    virtual QString name() const = 0;
    // True when the service answers and would start what is scheduled (asked each time).
    virtual bool available() = 0;
    // Why available() last said false, in the user's words, when the backend knows more than
    // that its service does not answer; else empty.
    virtual QString unavailableReason() const { return {}; }
    // Schedules the task as stored in taskFile, replacing what was scheduled for it before. A
    // disabled task, and disabled or unusable triggers, get nothing that starts them.
    virtual void install(const QString& taskFile, const TTaskDefinition& task) = 0;
    // Unschedules the task; nothing to do when nothing was scheduled.
    virtual void remove(const QString& taskFile) = 0;
    // Starts the task's runner now, as trigger 0 (on demand), without waiting for it.
    virtual void runNow(const QString& taskFile) = 0;
    // True when what install() made for the task is in place.
    virtual bool isInstalled(const QString& taskFile, const TTaskDefinition& task) const = 0;
};

// Whether the user's systemd manager runs while the user is not logged in ("loginctl
// enable-linger"): timers then fire while nobody is logged in and a startup timer fires at
// boot; without it they fire only during a login and a startup timer at the first login
// after boot. Asked through "loginctl show-user <user> --property=Linger --value"; Unknown
// (with why set to loginctl's message) when loginctl cannot say.
enum class TLingerState { Unknown, On, Off };
TLingerState UserLingerState(CommandRunner& commands, const QString& userName, QString* why = nullptr);

// The task's name from its file ("Backup" from ".../Backup.job").
QString TaskNameOfFile(const QString& taskFile);
// The runner beside the running program, else "morvane-task" from PATH.
QString DefaultRunnerPath();

// Raises ESchedulerError naming the path, its control characters shown as "\n" (a line feed)
// or "\x" and two hexadecimal digits, when it holds one.
void RequireSchedulablePath(const QString& path);

// Quoting of one word for the places a command line is written into.
// systemd's ExecStart: in double quotes, "\" and '"' escaped, "%" as "%%", "$" as "$$".
QString SystemdExecQuote(const QString& word);
// A desktop entry's Exec value: in double quotes with '"', "`", "$", "\" escaped, "%" as "%%",
// then "\" doubled once more as the entry's string values need.
QString DesktopExecQuote(const QString& word);
// A crontab command: "%" escaped with "\" (cron turns a bare "%" into a line break).
QString CronEscape(const QString& command);

// A name as systemd-escape writes it: "/" as "-", every byte of any other character but
// ASCII letters, digits, ":", "_" and "." (not leading) as "\xNN".
QString SystemdEscape(const QString& text);
// "morvane-task-" + the escaped task name, kept short enough that every unit of the task, and
// the slice systemd derives from the template's name, stay within systemd's 255 characters: a
// longer name is cut between characters and completed by "_" and eight hexadecimal digits of
// a hash of the whole name.
QString TaskUnitBaseName(const QString& taskName);

// The autostart entries, shared by both backends.
class TAutostartEntries {
public:
    explicit TAutostartEntries(const QString& configHome);
    // A task's own entry, which earlier versions wrote for a logon trigger.
    QString fileOf(const QString& taskName) const;
    void remove(const QString& taskFile) const;
    // The session watcher's entry ("<runner> --watch <store folder> --logon"): written while a
    // task of the store folder needs the watcher (NeedsSessionWatcher), removed otherwise; true
    // when it is written.
    QString watcherFile() const;
    bool updateWatcher(const QString& storeFolder, const QString& runnerPath, const QString& leavingFile = QString()) const;

private:
    QString m_folder;
};

// The watcher's entry brought up to date for the task file's store, and the watcher started now
// (without waiting for it) when the store needs it; leaving: the task is being removed.
void UpdateSessionWatcher(CommandRunner& commands, const TAutostartEntries& autostart, const QString& taskFile,
                          const QString& runnerPath, bool leaving = false);
// The user service that runs the watcher of the store folder under systemd.
QString WatcherServiceText(const QString& runnerPath, const QString& storeFolder);

class TSystemdUserBackend : public TTaskBackend {
public:
    // configHome: $XDG_CONFIG_HOME (units in <configHome>/systemd/user).
    TSystemdUserBackend(CommandRunner& commands, const QString& runnerPath, const QString& configHome);

    QString name() const override { return QStringLiteral("systemd"); }
    bool available() override;
    void install(const QString& taskFile, const TTaskDefinition& task) override;
    void remove(const QString& taskFile) override;
    void runNow(const QString& taskFile) override;
    bool isInstalled(const QString& taskFile, const TTaskDefinition& task) const override;

    const QString& unitFolder() const { return m_unitFolder; }
    // The unit texts (also for tests and the README's examples).
    QString serviceText(const QString& taskFile) const;
    static QString timerText(const QString& taskName, const TTriggerRecord& trigger, int number, bool persistent);
    // The timers install() makes: trigger numbers of the usable time and startup triggers.
    static QList<int> timerNumbers(const TTaskDefinition& task);

private:
    // The watcher's autostart entry and user service written (true) or, when no task needs the
    // watcher any more, the service disabled and both removed.
    bool updateWatcherUnit(const QString& taskFile, bool leaving);
    QString watcherUnitFile() const;
    QStringList existingTimers(const QString& base) const;
    // Disables the task's timers and removes their files; false when it had none.
    bool removeTimers(const QString& base);
    void systemctl(const QStringList& arguments);

    CommandRunner& m_commands;
    QString m_runner;
    QString m_unitFolder;
    TAutostartEntries m_autostart;
};

class TCrontabBackend : public TTaskBackend {
public:
    TCrontabBackend(CommandRunner& commands, const QString& runnerPath, const QString& configHome);

    QString name() const override { return QStringLiteral("crontab"); }
    // "crontab -l" answers (also "no crontab for ...") and a cron daemon runs (one of
    // CronDaemonNames among the commands' running programs; taken as running when the system
    // does not list every process): the crontab alone starts nothing.
    bool available() override;
    QString unavailableReason() const override { return m_why; }
    // "cron" (Debian's), "crond" (cronie, busybox, dcron), "fcron", "bcron-sched".
    static const QStringList& CronDaemonNames();
    void install(const QString& taskFile, const TTaskDefinition& task) override;
    void remove(const QString& taskFile) override;
    void runNow(const QString& taskFile) override;
    bool isInstalled(const QString& taskFile, const TTaskDefinition& task) const override;

    // The crontab lines install() writes for the task.
    QStringList cronLines(const QString& taskFile, const TTaskDefinition& task) const;
    // The crontab with the task's lines in the marked block replaced by newLines; every line
    // outside the block stays byte for byte; an emptied block goes away with its markers.
    static QByteArray replaceTaskLines(const QByteArray& crontab, const QString& taskFile, const QStringList& newLines);
    static QByteArray blockBegin() { return QByteArrayLiteral("# BEGIN Morvane tasks"); }
    static QByteArray blockEnd() { return QByteArrayLiteral("# END Morvane tasks"); }

private:
    QByteArray read() const;
    void write(const QByteArray& crontab);

    CommandRunner& m_commands;
    QString m_runner;
    TAutostartEntries m_autostart;
    QString m_why;
};
