#pragma once
// Durations, estimates, dates and database time stamps as text, and date placeholders in
// file names. The time separator is the user's (LocaleSettings).
#include "platform/SqlTimeStamp.h"

#include <QDateTime>
#include <QString>

// "hh:mm:ss" of a duration in milliseconds: the total rounded to whole seconds (a half to
// the even neighbour), then split, so 59,600 ms is "00:01:00". Hours above 99 take more
// digits; a negative or undefined duration shows "00:00:00".
QString FormatElapsedTime(double milliseconds);
// elapsed / (done / total) - elapsed, in the unit of elapsed; 0 when done or total is 0.
double EstimateRemainingTime(double done, double total, double elapsed);

// Replaces "#yyyy#", "#mm#" (month), "#dd#", "#hh#", "#mi#" (minutes) and "#ss#", in any
// letter case, by the parts of one reading of the local time. A text without "#" comes back
// unchanged.
QString ReplaceDateTimePlaceholders(const QString& text);
QString ReplaceDateTimePlaceholders(const QString& text, const QDateTime& now);

// "yyyy-mm-dd", "hh:nn:ss", "yyyy-mm-dd hh:nn:ss" (":" is the user's time separator).
QString DateToText(const QDateTime& value);
QString TimeToText(const QDateTime& value);
QString DateTimeToText(const QDateTime& value);

// "yyyy-mm-dd hh:nn:ss.zzz" (milliseconds always three digits).
QString SQLTimeStampToText(const TSQLTimeStamp& value);
// The same followed by a blank and the zone offset with one sign: "+02:00", "-05:30".
QString SQLTimeStampOffsetToText(const TSQLTimeStampOffset& value);
