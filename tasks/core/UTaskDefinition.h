#pragma once
// One scheduled task as it is stored: its actions (programs to run, e-mails to send,
// messages to show, run in their order), its settings and its triggers, kept as one ini
// document:
//
//   [Task]      Comment, Creator (texts);
//               the settings flags (0/1): Enabled, AllowDemandStart, AllowHardTerminate,
//               DisallowStartIfOnBatteries, StopIfGoingOnBatteries, Hidden, RunOnlyIfIdle,
//               StopOnIdleEnd, RestartOnIdle, RunOnlyIfNetworkAvailable, StartWhenAvailable,
//               WakeToRun, NeedLogon; MultipleInstances (TTaskInstancesPolicy number);
//               ExecutionTimeLimit, RestartInterval, DeleteExpiredTaskAfter, IdleWaitTimeout,
//               IdleDuration (ISO durations), RestartCount; Data (base64, at most 65,535 bytes)
//   [Action1]   Type (TTaskActionKind number); a program: Path, Arguments, WorkingDirectory;
//   [Action2]   an e-mail: To, From, Subject, Body, Server; a message: Title, Body
//   ...
//   [Trigger1]  Type (TTriggerType number), Enabled, BeginDate, EndDate (yyyy-mm-dd),
//   [Trigger2]  HasEndDate, StartTime (hh:mm), DaysInterval, WeeksInterval, DaysOfWeek,
//   ...         DaysOfMonth, Months (bit sets), WhichWeek (1 first ... 4 fourth, 5 last),
//               MinutesDuration, MinutesInterval, KillAtDurationEnd, UserName,
//               ConnectionType (1 local, 2 remote)
//
// A file written before tasks had actions of their own keeps its program in [Task]
// (Application, Parameters, WorkingDirectory): it reads as one program action.
//
// Texts are written in double quotes with "\" , CR and LF escaped, so every text (blanks at
// either end, quotes, line breaks) reads back exactly. Reading is lenient: a missing key takes
// its default; a number that does not read takes its default too.
#include <QByteArray>
#include <QDate>
#include <QString>

#include <array>
#include <vector>

class IniDocument;

// The kinds of trigger; ttUnknown stands for a number no kind has.
enum TTriggerType : int {
    ttOnce = 0,
    ttDaily = 1,
    ttWeekly = 2,
    ttMonthlyDate = 3,
    ttMonthlyDow = 4,
    ttOnIdle = 5,
    ttAtStartup = 6,
    ttAtLogon = 7,
    ttOnConnect = 8,
    ttOnDisconnect = 9,
    ttOnLock = 10,
    ttOnUnlock = 11,
    ttUnknown = 12,
};

// True for the kinds a task can hold: every kind but ttUnknown.
bool IsOfferedTriggerType(int type);
// True for the kinds that run at a time of day (once, daily, weekly, both monthly kinds).
bool IsTimeTriggerType(int type);
// True for the kinds the login manager's session events start (idle, connect, disconnect,
// lock, unlock): the session watcher ("morvane-task --watch") starts them.
bool IsSessionTriggerType(int type);
// True for the kinds that have a user ("Any User" or a specific one, TTriggerRecord::userName):
// logon and the session kinds but idle; and for those that also have a connection type
// (connect and disconnect).
bool HasUserChoice(int type);
bool HasConnectionChoice(int type);

// The week of the month of a day-of-week monthly trigger.
enum TWhichWeek : int { wwFirst = 1, wwSecond = 2, wwThird = 3, wwFourth = 4, wwLast = 5 };

struct TTriggerRecord {
    TTriggerType type = ttOnce;
    bool enabled = true;
    QDate beginDate;
    QDate endDate;
    bool hasEndDate = false;
    int startHour = 0;
    int startMinute = 0;
    // Repetition within a day (UTaskCalendar.h): every minutesInterval minutes for
    // minutesDuration minutes from each start; a run going on at the end is stopped when
    // killAtDurationEnd is set.
    unsigned minutesDuration = 0;
    unsigned minutesInterval = 0;
    bool killAtDurationEnd = false;
    unsigned daysInterval = 1;   // daily: every n days from the begin date
    unsigned weeksInterval = 1;  // weekly: every n weeks from the begin date's week
    unsigned daysOfWeek = 0;     // bit 0 Sunday ... bit 6 Saturday
    unsigned daysOfMonth = 0;    // bit 0 day 1 ... bit 30 day 31
    unsigned months = 0;         // bit 0 January ... bit 11 December
    int whichWeek = wwFirst;
    QString userName;            // a logon or session trigger's user; empty: any user
    unsigned connectionType = 0; // connect, disconnect: 1 local, 2 remote; 0 either

    bool operator==(const TTriggerRecord&) const = default;
};

// The time settings, in the order of the properties form.
enum TTimeSetting : int {
    tsExecutionTimeLimit = 0,
    tsRestartInterval = 1,
    tsRestartCount = 2,
    tsDeleteExpiredTaskAfter = 3,
    tsIdleWaitTimeout = 4,  // how long a start waits for the computer to become idle
    tsIdleDuration = 5,     // how long the computer must be idle before the start
};

// What a start does while a run of the same task goes on (the numbers are those kept).
enum TTaskInstancesPolicy : int {
    tipParallel = 0,      // starts beside it
    tipQueue = 1,         // waits for it to end, then starts
    tipIgnoreNew = 2,     // does not start
    tipStopExisting = 3,  // ends it, then starts
};

// The kinds of action, by the numbers of the original scheduler (5, a COM handler, has no
// meaning here and is never stored).
enum TTaskActionKind : int { akExec = 0, akEmail = 6, akMessage = 7 };

struct TTaskAction {
    TTaskActionKind kind = akExec;
    // A program: its path, its parameters as one command line, the folder it starts in.
    QString path;
    QString arguments;
    QString workingDirectory;
    // An e-mail: recipients (separated by ";" or ","), sender, subject, text, SMTP server
    // ("host", "host:port" or an smtp:// or smtps:// URL).
    QString to;
    QString from;
    QString subject;
    QString body;
    QString server;
    // A message: its title and its text (body).
    QString title;

    bool operator==(const TTaskAction&) const = default;
};

struct TTaskDefinition {
    std::vector<TTaskAction> actions;
    QString comment;
    QString creator;
    bool enabled = true;
    bool allowDemandStart = true;
    bool allowHardTerminate = true;   // a stop that SIGTERM does not end is forced with SIGKILL
    bool disallowStartIfOnBatteries = false;
    bool stopIfGoingOnBatteries = false;
    bool hidden = false;              // left out of the task list unless it shows hidden tasks
    bool runOnlyIfIdle = false;
    bool stopOnIdleEnd = false;
    bool restartOnIdle = false;
    bool runOnlyIfNetworkAvailable = false;
    bool startWhenAvailable = false;
    bool wakeToRun = false;  // kept; a user timer cannot wake the computer
    bool needLogon = false;  // kept
    TTaskInstancesPolicy multipleInstances = tipIgnoreNew;
    // ISO durations (tsRestartCount: decimal text); "PT72H" is the default limit, "PT0S" none.
    std::array<QString, 6> timeSettings{QStringLiteral("PT72H"), QString(), QString(), QString(), QString(), QString()};
    QByteArray data;
    std::vector<TTriggerRecord> triggers;

    bool operator==(const TTaskDefinition&) const = default;

    // The first program action; null when the task has none.
    const TTaskAction* program() const;
    TTaskAction& programForEdit();  // the first program action, added when there is none
    // The first program's path; empty when there is none.
    QString programPath() const;

    // The run-time limit in milliseconds; 0 for none (empty, "PT0S" or no whole minute).
    quint64 executionLimitMs() const;
    // Restarts after a failed run and the pause before each.
    int restartCount() const;
    quint64 restartIntervalMs() const;
    // True when a finished task is removed once its delay (DeleteExpiredTaskAfter) passed.
    bool deletesWhenExpired() const { return !timeSettings[tsDeleteExpiredTaskAfter].isEmpty(); }

    IniDocument toDocument() const;
    static TTaskDefinition fromDocument(const IniDocument& doc);
};

// The largest private data block a task keeps.
constexpr int kMaxTaskDataBytes = 65535;
