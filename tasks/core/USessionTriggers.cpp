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
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_')
            out += QChar(b);
        else
            out += QStringLiteral("%%%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString eventWords(const TTriggerRecord& t)
{
    switch (t.type) {
    case ttAtLogon:
        return t.userName.isEmpty() ? QStringLiteral("a logon of any user") : QStringLiteral("a logon of %1").arg(t.userName);
    case ttOnIdle:
        return QStringLiteral("idle time");
    case ttOnConnect:
        return QStringLiteral("a connection to a session");
    case ttOnDisconnect:
        return QStringLiteral("a disconnection from a session");
    case ttOnLock:
        return QStringLiteral("a session lock");
    case ttOnUnlock:
        return QStringLiteral("a session unlock");
    default:
        return {};
    }
}

QString joinedWords(const QStringList& words)
{
    if (words.size() < 2)
        return words.value(0);
    return QStringList(words.mid(0, words.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") + words.last();
}

}  // namespace

bool IsWatchedTriggerType(int type)
{
    return type == ttAtLogon || IsSessionTriggerType(type);
}

bool SessionTriggerMatches(const TTriggerRecord& trigger, const TSessionEventFacts& event)
{
    if (trigger.type != event.kind || !IsWatchedTriggerType(trigger.type) || !IsUsableTrigger(trigger))
        return false;
    if (trigger.type == ttOnIdle)
        return true;
    if (!trigger.userName.isEmpty() && trigger.userName != event.userName)
        return false;
    if (trigger.type == ttOnConnect || trigger.type == ttOnDisconnect) {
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
            if (SessionTriggerMatches(task.triggers[i], event))
                out.append({store.fileOf(name), int(i) + 1});
        }
    }
    return out;
}

bool NeedsSessionWatcher(const TTaskDefinition& task)
{
    return task.enabled && std::any_of(task.triggers.cbegin(), task.triggers.cend(), [](const TTriggerRecord& t) {
               return IsWatchedTriggerType(t.type) && IsUsableTrigger(t);
           });
}

bool StoreNeedsSessionWatcher(const TTaskStore& store, const QString& leavingFile)
{
    for (const QString& name : store.storedNames()) {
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
    if (record.exists())
        return false;
    if (why)
        *why = QStringLiteral("cannot write \"%1\": %2").arg(record.fileName(), record.errorString());
    return true;
}

void ForgetSessionLogon(const QString& storeFolder, const QString& sessionKey)
{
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

QString SessionTriggerProblem(CommandRunner& commands, const QString& runnerPath, const TTaskDefinition& task,
                              const QString& userName)
{
    if (!NeedsSessionWatcher(task))
        return {};
    const QString why = SessionWatcherUnavailableReason(commands, runnerPath);
    if (why.isEmpty())
        return {};
    QStringList events;
    bool ownLogon = false;
    for (const TTriggerRecord& t : task.triggers) {
        if (!IsWatchedTriggerType(t.type) || !IsUsableTrigger(t))
            continue;
        const QString words = eventWords(t);
        if (!events.contains(words))
            events << words;
        ownLogon = ownLogon || (t.type == ttAtLogon && (t.userName.isEmpty() || t.userName == userName));
    }
    QString text = QStringLiteral("The session watcher, which starts this task at %1, cannot follow the login manager "
                                  "on this computer: %2.")
                       .arg(joinedWords(events), why);
    // The watcher's autostart entry starts the task at the desktop login it is started by.
    text += ownLogon ? QStringLiteral(" Only your own logins at this computer's desktop still start it.")
                     : QStringLiteral(" The task will not start at any of them.");
    return text;
}
