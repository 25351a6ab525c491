/*
 * Keeps each task as an INI file with its state, lock and stop files beside it, and works out from
 * them what a run is doing. Saving checks the name and size before it touches the disk, then
 * replaces the whole file. The state file tells what was last recorded, while the process
 * identities in it and the lock tell what is true now; livenessOf and holderOf join the two. Stop
 * requests pass through a small file that counts only while its writer lives. Most methods are
 * static and take the task file's path, so they need no store object.
 */
#include "tasks/core/UTaskStore.h"

#include "foundation/UReadableText.h"
#include "foundation/USystemUtil.h"
#include "platform/FileAccess.h"
#include "platform/FileLock.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "tasks/core/UTaskErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kJob = QStringLiteral(".job");

// Compared letter for letter: a collation would take look-alikes (full-width letters, a
// zero-width space) for ".job" and cut them from the name.
bool hasJobExtension(const QString& name)
{
    return name.endsWith(kJob, Qt::CaseInsensitive);
}

// Local time to the second, without a zone: 10:00:00.700 is written as 10:00:00, so a time read
// back can be slightly earlier than the one saved. An invalid time becomes an empty text, which
// parseStateTime turns back into an invalid time.
QString stateTime(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

QDateTime parseStateTime(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return {};
    return QDateTime::fromString(*text, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// The groups in the state: "<leader pid>:<leader start>:<session>" each, blank-separated; a
// word that does not read names no group.
QString groupsText(const QList<ProcessGroup>& groups)
{
    QStringList words;
    for (const ProcessGroup& g : groups)
        words << QStringLiteral("%1:%2:%3").arg(g.leader.pid).arg(g.leader.started).arg(g.session);
    return words.join(u' ');
}

QList<ProcessGroup> parseGroups(const QString& text)
{
    QList<ProcessGroup> out;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // "812:5567:812" gives leader pid 812, start 5567 and session 812. A word with another
        // number of parts is skipped, and the words after it are still read.
        const QStringList parts = word.split(u':');
        if (parts.size() != 3)
            continue;
        bool pidOk = false, startOk = false, sessionOk = false;
        const ProcessGroup g{{parts[0].toLongLong(&pidOk), parts[1].toULongLong(&startOk)}, parts[2].toLongLong(&sessionOk)};
        // The conversions give 0 for text that is no number, so the flags are needed to tell a
        // damaged word from a real 0.
        if (pidOk && startOk && sessionOk && g.isKnown())
            out << g;
    }
    return out;
}

// Indexed by the value of TTaskRunState::Result, both when writing and when reading, so the order
// must be that of the enum. The words are stored in state files: changing one makes older files
// read as None.
const char* const kResults[] = {"None", "Running", "Finished", "Terminated", "NotStarted", "ActionFailed", "RunnerLost"};
// Each stop reason: its word in the state and in a request, and what the task list says.
const struct {
    // The table is indexed by TTaskStopReason and must keep its order: entry 2 is NewRun in both.
    // A new reason needs its entry here at the same place.
    const char* word;
    const char* text;
} kStopReasons[] = {{"TimeLimit", "time limit"},
                    {"Battery", "on battery"},
                    {"NewRun", "a new run started"},
                    {"RepetitionEnd", "end of repetition"},
                    {"IdleEnd", "idle ended"},
                    {"RunnerEnded", "the runner was ended"}};

// The words of a stop request ("<reason> <pid> <start>"); none when there is no request.
std::optional<QStringList> requestWords(const QString& stopFile)
{
    QFile f(stopFile);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A request is one short line, so 256 bytes are plenty and a damaged large file is not read
    // whole. Simplifying drops the line end: "NewRun 4242 9917\n" gives three words. An empty file
    // gives one empty word, which still counts as a request.
    return QString::fromLatin1(f.read(256)).simplified().split(u' ');
}

// The start that wrote the request; unknown when the words do not name one.
ProcessIdentity requestWriter(const QStringList& words)
{
    bool pidOk = false, startOk = false;
    // value() gives an empty text for a word that is not there, so a short list fails the
    // conversion instead of reading past its end.
    const ProcessIdentity writer{words.value(1).toLongLong(&pidOk), words.value(2).toULongLong(&startOk)};
    return words.size() == 3 && pidOk && startOk ? writer : ProcessIdentity();
}

}  // namespace

QString StopReasonWord(TTaskStopReason reason)
{
    return QString::fromLatin1(kStopReasons[int(reason)].word);
}

QString StopReasonText(TTaskStopReason reason)
{
    return QString::fromLatin1(kStopReasons[int(reason)].text);
}

std::optional<TTaskStopReason> StopReasonOfWord(const QString& word)
{
    // The word must match in case as well. The index found is the enum value, by the order of the
    // table.
    for (int i = 0; i < int(std::size(kStopReasons)); ++i) {
        if (word == QLatin1String(kStopReasons[i].word))
            return TTaskStopReason(i);
    }
    return std::nullopt;
}

QString AppendJobExtension(const QString& name)
{
    return hasJobExtension(name) ? name : name + kJob;
}

QString RemoveJobExtension(const QString& name)
{
    // 4 is the length of ".job": "Backup.JOB" has 10 characters and keeps the first 6. One
    // extension is cut at most, so "a.job.job" becomes "a.job".
    return hasJobExtension(name) ? name.left(name.size() - 4) : name;
}

// Throws for the first rule that the name breaks and returns quietly otherwise. The name is
// expected without its extension, as save passes it: ".job" alone is then empty and refused.
void CheckTaskName(const QString& name)
{
    QString reason;
    // Trimmed for this test alone: a name of blanks is refused, but blanks around other text are
    // kept.
    if (name.trimmed().isEmpty())
        reason = QStringLiteral("a task needs a name");
    else if (name.startsWith(u'.'))
        reason = QStringLiteral("it must not start with \".\"");
    else if (name.contains(u'/'))
        reason = QStringLiteral("it must not hold \"/\"");
    else if (name.contains(u'"'))
        reason = QStringLiteral("it must not hold a double quote");
    else {
        for (QChar c : name) {
            // The category also takes in the control characters from U+0080 to U+009F, which the
            // two comparisons leave out.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control) {
                reason = QStringLiteral("it must not hold a control character");
                break;
            }
        }
    }
    if (!reason.isEmpty())
        throw ETaskError(QStringLiteral("The task name \"%1\" cannot be used: %2.").arg(name, reason));
}

TTaskStore::TTaskStore() : TTaskStore(defaultFolder()) {}

TTaskStore::TTaskStore(const QString& folder) : m_folder(folder)
{
    // fileOf joins folder and name directly, so the separator has to be there from the start.
    if (!m_folder.endsWith(u'/'))
        m_folder += u'/';
}

QString TTaskStore::defaultFolder()
{
    return GetAppDataSubFolder(QStringLiteral("Morvane")) + QStringLiteral("tasks/");
}

QString TTaskStore::fileOf(const QString& storedName) const
{
    return m_folder + AppendJobExtension(storedName);
}

QStringList TTaskStore::storedNames() const
{
    QStringList out;
    const QDir dir(m_folder);
    // Hidden files are asked for and names with a leading point dropped afterwards, since
    // CheckTaskName would refuse them. The state, lock and stop files do not end in ".job" and so
    // never show up as tasks.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (hasJobExtension(fi.fileName()) && !fi.fileName().startsWith(u'.'))
            out << fi.fileName();
    }
    return out;
}

bool TTaskStore::exists(const QString& storedName) const
{
    return QFileInfo(fileOf(storedName)).isFile();
}

TTaskDefinition TTaskStore::loadFile(const QString& taskFile)
{
    QFile f(taskFile);
    if (!f.open(QIODevice::ReadOnly))
        throw ETaskError(QStringLiteral("Could not read task file \"%1\": %2").arg(taskFile, f.errorString()));
    return TTaskDefinition::fromDocument(IniDocument::fromBytes(f.readAll()));
}

void TTaskStore::save(const QString& storedName, const TTaskDefinition& task) const
{
    const QString name = RemoveJobExtension(storedName);
    CheckTaskName(name);
    // Data of exactly kMaxTaskDataBytes is still accepted.
    if (task.data.size() > kMaxTaskDataBytes)
        throw ETaskError(QStringLiteral("The data of task \"%1\" holds %2 bytes; a task keeps at most %3.")
                             .arg(name).arg(task.data.size()).arg(kMaxTaskDataBytes));
    if (!makeFolderPath(m_folder))
        throw ETaskError(QStringLiteral("Could not save task \"%1\": cannot create the folder \"%2\".").arg(name, m_folder));
    // Set at every save, not just when the folder is made, so that a folder that already existed
    // with wider access is narrowed to its owner.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Whatever the INI layer raises is turned into an ETaskError naming the task, so callers have
    // one kind of error to catch for a failed save.
    try {
        TIniFile::saveDocument(fileOf(storedName), task.toDocument(), 0600, true, true);
    } catch (const Exception& e) {
        throw ETaskError(QStringLiteral("Could not save task \"%1\": %2").arg(name, e.message()));
    }
}

void TTaskStore::removeFiles(const QString& taskFile)
{
    // The task file last: a failure leaves the task itself in place, still listed and shown.
    for (const QString& file : {stateFileOf(taskFile), stopFileOf(taskFile), lockFileOf(taskFile), taskFile}) {
        QFile f(file);
        // A file that is not there is passed over: a task that never ran has no state file, and a
        // removal that failed halfway can be tried again.
        if (f.exists() && !f.remove())
            throw ETaskError(QStringLiteral("cannot remove \"%1\": %2").arg(file, f.errorString()));
    }
}

// Reads each value on its own, so one that is missing or damaged falls back to its default without
// losing the rest. It does not look at processes or the lock: a run that died still reads as
// Running here.
TTaskRunState TTaskStore::loadStateAsWritten(const QString& taskFile)
{
    const IniDocument doc = TIniFile::loadDocument(stateFileOf(taskFile));
    TTaskRunState s;
    const QString section = QStringLiteral("State");
    const QString result = doc.value(section, QStringLiteral("Result")).value_or(QString());
    // A word that is in no entry leaves the result at None, as for a task that has not run.
    for (int i = 0; i < int(std::size(kResults)); ++i) {
        if (result == QLatin1String(kResults[i]))
            s.result = TTaskRunState::Result(i);
    }
    // saveState writes the reason for a Terminated run alone, so for other results this is the
    // default and means nothing.
    s.stopReason = StopReasonOfWord(doc.value(section, QStringLiteral("StopReason")).value_or(QString()))
                       .value_or(TTaskStopReason::TimeLimit);
    s.lastScheduled = parseStateTime(doc.value(section, QStringLiteral("LastScheduled")));
    s.lastStart = parseStateTime(doc.value(section, QStringLiteral("LastStart")));
    s.lastEnd = parseStateTime(doc.value(section, QStringLiteral("LastEnd")));
    s.exitCode = doc.value(section, QStringLiteral("ExitCode")).value_or(QString()).toInt();
    s.signal = doc.value(section, QStringLiteral("Signal")).value_or(QString()).toInt();
    s.program.pid = doc.value(section, QStringLiteral("Pid")).value_or(QString()).toLongLong();
    s.program.started = doc.value(section, QStringLiteral("PidStarted")).value_or(QString()).toULongLong();
    s.runner.pid = doc.value(section, QStringLiteral("RunnerPid")).value_or(QString()).toLongLong();
    s.runner.started = doc.value(section, QStringLiteral("RunnerStarted")).value_or(QString()).toULongLong();
    s.groups = parseGroups(doc.value(section, QStringLiteral("Groups")).value_or(QString()));
    s.trigger = doc.value(section, QStringLiteral("Trigger")).value_or(QString()).toInt();
    s.message = doc.value(section, QStringLiteral("Message")).value_or(QString());
    return s;
}

TTaskRunState TTaskStore::loadState(const QString& taskFile)
{
    TTaskRunState s = loadStateAsWritten(taskFile);
    // Only Lost changes the result. An orphaned run still reads as Running, since its program goes
    // on. The correction is made in the returned copy and not written back to the file.
    if (s.result == TTaskRunState::Result::Running && livenessOf(taskFile, s) == TRunLiveness::Lost)
        s.markRunnerLost();
    return s;
}

void TTaskRunState::markRunnerLost()
{
    // The program and runner are cleared below so that a later look at this state does not test
    // processes that are known to be gone. The start and end times stay as they were read.
    result = Result::RunnerLost;
    message = QStringLiteral("its runner was ended while it went on; how it ended is not known");
    program = {};
    runner = {};
}

QList<ProcessGroup> TTaskRunState::groupsAlive() const
{
    QList<ProcessGroup> out;
    for (const ProcessGroup& g : groups) {
        if (g.alive())
            out << g;
    }
    return out;
}

TTaskStore::TRunLiveness TTaskStore::livenessOf(const QString& taskFile, const TTaskRunState& state)
{
    return livenessOf(state, isRunning(taskFile));
}

// Asks the runner first, then the program: a dead runner with a living program is Orphaned, and
// with both dead the run is Lost. Once a runner is named the lock is not consulted, because a
// process left behind could hold it after the run is over.
TTaskStore::TRunLiveness TTaskStore::livenessOf(const TTaskRunState& state, bool lockHeld)
{
    if (!state.runner.isKnown())  // written before runs named their runner: the lock says
        return lockHeld ? TRunLiveness::Live : TRunLiveness::Lost;
    if (state.runner.alive())
        return TRunLiveness::Live;
    return state.program.alive() ? TRunLiveness::Orphaned : TRunLiveness::Lost;
}

// Goes from the strongest claim to the weakest: runner, program, leftover processes, bare lock. A
// recorded Running that proves Lost falls through to the last two, since what the program left may
// still be going.
TTaskStore::TRunHolder TTaskStore::holderOf(const TTaskRunState& state, bool lockHeld)
{
    if (state.result == TTaskRunState::Result::Running) {
        switch (livenessOf(state, lockHeld)) {
        case TRunLiveness::Live:
            return TRunHolder::Runner;
        case TRunLiveness::Orphaned:
            return TRunHolder::Program;
        case TRunLiveness::Lost:
            break;
        }
    } else if (lockHeld && state.runner.alive()) {
        return TRunHolder::Runner;  // between two attempts of its run, or at its start or end
    }
    // Tested before the lock so that processes that can be named are reported as Leftover, whether
    // or not they hold the lock.
    if (std::any_of(state.groups.begin(), state.groups.end(), [](const ProcessGroup& g) { return g.alive(); }))
        return TRunHolder::Leftover;
    return lockHeld ? TRunHolder::Lock : TRunHolder::None;
}

TTaskStore::TRunHolder TTaskStore::holderOf(const QString& taskFile, TTaskRunState* written)
{
    const TTaskRunState state = loadStateAsWritten(taskFile);
    // Handed out so that the caller can describe the same state the answer was made from; reading
    // the file again could give a newer one.
    if (written)
        *written = state;
    const TRunHolder holder = holderOf(state, isRunning(taskFile));
    // The last process of a group may have ended since the lock was looked at.
    return holder == TRunHolder::Lock ? holderOf(state, isRunning(taskFile)) : holder;
}

void TTaskStore::saveState(const QString& taskFile, const TTaskRunState& state)
{
    IniDocument doc;
    const QString section = QStringLiteral("State");
    doc.setValue(section, QStringLiteral("Result"), QString::fromLatin1(kResults[int(state.result)]));
    if (state.result == TTaskRunState::Result::Terminated)
        doc.setValue(section, QStringLiteral("StopReason"), StopReasonWord(state.stopReason));
    doc.setValue(section, QStringLiteral("LastScheduled"), stateTime(state.lastScheduled));
    doc.setValue(section, QStringLiteral("LastStart"), stateTime(state.lastStart));
    doc.setValue(section, QStringLiteral("LastEnd"), stateTime(state.lastEnd));
    doc.setValue(section, QStringLiteral("ExitCode"), QString::number(state.exitCode));
    doc.setValue(section, QStringLiteral("Signal"), QString::number(state.signal));
    doc.setValue(section, QStringLiteral("Pid"), QString::number(state.program.pid));
    doc.setValue(section, QStringLiteral("PidStarted"), QString::number(state.program.started));
    doc.setValue(section, QStringLiteral("RunnerPid"), QString::number(state.runner.pid));
    doc.setValue(section, QStringLiteral("RunnerStarted"), QString::number(state.runner.started));
    if (!state.groups.isEmpty())
        doc.setValue(section, QStringLiteral("Groups"), groupsText(state.groups));
    doc.setValue(section, QStringLiteral("Trigger"), QString::number(state.trigger));
    QString message = state.message;
    // Line ends become blanks before ReadableText runs, so that they read as spaces rather than as
    // escapes. "a\nb" is stored as "a b".
    message.replace(u'\n', u' ').replace(u'\r', u' ');
    doc.setValue(section, QStringLiteral("Message"), u'"' + ReadableText(message) + u'"');
    TIniFile::saveDocument(stateFileOf(taskFile), doc, 0600, true, true);
}

bool TTaskStore::isRunning(const QString& taskFile)
{
    return FileLock::isHeld(lockFileOf(taskFile), kRunSlot);
}

int TTaskStore::queuedStarts(const QString& taskFile)
{
    // Counts slots 2 to 65, so the answer is at most 64 even when more starts wait.
    return FileLock::heldSlots(lockFileOf(taskFile), kQueueSlot, kQueueSlots);
}

void TTaskStore::requestStop(const QString& taskFile, TTaskStopReason reason)
{
    const ProcessIdentity self = ProcessIdentity::self();
    // Gives a line such as "NewRun 4242 9917". The start beside the pid tells this process from a
    // later one that gets the same pid.
    const QByteArray request = QStringLiteral("%1 %2 %3\n").arg(StopReasonWord(reason)).arg(self.pid).arg(self.started).toLatin1();
    QString error;
    // Written atomically, so a runner that polls meanwhile finds the old request or the new one.
    // There is one file per task: a second request replaces the first, with its reason and writer.
    if (!writeFileAtomically(stopFileOf(taskFile), request, {0600, true, false}, &error))
        throw ETaskError(QStringLiteral("cannot write \"%1\": %2").arg(stopFileOf(taskFile), error));
}

std::optional<TTaskStopReason> TTaskStore::stopRequest(const QString& taskFile)
{
    const std::optional<QStringList> words = requestWords(stopFileOf(taskFile));
    if (!words)
        return std::nullopt;
    // A request that does not read (half written by another system) still asks for a stop.
    if (const ProcessIdentity writer = requestWriter(*words); writer.isKnown() && !writer.alive())
        return std::nullopt;
    // A word that names no reason is taken as NewRun, so the stop still happens.
    return StopReasonOfWord(words->value(0)).value_or(TTaskStopReason::NewRun);
}

// Removes the request whoever wrote it, and does nothing when there is none. A start that gives up
// uses withdrawStopRequest instead, to leave another's request standing.
void TTaskStore::clearStopRequest(const QString& taskFile)
{
    QFile::remove(stopFileOf(taskFile));
}

void TTaskStore::withdrawStopRequest(const QString& taskFile)
{
    const std::optional<QStringList> words = requestWords(stopFileOf(taskFile));
    // Requests are replaced, so the file may by now hold another start's request. One that does
    // not read has an unknown writer and stays too.
    if (words && requestWriter(*words) == ProcessIdentity::self())
        QFile::remove(stopFileOf(taskFile));
}
