#pragma once
// Classifies how a number is written in source text and rewrites it as a number text that
// PostgreSQL reads: an optional "-", digits, and "." as the decimal point (bound parameters
// and SQL literals alike; PostgreSQL's numeric input knows no other decimal separator). The
// result is the exact decimal of the text, never the detour through a double.
//
// A number is read as a sheet displays it: a currency symbol or code before or after it,
// with or without blanks ("$", "€ 1,234.50", "1.234,50 €", "kr", "CHF", "USD"), brackets
// around a negative ("(12.25)" is -12.25), a sign in front or a minus behind, a percent
// sign ("12.5%" is 0.125), thousands grouped by ",", ".", blanks (no-break ones included)
// or apostrophes, an exponent; "-" alone is the accounting zero; "true"/"false" are 1/0.
//
// A column's class is fixed by its first value; every later value is still read by its own
// shape, and the class only settles what the shape leaves open (is "1,234" grouped or a
// decimal comma; is "123" hexadecimal). Texts that are not wholly a number (the empty text
// too) raise EConvertError naming the text: a value is converted to the number the user
// sees in the sheet or refused, never changed into another number.
#include "platform/Object.h"

#include <QChar>
#include <QString>

enum TNumberFormat {
    nfUndefined,   // not classified yet; never returned by GetNumberFormat
    nfNethedland,  // decimal comma, optionally a trailing minus ("1.234,56", "12,5-")
    nfBoolean,     // "true"/"false" in any case, "是"/"否"
    nfHex,         // hexadecimal digits with at least one letter A-F ("FF")
    nfDollar,      // a leading dollar sign ("$1,234.50")
    nfNormal       // anything else
};

// The enumeration value's name as the debug log shows it ("nfNethedland").
QString NumberFormatName(TNumberFormat format);

class TNumberFormatParser : public TObject {
    MORVANE_OBJECT(TNumberFormatParser)
public:
    TNumberFormatParser();  // DecimalSeparator from the system locale

    // The system default locale's decimal separator, read once.
    QChar DecimalSeparator;

    TNumberFormat GetNumberFormat(const QString& text) const;
    // The number text for the target "DB" (a bound parameter) or any other target such as
    // "SQL" (a literal); both are written in PostgreSQL's form. An empty text raises.
    QString ConvertNumber(const QString& text, TNumberFormat format, const QString& target) const;

    bool IsNethedland(const QString& text) const;
    bool IsBoolean(const QString& text) const;
    bool IsHex(const QString& text) const;
    bool IsDollar(const QString& text) const;

    QString ConvertNethedland(const QString& text) const;
    QString ConvertBoolean(const QString& text) const;
    QString ConvertHex(const QString& text) const;
    QString ConvertDollar(const QString& text) const;

private:
    QString Normalise(const QString& text, TNumberFormat format) const;
};
