/*
 * Explains a finished run's exit code as a short status, a longer hint and a verdict on whether it
 * failed. The same number means different things for this program and for any other, so these
 * three functions take a flag for that. RunsThisProgram works the answer out from the task's
 * program path, looking also through a script whose last command is an exec.
 */
#include "tasks/core/UTaskExitStatus.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// A larger file is not read at all: a cut-off script could show the wrong last command.
constexpr qint64 kMaxScriptBytes = 64 * 1024;

bool isThisProgramFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    // The name alone is enough, whatever the folder and even if no such file exists.
    if (file.fileName() == QLatin1String("morvane"))
        return true;
    if (!QCoreApplication::instance())
        return false;
    // Canonical paths resolve symbolic links, so a link to the running program matches too. The
    // path is empty for a file that does not exist, hence the check that keeps two empty paths
    // from comparing equal.
    const QString running = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return !running.isEmpty() && file.canonicalFilePath() == running;
}

// The first word of a command line as the shell reads it: single quotes keep everything,
// double quotes keep all but a backslash before '"', "\\", "$" and "`", a bare backslash keeps
// the next character. Empty when the word does not end (an open quote).
QString firstShellWord(const QString& line)
{
    QString word;
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    for (; i < line.size(); ++i) {
        const QChar c = line[i];
        // An unquoted separator ends the word even without a blank before it: "morvane;ls" gives
        // "morvane".
        if (c == u' ' || c == u'\t' || c == u';' || c == u'&' || c == u'|')
            break;
        if (c == u'\'') {
            const qsizetype end = line.indexOf(u'\'', i + 1);
            if (end < 0)
                return {};
            word += line.mid(i + 1, end - i - 1);
            // Stops on the closing quote, which the loop's own step then passes; text right after
            // it joins the same word, so 'a'b gives ab.
            i = end;
        } else if (c == u'"') {
            for (++i; i < line.size() && line[i] != u'"'; ++i) {
                // The backslash is dropped only before these four characters; before any other it
                // stays in the word.
                if (line[i] == u'\\' && i + 1 < line.size() && QStringLiteral("\"\\$`").contains(line[i + 1]))
                    ++i;
                word += line[i];
            }
            if (i >= line.size())
                return {};
        } else if (c == u'\\') {
            if (++i >= line.size())
                return {};
            word += line[i];
        } else {
            word += c;
        }
    }
    return word;
}

// The program the script's last command hands the process to ("exec <program> ..."); empty
// when its last command is not an exec.
QString execProgramOfScript(const QString& path)
{
    if (path.isEmpty())  // a task without a program: no file to open
        return {};
    QFile file(path);
    // The size is checked before opening, so a large binary costs no read.
    if (file.size() > kMaxScriptBytes || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(kMaxScriptBytes);
    // Only files that name an interpreter count as scripts.
    if (!bytes.startsWith("#!"))
        return {};
    // Lines continued by a backslash are one command.
    QString text = QString::fromUtf8(bytes);
    // Joining comes before splitting into lines; otherwise the last line of a continued exec would
    // be its final arguments and the exec would be missed.
    text.replace(QLatin1String("\\\r\n"), QString()).replace(QLatin1String("\\\n"), QString());
    QString last;
    // Skips the interpreter line, then keeps the last line that is neither blank nor a comment.
    for (const QString& raw : text.split(u'\n').mid(1)) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            last = line;
    }
    // A blank must follow the word, so "execute" or a bare "exec" does not match; the size test
    // guards the access to the fifth character.
    if (!last.startsWith(QLatin1String("exec")) || last.size() < 5 || (last[4] != u' ' && last[4] != u'\t'))
        return {};
    return firstShellWord(last.mid(4));
}

}  // namespace

bool RunsThisProgram(const QString& application)
{
    // The script is opened only when the path itself does not match. One level is followed: a
    // script that execs another script is not traced further.
    return isThisProgramFile(application) || isThisProgramFile(execProgramOfScript(application));
}

QString ExitStatusText(int exitCode, bool thisProgram)
{
    if (exitCode == 0)
        return QStringLiteral("Succeeded");
    if (thisProgram) {
        switch (TThisProgramExit(exitCode)) {
        case TThisProgramExit::PartlyDone:
            return QStringLiteral("Partly done: exit code 1");
        case TThisProgramExit::SigInt:
            return QStringLiteral("Interrupted: SIGINT");
        case TThisProgramExit::SigTerm:
            return QStringLiteral("Interrupted: SIGTERM");
        // A plain failure and codes outside the enum share the general text below.
        default:
            break;
        }
    }
    return QStringLiteral("Failed: exit code %1").arg(exitCode);
}

QString ExitStatusHint(int exitCode, bool thisProgram)
{
    // The hints describe this program's own statuses, so another program's code gets none.
    if (!thisProgram)
        return {};
    switch (TThisProgramExit(exitCode)) {
    case TThisProgramExit::Succeeded:
        return QStringLiteral("Exit code 0: every item of the session was imported.");
    case TThisProgramExit::PartlyDone:
        return QStringLiteral("Exit code 1: rows were rejected (see the bad-row file), an item was partly done or a "
                              "converted workbook could not be moved. The run's log says which.");
    case TThisProgramExit::Failed:
        return QStringLiteral("Exit code 2: the run failed (parameters, logon, the session file, a failed item, a "
                              "replace that was rolled back). The run's log says why.");
    case TThisProgramExit::SigInt:
    case TThisProgramExit::SigTerm:
        return QStringLiteral("Exit code %1: a %2 stopped the run; the run's log says how many rows were committed "
                              "and the last source row.")
            .arg(exitCode)
            .arg(exitCode == int(TThisProgramExit::SigInt) ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"));
    }
    return QStringLiteral("Exit code %1: not one of the command line's statuses.").arg(exitCode);
}

// For this program, a partly done or interrupted run does not count as failed although its code is
// not 0; every other code but 0 does, including unknown ones. For other programs any code but 0 is
// a failure.
bool IsFailedExit(int exitCode, bool thisProgram)
{
    if (exitCode == 0)
        return false;
    if (!thisProgram)
        return true;
    const TThisProgramExit status = TThisProgramExit(exitCode);
    return status != TThisProgramExit::PartlyDone && status != TThisProgramExit::SigInt &&
           status != TThisProgramExit::SigTerm;
}
