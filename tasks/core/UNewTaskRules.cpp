/*
 * Rules and wordings for stepping through the creation of a task: which page follows which,
 * whether the chosen trigger is complete, and what the user is told or asked. A row of the kind
 * list is turned into a trigger type, and that type decides the page path, the completeness test
 * and the wording. The filled-in trigger is then copied into a real one by WriteTo. The text
 * functions work from a TTriggerRecord and facts passed in, and the two question functions return
 * an empty string when there is nothing to ask. No function keeps state that changes between
 * calls.
 */
#include "tasks/core/UNewTaskRules.h"

#include "platform/SystemInfo.h"
#include "tasks/core/UTaskCalendar.h"
#include "tasks/core/UTaskStartWarning.h"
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

// The position of a text is the index NewTaskKindType takes, so both tables must keep the same
// order and length. The list is built once, on the first call, and the returned reference stays
// valid while the program runs.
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

// byWeekday matters only for the monthly row: index 3 gives ttMonthlyDate, or ttMonthlyDow when it
// is set. For index 1 the flag changes nothing and the result is ttDaily.
TTriggerType NewTaskKindType(int index, bool byWeekday)
{
    static const TTriggerType types[] = {ttOnce,    ttDaily,     ttWeekly,       ttMonthlyDate, ttAtStartup, ttAtLogon,
                                         ttOnIdle,  ttOnConnect, ttOnDisconnect, ttOnLock,      ttOnUnlock};
    // An index outside the table, such as -1 for no selection, gives ttUnknown instead of reading
    // past the array.
    if (index < 0 || index >= int(std::size(types)))
        return ttUnknown;
    return types[index] == ttMonthlyDate && byWeekday ? ttMonthlyDow : types[index];
}

// These kinds skip the trigger details page; both page functions ask here, so the way forward and
// the way back stay in step.
bool IsEventKind(TTriggerType type)
{
    return type == ttAtStartup || type == ttAtLogon || IsSessionTriggerType(type);
}

// The kind is looked at only when leaving the task name page: a daily task goes on to
// TriggerDetails, one at logon straight to AccountInfo. Finish leads to itself, so going on from
// the last page is harmless.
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

// Mirror of NextNewTaskPage, to be changed together with it. It must be given the same kind, or
// the way back could show a details page that was skipped. CustomData leads to itself.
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

// The day and month fields are sets in which 0 means nothing is chosen. A monthly trigger needs
// both a month and a day, since either one alone never names a date. Kinds without such sets count
// as complete, and dates and times are not checked here.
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

// Sets just the type, begin date, start time and details; anything else the trigger holds is not
// set here.
void TNewTaskTrigger::WriteTo(TTrigger& trigger) const
{
    trigger.SetTriggerType(type);
    trigger.SetBeginDate(beginDate);
    trigger.SetStartTime(startTime);
    trigger.SetDetails(details);
}

// Appends the task name for a task that runs this program; other programs keep their parameters
// unchanged. With parameters "-x" and the name "My job" the result is -x task="My job", the quotes
// keeping the name in one argument.
QString NewTaskParameters(const QString& parameters, const QString& taskName, bool runsThisProgram)
{
    if (!runsThisProgram)
        return parameters;
    const QString name = QStringLiteral("task=") + (taskName.contains(u' ') ? u'"' + taskName + u'"' : taskName);
    return parameters.isEmpty() ? name : parameters + u' ' + name;
}

namespace {

// Whose sessions a trigger of the kinds with a user stands for: "of any user", "of the user
// mira", "of yours"; with the kind of session for connect and disconnect ("a local session").
QString whoseSession(const TTriggerRecord& trigger, const QString& schedulingUser)
{
    // Connection types 1 and 2 count only for kinds that offer the choice; any other value or kind
    // reads as plain "a session".
    const QString session = HasConnectionChoice(trigger.type) && trigger.connectionType == 1   ? QStringLiteral("a local session")
                            : HasConnectionChoice(trigger.type) && trigger.connectionType == 2 ? QStringLiteral("a remote session")
                                                                                                : QStringLiteral("a session");
    // An empty user name means any user, so it is tested before the comparison with the scheduling
    // user.
    if (trigger.userName.isEmpty())
        return session + QStringLiteral(" of any user");
    if (trigger.userName == schedulingUser)
        return session + QStringLiteral(" of yours");
    return session + QStringLiteral(" of the user ") + trigger.userName;
}

// What starts a task of a kind the session watcher starts.
QString watchedEvent(const TTriggerRecord& trigger, const QString& schedulingUser)
{
    // The result completes "starts this task ..." in NewTaskWhenItRunsText. Kinds not listed give
    // an empty string, so a caller should set watched only for the kinds handled here.
    const QString whose = whoseSession(trigger, schedulingUser);
    switch (trigger.type) {
    case ttOnIdle:
        return QStringLiteral("when the computer becomes idle (every session idle, as the login manager says)");
    case ttOnConnect:
        return QStringLiteral("when %1 becomes active (a login, or a switch back to it)").arg(whose);
    case ttOnDisconnect:
        return QStringLiteral("when %1 becomes inactive or ends").arg(whose);
    case ttOnLock:
        return QStringLiteral("when %1 is locked").arg(whose);
    case ttOnUnlock:
        return QStringLiteral("when %1 is unlocked").arg(whose);
    case ttAtLogon:
        return QStringLiteral("when %1 begins (a login at the desktop, at a text console or over ssh)").arg(whose);
    default:
        return QString();
    }
}

// As whom a watched trigger's task runs, beside whose session starts it.
QString runsAsWhom(const TTriggerRecord& trigger, const QString& schedulingUser)
{
    // The result is a tail for "the user who schedules it", hence the leading comma. It is empty
    // when the session's user and the scheduling user are the same. A trigger on mira's sessions
    // scheduled by another user gives ", not as mira".
    if (!HasUserChoice(trigger.type) || trigger.userName == schedulingUser)
        return QString();
    if (trigger.userName.isEmpty())
        return QStringLiteral(", also when the session is another user's");
    return QStringLiteral(", not as %1").arg(trigger.userName);
}

}  // namespace

QString NewTaskWhenItRunsText(const TTriggerRecord& trigger, bool watched, const TWhenItRuns& facts)
{
    if (watched) {
        // One arg call with all three values fills the places in a single pass, so a "%1" inside a
        // user name is not replaced in turn.
        QString text = QStringLiteral("The session watcher starts this task %1. It is a program of Morvane's "
                                      "(morvane-task --watch) that follows the login manager (systemd-logind), so this "
                                      "computer needs one, and it must be running: its autostart entry starts it at each "
                                      "login to your desktop (with systemd also its user service), and Finish starts it "
                                      "now. An event while it does not run starts nothing.\n\nThe task runs as %2, the "
                                      "user who schedules it%3.")
                           .arg(watchedEvent(trigger, facts.userName), facts.userName,
                                runsAsWhom(trigger, facts.userName));
        if (!facts.loginManagerProblem.isEmpty())
            text += QStringLiteral("\n\n") + WatchedTriggersWarning({trigger}, facts.userName) + u' ' +
                    LoginManagerSilence(facts.loginManagerProblem);
        return text;
    }
    QString text;
    // The crontab case comes first because lingering has no bearing on it; the linger state is
    // read only for other backends.
    if (facts.backendName == QLatin1String("crontab")) {
        text = QStringLiteral("Your crontab runs the task on schedule whether or not you are logged in, and \"Wen my "
                              "computer starts\" runs it when cron starts with the computer.");
    } else if (facts.linger == TLingerState::On) {
        text = QStringLiteral("Your service manager keeps running while you are logged out (lingering is on): the task "
                              "runs on schedule whether or not you are logged in, and \"Wen my computer starts\" runs "
                              "it when the computer starts.");
    } else {
        // Any state other than On or Off counts as not known, and lingerWhy gives the reason. Both
        // openings are left unfinished, and the sentence appended next completes them.
        text = facts.linger == TLingerState::Off
                   ? QStringLiteral("Your service manager runs only while you are logged in (lingering is off): ")
                   : QStringLiteral("Whether your service manager keeps running while you are logged out is not known "
                                    "(%1). Without lingering ").arg(facts.lingerWhy);
        text += QStringLiteral("the task runs on schedule only while you are logged in, and \"Wen my computer starts\" "
                               "runs it at your first login after the computer starts. \"loginctl enable-linger %1\" "
                               "lets it run while you are logged out and at the start of the computer.")
                    .arg(facts.userName);
    }
    // Added for every backend and whatever the trigger's kind, as logon starts depend on the
    // watcher and not on the scheduler.
    return text + QStringLiteral("\n\n\"When I log on\" runs it at each logon of its user (at the desktop, at a text "
                                 "console or over ssh), through the session watcher.");
}

QString NewTaskFinishText(const TTriggerRecord& trigger, const LocaleSettings& locale)
{
    return TTrigger(nullptr, trigger).AsString(locale, TTrigger::TMonths::Words);
}

// Asks only for a one-time trigger with a valid date and no start left after now; repeating kinds
// are never questioned.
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

QString UnknownUserQuestion(const TTriggerRecord& trigger)
{
    // The account lookup stands last, so it runs only for a kind with a user and a name filled in.
    // Only a definite Unknown leads to the question; any other lookup result stays silent.
    if (!HasUserChoice(trigger.type) || trigger.userName.isEmpty() ||
        lookUpUserAccount(trigger.userName) != UserAccountLookup::Unknown)
        return QString();
    return QStringLiteral("There is no user \"%1\" on this computer: the system's user database does not know the "
                          "name, so \"%2\" would never start this task.\n\nDo you want to keep this user?")
        .arg(trigger.userName, TTrigger(nullptr, trigger).AsString());
}
