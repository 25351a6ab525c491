// The values prepared by the PostgreSQL date parser, with the patterns it gives, must reach
// the server as the instants the sheet shows.
#include "foundation/UDateFormatDetector.h"
#include "foundation/UPostgresDateFormatParser.h"

#include "DateSamples.h"
#include "PgProbe.h"
#include "TestLocales.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// to_timestamp(ConvertValue(v, f), GetDatabaseFormat(f)) compared with the expected instant.
// Returns "" when it holds, else what went wrong.
QString roundTrip(PgProbe& db, TPostgresDateFormatParser& parser, const QString& value, const QString& format,
                  const QString& expected, char kind)
{
    const QString converted = parser.ConvertValue(value, format);
    const QString pattern = parser.GetDatabaseFormat(format);
    const QString sql = kind == 't' ? QStringLiteral("select to_timestamp($1, $2)::time::text, to_timestamp($1, $2)::time = $3::time")
                                    : QStringLiteral("select to_timestamp($1, $2)::text, to_timestamp($1, $2) = $3::timestamptz");
    QStringList row;
    if (!db.exec(sql, {converted, pattern, expected}, &row))
        return QStringLiteral("'%1' with '%2': %3").arg(converted, pattern, db.lastError());
    if (row.value(1) != QLatin1String("t"))
        return QStringLiteral("'%1' with '%2' gave %3, expected %4").arg(converted, pattern, row.value(0), expected);
    return {};
}

}  // namespace

TEST(DatePostgresRoundTrip, OneSamplePerLayoutUnderBothLocales)
{
    REQUIRE_PG(pg);
    PgProbe db(pg);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db.exec(QStringLiteral("set timezone = 'UTC'")));
    for (const LocaleSettings& locale : {testlocales::enUS(), testlocales::german()}) {
        ScopedLocaleSettings scoped(locale);
        TPostgresDateFormatParser parser;
        for (bool keepZone : {false, true}) {
            parser.NoTimeZone = !keepZone;
            for (const DateSample& s : kDateSamples) {
                const QString layout = QString::fromUtf8(s.layout);
                const QString format = parser.TranslateFormat(layout);  // what the user picks
                QString expected = QString::fromUtf8(s.expected);
                // With the zone kept, +08:00 (and +0800) values are eight hours ahead of UTC.
                if (keepZone && layout.contains(QLatin1String("TZR")))
                    expected += QLatin1String("+08");
                const QString error = roundTrip(db, parser, QString::fromUtf8(s.value), format, expected, s.kind);
                EXPECT_TRUE(error.isEmpty()) << s.layout << (keepZone ? " (zone kept): " : ": ") << error.toStdString()
                                             << " [" << locale.languageName.toStdString() << "]";
            }
        }
    }
}

TEST(DatePostgresRoundTrip, LocalWordsAndMends)
{
    REQUIRE_PG(pg);
    PgProbe db(pg);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db.exec(QStringLiteral("set timezone = 'UTC'")));
    const struct {
        LocaleSettings locale;
        const char* value;
        const char* expected;
        char kind;
    } cases[] = {
        {testlocales::german(), "15 Mai 2020", "2020-05-15 00:00:00", 'd'},
        {testlocales::german(), "Okt 15, 2020", "2020-10-15 00:00:00", 'd'},
        {testlocales::german(), "15-Dez-20", "2020-12-15 00:00:00", 'd'},
        // Month names written out, as the sheet shows them under "mmmm d, yyyy".
        {testlocales::enUS(), "March 15, 2023", "2023-03-15 00:00:00", 'd'},
        {testlocales::enUS(), "15 September 2020", "2020-09-15 00:00:00", 'd'},
        {testlocales::german(), "15 Oktober 2020", "2020-10-15 00:00:00", 'd'},
        {testlocales::german(), "Juni 15, 2020", "2020-06-15 00:00:00", 'd'},
        {testlocales::chineseAmPm(), "2020/01/15 下午 10:04:05", "2020-01-15 22:04:05", 'd'},
        {testlocales::chineseAmPm(), "2020-01-15 上午 10:04:05", "2020-01-15 10:04:05", 'd'},
        {testlocales::enUS(), "2020-01-05T13:34:56", "2020-01-05 13:34:56", 'd'},  // no offset at all
        {testlocales::enUS(), "ISODate(\"2020-01-05T13:04:05.678\")", "2020-01-05 13:04:05.678", 'd'},
    };
    for (const auto& c : cases) {
        ScopedLocaleSettings scoped(c.locale);
        TPostgresDateFormatParser parser;
        const QString value = QString::fromUtf8(c.value);
        const QString format = parser.DetectFormat(value);
        const QString error = roundTrip(db, parser, value, format, QString::fromUtf8(c.expected), c.kind);
        EXPECT_TRUE(error.isEmpty()) << c.value << " as " << format.toStdString() << ": " << error.toStdString();
    }
}

// Serials and zone offsets written into date, time, timestamp and timestamptz columns the way
// the SQL text generator writes them: to_timestamp(value, pattern).
TEST(DatePostgresRoundTrip, SerialsAndOffsetsIntoColumns)
{
    REQUIRE_PG(pg);
    PgProbe db(pg);
    ASSERT_TRUE(db.ok());
    // A session zone other than UTC shows whether an offset is applied or dropped.
    ASSERT_TRUE(db.exec(QStringLiteral("set timezone = 'Asia/Tokyo'")));
    ASSERT_TRUE(db.exec(QStringLiteral("create temp table dates_rt (d date, t time, ts timestamp, tz timestamptz)")));
    ScopedLocaleSettings scoped(testlocales::german());
    TPostgresDateFormatParser parser;
    const struct {
        const char* value;
        const char* format;
        const char* column;
        bool keepZone;
        const char* expected;  // the column's text in the Tokyo session
    } cases[] = {
        {"43835", "EXCEL DATE", "d", false, "2020-01-05"},
        {"43835.5", "EXCEL DATETIME", "d", false, "2020-01-05"},
        {"43835,5", "EXCEL DATETIME", "ts", false, "2020-01-05 12:00:00"},
        {"43835", "EXCEL DATETIME", "ts", false, "2020-01-05 00:00:00"},
        {"0.75", "EXCEL TIME", "t", false, "18:00:00"},
        {"43835.25", "EXCEL DATETIME", "t", false, "06:00:00"},
        {"43835.5", "EXCEL DATETIME", "tz", false, "2020-01-05 12:00:00+09"},
        {"2020-01-05 12:00:00+08:00", "YYYY-MM-DD HH24:MI:SSTZR", "ts", false, "2020-01-05 12:00:00"},
        {"2020-01-05 12:00:00+08:00", "YYYY-MM-DD HH24:MI:SSTZR", "d", false, "2020-01-05"},
        {"2020-01-05 12:00:00+08:00", "YYYY-MM-DD HH24:MI:SSTZR", "t", false, "12:00:00"},
        {"2020-01-05 12:00:00+08:00", "YYYY-MM-DD HH24:MI:SSTZR", "tz", true, "2020-01-05 13:00:00+09"},
        {"2020-01-05 12:00:00-0530", "YYYY-MM-DD HH24:MI:SSTZR", "tz", true, "2020-01-06 02:30:00+09"},
        {"2020-01-05T12:00:00.123+08:00", "yyyy-mm-ddThh24:mi:ss.fffTZR", "tz", true, "2020-01-05 13:00:00.123+09"},
        {"0,75", "EXCEL TIME", "t", false, "18:00:00"},
        {"43835.75", "EXCEL TIME", "t", false, "18:00:00"},
        {"0.5", "EXCEL DATETIME", "ts", false, "1899-12-30 12:00:00"},
        {"ISODate(\"2020-01-05T12:00:00.250Z\")", "ISODATE", "tz", true, "2020-01-05 21:00:00.25+09"},
        {"2020-01-05T12:00:00Z", "YYYY-MM-DD\"T\"HH24:MI:SSZ", "tz", true, "2020-01-05 21:00:00+09"},
        {"Sun Jan 05 2020 12:00:00 GMT+0800", "DY MON DD YYYY HH24:MI:SS GM\"T\"TZR", "tz", true, "2020-01-05 13:00:00+09"},
        {"Sun, 05 Jan 2020 12:00:00 -0100", "DY, DD MON YYYY HH24:MI:SS TZR", "tz", true, "2020-01-05 22:00:00+09"},
        {"2020-01-05 12:00:00.1234567 +08:00", "YYYY-MM-DD HH24:MI:SS.US TZR", "tz", true, "2020-01-05 13:00:00.123456+09"},
        // Without an offset in the value the session's zone applies, as for a dropped offset.
        {"2020-01-05 12:00:00", "YYYY-MM-DD HH24:MI:SSTZR", "tz", true, "2020-01-05 12:00:00+09"},
    };
    for (const auto& c : cases) {
        parser.NoTimeZone = !c.keepZone;
        const QString format = QString::fromUtf8(c.format);
        const QString value = parser.ConvertValue(QString::fromUtf8(c.value), format);
        const QString pattern = parser.GetDatabaseFormat(format);
        const QString column = QString::fromLatin1(c.column);
        ASSERT_TRUE(db.exec(QStringLiteral("delete from dates_rt")));
        QStringList row;
        const bool inserted = db.exec(QStringLiteral("insert into dates_rt (%1) values (to_timestamp($1, $2))").arg(column),
                                      {value, pattern});
        ASSERT_TRUE(inserted) << c.value << " -> " << value.toStdString() << " with " << pattern.toStdString() << ": "
                              << db.lastError().toStdString();
        ASSERT_TRUE(db.exec(QStringLiteral("select %1::text from dates_rt").arg(column), {}, &row));
        EXPECT_EQ(row.value(0), QString::fromUtf8(c.expected)) << c.value << " into " << c.column;
    }
}

// The strict reading against the server's own: for well-formed values the server's
// to_timestamp (UTC session) is the oracle; where it is lenient, we refuse what it guesses.
TEST(DatePostgresRoundTrip, StrictReadingAgreesWithTheServer)
{
    REQUIRE_PG(pg);
    PgProbe db(pg);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db.exec(QStringLiteral("set timezone = 'UTC'")));
    ScopedLocaleSettings scoped(testlocales::enUS());
    TPostgresDateFormatParser parser;
    const struct {
        const char* value;
        const char* pattern;
        bool serverOnly;  // the server reads it, we refuse it
        const char* trap;
    } cases[] = {
        {"20230315", "YYYYMMDD", false, "digits without separators"},
        {"15/03/2023 07:30 PM", "DD/MM/YYYY HH12:MI AM", false, "12-hour clock"},
        {"15/03/2023 12:05 AM", "DD/MM/YYYY HH12:MI AM", false, "12 AM"},
        {"15/03/2023 12:05 PM", "DD/MM/YYYY HH12:MI AM", false, "12 PM"},
        {"Mar 15, 2023", "Mon DD, YYYY", false, "month name"},
        {"MARCH 15, 2023", "MONTH DD, YYYY", false, "month name written out"},
        {"Wed, 15 Mar 2023", "DY, DD MON YYYY", false, "day name"},
        {"15.03.2023 07:30:05", "DD.MM.YYYY HH24:MI:SS", false, "German time stamp"},
        {"2023-03-15 07:30:05.123456", "YYYY-MM-DD HH24:MI:SS.US", false, "microseconds"},
        {"2023-03-15 07:30:05.5", "YYYY-MM-DD HH24:MI:SS.MS", false, "tenths under MS"},
        {"2023-03-15T07:30:05", "YYYY-MM-DD\"T\"HH24:MI:SS", false, "quoted T"},
        {"15-MAR-23", "DD-MON-YY", false, "two-digit year"},
        {"70-01-01", "YY-MM-DD", false, "two-digit year 70"},
        {"29-12-31", "YY-MM-DD", false, "two-digit year 29"},
        {"2024-02-29", "YYYY-MM-DD", false, "leap day"},
        {"2023-03-15 07:30:00 +05:30", "YYYY-MM-DD HH24:MI:SS TZH:TZM", false, "offset applied"},
        {"2023-03-15 07:30:00 -03", "YYYY-MM-DD HH24:MI:SS TZH", false, "offset in hours"},
        {"202303", "YYYYMM", false, "a month of a year"},
        {"2023-03-15", "YYYY-MM-DD HH24:MI:SS", false, "a date alone under a time stamp layout"},
        {"2023-03-15 07:30", "YYYY-MM-DD HH24:MI:SS", false, "seconds left out"},
        // The server's lenient readings that must not become data.
        {"18:00", "YYYY-MM-DD HH24:MI:SS", true, "a time read as the year 18"},
        {"2023-03-15 07:30:00", "YYYY-MM-DD", true, "a time dropped"},
        {"15/03/2023", "DD.MM.YYYY", true, "another separator"},
    };
    for (const auto& c : cases) {
        const QString value = QString::fromUtf8(c.value);
        const QString pattern = QString::fromUtf8(c.pattern);
        TDateTimeValue v;
        QString why;
        const bool ours = parser.TryParseDateTime(value, pattern, v, &why);
        QStringList row;
        const bool server = db.exec(QStringLiteral("select to_timestamp($1, $2)::text"), {value, pattern}, &row);
        if (c.serverOnly) {
            EXPECT_FALSE(ours) << c.trap;
            EXPECT_TRUE(why.contains(value) && why.contains(pattern)) << why.toStdString();
            continue;
        }
        ASSERT_TRUE(ours) << c.trap << ": " << why.toStdString();
        ASSERT_TRUE(server) << c.trap << ": " << db.lastError().toStdString();
        v.HasTime = true;
        QString iso;
        v.AppendIsoTimestamp(iso, true);
        QStringList same;
        ASSERT_TRUE(db.exec(QStringLiteral("select $1::timestamptz = to_timestamp($2, $3)"), {iso, value, pattern}, &same));
        EXPECT_EQ(same.value(0), QStringLiteral("t")) << c.trap << ": ours " << iso.toStdString() << ", server "
                                                      << row.value(0).toStdString();
    }
    // Two-digit years 30 to 69: the server takes the year nearest to 2020, a spreadsheet (and
    // so this reader) 19xx.
    for (const auto& [value, ours, server] : {std::tuple{"30-01-01", "1930-01-01", "2030-01-01"},
                                              std::tuple{"69-12-31", "1969-12-31", "2069-12-31"}}) {
        TDateTimeValue v;
        ASSERT_TRUE(parser.TryParseDateTime(QString::fromLatin1(value), QStringLiteral("YY-MM-DD"), v, nullptr)) << value;
        QString iso;
        v.AppendIso(iso);
        EXPECT_EQ(iso, QString::fromLatin1(ours));
        QStringList row;
        ASSERT_TRUE(db.exec(QStringLiteral("select to_timestamp($1, 'YY-MM-DD')::date::text"), {QString::fromLatin1(value)}, &row));
        EXPECT_EQ(row.value(0), QString::fromLatin1(server));
    }
}

// A fraction past the microsecond, read as the server reads the same text into a field of each
// type: its rounding (the fraction as a double, a tie to the even microsecond) and a fraction
// that rounds up to midnight, which ends the day as written (24:00:00) instead of moving the
// date. What a field is sent is what the writers send: the date, the time of day, or both.
TEST(DatePostgresRoundTrip, FractionsRoundAsTheServerReadsTheSameText)
{
    REQUIRE_PG(pg);
    PgProbe db(pg);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db.exec(QStringLiteral("set timezone = 'UTC'")));
    ScopedLocaleSettings scoped(testlocales::enUS());
    TPostgresDateFormatParser parser;
    const struct {
        const char* text;
        const char* format;
    } cases[] = {
        {"2023-12-31T23:59:59.9999999", "detect per record"},
        {"2023-12-31 23:59:59.9999999", "detect per record"},
        {"2023-03-15 23:59:59.9999995", "detect per record"},
        {"2023-03-15 23:59:59.99999949", "detect per record"},
        {"9999-12-31T23:59:59.9999999", "detect per record"},
        {"2024-02-28T23:59:59.999999999", "detect per record"},
        {"2023-12-31T23:59:59.9999999+05:30", "detect per record"},
        {"2023-12-31 23:59:59.9999995Z", "detect per record"},
        {"20231231T235959.9999999", "detect per record"},
        {"2023-03-15 07:30:00.0000025", "detect per record"},
        {"2023-03-15 07:30:00.0000035", "detect per record"},
        {"2023-03-15 07:30:00.0000005", "detect per record"},
        {"2023-03-15T07:30:00.000000500", "detect per record"},
        {"2023-03-15 07:30:00.1234565", "detect per record"},
        {"2023-03-15 07:30:00.5000005", "detect per record"},
        {"2023-03-15 07:30:59.9999999", "detect per record"},
        {"2023-03-15 07:30:00.1234565", "YYYY-MM-DD HH24:MI:SS.US"},
        {"23:59:59.9999999", "HH24:MI:SS.US"},
        {"07:30:00.0000025", "HH24:MI:SS.US"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        TDateTimeValue v;
        QString why;
        ASSERT_TRUE(parser.TryParseDateTime(text, QString::fromUtf8(c.format), v, &why)) << c.text << ": " << why.toStdString();
        for (const char* type : {"date", "time", "timestamp", "timestamptz"}) {
            const QLatin1String t(type);
            // What the field is sent (a date field needs a date; a timestamp field takes no offset).
            if ((t != QLatin1String("time") && !v.HasDate) || (t == QLatin1String("timestamp") && v.HasOffset))
                continue;
            QString ours;
            if (t == QLatin1String("date")) {
                char buf[TDateTimeValue::IsoSize];
                ours = QLatin1String(buf, v.WriteIsoDate(buf));
            } else if (t == QLatin1String("time")) {
                v.AppendIsoTime(ours);
            } else {
                v.AppendIsoTimestamp(ours, t == QLatin1String("timestamptz"));
            }
            const QString sql = QStringLiteral("select $1::%1::text, $2::%1::text").arg(t);
            QStringList row;
            // The server's time input refuses the T of a date-time: its blank form then (it
            // reads the basic form in neither).
            if (!db.exec(sql, {ours, text}, &row) && t == QLatin1String("time") &&
                !db.exec(sql, {ours, QString(text).replace(u'T', u' ')}, &row) && text.indexOf(u'-') < 0)
                continue;
            ASSERT_EQ(row.size(), 2) << c.text << " as " << type << " (ours " << ours.toStdString()
                                     << "): " << db.lastError().toStdString();
            EXPECT_EQ(row.value(0).toStdString(), row.value(1).toStdString())
                << c.text << " into a " << type << " field (sent " << ours.toStdString() << ")";
        }
    }
}
