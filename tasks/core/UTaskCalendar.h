#pragma once
// When triggers fire: the next and the previous run of a trigger and of a task, computed here
// (not asked of systemd or cron), and the calendar texts the two backends are given.
//
// A time trigger fires at its start time (local time, whole minutes) on the days it matches:
//  - once: its begin date;
//  - daily: every daysInterval-th day from the begin date;
//  - weekly: its days of the week, in every weeksInterval-th week from the begin date's week
//    (weeks start on Sunday);
//  - monthly by date: its days of the month in its months;
//  - monthly by weekday: its days of the week in week whichWeek of its months (days 1-7,
//    8-14, 15-21, 22-28; the last week is the month's last seven days);
// never before the begin date nor, with an end date, after it. A calendar (OnCalendar, cron
// fields) says only part of this; the runner checks the rest (IsDueNow) with the same code.
// Startup and logon triggers have no time of their own.
//
// Repetition within a day: a trigger with both minutesInterval and minutesDuration above 0
// starts again every interval minutes from each of its starts (its window), the last step
// before start + duration: 07:30 every 20 minutes for 1 hour gives 07:30, 07:50, 08:10. Under
// systemd, at startup and at logon the runner makes the steps itself; under cron each step is
// a line of its own (CronStepTimeFields).
#include "tasks/core/UTaskDefinition.h"

#include <QDateTime>
#include <QString>

#include <optional>

// True when the trigger can fire at all: enabled, offered, and for a time kind a valid begin
// date, time, and at least one day (and month) to run on.
bool IsUsableTrigger(const TTriggerRecord& trigger);

// True when the day is a run day of the time trigger (the whole rule above).
bool IsRunDay(const TTriggerRecord& trigger, const QDate& day);
// The first run strictly after the moment, or nullopt (none within the next eleven years).
std::optional<QDateTime> NextRunOf(const TTriggerRecord& trigger, const QDateTime& after);
// The last run at or before the moment, or nullopt.
std::optional<QDateTime> PreviousRunOf(const TTriggerRecord& trigger, const QDateTime& atOrBefore);

// True when the trigger repeats within its start (both numbers above 0).
bool RepeatsWithinDay(const TTriggerRecord& trigger);
// The end of the window that starts at start: start + duration (the start itself for a
// trigger that does not repeat).
QDateTime RepetitionEndOf(const TTriggerRecord& trigger, const QDateTime& start);
// The last step of the window that starts at start at or before the moment (its last step
// once the window has ended; the start for a trigger that does not repeat); null before the
// start.
QDateTime LastStepOf(const TTriggerRecord& trigger, const QDateTime& start, const QDateTime& atOrBefore);
// The first step of the window that starts at start after the moment; null when none is left.
QDateTime NextStepOf(const TTriggerRecord& trigger, const QDateTime& start, const QDateTime& after);
// The first start of the time trigger after the moment, the steps of its repetition
// included; nullopt when none.
std::optional<QDateTime> NextStartOf(const TTriggerRecord& trigger, const QDateTime& after);

// systemd's OnCalendar value of a time trigger ("Mon,Fri *-*-* 07:30:00").
QString OnCalendarText(const TTriggerRecord& trigger);
// The five time fields of a crontab line ("30 7 * * 1,5"), "@reboot" for startup.
QString CronTimeFields(const TTriggerRecord& trigger);
// The time fields of the crontab lines of a repeating time trigger, one line per set of
// minutes, with the hours that have them ("30,50 7 * * 1,5", "10 8 * * 1,5"). The days are the
// trigger's while every step falls on the day of its start, else every day (a window that
// goes past midnight), and the runner checks the rest.
QStringList CronStepTimeFields(const TTriggerRecord& trigger);

// The task's next run over its usable time triggers (their repetitions' steps included);
// null when there is none.
QDateTime NextRunTimeOf(const TTaskDefinition& task, const QDateTime& now);
// True when the task can still run after now: a later time run, or a usable startup or logon
// trigger.
bool HasLaterRun(const TTaskDefinition& task, const QDateTime& now);
// True when a task that deletes itself once expired is due for removal: it has no later run,
// and its delay (DeleteExpiredTaskAfter) has passed since its last scheduled run or the end
// of its last run, whichever is later.
bool IsExpiredTask(const TTaskDefinition& task, const QDateTime& lastRunEnd, const QDateTime& now);
