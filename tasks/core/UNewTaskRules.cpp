#include "tasks/core/UNewTaskRules.h"

#include "tasks/core/UTaskCalendar.h"
#include "tasks/core/saUtils.h"

QString NewTaskPageName(TNewTaskPage page)
{
    switch (page) {
    case TNewTaskPage::CustomData:
        return QStringLiteral("Custom Data");
    case TNewTaskPage::TaskName:
        return QStringLiteral("Task Name");
    case TNewTaskPage::TriggerDetails:
        return QStringLiteral("Trigger Details");
    case TNewTaskPage::AccountInfo:
        return QStringLiteral("Account Info");
    case TNewTaskPage::Finish:
        return QStringLiteral("Finish");
    }
    return QString();
}

const QStringList& NewTaskKindTexts()
{
    static const QStringList texts{QStringLiteral("One time only"),
                                   QStringLiteral("Daily"),
                                   QStringLiteral("Weekly"),
                                   QStringLiteral("Monthly"),
                                   QStringLiteral("Wen my computer starts"),
                                   QStringLiteral("When I log on"),
                                   QStringLiteral("Wnen Idle"),
                                   QStringLiteral("On connection to user session"),
                                   QStringLiteral("On disconnect from user session"),
                                   QStringLiteral("On workstation lock"),
                                   QStringLiteral("On workstation unlock")};
    return texts;
}

TTriggerType NewTaskKindType(int index, bool byWeekday)
{
    static const TTriggerType types[] = {ttOnce,    ttDaily,     ttWeekly,       ttMonthlyDate, ttAtStartup, ttAtLogon,
                                         ttOnIdle,  ttOnConnect, ttOnDisconnect, ttOnLock,      ttOnUnlock};
    if (index < 0 || index >= int(std::size(types)))
        return ttUnknown;
    return types[index] == ttMonthlyDate && byWeekday ? ttMonthlyDow : types[index];
}

bool IsEventKind(TTriggerType type)
{
    return type == ttAtStartup || type == ttAtLogon || IsSessionTriggerType(type);
}

bool HasUserChoice(TTriggerType type)
{
    return type == ttAtLogon || (IsSessionTriggerType(type) && type != ttOnIdle);
}

bool HasConnectionChoice(TTriggerType type)
{
    return type == ttOnConnect || type == ttOnDisconnect;
}

TNewTaskPage NextNewTaskPage(TNewTaskPage page, TTriggerType kind)
{
    switch (page) {
    case TNewTaskPage::CustomData:
        return TNewTaskPage::TaskName;
    case TNewTaskPage::TaskName:
        return IsEventKind(kind) ? TNewTaskPage::AccountInfo : TNewTaskPage::TriggerDetails;
    case TNewTaskPage::TriggerDetails:
        return TNewTaskPage::AccountInfo;
    case TNewTaskPage::AccountInfo:
    case TNewTaskPage::Finish:
        return TNewTaskPage::Finish;
    }
    return TNewTaskPage::Finish;
}

TNewTaskPage PreviousNewTaskPage(TNewTaskPage page, TTriggerType kind)
{
    switch (page) {
    case TNewTaskPage::CustomData:
    case TNewTaskPage::TaskName:
        return TNewTaskPage::CustomData;
    case TNewTaskPage::TriggerDetails:
        return TNewTaskPage::TaskName;
    case TNewTaskPage::AccountInfo:
        return IsEventKind(kind) ? TNewTaskPage::TaskName : TNewTaskPage::TriggerDetails;
    case TNewTaskPage::Finish:
        return TNewTaskPage::AccountInfo;
    }
    return TNewTaskPage::CustomData;
}

bool TNewTaskTrigger::Complete() const
{
    switch (type) {
    case ttWeekly:
        return details.daysOfWeek != 0;
    case ttMonthlyDate:
        return details.months != 0 && details.daysOfMonth != 0;
    case ttMonthlyDow:
        return details.months != 0 && details.daysOfWeek != 0;
    default:
        return true;
    }
}

void TNewTaskTrigger::WriteTo(TTrigger& trigger) const
{
    trigger.SetTriggerType(type);
    trigger.SetBeginDate(beginDate);
    trigger.SetStartTime(startTime);
    trigger.SetDetails(details);
}

QString NewTaskParameters(const QString& parameters, const QString& taskName, bool runsThisProgram)
{
    if (!runsThisProgram)
        return parameters;
    const QString name = QStringLiteral("task=") + (taskName.contains(u' ') ? u'"' + taskName + u'"' : taskName);
    return parameters.isEmpty() ? name : parameters + u' ' + name;
}

namespace {

// What starts a task of a kind the session watcher starts.
QString watchedEvent(TTriggerType kind)
{
    switch (kind) {
    case ttOnIdle:
        return QStringLiteral("when the computer becomes idle (every session idle, as the login manager says)");
    case ttOnConnect:
        return QStringLiteral("when a session becomes active (a login, or a switch back to it)");
    case ttOnDisconnect:
        return QStringLiteral("when a session becomes inactive or ends");
    case ttOnLock:
        return QStringLiteral("when a session is locked");
    case ttOnUnlock:
        return QStringLiteral("when a session is unlocked");
    case ttAtLogon:
        return QStringLiteral("when a session of its user begins (a login at the desktop, at a text console or over "
                              "ssh)");
    default:
        return QString();
    }
}

}  // namespace

QString NewTaskWhenItRunsText(TTriggerType kind, bool watched, const QString& backendName, TLingerState linger,
                              const QString& why, const QString& userName)
{
    if (watched) {
        return QStringLiteral("The session watcher starts this task %1. It is a program of Morvane's (morvane-task "
                              "--watch) that follows the login manager (systemd-logind), so this computer needs one, "
                              "and it must be running: its autostart entry starts it at each login to your desktop "
                              "(with systemd also its user service), and Finish starts it now. An event while it does "
                              "not run starts nothing.\n\nThe task runs as %2, the user who schedules it%3.")
            .arg(watchedEvent(kind), userName,
                 HasUserChoice(kind) ? QStringLiteral(", also when the event is another user's session") : QString());
    }
    QString text;
    if (backendName == QLatin1String("crontab")) {
        text = QStringLiteral("Your crontab runs the task on schedule whether or not you are logged in, and \"Wen my "
                              "computer starts\" runs it when cron starts with the computer.");
    } else if (linger == TLingerState::On) {
        text = QStringLiteral("Your service manager keeps running while you are logged out (lingering is on): the task "
                              "runs on schedule whether or not you are logged in, and \"Wen my computer starts\" runs "
                              "it when the computer starts.");
    } else {
        text = linger == TLingerState::Off
                   ? QStringLiteral("Your service manager runs only while you are logged in (lingering is off): ")
                   : QStringLiteral("Whether your service manager keeps running while you are logged out is not known "
                                    "(%1). Without lingering ").arg(why);
        text += QStringLiteral("the task runs on schedule only while you are logged in, and \"Wen my computer starts\" "
                               "runs it at your first login after the computer starts. \"loginctl enable-linger %1\" "
                               "lets it run while you are logged out and at the start of the computer.")
                    .arg(userName);
    }
    return text + QStringLiteral("\n\n\"When I log on\" runs it at each logon of its user (at the desktop, at a text "
                                 "console or over ssh), through the session watcher.");
}

QString NewTaskFinishText(const TTriggerRecord& trigger, const LocaleSettings& locale)
{
    const TTriggerRecord& r = trigger;
    const QString text = TTrigger(nullptr, trigger).AsString(locale, TTrigger::TMonths::Words);
    if (!HasUserChoice(r.type))
        return text;
    QStringList said{r.userName.isEmpty() ? QStringLiteral("any user") : QStringLiteral("user %1").arg(r.userName)};
    if (HasConnectionChoice(r.type) && r.connectionType == 1)
        said << QStringLiteral("a connection from the local computer");
    else if (HasConnectionChoice(r.type) && r.connectionType == 2)
        said << QStringLiteral("a connection from a remote computer");
    return text + QStringLiteral(" (") + said.join(QStringLiteral(", ")) + u')';
}

QString PassedStartQuestion(const TTriggerRecord& trigger, const QDateTime& now, const LocaleSettings& locale)
{
    if (trigger.type != ttOnce || !trigger.beginDate.isValid() || NextStartOf(trigger, now))
        return QString();
    const QDateTime start(trigger.beginDate, QTime(trigger.startHour, trigger.startMinute));
    return QStringLiteral("The start time %1 on %2 has passed, so this task, which runs one time only, would never run "
                          "(the task list would show \"No more runs\").\n\nDo you want to change the start time?")
        .arg(FormatLocaleDateTime(locale.longTimeFormat, start, locale),
             FormatLocaleDateTime(locale.shortDateFormat, start, locale));
}
