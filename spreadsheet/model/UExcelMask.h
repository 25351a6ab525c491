#pragma once
// The number-format engine: turns a cell's number into the text the spreadsheet application
// shows for it under a number format ("#,##0.00", "yyyy-mm-dd", "[h]:mm:ss", "# ?/?", ...).
//
// A TExcelMask parses a format text once into up to four sections of tokens and then formats
// any number of values with it; parsing is the expensive part, so callers keep masks (see
// TCellFmtText, which caches one mask per number-format id). Formatting allocates nothing
// beyond the result text: FormatNumberTo writes into a caller-owned QString whose capacity is
// reused from call to call.
//
// Digits never come from printf or the C locale: every value is first rounded to 15
// significant decimal digits (halves away from zero, as the spreadsheet application does), and
// all further rounding works on those decimal digits, again halves away from zero.
#include "platform/LocaleSettings.h"
#include "platform/Object.h"

#include <QString>

#include <cstdint>
#include <vector>

// The colour of a section ("[Red]", "[Color 10]"), as a value with red in the lowest byte;
// NoMaskColor when the section names none.
constexpr qint32 NoMaskColor = -1;

// One token of a parsed section.
enum class TMaskKind : std::uint8_t {
    Literal,        // ch; arg 1 when escaped or quoted (never replaced by a locale separator)
    LiteralText,    // texts[textPos, textPos+textLen)
    General,        // "General": the general number text
    TextValue,      // "@": the general number text for a number
    Digit0,         // 0
    DigitHash,      // #
    DigitBlank,     // ?
    DecimalPoint,   // .
    Comma,          // , (resolved after parsing into thousands, scaling or a literal)
    Percent,        // %
    Exponent,       // E+ / E- ; arg 1 when "+" is shown for positive exponents
    FractionSlash,  // / between numerator and denominator; arg = fixed denominator or 0
    Year2,
    Year4,
    Month,
    Month2,
    MonthShort,
    MonthLong,
    MonthLetter,
    Day,
    Day2,
    DayShort,
    DayLong,
    Hour,           // arg 1: 12-hour clock
    Hour2,          // arg 1: 12-hour clock
    Minute,
    Minute2,
    Second,
    Second2,
    ElapsedHour,    // [h], arg = width
    ElapsedMinute,  // [m], arg = width
    ElapsedSecond,  // [s], arg = width
    AmPm,           // texts[textPos..] holds "AM" then "PM" as written (textLen each); arg 1: locale's texts
    SubSecond,      // . followed by n zeros in a time (arg = n, 1..3)
    Millis,         // z / zzz of a locale time pattern (arg = width)
};

struct TMaskData {
    TMaskKind kind = TMaskKind::Literal;
    std::uint8_t arg = 0;
    char16_t ch = 0;
    std::uint16_t textPos = 0;
    std::uint16_t textLen = 0;
};

// What a section renders.
enum class TSectionKind : std::uint8_t {
    Absent,      // not written in the format
    Blank,       // written but empty ("0;;"): shows nothing
    General,     // General / "@" with literals around it
    Number,      // fixed notation (possibly with no digit placeholder: literals only)
    Scientific,
    Fraction,
    DateTime,
};

enum class TConditionOp : std::uint8_t { None, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

struct TMaskSection {
    TSectionKind kind = TSectionKind::Absent;
    std::vector<TMaskData> tokens;
    QString texts;  // pool of the literal texts of the tokens
    qint32 colour = NoMaskColor;
    TConditionOp condOp = TConditionOp::None;
    double condValue = 0;

    // Number, Scientific and Fraction sections.
    bool thousands = false;
    int scaling = 0;     // divide by 1000 this many times
    int percent = 0;     // multiply by 100 this many times
    int intDigits = 0;   // digit placeholders before the decimal point (or the exponent/fraction)
    int fracDigits = 0;  // digit placeholders after the decimal point
    bool intHasHash = false;
    int expDigits = 0;   // scientific: "0" placeholders of the exponent
    // Fraction sections.
    bool wholePart = false;  // "# ?/?": an integer part in front of the fraction
    int numDigits = 0;
    int denDigits = 0;
    int fixedDenominator = 0;
    // DateTime sections.
    int subSecondDigits = 0;
    bool showsSeconds = false;
    // An elapsed time ("[h]:mm", "[mm]:ss") without calendar parts: a negative value shows as
    // a negative duration ("-28:48") rather than as a number.
    bool signedDuration = false;
    // "[$-F800]" / "[$-F400]": the section stands for the system's long date / long time,
    // its own tokens being the fallback written for other systems.
    std::uint8_t systemFormat = 0;  // 0 none, 1 long date, 2 long time

    bool matches(double x) const;
};

// The general number text of a value: 15 significant digits, fixed notation from 1E-4 up to
// below 1E15, scientific otherwise with a signed exponent of at least two digits ("5E-05",
// "1.5E+17"), the locale's decimal separator.
QString GeneralNumberText(double value, const LocaleSettings& locale = LocaleSettings::current());
void GeneralNumberTextTo(double value, const LocaleSettings& locale, QString& out);
void GeneralNumberTextTo(double value, QChar decimalSeparator, QString& out);

// How locale patterns (LocaleSettings::shortDateFormat/longTimeFormat) differ from format
// texts of workbooks: "n" is the minute, "z" the millisecond, "AMPM" the locale's AM/PM texts,
// single quotes quote literals too, and two-digit years can be forced to four.
enum class TMaskDialect : std::uint8_t { Workbook, LocalePattern, LocaleDatePattern };

class TExcelMask : public TObject {
    MORVANE_OBJECT(TExcelMask)
public:
    TExcelMask() = default;
    explicit TExcelMask(const QString& format, TMaskDialect dialect = TMaskDialect::Workbook);

    // Parses a format text. A text longer than 255 characters raises EConvertError
    // "Format string more than 255 characthers".
    void SetMask(const QString& format, TMaskDialect dialect = TMaskDialect::Workbook);
    const QString& Mask() const { return m_mask; }

    // The displayed text of a number. Serials of date and time sections count from
    // 1900-01-00 with the leap day 1900-02-29 of the 1900 date system, or from 1904-01-01
    // when date1904 is set. colour, when given, receives the colour of the section used.
    QString FormatNumber(double value, const LocaleSettings& locale = LocaleSettings::current(),
                         bool date1904 = false, qint32* colour = nullptr) const;
    // The same into out, reusing its capacity.
    void FormatNumberTo(double value, const LocaleSettings& locale, bool date1904, QString& out,
                        qint32* colour = nullptr) const;

    // The text section ("_(@_)", the fourth section, or the one holding "@") shows a text cell:
    // each "@" stands for the text, the literals around it are kept. Without a text section a
    // text shows as it is.
    bool HasTextSection() const { return m_textSection >= 0; }
    void FormatTextTo(const QString& text, QString& out, qint32* colour = nullptr) const;
    QString FormatText(const QString& text, qint32* colour = nullptr) const;
    // How many blanks the text section puts before and after the text ("_(@_)": one and one),
    // when blanks are all it adds around a single "@"; 0 and 0 otherwise (no text section, or
    // one that adds other characters).
    void TextPadding(int& before, int& after) const;

    int SectionCount() const { return m_count; }
    const TMaskSection& Section(int i) const { return m_sections[i]; }
    // The section that renders this number (by sign, zero or condition), and whether it shows
    // the sign itself; -1 when none does and the number shows as General.
    int SectionIndexFor(double x, bool* showSign = nullptr) const;

private:
    QString m_mask;
    TMaskSection m_sections[4];
    int m_count = 0;
    int m_numberCount = 0;  // sections for numbers: those before the text section, at most 3
    int m_textSection = -1;  // the section that shows texts, or -1
    bool m_conditional = false;
};

// A one-off rendering: parses the format, formats the value. Prefer a kept TExcelMask for
// more than one value.
QString FormatNumberByMask(double value, const QString& format,
                           const LocaleSettings& locale = LocaleSettings::current(), bool date1904 = false);
