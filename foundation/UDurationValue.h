#pragma once
// A duration as an `interval` field takes it: whole days and a time part, with one sign. A
// spreadsheet holds a duration as a number of days ("90:30" under [mm]:ss is 0.0628...); a
// text names its units. Written as the server's interval input reads it, the same under every
// IntervalStyle and DateStyle:
//
//   TDurationValue d;
//   if (TDurationValue::FromSerial(cell.Number, d)) n = d.Write(buf);   // "1 days 01:00:00"
//   if (!TDurationValue::FromText(text, d, &why)) ... refuse the text
//
// No allocation; a text is read strictly, so nothing the server would read by a guess (a bare
// "90", which it takes as seconds; "02:03.5", which it takes as minutes and seconds; a sign
// before one part only, which it applies to that part) becomes a value.
#include <QString>
#include <QStringView>
#include <QtGlobal>

struct TDurationValue {
    bool Negative = false;
    qint64 Days = 0;
    qint64 Micros = 0;  // the time part; a text's hours may pass a day ("36:00" stays 36 hours)

    // Room Write needs.
    static constexpr int TextSize = 48;

    // The serial's days and the rest of it as hours, minutes, seconds and fractions, rounded to
    // the microsecond as a date/time serial is; a negative serial is the same duration
    // backwards. False for a serial that is not finite or lies beyond TDateTimeValue::MaxSerial
    // days either way.
    static bool FromSerial(double serial, TDurationValue& out);
    // Blanks around it allowed; "[-]H:MM[:SS[.f]]" (hours 1 to 9 digits, minutes and seconds
    // two digits below 60, 1 to 6 fraction digits), "[-]N day(s)" (up to 7 digits) and the
    // two joined by blanks ("2 days 03:00", the server's own "-1 days -02:00:00": both parts
    // then carry the sign or neither does). False with the reason otherwise.
    static bool FromText(QStringView text, TDurationValue& out, QString* why);

    // "[-]N days [-]HH:MM:SS[.ffffff]", the days left out when there are none; returns the
    // bytes written at out (room for TextSize).
    int Write(char* out) const;
};
