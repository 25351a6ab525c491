/*
 * Runs external programs through QProcess and reads the names of running processes from a /proc
 * folder. run() goes through start, input, end of input, wait and collecting the output in that
 * order, and leaves exitCode at -1 unless the program ended normally in time. The process list is
 * independent of that and is given up as a whole when process 1 is not seen.
 */
#include "platform/CommandRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

QString CommandResult::message() const
{
    if (!started)
        return errorText;
    const QString err = QString::fromUtf8(standardError).trimmed();
    if (!err.isEmpty())
        return err;
    const QString out = QString::fromUtf8(standardOutput).trimmed();
    return out.isEmpty() ? QStringLiteral("exit code %1").arg(exitCode) : out;
}

CommandResult ProcessCommandRunner::run(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    CommandResult r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.start();
    if (!p.waitForStarted(m_timeoutMs)) {
        r.errorText = QStringLiteral("Cannot run %1: %2").arg(program, p.errorString());
        return r;
    }
    r.started = true;
    if (!input.isEmpty())
        p.write(input);
    // Closing the channel gives the program its end of input; one that reads to the end would
    // otherwise wait until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(m_timeoutMs)) {
        p.kill();
        // The second wait, of at most 5 seconds, lets the killed process be reaped before its
        // output so far is collected.
        p.waitForFinished(5000);
        r.errorText = QStringLiteral("%1 did not finish within %2 seconds").arg(program).arg(m_timeoutMs / 1000);
    }
    r.standardOutput = p.readAllStandardOutput();
    r.standardError = p.readAllStandardError();
    if (p.exitStatus() == QProcess::NormalExit && r.errorText.isEmpty())
        r.exitCode = p.exitCode();
    return r;
}

bool ProcessCommandRunner::startDetached(const QString& program, const QStringList& arguments, QString* errorText)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    if (p.startDetached())
        return true;
    if (errorText)
        *errorText = QStringLiteral("Cannot run %1: %2").arg(program, p.errorString());
    return false;
}

std::optional<QStringList> CommandRunner::RunningProgramNames(const QString& procRoot)
{
    const QDir root(procRoot);
    if (!root.exists())
        return std::nullopt;
    const auto readFile = [&](const QString& pid, const char* name) {
        QFile f(root.filePath(pid + u'/' + QLatin1String(name)));
        // An unreadable file gives an empty array, so a process that vanished looks the same as
        // one without a name.
        return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
    };
    QStringList names;
    bool first = false;
    for (const QString& pid : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number)
            continue;
        QString name = QString::fromUtf8(readFile(pid, "comm")).trimmed();
        if (name.isEmpty())
            continue;  // ended while the folder was read
        first = first || pid == QLatin1String("1");
        if (name == QLatin1String("busybox")) {
            // The arguments in cmdline are separated by zero bytes: "busybox\0/usr/sbin/crond\0-f"
            // gives "/usr/sbin/crond" as the second word, and its file name is "crond".
            const QList<QByteArray> words = readFile(pid, "cmdline").split('\0');
            if (words.size() > 1 && !words[1].isEmpty())
                name = QFileInfo(QString::fromUtf8(words[1])).fileName();
        }
        names << name;
    }
    if (!first)
        return std::nullopt;
    return names;
}
