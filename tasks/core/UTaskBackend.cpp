/*
 * Turns a task's triggers into what the system can start: units of the systemd user manager or
 * lines of the user's crontab, with logon and session triggers left to the watcher. Both backends
 * work from the task file's path: it gives the task name, the unit base name and the lines to
 * replace, so install, remove, runNow and isInstalled find the same things without a record of
 * their own. Each start runs the runner with the task file and a trigger number. Names and paths
 * pass through the escape of the format they land in, and paths with control characters are
 * refused before text is built from them. Failures of commands or files are thrown as
 * ESchedulerError.
 */
#include "tasks/core/UTaskBackend.h"

#include "foundation/UParameterUtil.h"
#include "platform/CommandRunner.h"
#include "platform/FileAccess.h"
#include "tasks/core/USessionTriggers.h"
#include "tasks/core/UTaskCalendar.h"
#include "tasks/core/UTaskErrors.h"
#include "tasks/core/UTaskRunner.h"
#include "tasks/core/UTaskStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// systemd keeps a name within 255 characters twice: the unit's own ("morvane-task-" + name +
// "@" + instance + ".service") and the slice it puts a template's instances in ("system-" or
// "app-" + the prefix escaped once more + ".slice"), where every "\\" and "-" grows by three
// characters. The escaped name may cost at most this much, counting 4 for each "\\".
constexpr int kMaxEscapedCost = 255 - int(sizeof("system-") - 1) - int(sizeof(".slice") - 1) - (13 + 2 * 3);

int escapedCost(const QString& escaped)
{
    // Counts each backslash as 4, since the slice name escapes it once more: a blank becomes the
    // four characters "\x20" and costs 4 + 3 = 7, a plain letter costs 1.
    return int(escaped.size() + 3 * escaped.count(u'\\'));
}

constexpr int kMaxTriggers = 999;

// A unit file or autostart entry is replaced whole: systemd or the desktop never reads half of one.
void writeTextFile(const QString& path, const QString& text)
{
    const QString folder = QFileInfo(path).absolutePath();
    // This reason stands when mkpath fails, because the write is then not tried; otherwise
    // writeFileAtomically gets the string to fill in.
    QString reason = QStringLiteral("cannot create the folder \"%1\"").arg(folder);
    if (!QDir().mkpath(folder) || !writeFileAtomically(path, text.toUtf8(), {}, &reason))
        throw ESchedulerError(QStringLiteral("cannot write \"%1\": %2").arg(path, reason));
}

void removeFile(const QString& path)
{
    // A file that is not there counts as removed, so callers can clean up without asking first
    // what an earlier install left.
    QFile f(path);
    if (f.exists() && !f.remove())
        throw ESchedulerError(QStringLiteral("cannot remove \"%1\": %2").arg(path, f.errorString()));
}

QString commandText(const QString& program, const QStringList& arguments)
{
    return (QStringList{program} + arguments).join(u' ');
}

const QString kWatcherUnit = QStringLiteral("morvane-task-watch.service");

}  // namespace

void RequireSchedulablePath(const QString& path)
{
    // The first control character decides the message, but the whole path is shown with all of
    // them made visible: a tab appears as "\x09", so the message itself stays on one line.
    for (const QChar c : path) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            continue;
        QString shown;
        for (const QChar d : path) {
            if (d == u'\n')
                shown += QStringLiteral("\\n");
            else if (d.unicode() < 0x20 || d.unicode() == 0x7f)
                shown += QStringLiteral("\\x%1").arg(d.unicode(), 2, 16, QLatin1Char('0'));
            else
                shown += d;
        }
        const QString what = c == u'\n' ? QStringLiteral("a line feed (shown as \\n)")
                                        : QStringLiteral("a control character (shown as \\x%1)").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        throw ESchedulerError(QStringLiteral("the path \"%1\" holds %2, which would break the line of the crontab, unit "
                                             "file or autostart entry that names it; move it to a folder whose name "
                                             "has no control character")
                                  .arg(shown, what));
    }
}

TLingerState UserLingerState(CommandRunner& commands, const QString& userName, QString* why)
{
    const CommandResult r = commands.run(QStringLiteral("loginctl"),
                                         {QStringLiteral("show-user"), userName, QStringLiteral("--property=Linger"),
                                          QStringLiteral("--value")});
    const QByteArray answer = r.standardOutput.trimmed();
    // Only a plain "yes" or "no" settles the state. A successful call with another answer, an
    // empty one included, gives Unknown, with the answer quoted in why.
    if (r.succeeded() && (answer == "yes" || answer == "no"))
        return answer == "yes" ? TLingerState::On : TLingerState::Off;
    // A user who is neither logged in nor lingering is not known to the login manager.
    if (r.started && r.standardError.contains("is not logged in or lingering"))
        return TLingerState::Off;
    if (why)
        *why = r.succeeded() ? QStringLiteral("loginctl answered \"%1\"").arg(QString::fromUtf8(answer)) : r.message();
    return TLingerState::Unknown;
}

QString TaskNameOfFile(const QString& taskFile)
{
    return RemoveJobExtension(QFileInfo(taskFile).fileName());
}

QString DefaultRunnerPath()
{
    // The runner beside the running program wins over one in the search path, so a program and its
    // runner from the same folder stay together. applicationDirPath needs the application object.
    // If neither place has the runner, the bare name is returned, and the failure shows when it is
    // started.
    if (QCoreApplication::instance()) {
        const QFileInfo beside(QCoreApplication::applicationDirPath() + QStringLiteral("/morvane-task"));
        if (beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    const QString inPath = QStandardPaths::findExecutable(QStringLiteral("morvane-task"));
    return inPath.isEmpty() ? QStringLiteral("morvane-task") : inPath;
}

QString SystemdExecQuote(const QString& word)
{
    // Inside the quotes systemd still expands "%" specifiers and "$" variables, so both are
    // doubled: a folder named 5%$a is written as "5%%$$a" and reaches the runner unchanged.
    QString out = QStringLiteral("\"");
    for (QChar c : word) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        else if (c == u'%' || c == u'$')
            out += c;  // "%%" and "$$"
        out += c;
    }
    return out + u'"';
}

QString DesktopExecQuote(const QString& word)
{
    // First the quoting of the Exec key: a backslash before the quote, backtick, dollar and
    // backslash, and "%" doubled because it starts a field code.
    QString quoted = QStringLiteral("\"");
    for (QChar c : word) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    // The Exec key is a string value: its own escapes come on top.
    QString out;
    // Only backslashes are doubled in this second pass, those the first pass added among them: "$"
    // becomes "\$" and then "\\$", and a backslash in the path ends up as four.
    for (QChar c : quoted) {
        if (c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

QString CronEscape(const QString& command)
{
    // cron turns a bare "%" into a line break and feeds what follows to the command as input, so a
    // task file named 50%.x would be cut off at the "%". This must be applied after ShellQuote, to
    // the whole command.
    QString out;
    for (QChar c : command) {
        if (c == u'%')
            out += u'\\';
        out += c;
    }
    return out;
}

QString SystemdEscape(const QString& text)
{
    QString out;
    // Works on the UTF-8 bytes, so a character outside ASCII gives one "\x.." for each of its
    // bytes. "-" is escaped because a bare one stands for "/": "a-b" gives "a\x2db" and "a/b"
    // gives "a-b". A dot is escaped only at the start, where it would make a hidden name.
    const QByteArray bytes = text.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == ':' ||
                           b == '_' || (b == '.' && i > 0);
        if (b == '/')
            out += u'-';
        else if (plain)
            out += QChar(b);
        else
            out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString TaskUnitBaseName(const QString& taskName)
{
    QString escaped = SystemdEscape(taskName);
    // The limit works out at 255 - 7 - 6 - 19 = 223. A name of 40 blanks costs 280, so it is
    // shortened: 30 blanks (210) fit under 223 - 9 = 214, and the hash follows. The hash covers
    // the whole name, so long names with the same beginning stay apart, and it is the same at each
    // call, which finding the units again depends on.
    if (escapedCost(escaped) > kMaxEscapedCost) {
        // Whole characters only: a cut inside a character's bytes would leave invalid UTF-8.
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(taskName.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
        escaped.clear();
        for (qsizetype i = 0; i < taskName.size();) {
            // A surrogate pair is taken as one piece, since half of it has no valid UTF-8.
            const qsizetype len = taskName[i].isHighSurrogate() && i + 1 < taskName.size() ? 2 : 1;
            // SystemdEscape sees each piece as a text of its own and would escape any dot as a
            // leading one, so a dot after the first character is passed by it.
            const QString piece = i > 0 && taskName[i] == u'.' ? QStringLiteral(".") : SystemdEscape(taskName.mid(i, len));
            // The 9 held back are the "_" and the eight digits of the hash.
            if (escapedCost(escaped + piece) > kMaxEscapedCost - 9)
                break;
            escaped += piece;
            i += len;
        }
        escaped += u'_' + hash;
    }
    return QStringLiteral("morvane-task-") + escaped;
}

// ---- autostart entries ----

TAutostartEntries::TAutostartEntries(const QString& configHome) : m_folder(configHome + QStringLiteral("/autostart")) {}

QString TAutostartEntries::fileOf(const QString& taskName) const
{
    return m_folder + u'/' + TaskUnitBaseName(taskName) + QStringLiteral(".desktop");
}

void TAutostartEntries::remove(const QString& taskFile) const
{
    const QString taskName = TaskNameOfFile(taskFile);
    removeFile(fileOf(taskName));
}

QString TAutostartEntries::watcherFile() const
{
    return m_folder + QStringLiteral("/morvane-task-watch.desktop");
}

bool TAutostartEntries::updateWatcher(const QString& storeFolder, const QString& runnerPath, const QString& leavingFile) const
{
    // A watcher that no task needs leaves no entry behind. Otherwise the entry is written afresh
    // each time, so a changed runner path or store folder is taken up; the result tells the caller
    // whether a watcher should be running.
    if (!StoreNeedsSessionWatcher(TTaskStore(storeFolder), leavingFile)) {
        removeFile(watcherFile());
        return false;
    }
    RequireSchedulablePath(runnerPath);
    RequireSchedulablePath(storeFolder);
    // Both paths go in with a single arg call, which does not look for place markers in the
    // inserted text; two calls in a row could replace a "%2" that belongs to a path.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Morvane task watcher\n"
                                        "Comment=Runs the scheduled tasks of logons and session events (idle, lock, "
                                        "unlock, connect, disconnect)\nExec=%1 --watch %2 --logon\n"
                                        "NoDisplay=true\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
                             .arg(DesktopExecQuote(runnerPath), DesktopExecQuote(storeFolder));
    writeTextFile(watcherFile(), text);
    return true;
}

void UpdateSessionWatcher(CommandRunner& commands, const TAutostartEntries& autostart, const QString& taskFile,
                          const QString& runnerPath, bool leaving)
{
    const QString storeFolder = QFileInfo(taskFile).absolutePath();
    if (!autostart.updateWatcher(storeFolder, runnerPath, leaving ? taskFile : QString()))
        return;
    QString error;
    // The autostart entry serves the next login, this start the present one. It goes without
    // "--logon", so saving a task does not count as a logon of the session already open.
    if (!commands.startDetached(runnerPath, {QStringLiteral("--watch"), storeFolder}, &error))
        throw ESchedulerError(QStringLiteral("the session watcher cannot be started: ") + error);
}

QString WatcherServiceText(const QString& runnerPath, const QString& storeFolder)
{
    RequireSchedulablePath(runnerPath);
    RequireSchedulablePath(storeFolder);
    // The runs it starts live in its control group: stopping it (the last such task removed, a
    // lost bus, a restart) must end the watcher alone, never a task's run going on.
    return QStringLiteral("[Unit]\nDescription=Morvane task watcher (logons and session events)\n\n"
                          "[Service]\nExecStart=%1 \"--watch\" %2\nKillMode=process\nRestart=on-failure\n"
                          "RestartSec=10\n\n[Install]\nWantedBy=default.target\n")
        .arg(SystemdExecQuote(runnerPath), SystemdExecQuote(storeFolder));
}

// ---- systemd user manager ----

TSystemdUserBackend::TSystemdUserBackend(CommandRunner& commands, const QString& runnerPath, const QString& configHome)
    : m_commands(commands), m_runner(runnerPath), m_unitFolder(configHome + QStringLiteral("/systemd/user")),
      m_autostart(configHome)
{
}

bool TSystemdUserBackend::available()
{
    // Asks for something only a reachable user manager can answer; an installed systemctl with no
    // user manager behind it fails here.
    return m_commands.run(QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("show-environment")})
        .succeeded();
}

QString TSystemdUserBackend::serviceText(const QString& taskFile) const
{
    RequireSchedulablePath(m_runner);
    RequireSchedulablePath(taskFile);
    QString name = TaskNameOfFile(taskFile);
    // systemd expands "%" in a description too, so the name's own are doubled. The "%i" in
    // ExecStart stays single on purpose: systemd puts the instance there, so the timer base@3
    // hands the runner "3" as the trigger number.
    name.replace(u'%', QStringLiteral("%%"));
    // A stop's SIGTERM goes to the runner alone, which stops its program once and records it;
    // what is left is killed once the runner has ended.
    return QStringLiteral("[Unit]\nDescription=Morvane task \"%1\"\n\n"
                          "[Service]\nType=oneshot\nTimeoutStartSec=infinity\nKillMode=mixed\n"
                          "ExecStart=%2 %3 \"%i\"\n")
        .arg(name, SystemdExecQuote(m_runner), SystemdExecQuote(taskFile));
}

QString TSystemdUserBackend::timerText(const QString& taskName, const TTriggerRecord& trigger, int number, bool persistent)
{
    QString name = taskName;
    name.replace(u'%', QStringLiteral("%%"));
    QString timer = QStringLiteral("[Unit]\nDescription=Morvane task \"%1\", trigger %2\n\n[Timer]\n").arg(name).arg(number);
    // A startup trigger has no calendar time: it fires one minute after boot. Persistent=true goes
    // with OnCalendar only, as catching up needs a calendar time that was missed.
    if (trigger.type == ttAtStartup) {
        timer += QStringLiteral("OnBootSec=1min\n");
    } else {
        timer += QStringLiteral("OnCalendar=") + OnCalendarText(trigger) + u'\n';
        if (persistent)
            timer += QStringLiteral("Persistent=true\n");
    }
    return timer + QStringLiteral("\n[Install]\nWantedBy=timers.target\n");
}

QList<int> TSystemdUserBackend::timerNumbers(const TTaskDefinition& task)
{
    QList<int> out;
    if (!task.enabled)
        return out;
    // Numbers are positions in the whole list, counted from 1: a daily, a logon and a startup
    // trigger give 1 and 3, the logon being the watcher's. A disabled task gives none, so
    // installing it leaves no timers, and the crontab backend gets no lines for it.
    for (size_t i = 0; i < task.triggers.size(); ++i) {
        const TTriggerRecord& t = task.triggers[i];
        if (IsUsableTrigger(t) && (IsTimeTriggerType(t.type) || t.type == ttAtStartup))
            out << int(i) + 1;
    }
    return out;
}

QStringList TSystemdUserBackend::existingTimers(const QString& base) const
{
    QStringList out;
    for (const QString& f : QDir(m_unitFolder).entryList({QStringLiteral("*.timer")}, QDir::Files)) {
        if (f.startsWith(base + u'@'))
            out << f;
    }
    return out;
}

bool TSystemdUserBackend::removeTimers(const QString& base)
{
    const QStringList old = existingTimers(base);
    if (old.isEmpty())
        return false;
    // Done while the files still exist, as systemctl needs them to disable the units. If it fails,
    // it throws and the files stay, so a later try finds them again.
    systemctl(QStringList{QStringLiteral("disable"), QStringLiteral("--now")} + old);
    for (const QString& f : old)
        removeFile(m_unitFolder + u'/' + f);
    return true;
}

void TSystemdUserBackend::systemctl(const QStringList& arguments)
{
    const QStringList args = QStringList{QStringLiteral("--user")} + arguments;
    const CommandResult r = m_commands.run(QStringLiteral("systemctl"), args);
    if (!r.succeeded())
        throw ESchedulerError(QStringLiteral("%1 failed: %2").arg(commandText(QStringLiteral("systemctl"), args), r.message()));
}

void TSystemdUserBackend::install(const QString& taskFile, const TTaskDefinition& task)
{
    const QString taskName = TaskNameOfFile(taskFile);
    if (task.triggers.size() > size_t(kMaxTriggers))
        throw ESchedulerError(QStringLiteral("%1 triggers; at most %2 can be scheduled.")
                                  .arg(task.triggers.size()).arg(kMaxTriggers));
    const QString base = TaskUnitBaseName(taskName);
    const QString service = serviceText(taskFile);  // refuses a path it cannot carry, before anything changes
    // The old timers go first, all of them: with three triggers before and two now, number 3 would
    // otherwise go on firing.
    removeTimers(base);

    writeTextFile(m_unitFolder + u'/' + base + QStringLiteral("@.service"), service);
    QStringList calendarTimers, bootTimers;
    for (int n : timerNumbers(task)) {
        const TTriggerRecord& t = task.triggers[size_t(n - 1)];
        const QString unit = QStringLiteral("%1@%2.timer").arg(base).arg(n);
        writeTextFile(m_unitFolder + u'/' + unit, timerText(taskName, t, n, task.startWhenAvailable));
        (t.type == ttAtStartup ? bootTimers : calendarTimers) << unit;
    }
    m_autostart.remove(taskFile);  // a logon entry of an earlier version: the watcher starts logons now
    const bool watcher = updateWatcherUnit(taskFile, false);
    // The user manager must read the new files before the enabling below, or it would start timers
    // from the units it had loaded before.
    systemctl({QStringLiteral("daemon-reload")});
    if (!calendarTimers.isEmpty())
        systemctl(QStringList{QStringLiteral("enable"), QStringLiteral("--now")} + calendarTimers);
    // A boot timer started now would fire at once (its time since boot has passed): it is only
    // enabled, so the user manager starts it at the next boot.
    if (!bootTimers.isEmpty())
        systemctl(QStringList{QStringLiteral("enable")} + bootTimers);
    if (watcher)
        systemctl({QStringLiteral("enable"), QStringLiteral("--now"), kWatcherUnit});
}

bool TSystemdUserBackend::updateWatcherUnit(const QString& taskFile, bool leaving)
{
    const QString storeFolder = QFileInfo(taskFile).absolutePath();
    const QString unit = watcherUnitFile();
    // The entry in the autostart folder and the unit are kept in step: both are written when some
    // task needs the watcher, both go when none does. Starting the unit is left to the caller,
    // after its daemon-reload.
    if (m_autostart.updateWatcher(storeFolder, m_runner, leaving ? taskFile : QString())) {
        writeTextFile(unit, WatcherServiceText(m_runner, storeFolder));
        return true;
    }
    // Stopped and disabled while systemd still has its file.
    if (QFile::exists(unit)) {
        systemctl({QStringLiteral("disable"), QStringLiteral("--now"), kWatcherUnit});
        removeFile(unit);
    }
    return false;
}

QString TSystemdUserBackend::watcherUnitFile() const
{
    return m_unitFolder + u'/' + kWatcherUnit;
}

void TSystemdUserBackend::remove(const QString& taskFile)
{
    const QString taskName = TaskNameOfFile(taskFile);
    const QString base = TaskUnitBaseName(taskName);
    const QString service = m_unitFolder + u'/' + base + QStringLiteral("@.service");
    // What was there is noted before it is deleted, because the reload at the end is needed only
    // if a unit file came or went. With the last logon task gone, hadWatcher is true and watcher
    // false, which asks for a reload even when the task had no timers.
    const bool hadTimers = removeTimers(base);
    const bool hadService = QFile::exists(service);
    const bool hadWatcher = QFile::exists(watcherUnitFile());
    removeFile(service);
    m_autostart.remove(taskFile);
    const bool watcher = updateWatcherUnit(taskFile, true);
    if (hadTimers || hadService || hadWatcher != watcher)
        systemctl({QStringLiteral("daemon-reload")});
}

void TSystemdUserBackend::runNow(const QString& taskFile)
{
    const QString taskName = TaskNameOfFile(taskFile);
    const QString base = TaskUnitBaseName(taskName);
    if (!QFile::exists(m_unitFolder + u'/' + base + QStringLiteral("@.service")))
        throw ESchedulerError(QStringLiteral("its units are not installed"));
    // An instance of its own for each run started by hand: systemd starts a unit that runs
    // already no second time, and the task's instance policy is the runner's to apply.
    const QString instance = QStringLiteral("0-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
    // The service is a oneshot, so without "--no-block" systemctl would wait until the task's
    // program has ended.
    systemctl({QStringLiteral("start"), QStringLiteral("--no-block"), base + u'@' + instance + QStringLiteral(".service")});
}

bool TSystemdUserBackend::isInstalled(const QString& taskFile, const TTaskDefinition& task) const
{
    const QString taskName = TaskNameOfFile(taskFile);
    const QString base = TaskUnitBaseName(taskName);
    if (!QFile::exists(m_unitFolder + u'/' + base + QStringLiteral("@.service")))
        return false;
    // Asks only whether the files are there, not what they say. A disabled task has no timers to
    // look for, so its service file alone makes it count as installed.
    for (int n : timerNumbers(task)) {
        if (!QFile::exists(QStringLiteral("%1/%2@%3.timer").arg(m_unitFolder, base).arg(n)))
            return false;
    }
    return !NeedsSessionWatcher(task) || (QFile::exists(m_autostart.watcherFile()) && QFile::exists(watcherUnitFile()));
}

// ---- crontab ----

namespace {

// What identifies a task's lines: its quoted task file followed by the quoted trigger number.
QString cronTaskMarker(const QString& taskFile)
{
    // The blank and quote around the path make it match as a whole word, so a task file whose name
    // merely begins the same is left alone. It must be quoted and escaped just as cronLines does
    // it, or install would not find the old lines and would add the new ones beside them.
    return u' ' + CronEscape(ShellQuote(taskFile)) + QStringLiteral(" '");
}

}  // namespace

TCrontabBackend::TCrontabBackend(CommandRunner& commands, const QString& runnerPath, const QString& configHome)
    : m_commands(commands), m_runner(runnerPath), m_autostart(configHome)
{
}

const QStringList& TCrontabBackend::CronDaemonNames()
{
    static const QStringList names{QStringLiteral("cron"), QStringLiteral("crond"), QStringLiteral("fcron"),
                                   QStringLiteral("bcron-sched")};
    return names;
}

bool TCrontabBackend::available()
{
    // The reason is set only when the daemon is missing; clearing it first keeps an old one from
    // outliving a cron that has since been started.
    m_why.clear();
    const CommandResult r = m_commands.run(QStringLiteral("crontab"), {QStringLiteral("-l")});
    // A user without a crontab gets a failing exit code and this message, yet crontab works for
    // them, so it is no reason to refuse.
    if (!r.started || (r.exitCode != 0 && !r.standardError.contains("no crontab for")))
        return false;
    // The crontab program edits a file; only a running daemon reads it and starts the tasks.
    const std::optional<QStringList> programs = m_commands.runningPrograms();
    if (!programs)
        return true;  // the system does not list every process: crontab's answer is all there is
    for (const QString& name : *programs) {
        if (CronDaemonNames().contains(name))
            return true;
    }
    m_why = QStringLiteral("The crontab program is installed, but no cron daemon (cron or crond) is running, so a task "
                           "written into the crontab would never start. Start the cron service (for example \"sudo "
                           "systemctl enable --now cron\"), then open the task list again.");
    return false;
}

QByteArray TCrontabBackend::read() const
{
    const CommandResult r = m_commands.run(QStringLiteral("crontab"), {QStringLiteral("-l")});
    // Only this message counts as an empty crontab. Any other failure must throw: write replaces
    // the whole crontab, so taking an error for empty would wipe the user's own lines.
    if (r.started && r.exitCode != 0 && r.standardError.contains("no crontab for"))
        return {};
    if (!r.succeeded())
        throw ESchedulerError(QStringLiteral("crontab -l failed: %1").arg(r.message()));
    return r.standardOutput;
}

void TCrontabBackend::write(const QByteArray& crontab)
{
    const CommandResult r = m_commands.run(QStringLiteral("crontab"), {QStringLiteral("-")}, crontab);
    if (!r.succeeded())
        throw ESchedulerError(QStringLiteral("crontab - failed: %1").arg(r.message()));
}

QStringList TCrontabBackend::cronLines(const QString& taskFile, const TTaskDefinition& task) const
{
    QStringList lines;
    // Both paths are checked before any line is built, and install builds the lines before it
    // writes, so a refused path leaves the crontab as it was.
    for (const QString& path : {m_runner, taskFile}) {
        RequireSchedulablePath(path);
        if (path.contains(u'\\'))  // cron's own escapes differ between its versions
            throw ESchedulerError(QStringLiteral("the crontab cannot carry the path \"%1\": it holds a backslash").arg(path));
    }
    for (int n : TSystemdUserBackend::timerNumbers(task)) {
        const TTriggerRecord& t = task.triggers[size_t(n - 1)];
        QString command = ShellQuote(m_runner) + u' ' + ShellQuote(taskFile) + u' ' + ShellQuote(QString::number(n));
        const bool time = IsTimeTriggerType(t.type);
        if (time && RepeatsWithinDay(t)) {
            // Each step of the repetition is a line of its own; the runner takes each one on.
            command += u' ' + ShellQuote(TTaskRunner::stepArguments({}).join(u' '));
            for (const QString& fields : CronStepTimeFields(t))
                lines << fields + u' ' + CronEscape(command);
        } else {
            lines << CronTimeFields(t) + u' ' + CronEscape(command);
        }
        // "Start as soon as possible": at boot the runner starts a run missed while the
        // computer was off (it compares the last start taken on with the schedule).
        if (time && task.startWhenAvailable)
            lines << QStringLiteral("@reboot ") + CronEscape(command);
    }
    return lines;
}

QByteArray TCrontabBackend::replaceTaskLines(const QByteArray& crontab, const QString& taskFile, const QStringList& newLines)
{
    // Splitting "a\nb\n" gives "a", "b" and an empty piece; the empty piece is dropped so that no
    // blank line is added when the lines are joined again.
    QList<QByteArray> lines = crontab.split('\n');
    const bool endsWithBreak = crontab.endsWith('\n');
    if (endsWithBreak)
        lines.removeLast();
    const auto isLine = [](const QByteArray& line, const QByteArray& marker) {
        return line == marker || line == marker + '\r';
    };
    qsizetype begin = -1, end = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (begin < 0 && isLine(lines[i], blockBegin()))
            begin = i;
        else if (begin >= 0 && isLine(lines[i], blockEnd())) {
            end = i;
            break;
        }
    }
    const QByteArray marker = cronTaskMarker(taskFile).toUtf8();
    QList<QByteArray> block;
    // Without both markers in order there is no block, and the new lines go into one added at the
    // end. Within a block only this task's lines are dropped; those of other tasks stay, ahead of
    // the new ones.
    if (begin >= 0 && end > begin) {
        for (qsizetype i = begin + 1; i < end; ++i) {
            if (!lines[i].contains(marker))
                block << lines[i];
        }
    }
    for (const QString& l : newLines)
        block << l.toUtf8();

    QByteArray out;
    const auto append = [&](const QByteArray& line) { out += line + '\n'; };
    if (begin >= 0 && end > begin) {
        for (qsizetype i = 0; i < begin; ++i)
            append(lines[i]);
        // When the last task's lines are gone the markers go with them, so the crontab is left
        // with the user's own lines alone.
        if (!block.isEmpty()) {
            append(lines[begin]);
            for (const QByteArray& l : block)
                append(l);
            append(lines[end]);
        }
        for (qsizetype i = end + 1; i < lines.size(); ++i)
            append(lines[i]);
        // append ends each line with a break; this takes back the last one when the text after the
        // block had none. If the end marker was the last line, its break stays.
        if (!endsWithBreak && end + 1 < lines.size())
            out.chop(1);  // the last line had no line break
        return out;
    }
    out = crontab;
    if (block.isEmpty())
        return out;
    if (!out.isEmpty() && !out.endsWith('\n'))
        out += '\n';
    append(blockBegin());
    for (const QByteArray& l : block)
        append(l);
    append(blockEnd());
    return out;
}

void TCrontabBackend::install(const QString& taskFile, const TTaskDefinition& task)
{
    const QByteArray before = read();
    const QByteArray after = replaceTaskLines(before, taskFile, cronLines(taskFile, task));
    // A task with only logon or session triggers often changes nothing here, and the crontab is
    // then not rewritten.
    if (after != before)
        write(after);
    m_autostart.remove(taskFile);  // a logon entry of an earlier version: the watcher starts logons now
    UpdateSessionWatcher(m_commands, m_autostart, taskFile, m_runner);
}

void TCrontabBackend::remove(const QString& taskFile)
{
    const QByteArray before = read();
    const QByteArray after = replaceTaskLines(before, taskFile, {});
    if (after != before)
        write(after);
    m_autostart.remove(taskFile);
    // The task file may still be in the store, so it is named as leaving; otherwise its own
    // triggers would keep the watcher's entry alive.
    UpdateSessionWatcher(m_commands, m_autostart, taskFile, m_runner, true);
}

void TCrontabBackend::runNow(const QString& taskFile)
{
    QString error;
    // "0" is no trigger's number, as those start at 1. The runner is started directly and
    // detached, so this works without any crontab line and does not wait for the run.
    if (!m_commands.startDetached(m_runner, {taskFile, QStringLiteral("0")}, &error))
        throw ESchedulerError(error);
}

bool TCrontabBackend::isInstalled(const QString& taskFile, const TTaskDefinition& task) const
{
    QByteArray crontab;
    try {
        crontab = read();
    } catch (const Exception&) {
        return false;
    }
    // Compares whole lines, schedule and runner path included, so a changed start time or a moved
    // runner makes the task count as not installed until it is installed again.
    for (const QString& line : cronLines(taskFile, task)) {
        if (!crontab.contains(line.toUtf8()))
            return false;
    }
    return !NeedsSessionWatcher(task) || QFile::exists(m_autostart.watcherFile());
}
