// Displayed texts of numbers under number formats: the worked examples, the traps of binary
// rounding, and a long table of what the spreadsheet application shows.
#include "spreadsheet/model/UCellFmtText.h"
#include "spreadsheet/model/UExcelMask.h"

#include "foundation/UDateTimeValue.h"
#include "foundation/UPostgresDateFormatParser.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <string>

namespace {

LocaleSettings germanLocale()
{
    LocaleSettings s = LocaleSettings::enUS();
    s.decimalSeparator = u',';
    s.thousandSeparator = u'.';
    s.dateSeparator = u'.';
    s.timeSeparator = u':';
    s.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    s.longTimeFormat = QStringLiteral("hh:nn:ss");
    s.timeAMString = QString();
    s.timePMString = QString();
    s.shortMonthNames = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    s.longMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    s.shortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    s.longDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    return s;
}

constexpr double kSecond = 1.0 / 86400;

struct BothLocales {
    double value;
    const char* format;
    const char* enUS;
    const char* german;
};

// Every worked example (with the application's text where it differs from a literal reading
// of the format), the mends, the printf traps and the general-number cases.
const BothLocales kAcceptance[] = {
    {3.14159, "0.00", "3.14", "3,14"},
    {2.5, "0", "3", "3"},
    {-2.5, "0", "-3", "-3"},
    {9876543.2, "#,##0", "9,876,543", "9.876.543"},
    {1234.5, "#,##0.00", "1,234.50", "1.234,50"},
    {-1234.5, "#,##0.00;(#,##0.00)", "(1,234.50)", "(1.234,50)"},
    {0.256, "0%", "26%", "26%"},
    {0.1234, "0.0%", "12.3%", "12,3%"},
    {9876543, "0,", "9877", "9877"},  // a trailing comma scales; it groups nothing
    {5, "000", "005", "005"},
    {-5, "000", "-005", "-005"},  // the sign goes in front of the padding
    {-0.5, "000.00", "-000.50", "-000,50"},
    {0.5, "#.##", ".5", ",5"},                  // "#" shows no leading zero, no trailing zero
    {0, "0.00;-0.00;0.00", "0.00", "0,00"},    // the zero section is formatted like the others
    {1.25, "# ?/?", "1 1/4", "1 1/4"},
    {98765, "0.00E+00", "9.88E+04", "9,88E+04"},
    {1234, "_(#,##0_)", " 1,234 ", " 1.234 "},
    {45000, "yyyy-mm-dd", "2023-03-15", "2023-03-15"},
    {45000, "m/d/yyyy", "3/15/2023", "3.15.2023"},  // "/" is the locale's date separator
    {45000, "d-mmm-yy", "15-Mar-23", "15-Mär-23"},
    {0.5, "h:mm AM/PM", "12:00 PM", "12:00 PM"},
    {0.75, "h:mm AM/PM", "6:00 PM", "6:00 PM"},
    {0, "h:mm AM/PM", "12:00 AM", "12:00 AM"},
    {1.5, "[h]:mm:ss", "36:00:00", "36:00:00"},
    {0.0000058, "hh:mm:ss.00", "00:00:00.50", "00:00:00,50"},
    {5, "\"Total: \"0", "Total: 5", "Total: 5"},
    {45000, "dd.mm.yyyy", "15.03.2023", "15.03.2023"},
    {59.999 * kSecond, "mm:ss.00", "01:00.00", "01:00,00"},
    {3599.9996 * kSecond, "h:mm:ss", "1:00:00", "1:00:00"},
    {2958466, "yyyy-mm-dd", "2958466", "2958466"},  // after 9999-12-31: the number
    {-1, "yyyy-mm-dd", "-1", "-1"},
    {-0.25, "h:mm", "-0.25", "-0,25"},
    // printf traps: binary rounding and banker's ties.
    {0.125, "0.00", "0.13", "0,13"},
    {2.675, "0.00", "2.68", "2,68"},
    {1.005, "0.00", "1.01", "1,01"},
    {0.5, "0", "1", "1"},
    {-0.5, "0", "-1", "-1"},
    // General number text.
    {1034.5, "General", "1034.5", "1034,5"},
    {0.1 + 0.2, "General", "0.3", "0,3"},
    {0.0001, "General", "0.0001", "0,0001"},
    {0.00005, "General", "5E-05", "5E-05"},  // the exponent always signed, two digits at least
    {1e15, "General", "1E+15", "1E+15"},
    {1.5e17, "General", "1.5E+17", "1,5E+17"},
    {-0.0, "General", "0", "0"},
    {-1234.5678, "general", "-1234.5678", "-1234,5678"},
    {123456789012345678.0, "General", "1.23456789012346E+17", "1,23456789012346E+17"},
    {999999999999999.4, "General", "999999999999999", "999999999999999"},
    {999999999999999.6, "General", "1E+15", "1E+15"},
    {1.0 / 3, "@", "0.333333333333333", "0,333333333333333"},
    // Built-in 45, 46 and 47.
    {15 * 60 * kSecond, "mm:ss", "15:00", "15:00"},
    {2.25, "[h]:mm:ss", "54:00:00", "54:00:00"},
    {75.3 * kSecond, "mm:ss.0", "01:15.3", "01:15,3"},
};

class MaskLocaleTest : public ::testing::Test {};

void checkAcceptance(const LocaleSettings& loc, bool german)
{
    for (const auto& c : kAcceptance) {
        const QString expected = QString::fromUtf8(german ? c.german : c.enUS);
        EXPECT_EQ(FormatNumberByMask(c.value, QString::fromUtf8(c.format), loc).toStdString(), expected.toStdString())
            << "value " << c.value << " format " << c.format << (german ? " (German)" : " (en-US)");
    }
}

TEST(ExcelMask, WorkedExamplesUnderEnUS)
{
    checkAcceptance(LocaleSettings::enUS(), false);
}

TEST(ExcelMask, WorkedExamplesUnderGermanLocale)
{
    checkAcceptance(germanLocale(), true);
}

TEST(ExcelMask, InjectedLocaleIsTheDefault)
{
    {
        ScopedLocaleSettings guard(germanLocale());
        EXPECT_EQ(FormatNumberByMask(1234.5, "#,##0.00"), "1.234,50");
        EXPECT_EQ(GeneralNumberText(0.5), "0,5");
    }
    ScopedLocaleSettings guard(LocaleSettings::enUS());
    EXPECT_EQ(FormatNumberByMask(1234.5, "#,##0.00"), "1,234.50");
}

// A German process locale (decimal comma) changes nothing: no digit comes from the C library's
// locale-dependent formatting. The locale is compiled into a temporary folder when the
// machine has none.
TEST(ExcelMask, ProcessLocaleDoesNotMatter)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    QTemporaryDir dir;
    const QByteArray oldLocPath = qgetenv("LOCPATH");
    bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (!switched && dir.isValid()) {
        QProcess::execute(QStringLiteral("localedef"), {"-i", "de_DE", "-f", "UTF-8", dir.filePath("de_DE.UTF-8")});
        qputenv("LOCPATH", dir.path().toLocal8Bit());
        switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    if (!switched) {
        qputenv("LOCPATH", oldLocPath);
        GTEST_SKIP() << "no de_DE.UTF-8 locale and localedef could not make one";
    }
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    checkAcceptance(LocaleSettings::enUS(), false);
    checkAcceptance(germanLocale(), true);
    std::setlocale(LC_ALL, saved.c_str());
    if (oldLocPath.isEmpty())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", oldLocPath);
}

TEST(ExcelMask, Date1904ShiftsDatesButNotTimes)
{
    const LocaleSettings loc = LocaleSettings::enUS();
    TExcelMask date("yyyy-mm-dd");
    EXPECT_EQ(date.FormatNumber(0, loc, true), "1904-01-01");
    EXPECT_EQ(date.FormatNumber(45000, loc, true), "2027-03-16");
    EXPECT_EQ(date.FormatNumber(45000, loc, false), "2023-03-15");
    TExcelMask time("h:mm:ss");
    EXPECT_EQ(time.FormatNumber(0.75, loc, true), "18:00:00");
    TExcelMask stamp("yyyy-mm-dd hh:mm");
    EXPECT_EQ(stamp.FormatNumber(1.5, loc, true), "1904-01-02 12:00");
}

TEST(ExcelMask, FormatLongerThan255CharactersFails)
{
    const QString longFormat = QString(256, u'0');
    try {
        TExcelMask mask(longFormat);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "Format string more than 255 characthers");
    }
    EXPECT_NO_THROW(TExcelMask(QString(255, u'0')));
}

TEST(ExcelMask, SectionColourIsReported)
{
    TExcelMask mask("[Blue]#,##0;[Red]-#,##0;[Color10]0");
    qint32 colour = 0;
    EXPECT_EQ(mask.FormatNumber(-5, LocaleSettings::enUS(), false, &colour), "-5");
    EXPECT_EQ(colour, 0x0000FF);  // red in the lowest byte
    mask.FormatNumber(5, LocaleSettings::enUS(), false, &colour);
    EXPECT_EQ(colour, 0xFF0000);
    mask.FormatNumber(0, LocaleSettings::enUS(), false, &colour);
    EXPECT_EQ(colour, 0x008000);
    TExcelMask plain("0");
    plain.FormatNumber(5, LocaleSettings::enUS(), false, &colour);
    EXPECT_EQ(colour, NoMaskColor);
}

TEST(CellFmtText, LocaleDateAndTimeIds)
{
    TCellFmtText us(LocaleSettings::enUS());
    EXPECT_EQ(us.FormatNumber(45000, 14, "m/d/yy"), "3/15/2023");
    EXPECT_EQ(us.FormatNumber(0.75, 20, "h:mm"), "18:00");
    // 22 is the short date and "h:mm", whatever the file's text for it and the long time.
    EXPECT_EQ(us.FormatNumber(45000.75, 22, "m/d/yy h:mm"), "3/15/2023 18:00");
    EXPECT_EQ(us.FormatNumber(45000.5625, 22, "m/d/yy h:mm:ss AM/PM"), "3/15/2023 13:30");
    EXPECT_EQ(us.FormatNumber(45000, 22, "m/d/yy h:mm"), "3/15/2023 0:00");  // midnight shows its time
    EXPECT_EQ(us.FormatNumber(45000 + 1e-9, 22, ""), "3/15/2023 0:00");
    EXPECT_EQ(us.FormatNumber(45000 + 86399.6 / 86400, 22, ""), "3/15/2023 23:59");  // seconds cut, as "h:mm" cuts them
    EXPECT_EQ(us.FormatNumber(45000.99999999, 22, ""), "3/15/2023 23:59");
    EXPECT_EQ(us.FormatNumber(45000 + 86399.9996 / 86400, 22, ""), "3/16/2023 0:00");  // the millisecond carries
    EXPECT_EQ(us.FormatNumber(-1, 22, ""), "-1");
    EXPECT_EQ(us.FormatNumber(0.0, 20, ""), "0:00");
    EXPECT_EQ(us.FormatNumber(0.75, 20, "h:mm AM/PM"), "18:00");  // the text of id 20 is not used

    TCellFmtText de(germanLocale());
    EXPECT_EQ(de.FormatNumber(45000, 14, "m/d/yy"), "15.03.2023");
    EXPECT_EQ(de.FormatNumber(0.75, 20, "h:mm"), "18:00");
    EXPECT_EQ(de.FormatNumber(45000.75, 22, "m/d/yy h:mm"), "15.03.2023 18:00");
    EXPECT_EQ(de.FormatNumber(45000, 22, "m/d/yy h:mm"), "15.03.2023 0:00");
    EXPECT_EQ(de.FormatNumber(1234.5, 4, "#,##0.00"), "1.234,50");

    // Two-digit years of a locale's short date lose the century: they are widened.
    LocaleSettings shortYears = LocaleSettings::enUS();
    shortYears.shortDateFormat = QStringLiteral("d/M/yy");
    TCellFmtText gb(shortYears);
    EXPECT_EQ(gb.FormatNumber(45000, 14, ""), "15/3/2023");

    TCellFmtText y1904(LocaleSettings::enUS());
    y1904.SetDate1904(true);
    EXPECT_EQ(y1904.FormatNumber(0, 14, ""), "1/1/1904");
    EXPECT_EQ(y1904.FormatNumber(45000, 164, "yyyy-mm-dd"), "2027-03-16");
}

// The patterns that LocaleSettings derives from the system locale (Qt's CLDR data) render
// through the same engine; short dates keep four-digit years.
// A serial's time of day is split in one place; each text that shows it rounds by its own
// named rule (UDateTimeValue.h). A row per serial, a column per place: the value (FromSerial,
// the microsecond), the date parser's serial text (the millisecond, the fraction of the second
// dropped), number formats (the finest unit shown; the millisecond, cut, without seconds), and
// a date-time cell under id 22 (the short date and "h:mm", one instant rounded as that number
// format rounds it).
TEST(CellFmtText, OneSplitOfASerialsTimeOfDayEachTextByItsRule)
{
    const struct {
        double serial;
        const char *value, *parsed, *seconds, *minutes, *tenths, *dateTime;
        const char* trap;
    } cases[] = {
        {45000 + 86399.6 * kSecond, "2023-03-15 23:59:59.600000", "2023-03-15 23:59:59", "2023-03-16 00:00:00",
         "2023-03-15 23:59", "23:59:59.6", "2023-03-15 23:59", "the second carries into the next day"},
        {45000 + 43200.6 * kSecond, "2023-03-15 12:00:00.600000", "2023-03-15 12:00:00", "2023-03-15 12:00:01",
         "2023-03-15 12:00", "12:00:00.6", "2023-03-15 12:00",
         "the parser drops what a format rounds"},
        {45000 + 3599.96 * kSecond, "2023-03-15 00:59:59.960000", "2023-03-15 00:59:59", "2023-03-15 01:00:00",
         "2023-03-15 00:59", "01:00:00.0", "2023-03-15 0:59", "tenths carry into the hour"},
        {45000 + 86399.9996 * kSecond, "2023-03-15 23:59:59.999600", "2023-03-16 00:00:00", "2023-03-16 00:00:00",
         "2023-03-16 00:00", "00:00:00.0", "2023-03-16 0:00",
         "the millisecond carries into the next day for every text but the value"},
        {45000 + 1e-9, "2023-03-15 00:00:00.000086", "2023-03-15 00:00:00", "2023-03-15 00:00:00", "2023-03-15 00:00",
         "00:00:00.0", "2023-03-15 0:00", "a trace past midnight is midnight to every text"},
    };
    LocaleSettings iso = LocaleSettings::enUS();
    iso.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    iso.longTimeFormat = QStringLiteral("hh:nn:ss");
    TCellFmtText cells(iso);
    TPostgresDateFormatParser parser;
    for (const auto& c : cases) {
        TDateTimeValue v;
        ASSERT_TRUE(TDateTimeValue::FromSerial(c.serial, false, v));
        QString value;
        v.AppendIso(value);
        EXPECT_EQ(value, QLatin1String(c.value)) << c.trap;
        EXPECT_EQ(parser.ConvertValue(QString::number(c.serial, 'g', 17), QStringLiteral("EXCEL DATETIME")),
                  QLatin1String(c.parsed)) << c.trap;
        EXPECT_EQ(FormatNumberByMask(c.serial, QStringLiteral("yyyy-mm-dd hh:mm:ss"), iso), QLatin1String(c.seconds)) << c.trap;
        EXPECT_EQ(FormatNumberByMask(c.serial, QStringLiteral("yyyy-mm-dd hh:mm"), iso), QLatin1String(c.minutes)) << c.trap;
        EXPECT_EQ(FormatNumberByMask(c.serial, QStringLiteral("hh:mm:ss.0"), iso), QLatin1String(c.tenths)) << c.trap;
        EXPECT_EQ(cells.FormatNumber(c.serial, 22, QString()), QLatin1String(c.dateTime)) << c.trap;
    }
    // A negative serial of the date parser: its days back from day 0, its fraction forward.
    EXPECT_EQ(parser.ConvertValue(QStringLiteral("-1.25"), QStringLiteral("EXCEL DATETIME")), "1899-12-29 06:00:00");
}

TEST(CellFmtText, LocalePatternsFromQtLocales)
{
    TCellFmtText de(LocaleSettings::fromQLocale(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(de.FormatNumber(45000.75, 14, ""), "15.03.2023");
    EXPECT_EQ(de.FormatNumber(45000.75, 20, ""), "18:00");
    EXPECT_EQ(de.FormatNumber(1234.5, 4, "#,##0.00"), "1.234,50");
    TCellFmtText us(LocaleSettings::fromQLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_EQ(us.FormatNumber(45000.75, 22, ""), "3/15/2023 18:00");
    EXPECT_EQ(us.FormatNumber(45000.75, 165, "[$-F400]h:mm:ss\\ AM/PM"), "6:00:00 PM");
    TCellFmtText c(LocaleSettings::fromQLocale(QLocale::c()));
    EXPECT_EQ(c.FormatNumber(45000.75, 22, ""), "3/15/2023 18:00");
    EXPECT_EQ(c.FormatNumber(1234.5, 4, "#,##0.00"), "1,234.50");
    LocaleSettings millis = LocaleSettings::enUS();
    millis.longTimeFormat = QStringLiteral("hh:nn:ss.zzz");
    TCellFmtText ms(millis);
    EXPECT_EQ(ms.FormatNumber(45000.75 + 0.25 / 86400, 165, "[$-F400]h:mm:ss\\ AM/PM"), "18:00:00.250");
}

// The application's "Long Date" and "Time" choices are stored as system formats: they show
// in the user's own long date and time, the written pattern being only a fallback.
TEST(CellFmtText, SystemLongDateAndTime)
{
    const QString longDate = QStringLiteral("[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy");
    const QString longTime = QStringLiteral("[$-F400]h:mm:ss\\ AM/PM");
    TCellFmtText us(LocaleSettings::enUS());
    EXPECT_EQ(us.FormatNumber(45000.75, 164, longDate), "Wednesday, March 15, 2023");
    EXPECT_EQ(us.FormatNumber(45000.75, 165, longTime), "6:00:00 PM");
    LocaleSettings de = germanLocale();
    de.longDateFormat = QStringLiteral("dddd, d. MMMM yyyy");
    TCellFmtText german(de);
    EXPECT_EQ(german.FormatNumber(45000.75, 164, longDate), "Mittwoch, 15. März 2023");
    EXPECT_EQ(german.FormatNumber(45000.75, 165, longTime), "18:00:00");
    EXPECT_EQ(FormatNumberByMask(45000.75, longDate, de), "Mittwoch, März 15, 2023");  // the fallback
    EXPECT_EQ(german.FormatNumber(45000.75, 166, "[$-x-sysdate]dddd, mmmm dd, yyyy"), "Mittwoch, 15. März 2023");
    EXPECT_EQ(german.FormatNumber(45000.75, 167, "[$-x-systime]h:mm:ss AM/PM"), "18:00:00");
    EXPECT_EQ(german.FormatNumber(-1, 166, "[$-x-sysdate]dddd, mmmm dd, yyyy"), "-1");
}

TEST(CellFmtText, ParsesEachFormatOnceAndNoticesNewText)
{
    TCellFmtText r(LocaleSettings::enUS());
    EXPECT_EQ(r.FormatNumber(1.5, 164, "0.00"), "1.50");
    EXPECT_EQ(r.FormatNumber(2.5, 164, "0.00"), "2.50");
    EXPECT_EQ(r.FormatNumber(2.5, 164, "0.0"), "2.5");  // same id, new text
    EXPECT_EQ(r.FormatNumber(2.5, 0, ""), "2.5");
    EXPECT_EQ(r.FormatNumber(2.5, 70000, "0.000"), "2.500");
    EXPECT_THROW(r.FormatNumber(1, 165, QString(300, u'#')), EConvertError);
    EXPECT_THROW(r.FormatNumber(1, 165, QString(300, u'#')), EConvertError);
}

TEST(CellFmtText, BooleanAndErrorTexts)
{
    EXPECT_EQ(TCellFmtText::BooleanText(true), "TRUE");
    EXPECT_EQ(TCellFmtText::BooleanText(false), "FALSE");
    const char* texts[] = {"_ERROR_ERROR_", "#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                           "#NAME?",        "#NUM!",  "#N/A",    "#GETTING_DATA", "Undefined"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(TCellFmtText::ErrorText(i), texts[i]);
}

}  // namespace

namespace {

// Garbled and hostile format texts never crash, hang or throw: unclosed quotes and brackets,
// lone escapes, stray separators, every token kind mixed into one section.
TEST(ExcelMask, ArbitraryFormatTextsAreSafe)
{
    const char16_t alphabet[] = u"0#?.,%E+-/@;\"\\_*[]hmsdyAMP/:$ ?GeneralHMS<>=12 b";
    const int letters = int(sizeof alphabet / sizeof alphabet[0]) - 1;
    const double values[] = {0, -0.0, 1, -1, 0.5, 1234.5678, -98765.4321, 1e-300, 1e300, 45000.75, 2958465.9999,
                             -1e15, 0.000123, 1.0 / 3};
    std::uint32_t seed = 12345;
    auto next = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const LocaleSettings loc = LocaleSettings::enUS();
    for (int round = 0; round < 5000; ++round) {
        QString format;
        const int len = int(next() % 40);
        for (int i = 0; i < len; ++i)
            format += QChar(alphabet[next() % unsigned(letters)]);
        TExcelMask mask(format);
        for (double v : values) {
            const QString text = mask.FormatNumber(v, loc, round % 2 == 0);
            ASSERT_LT(text.size(), 2000) << format.toStdString();
        }
    }
}

}  // namespace

namespace {

// 15 significant digits of v, halves away from zero, from 41 correctly rounded digits.
std::string referenceDigits15(double v, int& exp10)
{
    char buf[80];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 40);
    std::string all;
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            all += *p;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exp10);
    std::string d = all.substr(0, 15);
    if (all[15] >= '5') {
        int i = 14;
        while (i >= 0 && d[size_t(i)] == '9')
            d[size_t(i--)] = '0';
        if (i < 0) {
            d = "1" + d.substr(0, 14);
            ++exp10;
        } else {
            ++d[size_t(i)];
        }
    }
    return d;
}

// The fast road to 15 digits agrees with exact decimal expansion, across magnitudes and on
// values sitting right at a half of the 15th digit.
TEST(ExcelMask, FifteenDigitRoundingMatchesExactDecimals)
{
    const LocaleSettings loc = LocaleSettings::enUS();
    TExcelMask mask("0.00000000000000E+00");
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    auto next = [&]() {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        return x;
    };
    for (int i = 0; i < 200000; ++i) {
        double v;
        if (i % 2 == 0) {
            // Random bit patterns of finite, normal doubles.
            const std::uint64_t bits = (next() & 0x800FFFFFFFFFFFFFull) | (std::uint64_t(1 + next() % 2046) << 52);
            v = std::bit_cast<double>(bits);
        } else {
            // Decimal halves: n.5 at the 16th digit, scaled.
            const double n = double(100000000000000ull + next() % 900000000000000ull) + 0.5;
            v = n * std::pow(10.0, int(next() % 40) - 20);
        }
        int exp10 = 0;
        const std::string digits = referenceDigits15(v, exp10);
        std::string expected = (v < 0 ? "-" : "") + digits.substr(0, 1) + "." + digits.substr(1) + "E" +
                               (exp10 < 0 ? "-" : "+") + (std::abs(exp10) < 10 ? "0" : "") + std::to_string(std::abs(exp10));
        ASSERT_EQ(mask.FormatNumber(v, loc).toStdString(), expected) << std::hexfloat << v;
    }
}

}  // namespace
