/*
 * Checks how number texts, as spreadsheets display them, are classified and turned into plain
 * decimal text. GetNumberFormat picks a class from the text and the locale's decimal separator,
 * and ConvertNumber then reads a text under a class, which may come from another value of the same
 * column. One table runs under both separators, a second hands in the column's class directly, and
 * the last test sends converted texts to PostgreSQL and compares what each column type makes of
 * them.
 */
#include "foundation/UMathUtil.h"
#include "foundation/UNumberFormatParser.h"
#include "platform/Exceptions.h"

#include "PgProbe.h"
#include "TestLocales.h"

#include <gtest/gtest.h>

namespace {

// Stands for a refusal both in the tables and in the result of convert. It is compared as text,
// not by pointer.
const char* kError = "ERROR";

// Classification and conversion of one text under the "." and the "," system separator.
struct NumberCase {
    const char* text;
    // A refused row still names a class, because classification comes first and the refusal only
    // follows in the conversion: abc is classed nfNormal and then fails.
    TNumberFormat pointFormat;
    const char* pointOut;  // kError: refused
    TNumberFormat commaFormat;
    const char* commaOut;
    // Shown when the row fails. The default lets a row stop after five values.
    const char* trap = "";
};

// Where the two columns differ, one separator stands before exactly three digits: 1,234 is 1234
// under a point and 1.234 under a comma. Other shapes settle it themselves: with both separators
// present the last is the decimal one, a repeated one groups, and a leading zero as in 0,125 rules
// out grouping. Percent divides after that choice, so 1,234% is 12.34 or 0.01234. nfDollar needs
// the dollar sign as the first non-blank character; -$1,234.50 is nfNormal yet converts. Trailing
// zeros survive, as in 12.50.
const NumberCase kCases[] = {
    {"1.234,56", nfNethedland, "1234.56", nfNethedland, "1234.56"},
    {"12,5-", nfNethedland, "-12.5", nfNethedland, "-12.5"},
    {"1,234", nfNormal, "1234", nfNethedland, "1.234"},
    {"0,125", nfNethedland, "0.125", nfNethedland, "0.125"},
    {"7,654,321", nfNormal, "7654321", nfNormal, "7654321"},
    {" TRUE ", nfBoolean, "1", nfBoolean, "1"},
    {"false", nfBoolean, "0", nfBoolean, "0"},
    {"是", nfBoolean, "1", nfBoolean, "1"},
    {"否", nfBoolean, "0", nfBoolean, "0"},
    {"FF", nfHex, "255", nfHex, "255"},
    {"38D7EA4C68000", nfHex, "1000000000000000", nfHex, "1000000000000000"},  // 10^15, every digit
    {"7FFFFFFFFFFFFFFF", nfHex, "9223372036854775807", nfHex, "9223372036854775807"},
    {"FFFFFFFFFFFFFFFF", nfHex, kError, nfHex, kError},  // beyond a signed 64-bit integer
    {"ff", nfNormal, kError, nfNormal, kError},
    {"123", nfNormal, "123", nfNormal, "123"},
    {"12.5", nfNormal, "12.5", nfNormal, "12.5"},
    {"$12.50", nfDollar, "12.50", nfDollar, "12.50"},
    {"12.50$", nfNormal, "12.50", nfNormal, "12.50", "dollar after the number"},
    {"'12.5'", nfNormal, "12.5", nfNormal, "12.5"},
    // What Excel displays under its built-in number formats.
    {"1,234.50", nfNormal, "1234.50", nfNormal, "1234.50"},
    {"$1,234.50", nfDollar, "1234.50", nfDollar, "1234.50"},
    {"(1,234.50)", nfNormal, "-1234.50", nfNormal, "-1234.50"},
    {"($1,234.50)", nfNormal, "-1234.50", nfNormal, "-1234.50"},
    {"-$1,234.50", nfNormal, "-1234.50", nfNormal, "-1234.50"},
    {" 1,234 ", nfNormal, "1234", nfNethedland, "1.234"},
    {"12,345", nfNormal, "12345", nfNethedland, "12.345"},
    {"1,234%", nfNormal, "12.34", nfNethedland, "0.01234"},
    {"26%", nfNormal, "0.26", nfNormal, "0.26"},
    {"-3.5%", nfNormal, "-0.035", nfNormal, "-0.035"},
    {"9.88E+04", nfNormal, "98800", nfNormal, "98800"},
    {"1.2E-03", nfNormal, "0.0012", nfNormal, "0.0012"},
    {"1E15", nfNormal, "1000000000000000", nfNormal, "1000000000000000"},
    // What it displays under a decimal-comma locale: "." groups thousands there.
    {"1.234", nfNormal, "1.234", nfNormal, "1234"},
    {"12.345", nfNormal, "12.345", nfNormal, "12345"},
    {"0.125", nfNormal, "0.125", nfNormal, "0.125"},
    {"1.234E+05", nfNormal, "123400", nfNormal, "123400"},
    {"-1.234,50", nfNethedland, "-1234.50", nfNethedland, "-1234.50"},
    {"(1.234,50)", nfNethedland, "-1234.50", nfNethedland, "-1234.50"},
    {"9,88E+04", nfNethedland, "98800", nfNethedland, "98800"},
    {"12,3%", nfNethedland, "0.123", nfNethedland, "0.123"},
    {"-", nfNormal, "0", nfNormal, "0", "the accounting zero"},
    {" - ", nfNormal, "0", nfNormal, "0", "the accounting zero with its padding"},
    {"1,2,3", nfNormal, kError, nfNethedland, kError},
    {"1.2,3.4", nfNormal, kError, nfNormal, kError},
    {"abc", nfNormal, kError, nfNormal, kError},
    {"", nfNormal, kError, nfNormal, kError, "empty: no number"},
    {"   ", nfNormal, kError, nfNormal, kError, "blanks: no number"},
    // Currencies before and after, with and without blanks.
    {"$ 1,234.50", nfDollar, "1234.50", nfDollar, "1234.50", "dollar and a blank"},
    {"1,234.50 €", nfNormal, "1234.50", nfNormal, "1234.50", "euro after, decimal point"},
    {"€ 1,234.50", nfNormal, "1234.50", nfNormal, "1234.50", "euro before"},
    {"€1,234.50", nfNormal, "1234.50", nfNormal, "1234.50", "euro before without a blank"},
    {"1.234,50 €", nfNethedland, "1234.50", nfNethedland, "1234.50", "euro after, decimal comma"},
    {"-1.234,50 €", nfNethedland, "-1234.50", nfNethedland, "-1234.50", "negative euro amount"},
    {"£12.25", nfNormal, "12.25", nfNormal, "12.25", "pound"},
    {"¥1,234", nfNormal, "1234", nfNethedland, "1.234", "yen: the column settles 1,234"},
    {"kr 1 234,50", nfNethedland, "1234.50", nfNethedland, "1234.50", "krona before, blank groups"},
    {"1 234,50 kr.", nfNethedland, "1234.50", nfNethedland, "1234.50", "kr. after"},
    {"1 234,50 €", nfNethedland, "1234.50", nfNethedland, "1234.50", "no-break blanks"},
    {"1 234,50 €", nfNethedland, "1234.50", nfNethedland, "1234.50", "narrow no-break blank"},
    {"CHF 1'234.50", nfNormal, "1234.50", nfNormal, "1234.50", "franc, apostrophe groups"},
    {"1’234.50 CHF", nfNormal, "1234.50", nfNormal, "1234.50", "right single quote groups"},
    {"USD 12.5", nfNormal, "12.5", nfNormal, "12.5", "ISO code before"},
    {"12.5EUR", nfNormal, "12.5", nfNormal, "12.5", "ISO code after without a blank"},
    {"R$ 1.234,56", nfNethedland, "1234.56", nfNethedland, "1234.56", "real"},
    // Negatives and zero as accounting formats show them.
    {"(12.25)", nfNormal, "-12.25", nfNormal, "-12.25", "brackets keep the sign"},
    {"$(12.25)", nfDollar, "-12.25", nfDollar, "-12.25", "currency outside the brackets"},
    {"(€ 12.25)", nfNormal, "-12.25", nfNormal, "-12.25", "currency inside the brackets"},
    {"$ (1,234.50)", nfDollar, "-1234.50", nfDollar, "-1234.50", "accounting negative with padding"},
    {"$-1,234.50", nfDollar, "-1234.50", nfDollar, "-1234.50", "minus after the currency"},
    {"12.25-", nfNormal, "-12.25", nfNormal, "-12.25", "a minus behind says nothing of the separator"},
    {"1,234.50-", nfNormal, "-1234.50", nfNormal, "-1234.50", "minus behind a grouped number"},
    {"−12.5", nfNormal, "-12.5", nfNormal, "-12.5", "minus sign U+2212"},
    {" $ -   ", nfDollar, "0", nfDollar, "0", "accounting zero with currency"},
    {"- €", nfNormal, "0", nfNormal, "0", "accounting zero before a currency"},
    // Percent, exactly on the digits.
    {"12.5%", nfNormal, "0.125", nfNormal, "0.125", "percent"},
    {"12,5 %", nfNethedland, "0.125", nfNethedland, "0.125", "percent after a blank"},
    {"(5%)", nfNormal, "-0.05", nfNormal, "-0.05", "negative percent in brackets"},
    {"100%", nfNormal, "1", nfNormal, "1", "whole percent"},
    {"33.333333333333333333%", nfNormal, "0.33333333333333333333", nfNormal, "0.33333333333333333333",
     "more digits than a double holds"},
    // Groups.
    {"1 234 567", nfNormal, "1234567", nfNormal, "1234567", "blank groups"},
    {"12 34", nfNormal, kError, nfNormal, kError, "blank groups of two digits"},
    {"1 234.567,89", nfNethedland, kError, nfNethedland, kError, "blank groups with both separators"},
    {"1 234'567", nfNormal, kError, nfNormal, kError, "two kinds of groups"},
    // Not wholly a number.
    {"12abc", nfNormal, kError, nfNormal, kError, "letters after the number"},
    {"1.2.3", nfNormal, kError, nfNormal, kError, "points that group nothing"},
    {"--5", nfNormal, kError, nfNormal, kError, "two signs"},
    {"-(5)", nfNormal, kError, nfNormal, kError, "a sign and brackets"},
    {"()", nfNormal, kError, nfNormal, kError, "brackets without a number"},
    {"(12.25", nfNormal, kError, nfNormal, kError, "a bracket not closed"},
    {"$12 €", nfDollar, kError, nfDollar, kError, "two currencies"},
    {"$12%", nfDollar, kError, nfDollar, kError, "a currency and a percent sign"},
    {"12%%", nfNormal, kError, nfNormal, kError, "two percent signs"},
    {"EURO 12", nfNormal, kError, nfNormal, kError, "a word that begins like a currency code"},
    {"12 PCS", nfNormal, kError, nfNormal, kError, "a unit is no currency"},
    {"12 1/3", nfNormal, kError, nfNormal, kError, "a fraction"},
    {"1e5e5", nfNormal, kError, nfNormal, kError, "two exponents"},
};

// Turns a refusal into a value the tables can hold. Only EConvertError is caught; another
// exception type leaves the function and fails the test.
QString convert(const TNumberFormatParser& p, const QString& text, TNumberFormat f, const QString& target)
{
    try {
        return p.ConvertNumber(text, f, target);
    } catch (const EConvertError& e) {
        // The message has to quote the refused text so that a user can find the cell. For blank
        // input the trimmed text is empty and this check passes with any message. EXPECT is used
        // because the ASSERT macros return without a value and cannot stand in a function
        // returning QString.
        EXPECT_TRUE(e.message().contains(text.trimmed())) << e.message().toStdString();
        return QString::fromLatin1(kError);
    }
}

}  // namespace

TEST(NumberFormatParser, ClassifiesAndConvertsUnderBothSeparators)
{
    for (QChar separator : {QChar(u'.'), QChar(u',')}) {
        LocaleSettings locale = separator == u'.' ? testlocales::enUS() : testlocales::german();
        // The locale is put in place before the parser is built, and the assertion below confirms
        // that the parser has its separator. Without that, the whole table would be judged against
        // the wrong columns.
        ScopedLocaleSettings scoped(locale);
        TNumberFormatParser p;
        ASSERT_EQ(p.DecimalSeparator, separator);
        for (const NumberCase& c : kCases) {
            // The table holds currency signs, no-break blanks and Chinese words in UTF-8, which a
            // Latin-1 conversion would garble.
            const QString text = QString::fromUtf8(c.text);
            const TNumberFormat expected = separator == u'.' ? c.pointFormat : c.commaFormat;
            const QString out = QString::fromUtf8(separator == u'.' ? c.pointOut : c.commaOut);
            // The class actually found, not the expected one, goes on to the conversion, so both
            // steps are tested together as they would run on a first value.
            const TNumberFormat f = p.GetNumberFormat(text);
            // Names are compared instead of enumerators so that a failure prints a readable class.
            EXPECT_EQ(NumberFormatName(f), NumberFormatName(expected))
                << c.text << " with " << char(separator.unicode()) << " " << c.trap;
            // Both targets must give the same text, booleans included: TRUE becomes 1 for either.
            for (const char* target : {"DB", "SQL"})
                EXPECT_EQ(convert(p, text, f, QString::fromLatin1(target)), out)
                    << c.text << " for " << target << " with " << char(separator.unicode()) << " " << c.trap;
        }
    }
}

// A column's class is fixed by its first value; later values are read by their own shape
// wherever it is plain, and by the column's class only where it is not.
TEST(NumberFormatParser, LaterValuesOfAClassifiedColumn)
{
    ScopedLocaleSettings scoped(testlocales::enUS());
    TNumberFormatParser p;
    // The column's class is given directly and GetNumberFormat is not called. It outweighs the
    // locale: 1.234 becomes 1234 in an nfNethedland column although the separator here is a point.
    // It also decides between readings: 1E15 is 7701 in an nfHex column, while classified by
    // itself it is a power of ten. A text that fits no reading under the class, such as 12.5 under
    // nfHex, is refused.
    const struct {
        TNumberFormat column;
        const char* text;
        const char* out;
    } cases[] = {
        {nfNethedland, "1.234", "1234"},      // thousands in a decimal-comma column
        {nfNethedland, "1,234", "1.234"},
        {nfNethedland, "1.5", "1.5"},         // a point before other than three digits is no grouping
        {nfNethedland, "1,234.50", "1234.50"},
        {nfNormal, "1,5", "1.5"},              // a comma before other than three digits is decimal
        {nfNormal, "0,125", "0.125"},
        {nfNormal, "TRUE", "1"},
        {nfDollar, "12.50", "12.50"},          // a value without "$" keeps its number
        {nfBoolean, "1", "1"},
        {nfBoolean, "maybe", kError},
        {nfHex, "123", "291"},
        {nfHex, "1E15", "7701"},
        {nfHex, "12.5", kError},
        {nfUndefined, "7,654,321", "7654321"},
        {nfNethedland, "€ 1.234", "1234"},     // a decimal-comma column: "." groups behind a currency too
        {nfNormal, "1,234 €", "1234"},         // a decimal-point column: "," groups
        {nfNethedland, "(1,5)", "-1.5"},
        {nfNethedland, "1 234", "1234"},       // blanks group in any column
        {nfNormal, "-", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert(p, QString::fromUtf8(c.text), c.column, QStringLiteral("DB")), QString::fromUtf8(c.out))
            << NumberFormatName(c.column).toStdString() << " " << c.text;
}

TEST(NumberFormatParser, HexStringsAndFormatNames)
{
    EXPECT_TRUE(IsHexString(QStringLiteral("FF")));
    EXPECT_TRUE(IsHexString(QStringLiteral("0A")));
    // Digits alone do not count as hex, or ordinary integers would change value: 123 would turn
    // into 291.
    EXPECT_FALSE(IsHexString(QStringLiteral("123")));
    // Lower-case letters do not count either, which is why the table above classes ff as nfNormal
    // and refuses it.
    EXPECT_FALSE(IsHexString(QStringLiteral("ff")));
    EXPECT_FALSE(IsHexString(QString()));
    // The classification test compares classes through these names, so two classes sharing one
    // name would hide a mix-up there.
    EXPECT_EQ(NumberFormatName(nfNethedland), QStringLiteral("nfNethedland"));
    EXPECT_EQ(NumberFormatName(nfUndefined), QStringLiteral("nfUndefined"));
    EXPECT_EQ(NumberFormatName(nfNormal), QStringLiteral("nfNormal"));
}

// The converted texts bound as text parameters into numeric, integer, double precision and
// boolean: the value the sheet shows, or a clear refusal (ours or the server's).
TEST(NumberFormatParser, RoundTripThroughPostgres)
{
    REQUIRE_PG(pg);
    PgProbe db(pg);
    ASSERT_TRUE(db.ok());
    const struct {
        const char* text;
        // numeric keeps the scale it is given, so 1234.50 comes back with its zero.
        const char* numeric;
        // The integer type takes no decimal point, not even before zeros, and ends at 2147483647,
        // so 1000000000000000 is refused although it is whole.
        const char* integer;
        // double precision prints its shortest form: 1234.5 without the zero, and 1e+15 for the
        // large values.
        const char* dbl;
        // The server's boolean input takes 1 and 0 but no other number, so only rows converting to
        // those have a value here.
        const char* boolean;
    } cases[] = {
        {"1,234.50", "1234.50", kError, "1234.5", kError},
        {"(1,234.50)", "-1234.50", kError, "-1234.5", kError},
        {" 1,234 ", "1234", "1234", "1234", kError},
        {"$1,234.50", "1234.50", kError, "1234.5", kError},
        {"26%", "0.26", kError, "0.26", kError},
        {"9.88E+04", "98800", "98800", "98800", kError},
        {"-", "0", "0", "0", "false"},
        {"1.234,50 €", "1234.50", kError, "1234.5", kError},
        {"(12.25)", "-12.25", kError, "-12.25", kError},
        {"12.5%", "0.125", kError, "0.125", kError},
        {"CHF 1'234", "1234", "1234", "1234", kError},
        {"1.234,56", "1234.56", kError, "1234.56", kError},
        {"12,5-", "-12.5", kError, "-12.5", kError},
        {"38D7EA4C68000", "1000000000000000", kError, "1e+15", kError},
        {"1E15", "1000000000000000", kError, "1e+15", kError},
        {"TRUE", "1", "1", "1", "true"},
        {"否", "0", "0", "0", "false"},
    };
    ScopedLocaleSettings scoped(testlocales::enUS());
    TNumberFormatParser p;
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString value = convert(p, text, p.GetNumberFormat(text), QStringLiteral("DB"));
        // Runs parallel to the types below; the two lists must keep the same order.
        const char* expected[] = {c.numeric, c.integer, c.dbl, c.boolean};
        const char* types[] = {"numeric", "integer", "double precision", "boolean"};
        for (int i = 0; i < 4; ++i) {
            // Starts as a refusal and is overwritten only by a successful query, so a text our
            // parser rejects and one the server rejects both end up as kError.
            QString got = QString::fromLatin1(kError);
            QStringList row;
            // A type name cannot be bound as a parameter, so it is put into the statement, while
            // the value itself goes in as $1. The outer cast to text returns the server's own
            // spelling of what it stored. A text already refused by the parser is not sent.
            if (value != QLatin1String(kError)
                && db.exec(QStringLiteral("select $1::%1::text").arg(QLatin1String(types[i])), {value}, &row))
                got = row.value(0);
            // Checked only when the server did the refusing. After a refusal by the parser no
            // query ran, and the last error would say nothing about this value.
            if (got == QLatin1String(kError) && value != QLatin1String(kError)) {
                EXPECT_FALSE(db.lastError().isEmpty());  // the server says why
            }
            // The converted text is printed as well, which shows whether the parser or the server
            // produced the difference.
            EXPECT_EQ(got, QString::fromLatin1(expected[i])) << c.text << " -> " << value.toStdString() << " as " << types[i];
        }
    }
}
