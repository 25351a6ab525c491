#pragma once
// The decisions of the new-task wizard that need no widget: the kinds it offers and their
// trigger types, the order of its pages, when a page may be left, the trigger a page's
// choices make, and the parameters of a task that runs this program itself.
//
//   TNewTaskTrigger t;  t.type = ttWeekly;  t.details.daysOfWeek = 2 | 32;  // Monday, Friday
//   t.Complete();                 // true: a weekly trigger needs a day, a monthly one a month
//   t.WriteTo(*item->Triggers().Items(0));
#include "tasks/core/UTaskBackend.h"
#include "tasks/core/saTriggers.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

// The pages, in their order.
enum class TNewTaskPage { CustomData, TaskName, TriggerDetails, AccountInfo, Finish };
// "Custom Data", "Task Name", "Trigger Details", "Account Info", "Finish".
QString NewTaskPageName(TNewTaskPage page);

// "One time only", "Daily", "Weekly", "Monthly", "Wen my computer starts", "When I log on",
// "Wnen Idle", "On connection to user session", "On disconnect from user session", "On
// workstation lock", "On workstation unlock".
const QStringList& NewTaskKindTexts();
// The trigger type of the kind at index (a monthly one by weekday when byWeekday);
// ttUnknown for an index outside the list.
TTriggerType NewTaskKindType(int index, bool byWeekday = false);
// True for the kinds without a time of their own (startup, logon, the session events): they
// have no details page. "Task Name" asks the user of those that have one, and the connection
// (HasUserChoice, HasConnectionChoice: UTaskDefinition.h).
bool IsEventKind(TTriggerType type);

// The page Next and Back lead to from a page, for the kind chosen.
TNewTaskPage NextNewTaskPage(TNewTaskPage page, TTriggerType kind);
TNewTaskPage PreviousNewTaskPage(TNewTaskPage page, TTriggerType kind);

// What the "Trigger Details" page makes of its choices.
struct TNewTaskTrigger {
    TTriggerType type = ttOnce;
    QDate beginDate;
    QTime startTime;
    TTriggerDetails details;

    // False while the page may not be left: a weekly trigger without a day, a monthly trigger
    // without a month (or, by date, without a day).
    bool Complete() const;
    // Kind, begin date, start time and the kind's details into the trigger.
    void WriteTo(TTrigger& trigger) const;
};

// The day bit of the day of the month (1 ... 31): day 31 is 1 << 30.
constexpr unsigned DayOfMonthBit(int day) { return 1u << (day - 1); }

// A task that runs this program itself gets its name after the parameters as the parameter
// "task=<name>" (its value in double quotes when it holds a blank, so the runner passes it as
// one word), which the command line knows and writes into its log; a bare name would be an
// unknown parameter that fails every run. Any other program gets the parameters as they are.
QString NewTaskParameters(const QString& parameters, const QString& taskName, bool runsThisProgram);

// What "Account Info" says of what starts the task and as whom it runs (tasks have no password:
// they run as the user who schedules them).
struct TWhenItRuns {
    QString backendName;          // the backend's name: "systemd", "crontab"
    TLingerState linger = TLingerState::Unknown;
    QString lingerWhy;            // loginctl's message when lingering is not known
    QString userName;             // the user who schedules the task
    QString loginManagerProblem;  // TTaskScheduler::LoginManagerProblem: empty when it answers
};
// A time or startup trigger: by the backend (by name), whether the user's service manager
// lingers, and what "Wen my computer starts" and "When I log on" mean there. A trigger the
// session watcher starts (watched: IsWatchedTrigger, logon among them): the watcher, which
// follows the login manager and must be running; when it starts the task, naming whose
// sessions do ("of any user", "of the user mira", "of yours") and for connect and disconnect
// which ("a local session"); and where the login manager does not answer now, that this
// trigger will not start the task and why, as the warning after saving says it
// (WatchedTriggersWarning, LoginManagerSilence).
QString NewTaskWhenItRunsText(const TTriggerRecord& trigger, bool watched, const TWhenItRuns& facts);

// What "Finish" says the task will do: the trigger's text (TTrigger::AsString, which names the
// user of a logon or session trigger and the connection of connect and disconnect), a monthly
// trigger's months in words ("of January and December").
QString NewTaskFinishText(const TTriggerRecord& trigger, const LocaleSettings& locale = LocaleSettings::current());

// The question Next on "Trigger Details" and Finish ask when a one-time trigger's start is not
// after now: such a task would never run. Empty for any other trigger, and for a start to come.
QString PassedStartQuestion(const TTriggerRecord& trigger, const QDateTime& now,
                            const LocaleSettings& locale = LocaleSettings::current());

// The question Next on "Task Name" and OK of the properties form ask before they keep a logon or
// session trigger for a specific user the system's user database does not know
// (lookUpUserAccount, platform/SystemInfo.h): such a trigger never starts. Empty for "Any
// User", for a kind without a user, for a user the database knows, and when it does not answer
// (nothing is said against a name that could not be looked up).
QString UnknownUserQuestion(const TTriggerRecord& trigger);
