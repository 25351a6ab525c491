// Durations for interval fields: a serial's days and time, and texts read strictly. What is
// written is put to the server itself, which must read it as the duration meant; a text taken
// must mean to the server what it means here.
#include "foundation/UDurationValue.h"

#include "PgProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Write fills the buffer and returns the length, which bounds the conversion, so no terminating
// zero is relied on.
QString written(const TDurationValue& d)
{
    char buf[TDurationValue::TextSize];
    return QString::fromLatin1(buf, d.Write(buf));
}

// A serial counts days, so seconds are divided by 86400 and minutes by 1440: 1500 minutes are 1
// day and 60 minutes, written as 1 days 01:00:00.
struct SerialCase {
    double serial;
    const char* text;  // written; nullptr: refused
    const char* trap;
};

// Results are whole microseconds. The serial 0.1 microseconds short of 1.0 rounds up to a full day
// and has to come out as 1 days, not as a time of 24:00:00. A negative serial puts the sign on
// both parts: -1.5 is -1 days and -12:00:00.
const SerialCase kSerials[] = {
    {5430.0 / 86400, "01:30:30", "90 minutes 30 seconds"},
    {3723.5 / 86400, "01:02:03.500000", "a tenth of a second, not 03.4999999"},
    {1500.0 / 1440, "1 days 01:00:00", "past a day: days, then the time"},
    {2.0, "2 days", "whole days"},
    {0.0, "00:00:00", "nothing"},
    {-0.0, "00:00:00", "minus nothing"},
    {-1.5, "-1 days -12:00:00", "backwards: both parts"},
    {-30.0 / 86400, "-00:00:30", "backwards, under a day"},
    {1.0 / 86400e6, "00:00:00.000001", "a microsecond"},
    {1.0 - 0.1 / 86400e6, "1 days", "rounding carries into the next day"},
    {4.0e6, "4000000 days", "the last days taken"},
    {4.0e6 + 1, nullptr, "past them"},
    {std::nan(""), nullptr, "no number"},
};

struct TextCase {
    const char* text;
    const char* value;  // written; nullptr: refused
    const char* trap;
};

// Days and time stay separate as typed: 36:00 is not turned into 1 days 12:00:00. Minutes and
// seconds must be below 60, while hours may pass 24. Several refused texts are valid intervals to
// the server but mean something else there, such as 90, which it takes as seconds.
const TextCase kTexts[] = {
    {"90:30", "90:30:00", "hours:minutes, as a spreadsheet reads it typed"},
    {"1:02:03.5", "01:02:03.500000", "seconds and their fraction"},
    {"0:00:00.123456", "00:00:00.123456", "six fraction digits"},
    {" 36:00 ", "36:00:00", "blanks around; hours past a day stay hours"},
    {"-0:30", "-00:30:00", "backwards"},
    {"+1:00", "01:00:00", "a plus"},
    {"3 days", "3 days", "days"},
    {"1 DAY", "1 days", "any case"},
    {"1day", "1 days", "no blank needed before day"},
    {"1 day 02:03:04", "1 days 02:03:04", "the server's own form"},
    {"-1 days -02:00:00", "-1 days -02:00:00", "both parts backwards"},
    {"-1 days 02:00:00", nullptr, "one sign: the server would make it 22 hours back"},
    {"1 days -02:00:00", nullptr, "the other sign alone"},
    {"90", nullptr, "a bare number: seconds to the server"},
    {"02:03.5", nullptr, "minutes and seconds to the server"},
    {"1:5", nullptr, "one digit of minutes"},
    {"1:60", nullptr, "60 minutes"},
    {"1:00:60", nullptr, "60 seconds"},
    {"1:00:00.1234567", nullptr, "seven fraction digits"},
    {"1:00:00.", nullptr, "a point without digits"},
    {"1 year", nullptr, "a year has no fixed length"},
    {"1 mon", nullptr, "nor a month"},
    {"P1D", nullptr, "ISO 8601"},
    {"1 days02:00", nullptr, "no blank between the parts"},
    {"1 days 02:00 x", nullptr, "text after"},
    {"12345678 days", nullptr, "more than 7 digits of days"},
    {"", nullptr, "empty"},
    {"-", nullptr, "a sign alone"},
};

}  // namespace

TEST(DurationValue, SerialsAndTexts)
{
    for (const SerialCase& c : kSerials) {
        TDurationValue d;
        const bool read = TDurationValue::FromSerial(c.serial, d);
        // A refusal becomes a marker text, so one comparison catches a wrong value, a missing
        // refusal and an unwanted one.
        EXPECT_EQ(read ? written(d) : QStringLiteral("<refused>"), c.text ? QString::fromLatin1(c.text) : QStringLiteral("<refused>"))
            << c.trap;
    }
    for (const TextCase& c : kTexts) {
        TDurationValue d;
        QString why;
        const bool read = TDurationValue::FromText(QString::fromUtf8(c.text), d, &why);
        EXPECT_EQ(read ? written(d) : QStringLiteral("<refused>"), c.value ? QString::fromLatin1(c.value) : QStringLiteral("<refused>"))
            << "\"" << c.text << "\" " << c.trap;
        // A reason is given exactly when the text is refused; an accepted text must leave it
        // empty.
        EXPECT_EQ(why.isEmpty(), read) << c.text;
    }
}

// The server reads what is written as the duration meant, and a text taken means the same to
// it as here.
TEST(DurationValue, ServerReadsTheSameDuration)
{
    REQUIRE_PG(pg);
    PgProbe db(pg);
    ASSERT_TRUE(db.ok());
    for (const SerialCase& c : kSerials) {
        if (!c.text)
            continue;
        QStringList row;
        // Both sides are compared in seconds to six decimals, the microseconds an interval holds.
        // For -1.5 each side is -129600. Seventeen significant digits carry the double over
        // without loss; fewer could shift the last microsecond of a large serial.
        ASSERT_TRUE(db.exec(QStringLiteral("select extract(epoch from $1::interval)::numeric = round($2::numeric * 86400, 6)"),
                            {QString::fromLatin1(c.text), QString::number(c.serial, 'g', 17)}, &row))
            << c.text << ": " << db.lastError().toStdString();
        // value(0) yields an empty string when no row came back, so that case fails here instead
        // of indexing past the end.
        EXPECT_EQ(row.value(0), QStringLiteral("t")) << c.trap;
    }
    for (const TextCase& c : kTexts) {
        if (!c.value)
            continue;
        // Interval equality counts a day as 24 hours, so 36:00 would equal 1 days 12:00:00,
        // although the two behave differently when added to a timestamp across a clock change.
        QStringList row;
        // As text: the same days and the same time part, not only an equal length.
        ASSERT_TRUE(db.exec(QStringLiteral("select $1::interval::text = $2::interval::text"),
                            {QString::fromUtf8(c.text), QString::fromLatin1(c.value)}, &row))
            << c.text << ": " << db.lastError().toStdString();
        EXPECT_EQ(row.value(0), QStringLiteral("t")) << "\"" << c.text << "\" " << c.trap;
    }
}
