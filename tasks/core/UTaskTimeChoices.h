#pragma once
// The time settings as the task properties form offers them: a fixed list of choices per
// setting ("1 hour", "90 days"), each standing for an ISO duration, and the choice that shows
// a stored duration. No widget here: the form fills its lists from these.
//
//   ItemTextToDuration("1 hour") == "PT1H";   ItemTextToDuration("3 days") == "P3D"
//   GetTimeIndex(StopRunningChoices(), "PT1H") == 0;   GetTimeIndex(..., "PT7M") == -1
#include <QString>
#include <QStringList>

// The choice's duration: the number before the first blank and the first letter after it,
// "d" days ("P3D"), "h" hours ("PT1H"), anything else minutes ("PT0M"). A text without a blank
// is passed on unchanged ("Immediately", the digits of a count), the empty text stays empty.
QString ItemTextToDuration(const QString& text);

// The index of the choice that stands for the stored duration; -1 (no choice) for the empty
// text and for a duration no choice stands for. A choice matches by its text or by the same
// length of time, so "PT72H" (the stored default run-time limit) shows "3 days" and "PT0S"
// shows "Immediately".
int GetTimeIndex(const QStringList& items, const QString& duration);

// "If task fails, restart every": "1 minute" ... "1 hour"; a new form shows "15 minutes".
const QStringList& RestartIntervalChoices();
// "Stop the task, if it runs longer than": "1 hour" ... "3 days"; a new form shows "12 hours".
const QStringList& StopRunningChoices();
// "If the task not scheduled to run again, delete after": "Immediately" ... "365 days"; a new
// form shows "90 days".
const QStringList& DeleteAfterChoices();
// "Start if the computer is idle for": "1 minute" ... "1 hour"; a new form shows "15 minutes".
const QStringList& IdleDurationChoices();
// "Wait idle for": "0 minutes" ... "2 hours"; a new form shows "15 minutes".
const QStringList& IdleWaitChoices();
// The choice a box selects when it is ticked: "15 minutes", "8 hours", "180 days".
constexpr int kTickedTimeIndex = 3;
// The choices of the two idle lists a new form shows, "15 minutes" each, which ticking "Start
// if the computer is idle" selects in a list without a choice.
constexpr int kIdleDurationIndex = 3;
constexpr int kIdleWaitIndex = 4;
