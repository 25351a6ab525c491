// Strict reading of date and time texts under a field's format: the value the text shows,
// or a refusal naming the value and the format.
#include "foundation/UDateLayout.h"
#include "foundation/UPostgresDateFormatParser.h"
#include "platform/Exceptions.h"

#include "DateSamples.h"
#include "TestLocales.h"

#include <gtest/gtest.h>

namespace {

// Feeds date and time texts with a format to TPostgresDateFormatParser and compares what it read,
// written back in ISO form, with the expected text of a table row. The helper parse() folds the
// three outcomes into one string: the ISO text, "EMPTY" for a value with nothing to store, and
// kError for an EConvertError, so a row states a refusal the same way as a result. The first three
// tests set a locale before they construct the parser, then go through fixed rows, rows with their
// own locale, and the shared kDateSamples. The last test asks TDateLayout alone which parts a
// format holds, without a value.
const char* kError = "ERROR";

// Parses, and for a refusal checks that the message names the value and the format.
QString parse(TDateFormatParser& parser, const QString& value, const QString& format, QString* message = nullptr)
{
    // A new value for each call, so the date, time and offset read from one text can't show up in
    // the result of the next.
    TDateTimeValue v;
    try {
        // A false return is no refusal: blank input such as "   " ends here without an exception.
        // It gets its own word so that a row can tell "nothing to store" from "refused", and a
        // parser that began to throw on blanks would fail those rows.
        if (!parser.ParseDateTime(value, format, v))
            return QStringLiteral("EMPTY");
        QString out;
        // AppendIso writes just the parts the value holds, which is what lets the rows catch an
        // invented date or time: "18:00" under HH24:MI must give "18:00:00" with no date before
        // it, and "2023-03-15" under a time stamp layout must give the date with no midnight after
        // it.
        v.AppendIso(out);
        return out;
    } catch (const EConvertError& e) {
        // The message must open with the value exactly as it was passed in, between single quotes.
        // This runs for every refusal, also for callers that pass no message pointer. It has to be
        // an EXPECT: gtest's ASSERT macros return without a value and don't compile in a function
        // that returns a QString.
        EXPECT_TRUE(e.message().startsWith(u'\'' + value + u'\'')) << e.message().toStdString();
        // Written on a refusal only. A caller that starts with an empty string can therefore tell
        // from it afterwards whether the value was refused.
        if (message)
            *message = e.message();
        // The same text as the table's kError entries, so an expected refusal compares equal. An
        // unexpected one shows up as "ERROR" against an ISO text, and an unexpected reading as an
        // ISO text against "ERROR".
        return QString::fromLatin1(kError);
    }
}

// One row of kCases. It stays an aggregate, so the rows are filled by position: a new member
// belongs at the end and needs a default, or the existing rows shift or lose their meaning.
struct ParseCase {
    // Decoded as UTF-8 before parsing, so a row may hold characters outside ASCII, such as the
    // no-break blank between "Mar" and "2023".
    const char* value;
    // A layout in any case, a named format such as "EXCEL DATE" or "ISODATE", or "detect per
    // record", which reads each text by its own shape. The format decides the outcome as much as
    // the value does: "43835.25" is 2020-01-05 06:00:00 under EXCEL DATE but 06:00:00 under EXCEL
    // TIME, since .25 of 24 hours is 6.
    const char* format;
    // Otherwise the exact ISO text. A fraction shows six digits (".5" becomes ".500000") and is
    // left out when it is zero; an offset shows hours and minutes ("+8" becomes "+08:00"). The
    // hour may be 24: 23:59:59.9999996 rounds up to 24:00:00 and keeps the date as written. A tie
    // goes to the even microsecond, so .0000025, halfway between 2 and 3 microseconds, gives
    // .000002.
    const char* expected;  // kError: refused
    // Says what the row guards against. It is printed when a check fails, to tell apart rows that
    // share the same value.
    const char* trap;
    // Optional, because its default lets a row end at the trap. Worth filling in where a text
    // could be refused on the wrong grounds: "2023-02-29" has to fail because February 2023 has no
    // day 29, not because its shape doesn't fit the layout.
    const char* reason = "";  // part of the refusal's message
};

// Under the en-US locale with the PostgreSQL parser (translated names in upper case).
const ParseCase kCases[] = {
    // Times of day.
    {"18:00", "YYYY-MM-DD HH24:MI:SS", kError, "a time under a time stamp layout (the server read the year 18)"},
    {"18:00", "HH24:MI", "18:00:00", "time only: no date invented"},
    {"18:00", "hh24:mi", "18:00:00", "detector vocabulary, lower case"},
    {"18:00:01", "HH24:MI:SS", "18:00:01", "seconds"},
    {"6:00 PM", "HH:MI AM", "18:00:00", "12-hour clock"},
    {"6:00PM", "HH:MI AM", "18:00:00", "designator without a blank"},
    {"6:00:01 pm", "HH24:MI:SS AM", "18:00:01", "a designator makes any hour field 12-hour; lower case"},
    {"12:00 AM", "HH:MI AM", "00:00:00", "12 AM is midnight"},
    {"12:00 PM", "HH:MI AM", "12:00:00", "12 PM is noon"},
    {"12:30 a.m.", "HH12:MI PM", "00:30:00", "dotted designator; PM in the pattern reads either"},
    {"13:00 PM", "HH:MI AM", kError, "hour 13 on a 12-hour clock", "hour 13"},
    {"0:30 AM", "HH:MI AM", kError, "hour 0 on a 12-hour clock", "hour 0"},
    {"6:00", "HH:MI AM", kError, "designator missing"},
    {"18:00", "HH12:MI", "18:00:00", "a 12-hour field without designator reads the hour as written"},
    {"24:00", "HH24:MI", kError, "hour 24", "hour 24"},
    {"18:60", "HH24:MI", kError, "minute 60", "minute 60"},
    {"18:00:60", "HH24:MI:SS", kError, "second 60", "second 60"},
    {"18:00 Uhr", "HH24:MI", kError, "text after the value"},
    {"18.00", "HH24:MI", kError, "another separator"},
    // Dates.
    {"2023-03-15 07:30", "YYYY-MM-DD HH24:MI", "2023-03-15 07:30:00", "ISO date with minutes"},
    {"3/15/2023 7:30:00 AM", "MM/DD/YYYY HH24:MI:SS AM", "2023-03-15 07:30:00", "US time stamp"},
    {"3/15/2023 7:30 PM", "MM/DD/YYYY HH:MI AM", "2023-03-15 19:30:00", "US time stamp without seconds"},
    {"15-Mar-2023", "DD-MON-YYYY", "2023-03-15", "month name"},
    {"15-MAR-2023", "dd-Mon-yyyy", "2023-03-15", "names in any case"},
    {"15-March-2023", "DD-MON-YYYY", "2023-03-15", "a month name written out under MON"},
    {"15-Marc-2023", "DD-MON-YYYY", kError, "no month's name"},
    {"15-Mar", "DD-MON", kError, "a layout without a year never makes one up", "no year"},
    {"Mar-23", "MON-YY", "2023-03-01", "a month of a year chosen by the user is its first day"},
    {"2023", "YYYY", kError, "a layout without a month", "no month"},
    {"March 15, 2023", "MON DD, YYYY", "2023-03-15", "long month name"},
    {"Sept 15, 2023", "Mon DD, YYYY", "2023-09-15", "Sept"},
    {"Wednesday, March 15, 2023", "DY, MON DD, YYYY", "2023-03-15", "long day name"},
    {"Wednesday, March 15, 2023", "Day, Month DD, YYYY", "2023-03-15", "PostgreSQL's long name fields"},
    {"Monday, March 15, 2023", "DY, MON DD, YYYY", kError, "the day name contradicts the date", "is a Wednesday, not a Monday"},
    {"2024-02-29", "YYYY-MM-DD", "2024-02-29", "leap day"},
    {"2023-02-29", "YYYY-MM-DD", kError, "no leap year", "February 2023 has no day 29"},
    {"1900-02-29", "YYYY-MM-DD", kError, "a century is no leap year"},
    {"2000-02-29", "YYYY-MM-DD", "2000-02-29", "unless it divides by 400"},
    {"2023-04-31", "YYYY-MM-DD", kError, "30-day month"},
    {"2023-13-01", "YYYY-MM-DD", kError, "month 13", "month 13"},
    {"2023-00-10", "YYYY-MM-DD", kError, "month 0"},
    {"0000-01-10", "YYYY-MM-DD", kError, "year 0"},
    {"2023-3-5", "YYYY-MM-DD", "2023-03-05", "one-digit month and day"},
    {"2023-03-15x", "YYYY-MM-DD", kError, "text after the date"},
    {"  2023-03-15 ", "YYYY-MM-DD", "2023-03-15", "blanks around the value"},
    {"2023-03-15 12:00:00", "YYYY-MM-DD", kError, "a time after a date layout"},
    {"2023-03-15", "YYYY-MM-DD HH24:MI:SS", "2023-03-15", "a date alone under a time stamp layout: no time"},
    {"2023-03-15 07:30", "YYYY-MM-DD HH24:MI:SS", "2023-03-15 07:30:00", "seconds left out"},
    {"2023-03-15 07", "YYYY-MM-DD HH24:MI:SS", kError, "an hour without minutes"},
    {"2023-03", "YYYY-MM-DD", kError, "a date without its day"},
    {"2020/01/15", "YYYY/MM/DD AM HH:MI:SS", "2020-01-15", "the time with its designator left out"},
    {"2020/01/15 PM", "YYYY/MM/DD AM HH:MI:SS", kError, "a designator without a time"},
    {"18:00", "HH24:MI:SS", "18:00:00", "seconds left out of a time"},
    {"6:00", "HH:MI:SS AM", kError, "seconds and designator left out"},
    {"20230315", "YYYYMMDD", "2023-03-15", "fields without separators"},
    {"2023315", "YYYYMMDD", kError, "fields without separators take all their digits"},
    {"202303", "yyyymm", "2023-03-01", "a month of a year is its first day"},
    {"15/03/23", "DD/MM/YY", "2023-03-15", "two-digit year"},
    {"15/03/70", "DD/MM/YY", "1970-03-15", "two-digit years from 30 are 19xx"},
    {"1/1/29", "MM/DD/YY", "2029-01-01", "29 is the last 20xx year"},
    {"1/1/30", "MM/DD/YY", "1930-01-01", "30 is the first 19xx year"},
    {"6/15/50", "MM/DD/YY", "1950-06-15", "not the server's 2050"},
    {"31/12/00", "DD/MM/YY", "2000-12-31", "00 is 2000"},
    {"15-MAR-99", "DD-MON-YY", "1999-03-15", "99 is 1999"},
    {"15/03/2023", "DD/MM/YY", kError, "four digits under YY"},
    {"15/03/2023", "DD.MM.YYYY", kError, "the layout's separators"},
    {"15.03.2023", "FMDD.FMMM.YYYY", "2023-03-15", "fill mode changes nothing"},
    {"15  Mar\u00a02023", "DD MON YYYY", "2023-03-15", "a blank takes several and no-break blanks"},
    {"15Mar 2023", "DD MON YYYY", kError, "a blank of the layout is not optional"},
    // Fractions.
    {"2023-03-15 07:30:00.5", "YYYY-MM-DD HH24:MI:SS.MS", "2023-03-15 07:30:00.500000", "one fraction digit is tenths"},
    {"2023-03-15 07:30:00.1234", "YYYY-MM-DD HH24:MI:SS.MS", kError, "four digits under MS"},
    {"2023-03-15 07:30:00.123456", "YYYY-MM-DD HH24:MI:SS.US", "2023-03-15 07:30:00.123456", "microseconds"},
    {"2023-03-15 07:30:00.1234567", "YYYY-MM-DD HH24:MI:SS.US", "2023-03-15 07:30:00.123457",
     "seven digits round to the microsecond"},
    {"2023-03-15 23:59:59.9999996", "YYYY-MM-DD HH24:MI:SS.US", "2023-03-15 24:00:00",
     "rounding up to midnight ends the day as written, as the server reads it"},
    {"23:59:59.9999996", "HH24:MI:SS.US", "24:00:00", "a time of day rounds up to 24:00:00, as the server's"},
    {"2023-03-15 07:30:00.0000025", "YYYY-MM-DD HH24:MI:SS.US", "2023-03-15 07:30:00.000002", "a tie to the even microsecond"},
    {"07:30:00.25", "HH24:MI:SS.FF2", "07:30:00.250000", "FF2"},
    {"2023-03-15 07:30:00.", "YYYY-MM-DD HH24:MI:SS.MS", kError, "a point without digits"},
    // Zone offsets.
    {"2023-03-15 07:30:00+08:00", "YYYY-MM-DD HH24:MI:SSTZR", "2023-03-15 07:30:00+08:00", "offset"},
    {"2023-03-15 07:30:00-0530", "YYYY-MM-DD HH24:MI:SSTZR", "2023-03-15 07:30:00-05:30", "offset without colon"},
    {"2023-03-15 07:30:00+8", "YYYY-MM-DD HH24:MI:SSTZR", "2023-03-15 07:30:00+08:00", "offset in hours"},
    {"2023-03-15 07:30:00", "YYYY-MM-DD HH24:MI:SSTZR", "2023-03-15 07:30:00", "an offset at the end may be left out"},
    {"2023-03-15 07:30:00+16:00", "YYYY-MM-DD HH24:MI:SSTZR", kError, "offset out of range"},
    {"2023-03-15 07:30:00+08:", "YYYY-MM-DD HH24:MI:SSTZR", kError, "colon without minutes"},
    {"2023-03-15T07:30:00Z", "YYYY-MM-DD\"T\"HH24:MI:SSZ", "2023-03-15 07:30:00+00:00", "Z is UTC"},
    {"2023-03-15T07:30:00Z", "yyyy-mm-ddThh24:mi:ssZ", "2023-03-15 07:30:00+00:00", "detector name with T and Z"},
    {"2023-03-15T07:30:00", "yyyy-mm-ddThh24:mi:ssZ", kError, "Z required by the layout"},
    {"2023-03-15 07:30:00 +05:30", "YYYY-MM-DD HH24:MI:SS TZH:TZM", "2023-03-15 07:30:00+05:30", "TZH:TZM"},
    // ISO 8601: seconds and fraction may be left out before the offset, not a part of either.
    {"2023-07-01T12:00+05:30", "YYYY-MM-DD\"T\"HH24:MI:SS.USTZR", "2023-07-01 12:00:00+05:30", "minutes, then the offset"},
    {"2023-03-15t07:30:00.5z", "yyyy-mm-ddThh24:mi:ss.fffffffffTZR", "2023-03-15 07:30:00.500000+00:00", "t and z in lower case"},
    {"2023-03-15T07:30:00Z", "yyyy-mm-ddThh24:mi:ss.fffffffffTZR", "2023-03-15 07:30:00+00:00", "the fraction left out"},
    {"2023-03-15 07:30 -05", "YYYY-MM-DD HH24:MI:SS.US TZR", "2023-03-15 07:30:00-05:00", "a blank before the offset"},
    {"2023-03-15T07:30Z", "yyyy-mm-ddThh24:mi:ssZ", "2023-03-15 07:30:00+00:00", "Z after the minutes"},
    {"2023-03-15T07:30:+05:30", "YYYY-MM-DD\"T\"HH24:MI:SS.USTZR", kError, "a colon without seconds"},
    {"2023-03-15T07:30:00.+05:30", "YYYY-MM-DD\"T\"HH24:MI:SS.USTZR", kError, "a point without a fraction"},
    {"2023-03-15T07+05:30", "YYYY-MM-DD\"T\"HH24:MI:SS.USTZR", kError, "an hour without minutes"},
    {"2023-03-15T07:30+05:30", "YYYY-MM-DD\"T\"HH24:MI:SS", kError, "no offset in the layout"},
    // The basic form, ordinal dates, 24:00:00 and second 60 of ISO 8601 time stamps.
    {"20230315T073000.5Z", "yyyymmddThh24miss.fffffffffTZR", "2023-03-15 07:30:00.500000+00:00", "basic form"},
    {"20230315t0730+0530", "YYYYMMDD\"T\"HH24MISS.USTZR", "2023-03-15 07:30:00+05:30", "minutes, then the offset"},
    {"20230315T07300", "yyyymmddThh24miss.fffffffffTZR", kError, "one digit of seconds"},
    {"20230315T073", "yyyymmddThh24miss.fffffffffTZR", kError, "one digit of minutes"},
    {"2023031", "YYYYMMDD", kError, "one digit of day"},
    {"2024-060", "YYYY-DDD", "2024-02-29", "day of the year"},
    {"2023-074T07:30:00+05", "yyyy-dddThh24:mi:ss.fffffffffTZR", "2023-03-15 07:30:00+05:00", "ordinal date and time"},
    {"2023-366", "yyyy-ddd", kError, "day 366 of a common year (the server's next January 1)", "2023 has no day 366"},
    {"2023-000", "yyyy-ddd", kError, "day 0", "no day 0"},
    {"2023-74", "yyyy-ddd", kError, "two digits of day"},
    {"2023-03-15T24:00", "yyyy-mm-ddThh24:mi:ss.fffffffffTZR", "2023-03-15 24:00:00", "the end of the day, dated as written"},
    {"2023-03-15 24:00:00.000", "YYYY-MM-DD HH24:MI:SS.MS", "2023-03-15 24:00:00", "24:00:00 with a zero fraction"},
    {"2023-03-15T24:00:01", "yyyy-mm-ddThh24:mi:ss.fffffffffTZR", kError, "past 24:00:00", "passes 24:00:00"},
    {"2023-03-15T24:00:00.5", "yyyy-mm-ddThh24:mi:ss.fffffffffTZR", kError, "past 24:00:00 by a fraction"},
    {"2023-03-15T07:59:60", "yyyy-mm-ddThh24:mi:ss.fffffffffTZR", "2023-03-15 08:00:00", "second 60 is the next minute"},
    {"2023-12-31T23:59:60Z", "yyyy-mm-ddThh24:mi:ss.fffffffffTZR", "2023-12-31 24:00:00+00:00", "a leap second ends the day"},
    {"20231231T235960", "yyyymmddThh24miss.fffffffffTZR", "2023-12-31 24:00:00", "second 60 in the basic form"},
    {"2023-03-15T07:59:60.5", "yyyy-mm-ddThh24:mi:ss.fffffffffTZR", "2023-03-15 08:00:00.500000", "second 60 and a fraction"},
    {"2023-03-15T23:59:60.5", "yyyy-mm-ddThh24:mi:ss.fffffffffTZR", kError, "past 24:00:00 by a leap second", "passes 24:00:00"},
    {"15/03/2023 24:00:00", "DD/MM/YYYY HH24:MI:SS", kError, "24:00 only in ISO 8601 dates", "hour 24"},
    {"2023-03-15 24:00 PM", "YYYY-MM-DD HH:MI AM", kError, "nor on a 12-hour clock"},
    // Each text by itself: the shapes the server reads loosely or refuses stay refused.
    {"20230315", "detect per record", "2023-03-15", "eight digits stay a date"},
    {"20230315T0730", "detect per record", "2023-03-15 07:30:00", "the basic form by itself"},
    {"2023-074", "detect per record", "2023-03-15", "an ordinal date by itself"},
    {"2023-03-15T07:30:00,5", "detect per record", kError, "a fraction after a comma (the server refuses it)"},
    {"2023-03-15T073000", "detect per record", kError, "basic and extended forms mixed"},
    {"20230315 073000", "detect per record", kError, "the basic form without its T"},
    {"230315T073000", "detect per record", kError, "a two-digit year"},
    {"20230315T0730.5", "detect per record", kError, "a fraction of the minute (the server reads seconds)"},
    {"20230315T7300", "detect per record", kError, "hour 73 (the server adds three days)"},
    {"2023-366", "detect per record", kError, "day 366 of a common year"},
    {"Sun Jan 05 2020 13:04:05 GMT+0800", "DY MON DD YYYY HH24:MI:SS GM\"T\"TZR", "2020-01-05 13:04:05+08:00",
     "JavaScript date text"},
    {"ISODate(\"2023-03-15T07:30:00.250Z\")", "ISODATE", "2023-03-15 07:30:00.250000+00:00", "ISODate wrapper"},
    {"isodate(\"2023-03-15T07:30:00+01:00\")", "ISODate", "2023-03-15 07:30:00+01:00", "ISODate in any case"},
    {"ISODate(\"2023-03-15\")", "ISODATE", "2023-03-15", "ISODate of a date"},
    {"ISODate(\"2023-03-15T25:00:00Z\")", "ISODATE", kError, "ISODate with hour 25"},
    // Spreadsheet serials of the 1900 date system.
    {"43835", "EXCEL DATE", "2020-01-05", "serial date"},
    {"43835.75", "Excel DateTime", "2020-01-05 18:00:00", "serial date and time"},
    {"43835,5", "EXCEL DATETIME", "2020-01-05 12:00:00", "decimal comma"},
    {"43835.25", "EXCEL DATE", "2020-01-05 06:00:00", "a fraction is a time"},
    {"0.75", "EXCEL TIME", "18:00:00", "serial time"},
    {"43835.25", "EXCEL TIME", "06:00:00", "a time layout takes the time of day"},
    {"0.5", "EXCEL DATETIME", "12:00:00", "day 0 is no date: the time alone"},
    {"59", "EXCEL DATE", "1900-02-28", "before the fictitious leap day"},
    {"61", "EXCEL DATE", "1900-03-01", "after it"},
    {"60", "EXCEL DATE", kError, "1900-02-29 does not exist", "1900-02-29"},
    {"0", "EXCEL DATE", kError, "day 0"},
    {"12a", "EXCEL DATE", kError, "no number"},
    {"-1", "EXCEL DATE", kError, "negative serial"},
    {"99999999", "EXCEL DATE", kError, "past 9999-12-31", "range"},
    // Each value on its own.
    {"13/01/2020", "detect per record", "2020-01-13", "day first when the day says so"},
    {"01/02/2020", "detect per record", "2020-01-02", "month first when both fit"},
    {"18:00", "Auto Detect", "18:00:00", "Auto Detect reads each value as well"},
    {"Jan 5 2020 10:30PM", "", "2020-01-05 22:30:00", "an empty format reads each value"},
    {"hello", "detect per record", kError, "no date", "matches none of the date formats"},
    {"2020-02-30", "detect per record", kError, "the shape fits, the day does not"},
    {"Jan 5 2020 22:30", "detect per record", kError, "no layout reads a 24-hour time after a month name"},
    {"", "YYYY-MM-DD", "EMPTY", "nothing to store"},
    {"   ", "detect per record", "EMPTY", "blanks only"},
};

}  // namespace

// Runs each row of kCases through one shared parser, so a row also fails if reading an earlier one
// left something behind that changes the result. The table checks parts of a refusal's message;
// its full wording is pinned once at the end.
TEST(DateLayout, StrictReading)
{
    // Comes before the parser and lives until the end of the test, so that construction and every
    // reading happen under the same locale.
    ScopedLocaleSettings scoped(testlocales::enUS());
    TPostgresDateFormatParser parser;
    for (const ParseCase& c : kCases) {
        // Declared inside the loop so that it starts empty for each row. Kept outside, the message
        // of a refused row would still be there for the next accepted one and be checked against
        // the wrong format.
        QString message;
        const QString value = QString::fromUtf8(c.value);
        const QString format = QString::fromUtf8(c.format);
        // Also fills the message when the value is refused, so the checks below depend on this
        // call having run first.
        EXPECT_EQ(parse(parser, value, format, &message), QString::fromUtf8(c.expected)) << c.trap << ": " << c.value;
        // Holds for refused values only. A row that should have been refused but was read has
        // already failed in the comparison above and has no message to look at.
        if (!message.isEmpty()) {
            // An empty format reads each value by itself, so there is no layout to name and the
            // message has to say "detect per record" instead.
            EXPECT_TRUE(message.contains(format.isEmpty() ? QStringLiteral("detect per record") : format))
                << c.trap << ": " << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << c.trap << ": " << message.toStdString();
        }
    }
    QString message;
    // The returned text is ignored here, as the first row of the table already expects this
    // refusal; the call is made for its message.
    parse(parser, QStringLiteral("18:00"), QStringLiteral("YYYY-MM-DD HH24:MI:SS"), &message);
    // Compares the whole sentence, with the value in quotes and the format without them. A change
    // of wording that still contains both would pass the table and fail here.
    EXPECT_EQ(message, QStringLiteral("'18:00' does not match the date format YYYY-MM-DD HH24:MI:SS"));
}

// Covers names and AM/PM words that come from the locale, next to the English ones, which must be
// read under any of these locales. A local day name is checked against the date like an English
// one: 15 March 2023 is a Wednesday, so "Mittwoch" passes and "Montag" is refused. A local
// designator shifts the hour too: 下午 with 10:04:05 gives 10 + 12 = 22:04:05.
TEST(DateLayout, LocalNamesAndDesignators)
{
    const struct {
        LocaleSettings locale;
        const char* value;
        const char* format;
        const char* expected;
        const char* trap;
    } cases[] = {
        {testlocales::german(), "15. März 2023", "DD. MON YYYY", "2023-03-15", "local long month name"},
        {testlocales::german(), "15 Mrz 2023", "DD MON YYYY", "2023-03-15", "local short month name"},
        {testlocales::german(), "Mittwoch, 15. März 2023", "DY, DD. MON YYYY", "2023-03-15", "local long day name"},
        {testlocales::german(), "Mi, 15 Mrz 2023", "DY, DD MON YYYY", "2023-03-15", "local short day name"},
        {testlocales::german(), "Montag, 15. März 2023", "DY, DD. MON YYYY", kError, "local day name contradicts"},
        {testlocales::german(), "15 March 2023", "DD MON YYYY", "2023-03-15", "English names under any locale"},
        {testlocales::german(), "Mittwoch, 15. März 2023", "detect per record", "2023-03-15", "detected"},
        {testlocales::chineseAmPm(), "2020/01/15 下午 10:04:05", "YYYY/MM/DD AM HH:MI:SS", "2020-01-15 22:04:05",
         "local designator"},
        {testlocales::chineseAmPm(), "上午 9:30:00", "AM HH:MI:SS", "09:30:00", "local designator first"},
        {testlocales::chineseAmPm(), "9:30 PM", "HH:MI AM", "21:30:00", "English designator under any locale"},
    };
    for (const auto& c : cases) {
        // Each row brings its own locale, so both the locale and the parser are set up anew inside
        // the loop, the locale first. They are destroyed in reverse order, so the parser never
        // outlives the locale it was built under.
        ScopedLocaleSettings scoped(c.locale);
        TPostgresDateFormatParser parser;
        EXPECT_EQ(parse(parser, QString::fromUtf8(c.value), QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.trap << ": " << c.value;
    }
}

// Each sample reads under its detector name, under the name the user sees, and by itself, as
// the instant it stands for (fraction digits past the sixth round to the microsecond).
TEST(DateLayout, EverySampleUnderItsLayout)
{
    // The same samples must give the same instants under both locales, although the parser and the
    // translated format names are made anew for each.
    for (const LocaleSettings& locale : {testlocales::enUS(), testlocales::german()}) {
        ScopedLocaleSettings scoped(locale);
        TPostgresDateFormatParser parser;
        for (const DateSample& s : kDateSamples) {
            const QString value = QString::fromUtf8(s.value);
            const QString layout = QString::fromUtf8(s.layout);
            QString expected = QString::fromUtf8(s.expected);
            // Three ways to ask for the same reading: the layout as the sample table gives it, its
            // translation by this parser, and no layout at all. All three are held to one expected
            // text, so a layout that reads its sample correctly still fails if detection picks a
            // different meaning for it.
            for (const QString& format : {layout, parser.TranslateFormat(layout), QStringLiteral("detect per record")}) {
                // New for each format, because the flag set by hand further down would otherwise
                // carry over into the next reading.
                TDateTimeValue v;
                QString why;
                // This variant reports a refusal through its return value and the text in why. The
                // test stops on the first one, since there would be no value to compare.
                ASSERT_TRUE(parser.TryParseDateTime(value, format, v, &why)) << why.toStdString();
                QString got;
                // Samples of kind 't' are times without a date, so only the time of day is written
                // and compared.
                if (s.kind == 't') {
                    v.AppendIsoTime(got);
                } else {
                    v.HasTime = true;  // a date alone compares as its midnight
                    // The false leaves the offset out: the expected text is the clock time as
                    // written in the sample, not converted to another zone.
                    v.AppendIsoTimestamp(got, false);
                }
                // "13:04:05.123000" and "13:04:05.123" are the same instant.
                if (got.contains(u'.')) {
                    // Runs only when there is a fraction. Without that condition "22:30:00" would
                    // lose its last two zeros and become "22:30:". Inside a fraction the loop
                    // stops at the point at the latest, so the seconds stay whole.
                    while (got.endsWith(u'0'))
                        got.chop(1);
                }
                EXPECT_EQ(got, expected) << s.value << " under " << format.toStdString();
            }
        }
    }
}

// Checks what a format says about its content before any value is read, so neither parser nor
// locale is needed. Holding a date isn't the same as being able to produce one: DD-MON counts as a
// date layout here, while the strict reading refuses "15-Mar" under it for want of a year.
TEST(DateLayout, WhatALayoutHolds)
{
    const struct {
        // Layouts and named formats in mixed case, since the answer must not depend on how the
        // name is spelled.
        const char* format;
        // Independent of the time flag: ISODate and Excel DateTime set both, and "Cannot Detect",
        // which describes no layout, sets neither.
        bool date;
        bool time;
    } cases[] = {
        {"YYYY-MM-DD", true, false},  {"HH24:MI", false, true},     {"yyyy-mm-dd hh24:mi:ss", true, true},
        {"Excel Date", true, false},  {"EXCEL TIME", false, true},  {"Excel DateTime", true, true},
        {"ISODate", true, true},      {"DD-MON", true, false},     {"Cannot Detect", false, false},
    };
    for (const auto& c : cases) {
        const TDateLayout layout{QString::fromUtf8(c.format)};
        EXPECT_EQ(layout.HasDate(), c.date) << c.format;
        EXPECT_EQ(layout.HasTime(), c.time) << c.format;
    }
}
