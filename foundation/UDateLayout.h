#pragma once
// A date or time layout compiled once from a format text and matched strictly against values:
// every character of the value must be taken by the layout, and every field must be in range
// (month 1-12, the day within its month, hour 0-23 or 1-12 with a day-half designator, minutes
// and seconds 0-59, fractions rounded to the microsecond as the server rounds them, a tie to
// the even microsecond, zone offsets within ±15:59). An ISO
// 8601 date (year, month and day or day of the year, "-" or nothing between them) with a
// 24-hour clock after T or a blank may also end its day at 24:00:00 and name second 60 (the
// next minute's instant), on the date as written and not past 24:00:00 (Micros is then a
// whole day at 24:00:00 and 23:59:60). Under any layout a fraction that rounds up to
// midnight (23:59:59.9999999) is 24:00:00 of the date as written, as the server reads it: a
// date field keeps that date, a time field 24:00:00. A value that fits gives a TDateTimeValue; one that
// does not gives false and the reason. No value is ever completed by a guess: a layout
// without a year or a month refuses every value.
//
// Format texts in either vocabulary, letters in any case:
// - the detector's names: yyyy yy mm dd ddd (the day of the year) mon dy hh24 hh mi ss, runs
//   of f (up to that many fraction digits), AM, TZR (a zone offset, or Z), a T between date
//   and time, Z after the seconds (UTC); "Excel Date", "Excel Time", "Excel DateTime" (a
//   spreadsheet serial of the 1900 date system) and "ISODate" (ISODate("...") around an ISO
//   8601 time stamp);
// - PostgreSQL to_timestamp patterns: YYYY YY MM MON MONTH DD DDD DY DAY HH HH12 HH24 MI SS MS
//   US FF1-FF6 AM PM A.M. P.M. TZH TZM TZ OF, "quoted text"; FM and FX are accepted and ignored.
// Anything else is literal text: letters compare without regard to case, a blank takes one
// or more blanks of the value (no-break blanks included). Blanks before a day-half designator
// or a zone offset are optional. A value may end early when its date is complete: without
// its time of day (a date alone under a time stamp layout; the value then has no time), or
// after the minutes (seconds, fraction and zone offset taken as 0 and none); the seconds and
// the fraction may also be left out before a zone offset ("2023-07-01T12:00+05:30",
// "20230701T1200Z"); numbers that follow each other straight take all their digits; a date
// part, an hour without minutes or a day-half designator are never left out.
// A 12-hour field without a designator in the layout reads the hour as written (0-23); month
// and day names are English or the locale's, short or written out; a day name must be the
// weekday of the date.
//
// Parse allocates nothing on success; a layout is meant to be compiled once per format.
#include "foundation/UDateTimeValue.h"
#include "platform/LocaleSettings.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The words a value may use for months, weekdays and day halves.
struct TDateWords {
    TDateWords();  // English only
    explicit TDateWords(const LocaleSettings& locale);

    // Each month's (January first) and weekday's (Sunday first) accepted names, longest first.
    std::vector<QStringList> Months;
    std::vector<QStringList> Days;
    std::vector<QStringList> Halves;  // day-half designators: before noon, after noon
};

class TDateLayout {
public:
    explicit TDateLayout(const QString& format);

    const QString& Format() const { return m_format; }
    bool HasDate() const { return m_hasDate; }
    bool HasTime() const { return m_hasTime; }

    // True when the whole value (blanks around it ignored) fits the layout; `out` then holds
    // the value. False otherwise, with the reason in `why` when given ("day 30 does not exist
    // in February 2023", or empty when the shape does not fit).
    bool Parse(QStringView value, const TDateWords& words, TDateTimeValue& out, QString* why = nullptr) const;

private:
    enum class Kind { Fields, ExcelDate, ExcelTime, ExcelDateTime, IsoDate };
    enum class Tok {
        Literal,     // one character
        Blank,       // one or more blanks
        Year4,
        Year2,
        Month,
        MonthName,
        Day,
        DayOfYear,   // 001-366
        DayName,
        Hour24,
        Hour12,
        Minute,
        Second,
        Fraction,    // up to Width digits after the point
        AmPm,
        Offset,      // +hh[:mm], +hhmm, or Z
        OffsetHour,  // +hh
        OffsetMinute,
        Zulu         // Z after the time: UTC
    };
    struct Token {
        Tok kind = Tok::Literal;
        QChar ch;       // Literal
        int width = 2;  // digits of a number field, or fraction digits
        bool fixed = false;  // exactly `width` digits (numbers run on to the next field)
    };

    void compile(const QString& format);
    bool parseFields(QStringView value, const TDateWords& words, TDateTimeValue& out, QString* why) const;
    bool parseSerial(QStringView value, TDateTimeValue& out, QString* why) const;
    bool parseIsoDate(QStringView value, const TDateWords& words, TDateTimeValue& out, QString* why) const;
    // The zone offset token that the tokens from `from` lead to when they are only the
    // seconds, a fraction and their separators after the minutes or seconds; 0 when none.
    std::size_t offsetAfterTime(std::size_t from) const;
    // Whether the layout is an ISO 8601 date and a 24-hour clock, whose time may be 24:00:00
    // or name second 60.
    bool isoClock() const;

    QString m_format;
    Kind m_kind = Kind::Fields;
    std::vector<Token> m_tokens;
    bool m_hasDate = false;
    bool m_hasTime = false;
    bool m_hasYear = false;
    bool m_hasMonth = false;
    bool m_hasAmPm = false;
    bool m_isoClock = false;
    std::vector<TDateLayout> m_iso;  // ISODate: the ISO 8601 shapes inside the wrapper
};
