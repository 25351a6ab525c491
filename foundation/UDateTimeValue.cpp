/*
 * Converts between spreadsheet serials (days with a fraction), civil dates and day counts from
 * 1970-01-01 with microseconds of the day, and writes the latter as ISO text. FromSerial splits a
 * serial first and then maps its day through the epoch of the 1900 or 1904 system. The Write
 * methods put characters without a terminator into the caller's buffer and return how many, so
 * that calls chain by offset; the Append methods run them on a stack buffer and add the result to
 * a QString.
 */
#include "foundation/UDateTimeValue.h"

#include <cmath>

namespace {

// The decimal digits of a value >= 0, at least width of them; returns how many.
int writeDigits(char* out, qint64 value, int width)
{
    // Digits come out lowest first and are reversed below; 24 places hold the 19 digits of the
    // largest qint64.
    char buf[24];
    int n = 0;
    do {
        buf[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    for (int k = 0; k < n; ++k)
        out[k] = buf[n - 1 - k];
    return n;
}

// The 1900 system's day 1 is 1899-12-31 until its fictitious day 60; later days count from
// 1899-12-30.
const qint64 kEpoch18991230 = TDateTimeValue::DaysFromCivil(1899, 12, 30);
const qint64 kEpoch19040101 = TDateTimeValue::DaysFromCivil(1904, 1, 1);
const qint64 kLastDay = TDateTimeValue::DaysFromCivil(9999, 12, 31);

}  // namespace

qint64 TDateTimeValue::DaysFromCivil(int year, int month, int day)
{
    // Years are counted from March, so the leap day falls at the end and month lengths follow one
    // formula. 1970-01-01 becomes year 1969, era 4, year of era 369 and day 306, which gives
    // 584388 + 135080 - 719468 = 0.
    const qint64 y = qint64(year) - (month <= 2 ? 1 : 0);
    // Division truncates toward zero; taking 399 off a negative year first makes it round down,
    // which keeps yoe within 0-399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void TDateTimeValue::CivilFromDays(qint64 days, int& year, int& month, int& day)
{
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // Removes the leap days passed so far before dividing by 365. The last term keeps the era's
    // final day, 146096, in year 399 instead of 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool TDateTimeValue::IsValidCivil(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

namespace {

// The whole days of a serial >= 0 and its fraction scaled to units of a day, not yet rounded.
// The day is split off before scaling: the whole serial times the units of a day would add
// the product's rounding to the serial's own at present-day serials.
double splitDay(double serial, double unitsPerDay, qint64& day)
{
    const double whole = std::floor(serial);
    day = qint64(whole);
    return (serial - whole) * unitsPerDay;
}

}  // namespace

void TDateTimeValue::SplitSerial(double serial, qint64 unitsPerSecond, qint64& day, qint64& units)
{
    const qint64 perDay = 86400 * unitsPerSecond;
    units = qint64(std::floor(splitDay(serial, double(perDay), day) + 0.5));
    // Rounding can fill the day: 1.999999 in whole seconds rounds to 86400, which becomes second 0
    // of day 2.
    if (units >= perDay) {
        units -= perDay;
        ++day;
    }
}

qint64 TDateTimeValue::ShownUnitsPerSecond(bool showsSeconds, int subSecondDigits)
{
    if (subSecondDigits > 0) {
        qint64 units = 1;
        // Units stop at microseconds, so seven or more digits give the same result as six.
        for (int i = 0; i < subSecondDigits && units < 1000000; ++i)
            units *= 10;
        return units;
    }
    return showsSeconds ? 1 : 1000;
}

void TDateTimeValue::SplitSerial(double serial, qint64& day, qint64& micros)
{
    const double exact = splitDay(serial, double(MicrosPerDay), day);
    micros = qint64(std::floor(exact + 0.5));
    // A spreadsheet number holds 15 significant digits, about 4 microseconds at present-day
    // serials: the whole second or millisecond within that reach is the time meant (a workbook
    // writing 16 digits stores 08:16:10 as 08:16:10.0000006).
    if (serial >= 1e-3) {
        // 10^(e - 14) for the serial's decimal exponent e (-3 to 6: serials end below 4.0e6).
        static constexpr double kPowers[] = {1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
        static constexpr double kUnits[] = {1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8};
        int e = 0;
        while (e + 1 < 10 && kPowers[e + 1] <= serial)
            ++e;
        // Half a unit of the 15th digit, in microseconds: a serial of 45000 has e = 7, so the
        // reach is 0.5 * 1e-10 * 8.64e10 = 4.32.
        const double reach = 0.5 * kUnits[e] * double(MicrosPerDay);
        // The whole second is tried before the millisecond, and the distance is measured from the
        // unrounded value. Snapping may also reach midnight, so the carry into the next day must
        // come after it.
        for (const double unit : {1000000.0, 1000.0}) {
            const double snapped = std::floor(exact / unit + 0.5) * unit;
            if (std::fabs(snapped - exact) <= reach) {
                micros = qint64(snapped);
                break;
            }
        }
    }
    if (micros >= MicrosPerDay) {
        micros -= MicrosPerDay;
        ++day;
    }
}

qint64 TDateTimeValue::DaysFromPlainSerialDay(qint64 serialDay)
{
    return kEpoch18991230 + serialDay;
}

bool TDateTimeValue::DaysFromSerialDay(qint64 serialDay, bool date1904, qint64& days)
{
    if (date1904) {
        days = kEpoch19040101 + serialDay;
        return true;
    }
    // Days 0 and 60 of the 1900 system have no real date; days is left untouched for them.
    if (serialDay == 0 || serialDay == 60)
        return false;
    // The extra day below 60 makes up for the fictitious 29 February: serial 1 is 1900-01-01, 59
    // is 1900-02-28 and 61 is 1900-03-01.
    days = kEpoch18991230 + serialDay + (serialDay < 60 ? 1 : 0);
    return true;
}

void TDateTimeValue::ShownDateOfSerialDay(qint64 serialDay, bool date1904, int& year, int& month, int& day)
{
    qint64 days = 0;
    if (DaysFromSerialDay(serialDay, date1904, days)) {
        CivilFromDays(days, year, month, day);
    } else {
        // Shows the two dateless days as 1900-01-00 and 1900-02-29, which are not valid civil
        // dates.
        year = 1900;
        month = serialDay == 0 ? 1 : 2;
        day = serialDay == 0 ? 0 : 29;
    }
}

// Sunday is 0. Serial 1 gives Sunday although 1900-01-01 was a Monday, because the count runs
// straight through day 60; weekdays match the calendar from day 61 on.
int TDateTimeValue::WeekdayOfSerialDay(qint64 serialDay, bool date1904)
{
    // The 1904 system's day 0 is the 1900 system's day 1462 (1904-01-01, a Friday).
    return int((serialDay + (date1904 ? kEpoch19040101 - kEpoch18991230 : 0) + 6) % 7);
}

qint64 TDateTimeValue::LastSerialDay(bool date1904)
{
    return kLastDay - (date1904 ? kEpoch19040101 : kEpoch18991230);
}

qint64 TDateTimeValue::SerialDayFromCivil(int year, int month, int day, bool date1904)
{
    const qint64 days = DaysFromCivil(year, month, day);
    if (date1904)
        return days - kEpoch19040101;
    const qint64 plain = days - kEpoch18991230;
    // Inverse of DaysFromSerialDay: 1900-02-28 lies 60 days after the epoch and gives 59,
    // 1900-03-01 gives 61, so 60 is never returned.
    return plain < 61 ? plain - 1 : plain;
}

bool TDateTimeValue::FromSerial(double serial, bool date1904, TDateTimeValue& out)
{
    out = TDateTimeValue();
    if (!std::isfinite(serial) || serial < 0 || serial > MaxSerial)
        return false;
    qint64 serialDay = 0, micros = 0;
    SplitSerial(serial, serialDay, micros);
    out.Micros = micros;
    out.HasTime = true;
    // A day without a real date still succeeds as a time alone: 0.5 gives 12:00:00 and no date.
    out.HasDate = DaysFromSerialDay(serialDay, date1904, out.Days);
    // Checked after the split because rounding may have carried the day past 9999-12-31; out is
    // already filled when this fails.
    return !out.HasDate || out.Days <= kLastDay;
}

// The ISO texts are written into a small buffer, then appended at once to either kind of text.
int TDateTimeValue::WriteIsoDate(char* out) const
{
    int y = 0, m = 0, d = 0;
    CivilFromDays(Days, y, m, d);
    int n = writeDigits(out, y, 4);
    out[n++] = '-';
    n += writeDigits(out + n, m, 2);
    out[n++] = '-';
    return n + writeDigits(out + n, d, 2);
}

int TDateTimeValue::WriteIsoTime(char* out) const
{
    return WriteClock(out, Micros);
}

int TDateTimeValue::WriteClock(char* out, qint64 micros)
{
    // Hours are not wrapped at 24, so a full day of microseconds is written as 24:00:00.
    const qint64 seconds = micros / 1000000;
    int n = writeDigits(out, seconds / 3600, 2);
    out[n++] = ':';
    n += writeDigits(out + n, seconds / 60 % 60, 2);
    out[n++] = ':';
    n += writeDigits(out + n, seconds % 60, 2);
    const qint64 fraction = micros % 1000000;
    if (fraction != 0) {
        out[n++] = '.';
        // Padded to six digits, since 1500 microseconds must read .001500.
        n += writeDigits(out + n, fraction, 6);
    }
    return n;
}

int TDateTimeValue::WriteIsoOffset(char* out) const
{
    if (!HasOffset)
        return 0;
    // The sign is written apart from the size, so -1800 seconds keeps its minus as -00:30.
    const int minutes = (OffsetSeconds < 0 ? -OffsetSeconds : OffsetSeconds) / 60;
    int n = 0;
    out[n++] = OffsetSeconds < 0 ? '-' : '+';
    n += writeDigits(out + n, minutes / 60, 2);
    out[n++] = ':';
    return n + writeDigits(out + n, minutes % 60, 2);
}

// Writes date and time without looking at HasDate or HasTime, unlike WriteIso; the caller must
// know that both are set.
int TDateTimeValue::WriteIsoTimestamp(char* out, bool withOffset) const
{
    int n = WriteIsoDate(out);
    out[n++] = ' ';
    n += WriteIsoTime(out + n);
    return withOffset ? n + WriteIsoOffset(out + n) : n;
}

int TDateTimeValue::WriteIso(char* out) const
{
    int n = 0;
    if (HasDate)
        n += WriteIsoDate(out);
    if (HasTime) {
        if (HasDate)
            out[n++] = ' ';
        n += WriteIsoTime(out + n);
    }
    return n + WriteIsoOffset(out + n);
}

namespace {

// A text a Write function writes, appended.
template <typename Write>
void appendWritten(QString& out, Write write)
{
    char buf[TDateTimeValue::IsoSize];
    out.append(QLatin1String(buf, write(buf)));
}

}  // namespace

void TDateTimeValue::AppendIsoTime(QString& out) const
{
    appendWritten(out, [this](char* buf) { return WriteIsoTime(buf); });
}

void TDateTimeValue::AppendIsoTimestamp(QString& out, bool withOffset) const
{
    appendWritten(out, [this, withOffset](char* buf) { return WriteIsoTimestamp(buf, withOffset); });
}

void TDateTimeValue::AppendIso(QString& out) const
{
    appendWritten(out, [this](char* buf) { return WriteIso(buf); });
}
