#pragma once
// A date, a time of day, or both, as a value apart from any text: what a date/time cell holds
// or what a date text means under its layout. Writers bind it as ISO 8601 text, which the
// database reads the same whatever its date style, so no value is ever re-read by a guess.
//
// Days count from 1970-01-01 in the proleptic Gregorian calendar; the time of day is kept to
// the microsecond, the finest unit PostgreSQL stores.
#include <QString>
#include <QtGlobal>

struct TDateTimeValue {
    qint64 Days = 0;     // valid when HasDate
    // Microseconds since midnight, 0 .. MicrosPerDay - 1, or MicrosPerDay for 24:00:00, the
    // end of the day an ISO 8601 text may name (written as such; the server reads it as the
    // next day's midnight). Valid when HasTime.
    qint64 Micros = 0;
    bool HasDate = false;
    bool HasTime = false;
    bool HasOffset = false;  // a zone offset was given
    int OffsetSeconds = 0;   // east of UTC

    static constexpr qint64 MicrosPerDay = 86400LL * 1000000LL;

    bool operator==(const TDateTimeValue&) const = default;

    // Days of a civil date (any year, month 1..12, day 1..31; not checked) and back.
    static qint64 DaysFromCivil(int year, int month, int day);
    static void CivilFromDays(qint64 days, int& year, int& month, int& day);
    // The date exists (1 <= month <= 12, the day within its month) and lies in 1..9999.
    static bool IsValidCivil(int year, int month, int day);

    // The value a spreadsheet serial stands for. Serials of the 1900 date system count whole
    // days from 1899-12-31, with the fictitious 1900-02-29 as day 60, so day 61 onwards count
    // from 1899-12-30; the 1904 system counts from 1904-01-01. The fraction is the time of
    // day, rounded to the microsecond, or to the whole second or millisecond that lies within
    // the 15 significant digits a spreadsheet number holds (some microseconds at present-day
    // serials); a carry into the next day moves the date. Day 0 of the
    // 1900 system ("1900-01-00") and day 60 are no dates: the value then has its time only.
    // False for a negative or non-finite serial, and past 9999-12-31.
    static bool FromSerial(double serial, bool date1904, TDateTimeValue& out);
    // The largest serial taken (past 9999-12-31 of either date system).
    static constexpr double MaxSerial = 4.0e6;
    // The whole days of a finite serial >= 0 (at most MaxSerial) and its fraction as the
    // microseconds of a day, 0 .. MicrosPerDay - 1, rounded as FromSerial describes.
    static void SplitSerial(double serial, qint64& day, qint64& micros);
    // The one split of a serial's time of day for a text that shows it: the whole days of a
    // finite serial >= 0 (at most MaxSerial) and its fraction counted in units of
    // 1/unitsPerSecond second (1 .. 1000000), rounded half up to the nearest unit, a carry
    // moving the day. Where such texts differ, they differ only in the unit they round to:
    //  - a number format rounds to the finest unit it shows (ShownUnitsPerSecond);
    //  - a date-time cell under id 22 (short date and "h:mm") rounds once, as that number
    //    format does, so that its date and time show one instant;
    //  - a serial written as date text by the date parser ("Excel DateTime") rounds to the
    //    millisecond and drops the fraction of the second, as its pattern hh:nn:ss writes it.
    static void SplitSerial(double serial, qint64 unitsPerSecond, qint64& day, qint64& units);
    // The unit a number format's date or time rounds to: 10^digits per second for the digits
    // it shows after the seconds ("ss.00": 100), the second when it shows seconds, else the
    // millisecond, from which coarser fields are cut (10:59:59.6 under "hh:mm" is 10:59).
    static qint64 ShownUnitsPerSecond(bool showsSeconds, int subSecondDigits);

    // The calendar of whole serial days, for callers that round a serial their own way (a
    // number format rounds to the finest unit it shows). All are a few integer steps.
    //
    // The days (from 1970-01-01) of a serial day of either system; false for day 0 and the
    // fictitious day 60 of the 1900 system, which are no dates.
    static bool DaysFromSerialDay(qint64 serialDay, bool date1904, qint64& days);
    // The date a spreadsheet shows for a serial day (0 .. LastSerialDay): the 1900 system's
    // day 0 as 1900-01-00 and its day 60 as 1900-02-29.
    static void ShownDateOfSerialDay(qint64 serialDay, bool date1904, int& year, int& month, int& day);
    // The weekday a spreadsheet shows for a serial day, 0 = Sunday: the 1900 system counts
    // its day 1 (1900-01-01) a Sunday, so the days before its fictitious leap day are one off
    // the real calendar.
    static int WeekdayOfSerialDay(qint64 serialDay, bool date1904);
    // The serial day of 9999-12-31 in the system.
    static qint64 LastSerialDay(bool date1904);
    // The serial day of a civil date (any year; month 1..12, day 1..31, not checked): dates of
    // the 1900 system before 1900-03-01 count one less, past the fictitious leap day; dates
    // before a system's day 0 give negative days.
    static qint64 SerialDayFromCivil(int year, int month, int day, bool date1904);
    // The days (from 1970-01-01) of a day count from 1899-12-30 with no fictitious leap day,
    // negative counts included: how older date types count, and the 1900 system from its
    // day 61 on.
    static qint64 DaysFromPlainSerialDay(qint64 serialDay);

    // "yyyy-mm-dd", "hh:mm:ss" with ".ffffff" when the microseconds are not 0, the two
    // joined by a blank, and the offset as "+hh:mm" when HasOffset. Appended to out.
    void AppendIsoTime(QString& out) const;
    void AppendIsoTimestamp(QString& out, bool withOffset) const;
    // The parts the value has: the date, the time, both joined by a blank, then the offset
    // when HasOffset ("2023-03-15", "18:00:00", "2023-03-15 07:30:00+08:00").
    void AppendIso(QString& out) const;
    // The same texts written at out, which has room for IsoSize bytes; each returns the bytes
    // written.
    static constexpr int IsoSize = 48;
    // "hh:mm:ss", with ".ffffff" when the microseconds of the second are not 0, of a count of
    // microseconds >= 0; hours past 23 are written as they are (a duration's "36:00:00").
    static int WriteClock(char* out, qint64 micros);
    int WriteIsoDate(char* out) const;
    int WriteIsoTime(char* out) const;
    int WriteIsoTimestamp(char* out, bool withOffset) const;
    int WriteIso(char* out) const;
    int WriteIsoOffset(char* out) const;
};
