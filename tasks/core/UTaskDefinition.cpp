#include "tasks/core/UTaskDefinition.h"

#include "platform/IniFile.h"
#include "tasks/core/saUtils.h"

namespace {

const QString kTask = QStringLiteral("Task");

// The outer quotes keep blanks at either end of the text. A quote inside the text is written as it
// is; only backslash, LF and CR are escaped, so the value stays on one line.
QString escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        // The backslash itself has to be doubled, or a path such as C:\new would read back as
        // "C:", a line break and "ew".
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    out += u'"';
    return out;
}

// Undoes the backslash escapes only; it does not take off surrounding quotes.
QString unescapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept as an ordinary
        // character.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            // Any character other than n and r stands for itself, which is how a doubled backslash
            // becomes a single one.
            out += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Typed access to one section. It keeps a reference to the document, so the document must outlive
// the reader, while the section name is a copy and may come from a temporary.
class Reader {
public:
    Reader(const IniDocument& doc, const QString& section) : m_doc(doc), m_section(section) {}
    QString text(const char* key) const
    {
        return unescapeText(m_doc.value(m_section, QString::fromLatin1(key)).value_or(QString()));
    }
    // The value without unescaping, for numbers, dates and base64, which are written without
    // escapes; a missing key gives an empty string.
    QString raw(const char* key) const { return m_doc.value(m_section, QString::fromLatin1(key)).value_or(QString()); }
    // Any number but 0 counts as true; text that is no number, such as "yes", gives the default.
    bool flag(const char* key, bool def) const
    {
        bool ok = false;
        const int v = raw(key).toInt(&ok);
        return ok ? v != 0 : def;
    }
    // A negative number does not parse as unsigned, so "-1" gives the default and not a huge
    // value.
    unsigned number(const char* key, unsigned def) const
    {
        bool ok = false;
        const unsigned v = raw(key).toUInt(&ok);
        return ok ? v : def;
    }
    // A missing or malformed date gives an invalid QDate, the same state that dateText writes as
    // an empty value.
    QDate date(const char* key) const { return QDate::fromString(raw(key), QStringLiteral("yyyy-MM-dd")); }

private:
    const IniDocument& m_doc;
    QString m_section;
};

QString flagText(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

}  // namespace

bool IsOfferedTriggerType(int type)
{
    // This and the other range checks on kinds rely on the order of the enum's numbers: a new kind
    // must go before ttUnknown and next to its relatives.
    return type >= ttOnce && type < ttUnknown;
}

bool IsSessionTriggerType(int type)
{
    // Idle (5) is tested by itself because startup (6) and logon (7) lie between it and the
    // connect to unlock range (8 to 11).
    return type == ttOnIdle || (type >= ttOnConnect && type <= ttOnUnlock);
}

bool HasUserChoice(int type)
{
    return type == ttAtLogon || (IsSessionTriggerType(type) && type != ttOnIdle);
}

bool HasConnectionChoice(int type)
{
    return type == ttOnConnect || type == ttOnDisconnect;
}

// The pointer leads into the actions vector, so it must not be kept across a change that adds or
// removes actions.
const TTaskAction* TTaskDefinition::program() const
{
    for (const TTaskAction& a : actions) {
        if (a.kind == akExec)
            return &a;
    }
    return nullptr;
}

TTaskAction& TTaskDefinition::programForEdit()
{
    for (TTaskAction& a : actions) {
        if (a.kind == akExec)
            return a;
    }
    // A default action is of kind akExec, so the new entry is itself the program. It goes after
    // any e-mails and messages, and adding it can move the vector's storage, which ends older
    // references to its elements.
    return actions.emplace_back();
}

QString TTaskDefinition::programPath() const
{
    const TTaskAction* p = program();
    return p ? p->path : QString();
}

bool IsTimeTriggerType(int type)
{
    return type >= ttOnce && type <= ttMonthlyDow;
}

quint64 TTaskDefinition::executionLimitMs() const
{
    // The cast comes before the multiplication so that the product is formed in 64 bits: 4320
    // minutes (72 hours) give 259,200,000 ms.
    return quint64(DurationToMinutes(timeSettings[tsExecutionTimeLimit])) * 60000;
}

// Blanks around the number are ignored; empty text, other text and negative numbers all mean no
// restarts.
int TTaskDefinition::restartCount() const
{
    bool ok = false;
    const int n = timeSettings[tsRestartCount].trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

quint64 TTaskDefinition::restartIntervalMs() const
{
    return quint64(DurationToMinutes(timeSettings[tsRestartInterval])) * 60000;
}

IniDocument TTaskDefinition::toDocument() const
{
    IniDocument doc;
    const auto put = [&](const QString& section, const char* key, const QString& value) {
        doc.setValue(section, QString::fromLatin1(key), value);
    };
    put(kTask, "Comment", escapeText(comment));
    put(kTask, "Creator", escapeText(creator));
    put(kTask, "Enabled", flagText(enabled));
    put(kTask, "AllowDemandStart", flagText(allowDemandStart));
    put(kTask, "AllowHardTerminate", flagText(allowHardTerminate));
    put(kTask, "DisallowStartIfOnBatteries", flagText(disallowStartIfOnBatteries));
    put(kTask, "StopIfGoingOnBatteries", flagText(stopIfGoingOnBatteries));
    put(kTask, "Hidden", flagText(hidden));
    put(kTask, "RunOnlyIfIdle", flagText(runOnlyIfIdle));
    put(kTask, "StopOnIdleEnd", flagText(stopOnIdleEnd));
    put(kTask, "RestartOnIdle", flagText(restartOnIdle));
    put(kTask, "RunOnlyIfNetworkAvailable", flagText(runOnlyIfNetworkAvailable));
    put(kTask, "StartWhenAvailable", flagText(startWhenAvailable));
    put(kTask, "WakeToRun", flagText(wakeToRun));
    put(kTask, "NeedLogon", flagText(needLogon));
    put(kTask, "MultipleInstances", QString::number(int(multipleInstances)));
    put(kTask, "ExecutionTimeLimit", escapeText(timeSettings[tsExecutionTimeLimit]));
    put(kTask, "RestartInterval", escapeText(timeSettings[tsRestartInterval]));
    put(kTask, "RestartCount", escapeText(timeSettings[tsRestartCount]));
    put(kTask, "DeleteExpiredTaskAfter", escapeText(timeSettings[tsDeleteExpiredTaskAfter]));
    put(kTask, "IdleWaitTimeout", escapeText(timeSettings[tsIdleWaitTimeout]));
    put(kTask, "IdleDuration", escapeText(timeSettings[tsIdleDuration]));
    // Base64 text holds no quote, backslash or line break, so it needs no escaping and is read
    // with raw().
    put(kTask, "Data", QString::fromLatin1(data.toBase64()));
    for (size_t i = 0; i < actions.size(); ++i) {
        const TTaskAction& a = actions[i];
        const QString s = QStringLiteral("Action%1").arg(i + 1);
        put(s, "Type", QString::number(int(a.kind)));
        // Only the fields of the action's own kind are written. Text left in the others, such as a
        // path in an e-mail action, is not kept and reads back empty.
        switch (a.kind) {
        case akExec:
            put(s, "Path", escapeText(a.path));
            put(s, "Arguments", escapeText(a.arguments));
            put(s, "WorkingDirectory", escapeText(a.workingDirectory));
            break;
        case akEmail:
            put(s, "To", escapeText(a.to));
            put(s, "From", escapeText(a.from));
            put(s, "Subject", escapeText(a.subject));
            put(s, "Body", escapeText(a.body));
            put(s, "Server", escapeText(a.server));
            break;
        case akMessage:
            put(s, "Title", escapeText(a.title));
            put(s, "Body", escapeText(a.body));
            break;
        }
    }
    for (size_t i = 0; i < triggers.size(); ++i) {
        const TTriggerRecord& t = triggers[i];
        const QString s = QStringLiteral("Trigger%1").arg(i + 1);
        put(s, "Type", QString::number(int(t.type)));
        put(s, "Enabled", flagText(t.enabled));
        put(s, "BeginDate", dateText(t.beginDate));
        put(s, "EndDate", dateText(t.endDate));
        put(s, "HasEndDate", flagText(t.hasEndDate));
        // Both parts are padded to two digits, 7:05 becoming "07:05", to match the "HH:mm" pattern
        // that fromDocument parses.
        put(s, "StartTime", QStringLiteral("%1:%2").arg(t.startHour, 2, 10, QLatin1Char('0')).arg(t.startMinute, 2, 10, QLatin1Char('0')));
        put(s, "DaysInterval", QString::number(qMax(1u, t.daysInterval)));  // 0 means every day
        put(s, "WeeksInterval", QString::number(qMax(1u, t.weeksInterval)));
        // The bit sets are stored as plain decimal numbers: Monday (bit 1) and Friday (bit 5) give
        // 2 + 32 = 34.
        put(s, "DaysOfWeek", QString::number(t.daysOfWeek));
        put(s, "DaysOfMonth", QString::number(t.daysOfMonth));
        put(s, "Months", QString::number(t.months));
        put(s, "WhichWeek", QString::number(t.whichWeek));
        put(s, "MinutesDuration", QString::number(t.minutesDuration));
        put(s, "MinutesInterval", QString::number(t.minutesInterval));
        put(s, "KillAtDurationEnd", flagText(t.killAtDurationEnd));
        put(s, "UserName", escapeText(t.userName));
        put(s, "ConnectionType", QString::number(t.connectionType));
    }
    return doc;
}

// Never reports an error: whatever is missing or unreadable falls back to a default, so the result
// may hold triggers that cannot fire.
TTaskDefinition TTaskDefinition::fromDocument(const IniDocument& doc)
{
    TTaskDefinition d;
    const Reader r(doc, kTask);
    d.comment = r.text("Comment");
    d.creator = r.text("Creator");
    d.enabled = r.flag("Enabled", true);
    d.allowDemandStart = r.flag("AllowDemandStart", true);
    d.allowHardTerminate = r.flag("AllowHardTerminate", true);
    d.disallowStartIfOnBatteries = r.flag("DisallowStartIfOnBatteries", false);
    d.stopIfGoingOnBatteries = r.flag("StopIfGoingOnBatteries", false);
    d.hidden = r.flag("Hidden", false);
    d.runOnlyIfIdle = r.flag("RunOnlyIfIdle", false);
    d.stopOnIdleEnd = r.flag("StopOnIdleEnd", false);
    d.restartOnIdle = r.flag("RestartOnIdle", false);
    d.runOnlyIfNetworkAvailable = r.flag("RunOnlyIfNetworkAvailable", false);
    d.startWhenAvailable = r.flag("StartWhenAvailable", false);
    d.wakeToRun = r.flag("WakeToRun", false);
    d.needLogon = r.flag("NeedLogon", false);
    switch (r.number("MultipleInstances", tipIgnoreNew)) {  // any other number ignores a new start
    case tipParallel:
        d.multipleInstances = tipParallel;
        break;
    case tipQueue:
        d.multipleInstances = tipQueue;
        break;
    case tipStopExisting:
        d.multipleInstances = tipStopExisting;
        break;
    default:
        d.multipleInstances = tipIgnoreNew;
        break;
    }
    // Here a missing key and an empty value differ: without the key the built-in "PT72H" stays,
    // while an empty value means no limit. The settings below are empty by default, so they need
    // no such test.
    if (doc.value(kTask, QStringLiteral("ExecutionTimeLimit")))
        d.timeSettings[tsExecutionTimeLimit] = r.text("ExecutionTimeLimit");
    d.timeSettings[tsRestartInterval] = r.text("RestartInterval");
    d.timeSettings[tsRestartCount] = r.text("RestartCount");
    d.timeSettings[tsDeleteExpiredTaskAfter] = r.text("DeleteExpiredTaskAfter");
    d.timeSettings[tsIdleWaitTimeout] = r.text("IdleWaitTimeout");
    d.timeSettings[tsIdleDuration] = r.text("IdleDuration");
    d.data = QByteArray::fromBase64(r.raw("Data").toLatin1());
    // The loop ends at the first absent number: with Action1 and Action3 but no Action2, only the
    // first is read.
    for (int n = 1; doc.hasSection(QStringLiteral("Action%1").arg(n)); ++n) {
        const Reader a(doc, QStringLiteral("Action%1").arg(n));
        TTaskAction action;
        // A section without a Type counts as a program.
        const unsigned kind = a.number("Type", akExec);
        // A kind this program does not know (a newer one) is left out rather than run as
        // something it is not.
        if (kind != akExec && kind != akEmail && kind != akMessage)
            continue;
        action.kind = TTaskActionKind(kind);
        action.path = a.text("Path");
        action.arguments = a.text("Arguments");
        action.workingDirectory = a.text("WorkingDirectory");
        action.to = a.text("To");
        action.from = a.text("From");
        action.subject = a.text("Subject");
        action.body = a.text("Body");
        action.server = a.text("Server");
        action.title = a.text("Title");
        d.actions.push_back(action);
    }
    // The test looks for the section, not for an empty action list, so a document whose Action1
    // was left out as an unknown kind does not fall back to the older keys.
    if (!doc.hasSection(QStringLiteral("Action1")) && !r.text("Application").isEmpty()) {
        TTaskAction program;
        program.path = r.text("Application");
        program.arguments = r.text("Parameters");
        program.workingDirectory = r.text("WorkingDirectory");
        d.actions.push_back(program);
    }
    for (int n = 1; doc.hasSection(QStringLiteral("Trigger%1").arg(n)); ++n) {
        const Reader t(doc, QStringLiteral("Trigger%1").arg(n));
        TTriggerRecord rec;
        const unsigned type = t.number("Type", ttUnknown);
        // Numbers above the last kind are folded into ttUnknown before the cast. Unlike an unknown
        // action, such a trigger stays in the list, and saving it then writes the number of
        // ttUnknown.
        rec.type = TTriggerType(type <= unsigned(ttUnknown) ? type : unsigned(ttUnknown));
        rec.enabled = t.flag("Enabled", true);
        rec.beginDate = t.date("BeginDate");
        rec.endDate = t.date("EndDate");
        rec.hasEndDate = t.flag("HasEndDate", false);
        const QTime start = QTime::fromString(t.raw("StartTime"), QStringLiteral("HH:mm"));
        // A start time that does not parse becomes midnight, 00:00.
        rec.startHour = start.isValid() ? start.hour() : 0;
        rec.startMinute = start.isValid() ? start.minute() : 0;
        rec.daysInterval = t.number("DaysInterval", 1);
        rec.weeksInterval = t.number("WeeksInterval", 1);
        // The masks drop bits that stand for no day or month: 7 weekdays, 31 days, 12 months. A
        // stored 255 for the weekdays becomes 127, every day of the week.
        rec.daysOfWeek = t.number("DaysOfWeek", 0) & 0x7F;
        rec.daysOfMonth = t.number("DaysOfMonth", 0) & 0x7FFFFFFF;
        rec.months = t.number("Months", 0) & 0xFFF;
        rec.whichWeek = int(t.number("WhichWeek", wwFirst));
        rec.minutesDuration = t.number("MinutesDuration", 0);
        rec.minutesInterval = t.number("MinutesInterval", 0);
        rec.killAtDurationEnd = t.flag("KillAtDurationEnd", false);
        rec.userName = t.text("UserName");
        rec.connectionType = t.number("ConnectionType", 0);
        d.triggers.push_back(rec);
    }
    return d;
}
