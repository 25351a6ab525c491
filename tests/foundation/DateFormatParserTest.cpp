/*
 * Checks how date layouts are listed, translated, detected for a column of samples and applied to
 * single values, in the base parser and in the PostgreSQL one. Detection gives a layout name,
 * GetDatabaseFormat turns that name into the server's pattern, and ConvertValue brings the value
 * into the form that pattern reads, so the two must agree for the same layout. Both depend on
 * NoTimeZone, which the tests switch on one and the same parser between calls. Values with local
 * month names, day names or AM/PM words also depend on the locale, which the tests set for a block
 * and build the parser inside.
 */
#include "foundation/UDateFormatParser.h"
#include "foundation/UPostgresDateFormatParser.h"
#include "foundation/URttiUtil.h"
#include "platform/Exceptions.h"

#include "TestLocales.h"

#include <gtest/gtest.h>

namespace {

// Puts the values in column 1 behind a filler in column 0, so the tests ask for column 1 and index
// 2 lies beyond the row.
TSampleRows column(std::initializer_list<const char*> values)
{
    TSampleRows rows;
    for (const char* v : values)
        rows << QStringList{QStringLiteral("x"), QString::fromUtf8(v)};
    return rows;
}

}  // namespace

TEST(DateFormatParser, FormatListsAndTranslatedNames)
{
    TDateFormatParser base;
    EXPECT_EQ(base.FormatList().size(), 100);  // the two choices that are no layout, then 98 layouts
    EXPECT_EQ(base.FormatList().first(), QStringLiteral("Auto Detect"));
    EXPECT_EQ(base.FormatList().at(1), QStringLiteral("detect per record"));
    EXPECT_EQ(base.DefaultFormat(), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));

    TPostgresDateFormatParser pg;
    // 100 names less the eight that coincide, plus the three they become, leaves 95.
    EXPECT_EQ(pg.FormatList().size(), 95);  // eight names share three translated ones
    EXPECT_EQ(pg.DefaultFormat(), QStringLiteral("YYYY-MM-DD HH24:MI:SS"));
    // Translation loses detail, so the way back must settle on one name: both ".f" and ".fff"
    // become ".MS", and ".MS" leads back to ".fff". The lookup ignores case, and an unknown name
    // comes back as it was given.
    EXPECT_EQ(pg.DetectorNameOf(QStringLiteral("YYYY-MM-DD HH24:MI:SS.MS")), QStringLiteral("yyyy-mm-dd hh24:mi:ss.fff"));
    EXPECT_EQ(pg.DetectorNameOf(QStringLiteral("yyyy-mm-dd hh24:mi:ss.us")), QStringLiteral("yyyy-mm-dd hh24:mi:ss.fffffffff"));
    EXPECT_EQ(pg.DetectorNameOf(QStringLiteral("EXCEL DATE")), QStringLiteral("Excel Date"));
    EXPECT_EQ(pg.DetectorNameOf(QStringLiteral("no such")), QStringLiteral("no such"));

    const struct {
        const char* name;
        const char* translated;
    } cases[] = {
        {"yyyy-mm-ddThh24:mi:ss.fffTZR", "YYYY-MM-DD\"T\"HH24:MI:SS.MSTZR"},
        {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", "YYYY-MM-DD HH24:MI:SS.US TZR"},
        {"yyyy-mm-dd hh24:mi:ss.f", "YYYY-MM-DD HH24:MI:SS.MS"},
        {"Excel DateTime", "EXCEL DATETIME"},
        {"Excel Time", "EXCEL TIME"},
        {"Cannot Detect", "CANNOT DETECT"},
        {"dy mon dd yyyy hh24:mi:ss GMTTZR", "DY MON DD YYYY HH24:MI:SS GM\"T\"TZR"},
    };
    // Names are put in upper case, and a literal T is quoted so that the server does not read it
    // as part of a pattern. Fractions of up to three digits become MS, longer ones US. The T of
    // "EXCEL DATETIME" and of "TZR" stays bare.
    for (const auto& c : cases)
        EXPECT_EQ(pg.TranslateFormat(QString::fromUtf8(c.name)), QString::fromUtf8(c.translated)) << c.name;
}

TEST(DateFormatParser, PostgresPatterns)
{
    TPostgresDateFormatParser pg;
    const struct {
        const char* stored;
        const char* dropZone;  // column without time zone
        const char* keepZone;  // column with time zone
    } cases[] = {
        // The serial layouts keep their plain patterns (never a quoted T).
        {"EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS", "YYYY-MM-DD HH24:MI:SS"},
        {"Excel Date", "YYYY-MM-DD", "YYYY-MM-DD"},
        {"EXCEL TIME", "HH24:MI:SS", "HH24:MI:SS"},
        {"YYYY-MM-DD HH24:MI:SSTZR", "YYYY-MM-DD HH24:MI:SS", "YYYY-MM-DD HH24:MI:SSTZH:TZM"},
        {"YYYY-MM-DD HH24:MI:SS.US TZR", "YYYY-MM-DD HH24:MI:SS.US", "YYYY-MM-DD HH24:MI:SS.US TZH:TZM"},
        {"ISODATE", "YYYY-MM-DD\"T\"HH24:MI:SS.MS", "YYYY-MM-DD\"T\"HH24:MI:SS.MSTZH:TZM"},
        {"YYYY-MM-DD\"T\"HH24:MI:SS.MS", "YYYY-MM-DD\"\"T\"\"HH24:MI:SS.MS", "YYYY-MM-DD\"\"T\"\"HH24:MI:SS.MS"},
        {"YYYY-MM-DD HH24:MI:SSZ", "YYYY-MM-DD HH24:MI:SSZ", "YYYY-MM-DD HH24:MI:SSTZH:TZM"},
        {"DD/MM/YYYY", "DD/MM/YYYY", "DD/MM/YYYY"},
    };
    // One parser serves both modes, so the flag has to be read at each call and not kept from the
    // first. Without a zone in the column TZR is dropped, otherwise it becomes the offset fields
    // TZH:TZM. ISODATE names no zone itself, yet gets the offset fields when the zone is kept.
    for (const auto& c : cases) {
        pg.NoTimeZone = true;
        EXPECT_EQ(pg.GetDatabaseFormat(QString::fromUtf8(c.stored)), QString::fromUtf8(c.dropZone)) << c.stored;
        pg.NoTimeZone = false;
        EXPECT_EQ(pg.GetDatabaseFormat(QString::fromUtf8(c.stored)), QString::fromUtf8(c.keepZone)) << c.stored;
    }
    // The base parser has no database of its own and hands the name back unchanged.
    TDateFormatParser base;
    EXPECT_EQ(base.GetDatabaseFormat(QStringLiteral("Excel Date")), QStringLiteral("Excel Date"));
}

// A column's layout is one that every sample fits; without one, each value is read by itself.
TEST(DateFormatParser, ColumnDetection)
{
    TPostgresDateFormatParser pg;
    // Kept apart from the per-record choice because the two stand for different outcomes: the
    // default is for a column with nothing to look at, the other for samples that share no layout.
    const QString def = pg.DefaultFormat();
    const QString perRecord = QStringLiteral("detect per record");
    const struct {
        std::initializer_list<const char*> values;
        QString loose;
        QString strict;
        const char* trap;
    } cases[] = {
        {{"01/02/2020", "03/04/2020"}, "MM/DD/YYYY", "MM/DD/YYYY", "both orders fit: month first"},
        {{"01/02/2020", "13/04/2020"}, "DD/MM/YYYY", "DD/MM/YYYY", "the second value decides"},
        {{"05/03/2023", "06/03/2023", "31/12/1999", "07/03/2023"}, "DD/MM/YYYY", "DD/MM/YYYY",
         "one day-first value among many decides"},
        {{"3/15/2023", "05/03/2023"}, "MM/DD/YYYY", "MM/DD/YYYY", "one month-first value decides"},
        {{"05/03/2023", "31/12/1999", "12/31/1999"}, perRecord, "CANNOT DETECT", "both orders in one column"},
        {{"N/A", "", "2020-01-05", "null"}, "YYYY-MM-DD", "CANNOT DETECT", "null texts are no samples (strict: N/A is)"},
        {{"n/a"}, perRecord, "CANNOT DETECT", "no sample at all"},
        {{"abc", "x y"}, perRecord, "CANNOT DETECT", "values that are no dates"},
        {{"2020-01-05", "abc"}, perRecord, "CANNOT DETECT", "one value that is no date"},
        {{"2020-01-05", "2020-01-05 13:04:05"}, perRecord, "CANNOT DETECT", "dates and time stamps mixed"},
        {{"43835", "43836"}, "EXCEL DATE", "EXCEL DATE", "serial numbers"},
        {{"2020-02-30"}, perRecord, "CANNOT DETECT", "the shape fits, the day does not exist"},
        {{"18:00", "6:00"}, "HH24:MI", "HH24:MI", "time of day"},
        {{"6:00 PM", "11:30 AM"}, "HH:MI AM", "HH:MI AM", "12-hour time"},
        {{"Jan 5 2020 22:30"}, perRecord, "CANNOT DETECT", "the pattern fits a layout with AM/PM, the value has none"},
        {{" 2020-01-05 "}, "YYYY-MM-DD", "YYYY-MM-DD", "blanks around a value"},
        {{"2020-01-05 13:04:05.1", "2020-01-05 13:04:05.123"}, "YYYY-MM-DD HH24:MI:SS.MS", "YYYY-MM-DD HH24:MI:SS.MS",
         "fractions of one to three digits"},
        {{"20200105", "20200106"}, "YYYYMMDD", "YYYYMMDD", "eight digits stay dates, not the basic form"},
        {{"20200105T1304", "20200105T130405Z"}, "YYYYMMDD\"T\"HH24MISS.USTZR", "YYYYMMDD\"T\"HH24MISS.USTZR", "the basic form"},
        {{"12345678", "87654321"}, perRecord, "CANNOT DETECT", "eight-digit numbers are no dates"},
        {{"2020-005", "2020-366"}, "YYYY-DDD", "YYYY-DDD", "ordinal dates"},
        {{"2020-005", "2021-366"}, perRecord, "CANNOT DETECT", "day 366 of a common year"},
    };
    // The loose and the strict call see the same rows. They differ in what they answer without a
    // common layout, "detect per record" against "CANNOT DETECT", and in "N/A", which only the
    // loose one passes over. In the second case 13 cannot be a month, so month first is ruled out
    // for the whole column, although "01/02/2020" alone would fit it.
    for (const auto& c : cases) {
        const TSampleRows rows = column(c.values);
        EXPECT_EQ(pg.DetectColumnFormat(rows, 1), c.loose) << c.trap;
        EXPECT_EQ(pg.DetectColumnFormatStrict(rows, 1), c.strict) << c.trap;
        // Whatever a column gets, every sample that is a date reads under it.
        if (c.loose == perRecord)
            continue;
        // Detection and reading must agree: a layout proposed for a column that then refused one
        // of its own samples would make the load fail on that row.
        TDateTimeValue v;
        for (const char* text : c.values) {
            const QString value = QString::fromUtf8(text);
            // Leaves out the texts that the loose detection does not count as samples, since they
            // are not dates and would not parse.
            if (value.trimmed().isEmpty() || value.compare(QLatin1String("n/a"), Qt::CaseInsensitive) == 0 ||
                value == QLatin1String("null"))
                continue;
            EXPECT_TRUE(pg.TryParseDateTime(value, c.loose, v)) << c.trap << ": " << text;
        }
    }
    // No rows at all gives the default, whereas rows without a usable value give "detect per
    // record" above. The strict call makes no such difference.
    EXPECT_EQ(pg.DetectColumnFormat({}, 0), def);
    EXPECT_EQ(pg.DetectColumnFormatStrict({}, 0), QStringLiteral("CANNOT DETECT"));
    EXPECT_EQ(pg.DetectColumnFormat(column({"2020-01-05"}), 2), def);  // beyond the first row
    // A later row shorter than the column counts as an empty value.
    TSampleRows ragged{{"a", "01/02/2020"}, {"b"}, {"c", "13/02/2020"}};
    // The short second row neither ends the scan nor spoils the result: the third row is still
    // read, and its 13 decides for day first, in the strict call too.
    EXPECT_EQ(pg.DetectColumnFormat(ragged, 1), QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(pg.DetectColumnFormatStrict(ragged, 1), QStringLiteral("DD/MM/YYYY"));
    // A single value that fits no layout gets the default, not "detect per record" as a column
    // would.
    EXPECT_EQ(pg.DetectFormat(QStringLiteral("nothing")), def);
    EXPECT_EQ(pg.DetectFormat(QStringLiteral("15/01/2020")), QStringLiteral("DD/MM/YYYY"));
}

TEST(DateFormatParser, ExcelSerials)
{
    // A time separator other than ":" must not reach the database text.
    LocaleSettings dotTime = testlocales::german();
    // Only the separator is changed; the rest stays German, with its decimal comma. Output built
    // with the locale's time separator would read 12.00.00 and fail the comparison.
    dotTime.timeSeparator = u'.';
    for (const LocaleSettings& locale : {testlocales::enUS(), dotTime}) {
        // Sets the locale for this round only and puts the former one back at its end, so the next
        // round and the other tests are not affected.
        ScopedLocaleSettings scoped(locale);
        TPostgresDateFormatParser pg;
        const struct {
            const char* value;
            const char* format;
            const char* out;
        } cases[] = {
            {"367", "EXCEL DATE", "1901-01-01"},
            {"0.5", "EXCEL TIME", "12:00:00"},
            {"1.25", "EXCEL DATETIME", "1899-12-31 06:00:00"},
            {"367,25", "EXCEL DATETIME", "1901-01-01 06:00:00"},  // either decimal separator
            {"367.25", "EXCEL DATE", "1901-01-01 06:00:00"},      // a fraction gives a date-time
            {"43835.999999999", "EXCEL DATETIME", "2020-01-06 00:00:00"},
            {"43835.75", "detect per record", "2020-01-05 18:00:00"},
            {"0,25", "Excel Time", "06:00:00"},
            {"43835.25", "EXCEL TIME", "06:00:00"},              // a time pattern takes the time of day
            {"0.5", "EXCEL DATETIME", "1899-12-30 12:00:00"},   // a date pattern never gets a bare time
            {"0", "EXCEL DATE", "1899-12-30"},
        };
        // Serials count days from 1899-12-30, and the fraction is the part of the day: 367 is
        // 1901-01-01 and .25 is 06:00:00. 43835.999999999 lies less than a millisecond before
        // midnight and is rounded into the next day, so the date has to carry over along with the
        // time.
        for (const auto& c : cases)
            EXPECT_EQ(pg.ConvertValue(QString::fromUtf8(c.value), QString::fromUtf8(c.format)), QString::fromUtf8(c.out))
                << c.value << " " << c.format;
        // Refused under both locales: text after the digits, two different separators in one
        // number, and a day count far beyond the year 9999.
        EXPECT_THROW(pg.ConvertValue(QStringLiteral("12a"), QStringLiteral("EXCEL DATE")), EConvertError);
        EXPECT_THROW(pg.ConvertValue(QStringLiteral("1.234,5"), QStringLiteral("EXCEL DATE")), EConvertError);
        EXPECT_THROW(pg.ConvertValue(QStringLiteral("99999999"), QStringLiteral("EXCEL DATE")), EConvertError);
        // An empty value stays empty instead of being read as serial 0, which would give
        // 1899-12-30.
        EXPECT_EQ(pg.ConvertValue(QString(), QStringLiteral("EXCEL DATE")), QString());
    }
}

TEST(DateFormatParser, PostgresValueAdjustment)
{
    // Fixed so that the results do not hang on the locale of the machine running the tests.
    ScopedLocaleSettings scoped(testlocales::enUS());
    TPostgresDateFormatParser pg;
    const struct {
        const char* value;
        const char* format;
        const char* dropZone;
        const char* keepZone;
    } cases[] = {
        {"2020-01-05 12:00:00+08:00", "YYYY-MM-DD HH24:MI:SSTZR", "2020-01-05 12:00:00", "2020-01-05 12:00:00+08:00"},
        {"2020-01-05 12:00:00-0530", "YYYY-MM-DD HH24:MI:SSTZR", "2020-01-05 12:00:00", "2020-01-05 12:00:00-05:30"},
        {"2020-01-05 12:00:00.1234567 +8", "yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2020-01-05 12:00:00.123456",
         "2020-01-05 12:00:00.123456 +08:00"},
        // Digits that run on from the time are no offset.
        {"2020-01-05T12:34:56", "YYYY-MM-DD\"T\"HH24:MI:SSTZR", "2020-01-05T12:34:56", "2020-01-05T12:34:56"},
        {"ISODate(\"2020-01-05T12:00:00.123Z\")", "ISODATE", "2020-01-05T12:00:00.123Z", "2020-01-05T12:00:00.123+00:00"},
        {"ISODate(\"2020-01-05T12:00:00.123\")", "ISODATE", "2020-01-05T12:00:00.123", "2020-01-05T12:00:00.123"},
        {"isodate(\"2020-01-05T12:00:00.123+01:00\")", "ISODATE", "2020-01-05T12:00:00.123", "2020-01-05T12:00:00.123+01:00"},
        {"2020-01-05T12:00:00Z", "YYYY-MM-DD\"T\"HH24:MI:SSZ", "2020-01-05T12:00:00Z", "2020-01-05T12:00:00+00:00"},
        {"2020-01-05 12:00:00.123456789", "YYYY-MM-DD HH24:MI:SS.US", "2020-01-05 12:00:00.123456", "2020-01-05 12:00:00.123456"},
        {"2020-01-05", "Auto Detect", "2020-01-05", "2020-01-05"},
        {"whatever+08:00", "Auto Detect", "whatever+08:00", "whatever+08:00"},
    };
    // Offsets are written out in full when kept: "-0530" becomes "-05:30", "+8" becomes "+08:00"
    // and Z becomes "+00:00". When the zone is dropped the numeric offset goes, while a Z stays.
    // Fractions are cut to six digits, not rounded: .123456789 gives .123456, where rounding would
    // give .123457. The ISODate wrapper and its quotes are removed in both modes, and "Auto
    // Detect" leaves the value as it is.
    for (const auto& c : cases) {
        pg.NoTimeZone = true;
        EXPECT_EQ(pg.ConvertValue(QString::fromUtf8(c.value), QString::fromUtf8(c.format)), QString::fromUtf8(c.dropZone))
            << c.value;
        pg.NoTimeZone = false;
        EXPECT_EQ(pg.ConvertValue(QString::fromUtf8(c.value), QString::fromUtf8(c.format)), QString::fromUtf8(c.keepZone))
            << c.value;
    }
}

TEST(DateFormatParser, LocalWordsBecomeEnglish)
{
    {
        ScopedLocaleSettings scoped(testlocales::german());
        TPostgresDateFormatParser pg;
        // The translated names are the English short forms in lower case; the day and the year
        // around them are untouched.
        EXPECT_EQ(pg.ConvertValue(QStringLiteral("15 Mai 2020"), QStringLiteral("DD MON YYYY")), QStringLiteral("15 may 2020"));
        // Each value on its own: read strictly, written as ISO text.
        EXPECT_EQ(pg.ConvertValue(QStringLiteral("Mrz 15, 2020"), QStringLiteral("detect per record")),
                  QStringLiteral("2020-03-15"));
        // ConvertValue has already written such a value as ISO text, so there is no pattern to
        // hand to the server.
        EXPECT_EQ(pg.GetDatabaseFormat(QStringLiteral("detect per record")), QString());
        // A layout with DY has its day name translated as well: "Mo" becomes "mon" beside the
        // month.
        EXPECT_EQ(pg.ConvertValue(QStringLiteral("Mo, 06 Jan 2020"), QStringLiteral("DY, DD MON YYYY")),
                  QStringLiteral("mon, 06 jan 2020"));
        // A layout without month names leaves the value alone.
        EXPECT_EQ(pg.ConvertValue(QStringLiteral("Mai"), QStringLiteral("YYYY-MM-DD")), QStringLiteral("Mai"));
        // Once a layout is known to carry local names, later values are translated without a check,
        // until the cache is cleared.
        pg.ConvertValue(QStringLiteral("15 Mai 2020"), QStringLiteral("DD MON YYYY"));
        // After this the parser has to find out anew that the layout carries local names, and
        // "Okt" below must still be translated.
        pg.ClearLocaleFormatCache();
        EXPECT_EQ(pg.ConvertValue(QStringLiteral("15 Okt 2020"), QStringLiteral("DD MON YYYY")), QStringLiteral("15 oct 2020"));
    }
    {
        ScopedLocaleSettings scoped(testlocales::chineseAmPm());
        TPostgresDateFormatParser pg;
        // The designator is replaced where it stands, ahead of the time, and the digits keep their
        // 12-hour form because the pattern reads them with AM or PM.
        EXPECT_EQ(pg.ConvertValue(QStringLiteral("2020/01/15 下午 10:04:05"), QStringLiteral("YYYY/MM/DD AM HH:MI:SS")),
                  QStringLiteral("2020/01/15 PM 10:04:05"));
        // Asked of the parser's own translator, which therefore knows the designators of the
        // locale set above.
        EXPECT_TRUE(pg.Translator().HasLocalAmPm(QStringLiteral("上午 9:00")));
        EXPECT_EQ(pg.Translator().TranslateAmPm(QStringLiteral("上午 下午")), QStringLiteral("AM PM"));
    }
    // An empty designator never matches.
    TDateLocaleTranslator t(testlocales::german());
    // An empty string is contained in every text, so a plain search for the designator would
    // report a match in "10:00".
    EXPECT_FALSE(t.HasLocalAmPm(QStringLiteral("10:00")));
    EXPECT_TRUE(t.HasLocalMonthName(QStringLiteral("1. Dez 2020")));
    // Every name in the text is replaced, not just the first one found.
    EXPECT_EQ(t.TranslateMonthNames(QStringLiteral("Dez Jan")), QStringLiteral("dec jan"));
}

TEST(DateFormatParser, BaseParserLeavesValues)
{
    TDateFormatParser base;
    // The offset stays in the value: cutting it off or rewriting it is the PostgreSQL parser's
    // work.
    EXPECT_EQ(base.ConvertValue(QStringLiteral("2020-01-05 12:00:00+08:00"), QStringLiteral("yyyy-mm-dd hh24:mi:ssTZR")),
              QStringLiteral("2020-01-05 12:00:00+08:00"));
    // Serial numbers are converted by the base parser already, so they do not depend on the
    // database.
    EXPECT_EQ(base.ConvertValue(QStringLiteral("367"), QStringLiteral("Excel Date")), QStringLiteral("1901-01-01"));
    EXPECT_EQ(base.ConvertValue(QStringLiteral("2020-01-13 18:00:00+08:00"), QStringLiteral("detect per record")),
              QStringLiteral("2020-01-13 18:00:00+08:00"));
    // Read on its own, a 12-hour time is rewritten in 24-hour form with seconds. The time stamp
    // before it comes out just as it went in, offset included.
    EXPECT_EQ(base.ConvertValue(QStringLiteral("6:00 PM"), QStringLiteral("detect per record")), QStringLiteral("18:00:00"));
    // Reading per record takes the whole text or nothing: "18:00" would do, the word after it
    // raises the error.
    EXPECT_THROW(base.ConvertValue(QStringLiteral("18:00 Uhr"), QStringLiteral("detect per record")), EConvertError);
}

TEST(DateFormatParser, PostgresParserIsCreatedByName)
{
    // Creation by name finds only classes that have been registered, so this must come before the
    // call below.
    TPostgresDateFormatParser::RegisterClass();
    auto parser = TRttiUtil::CreateObjectAs<TDateFormatParser>(QStringLiteral("UPostgresDateFormatParser.TPostgresDateFormatParser"));
    // Stops the test here if nothing was created, since the next lines use the object.
    ASSERT_TRUE(parser);
    EXPECT_EQ(parser->className(), QStringLiteral("TPostgresDateFormatParser"));
    // The base parser returns a layout's name unchanged, so a real pattern shows that the derived
    // class was created.
    EXPECT_EQ(parser->GetDatabaseFormat(QStringLiteral("Excel DateTime")), QStringLiteral("YYYY-MM-DD HH24:MI:SS"));
}
