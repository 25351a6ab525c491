#pragma once
// The two user locales the date and number tests run under.
#include "platform/LocaleSettings.h"

namespace testlocales {

inline LocaleSettings enUS() { return LocaleSettings::enUS(); }

// German-style: decimal comma, "." grouping and date separator, no day-half designators.
inline LocaleSettings german()
{
    LocaleSettings s = LocaleSettings::enUS();
    s.decimalSeparator = u',';
    s.systemDecimalSeparator = u',';
    s.thousandSeparator = u'.';
    s.dateSeparator = u'.';
    s.timeSeparator = u':';
    s.shortDateFormat = QStringLiteral("dd.mm.yyyy");
    s.longTimeFormat = QStringLiteral("hh:nn:ss");
    s.shortTimeFormat = QStringLiteral("hh:nn");
    s.timeAMString.clear();
    s.timePMString.clear();
    s.shortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    s.longMonthNames = {"Januar", "Februar", "März", "April", "Mai", "Juni",
                        "Juli", "August", "September", "Oktober", "November", "Dezember"};
    s.shortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    s.longDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    s.listSeparator = u';';
    s.languageName = QStringLiteral("German");
    return s;
}

// Chinese-style day-half designators, to see local AM/PM texts translated.
inline LocaleSettings chineseAmPm()
{
    LocaleSettings s = LocaleSettings::enUS();
    s.timeAMString = QStringLiteral("上午");
    s.timePMString = QStringLiteral("下午");
    return s;
}

}  // namespace testlocales

