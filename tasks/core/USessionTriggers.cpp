/*
 * Decides which triggers a logon or session event starts, whether a watcher is needed at all, and
 * whether a session's logon was taken on before. Matching accepts usable triggers of the watched
 * kinds alone, and the scans load the tasks through the store at each call, keeping nothing
 * between events. What is kept is one empty file for each claimed logon in the user's runtime
 * folder, so separate watcher processes see each other's claims. A claim is undone only with the
 * same store folder and session key, as both make up the file's path.
 */
#include "tasks/core/USessionTriggers.h"

#include "platform/CommandRunner.h"
#include "platform/Exceptions.h"
#include "platform/Folders.h"
#include "tasks/core/UTaskCalendar.h"
#include "tasks/core/UTaskStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The folder of the store's logon records: one per store, since each store's watcher starts
// its own tasks; empty when the user has no runtime folder.
QString logonRecordFolder(const QString& storeFolder)
{
    const QString runtime = userRuntimeFolder();
    if (runtime.isEmpty())
        return {};
    // Hashing the absolute path lets a relative and an absolute spelling of one folder share their
    // records. Symbolic links are not resolved, so a store reached through a link gets records of
    // its own.
    const QByteArray hash = QCryptographicHash::hash(QFileInfo(storeFolder).absoluteFilePath().toUtf8(),
                                                     QCryptographicHash::Sha256);
    return runtime + QStringLiteral("/morvane-task/logons-") + QString::fromLatin1(hash.toHex().left(16));
}

// A session key as a file name: letters, digits, "-" and "_" as they are, every other byte as
// "%" and two hexadecimal digits.
QString recordName(const QString& sessionKey)
{
    QString out;
    for (const char c : sessionKey.toUtf8()) {
        const unsigned char b = static_cast<unsigned char>(c);
        // "/" and "." are not among the bytes kept, so a key cannot name a file outside the
        // folder; "%" is encoded too, so two different keys never share a name.
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_')
            out += QChar(b);
        else
            out += QStringLiteral("%%%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return out;
}

}  // namespace

bool IsWatchedTriggerType(int type)
{
    return type == ttAtLogon || IsSessionTriggerType(type);
}

bool IsWatchedTrigger(const TTriggerRecord& trigger)
{
    return IsWatchedTriggerType(trigger.type) && IsUsableTrigger(trigger);
}

bool SessionTriggerMatches(const TTriggerRecord& trigger, const TSessionEventFacts& event)
{
    if (trigger.type != event.kind || !IsWatchedTrigger(trigger))
        return false;
    if (trigger.type == ttOnIdle)
        return true;
    if (!trigger.userName.isEmpty() && trigger.userName != event.userName)
        return false;
    if (trigger.type == ttOnConnect || trigger.type == ttOnDisconnect) {
        // Connection type 2 with a local session (remote false) fails here, as does type 1 with a
        // remote one; any other value restricts nothing.
        if ((trigger.connectionType == 1 && event.remote) || (trigger.connectionType == 2 && !event.remote))
            return false;
    }
    return true;
}

QList<std::pair<QString, int>> SessionTriggersToStart(const TTaskStore& store, const TSessionEventFacts& event)
{
    QList<std::pair<QString, int>> out;
    QStringList names = store.storedNames();
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        TTaskDefinition task;
        try {
            task = store.load(name);
        } catch (const Exception&) {
            continue;
        }
        if (!task.enabled)
            continue;
        for (size_t i = 0; i < task.triggers.size(); ++i) {
            // The number counts the whole list, unusable triggers included: when only the third
            // trigger matches, the pair holds 3.
            if (SessionTriggerMatches(task.triggers[i], event))
                out.append({store.fileOf(name), int(i) + 1});
        }
    }
    return out;
}

bool NeedsSessionWatcher(const TTaskDefinition& task)
{
    return task.enabled && std::any_of(task.triggers.cbegin(), task.triggers.cend(), IsWatchedTrigger);
}

bool StoreNeedsSessionWatcher(const TTaskStore& store, const QString& leavingFile)
{
    for (const QString& name : store.storedNames()) {
        // The task being removed may still have its file in the store, so it must not count as a
        // reason to keep the watcher.
        if (!leavingFile.isEmpty() && QFileInfo(store.fileOf(name)) == QFileInfo(leavingFile))
            continue;
        try {
            if (NeedsSessionWatcher(store.load(name)))
                return true;
        } catch (const Exception&) {
        }
    }
    return false;
}

bool ClaimSessionLogon(const QString& storeFolder, const QString& sessionKey, QString* why)
{
    const QString folder = logonRecordFolder(storeFolder);
    if (folder.isEmpty()) {
        if (why)
            *why = QStringLiteral("there is no runtime folder (XDG_RUNTIME_DIR) to record the logon in");
        return true;
    }
    if (!makeFolderPath(folder)) {
        if (why)
            *why = QStringLiteral("cannot create the folder \"%1\"").arg(folder);
        return true;
    }
    // Made only if it is not there: of two that see the same logon, one makes it.
    QFile record(folder + u'/' + recordName(sessionKey));
    if (record.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return true;
    // The open also fails when the file is there already, which means the logon was claimed; any
    // other failure falls through to a start with a reason.
    if (record.exists())
        return false;
    if (why)
        *why = QStringLiteral("cannot write \"%1\": %2").arg(record.fileName(), record.errorString());
    return true;
}

void ForgetSessionLogon(const QString& storeFolder, const QString& sessionKey)
{
    // A record left behind would make a later session with the same key look claimed, and its
    // logon would start nothing.
    const QString folder = logonRecordFolder(storeFolder);
    if (!folder.isEmpty())
        QFile::remove(folder + u'/' + recordName(sessionKey));
}

QString SessionWatcherUnavailableReason(CommandRunner& commands, const QString& runnerPath)
{
    const CommandResult r = commands.run(runnerPath, {QStringLiteral("--can-watch")});
    if (r.succeeded())
        return {};
    if (!r.started)
        return QStringLiteral("the task runner \"%1\" cannot be started: %2").arg(runnerPath, r.errorText);
    const QString said = QString::fromUtf8(r.standardOutput).trimmed();
    return said.isEmpty() ? QStringLiteral("the task runner \"%1\" cannot tell (%2)").arg(runnerPath, r.message()) : said;
}
