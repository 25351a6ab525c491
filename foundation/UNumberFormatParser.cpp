#include "foundation/UNumberFormatParser.h"

#include "foundation/UBooleanText.h"
#include "foundation/UMathUtil.h"
#include "platform/Exceptions.h"
#include "platform/LocaleSettings.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// One pair of enclosing quote characters removed, doubled ones inside made single.
QString dequote(const QString& text, QChar q)
{
    if (text.size() >= 2 && text.front() == q && text.back() == q) {
        QString inner = text.mid(1, text.size() - 2);
        inner.replace(QString(2, q), QString(q));
        return inner;
    }
    return text;
}

QString cleaned(const QString& text)
{
    return dequote(dequote(text.trimmed(), u'\''), u'"').trimmed();
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Currency symbols and codes a sheet shows before or after a number, longest first.
const QStringList& currencies()
{
    static const QStringList list = [] {
        QStringList l = {
            QStringLiteral("$"), QStringLiteral("€"), QStringLiteral("£"), QStringLiteral("¥"), QStringLiteral("￥"),
            QStringLiteral("¢"), QStringLiteral("₹"), QStringLiteral("₩"), QStringLiteral("₽"), QStringLiteral("₺"),
            QStringLiteral("₪"), QStringLiteral("₫"), QStringLiteral("฿"), QStringLiteral("₴"), QStringLiteral("₦"),
            QStringLiteral("₱"), QStringLiteral("₡"), QStringLiteral("₲"), QStringLiteral("₵"), QStringLiteral("₸"),
            QStringLiteral("₼"), QStringLiteral("₾"), QStringLiteral("元"), QStringLiteral("円"), QStringLiteral("원"),
            QStringLiteral("R$"), QStringLiteral("US$"), QStringLiteral("C$"), QStringLiteral("CA$"), QStringLiteral("A$"),
            QStringLiteral("AU$"), QStringLiteral("NZ$"), QStringLiteral("HK$"), QStringLiteral("S$"), QStringLiteral("MX$"),
            QStringLiteral("NT$"), QStringLiteral("kr"), QStringLiteral("kr."), QStringLiteral("Kč"), QStringLiteral("zł"),
            QStringLiteral("Ft"), QStringLiteral("lei"), QStringLiteral("лв"), QStringLiteral("лв."), QStringLiteral("руб"),
            QStringLiteral("руб."), QStringLiteral("Fr."), QStringLiteral("SFr."), QStringLiteral("R"), QStringLiteral("RM"),
            QStringLiteral("Rp"), QStringLiteral("Rs"), QStringLiteral("Rs."), QStringLiteral("TL"), QStringLiteral("KM"),
            QStringLiteral("ден"),
        };
        for (const char* code : {"USD", "EUR", "GBP", "JPY", "CHF", "CNY", "SEK", "NOK", "DKK", "PLN", "CZK", "HUF",
                                 "RON", "BGN", "RUB", "TRY", "INR", "KRW", "BRL", "MXN", "CAD", "AUD", "NZD", "HKD",
                                 "SGD", "ZAR", "ILS", "THB", "IDR", "MYR", "PHP", "VND", "TWD", "UAH", "AED", "SAR",
                                 "ISK", "ARS", "CLP", "COP", "PEN"})
            l << QString::fromLatin1(code);
        std::stable_sort(l.begin(), l.end(), [](const QString& x, const QString& y) { return x.size() > y.size(); });
        return l;
    }();
    return list;
}

// The length of the currency standing at p within s (0: none); a currency of letters must
// not run on into further letters ("EURO" is no "EUR").
qsizetype currencyAt(QStringView s, qsizetype p)
{
    const QStringView rest = s.mid(p);
    for (const QString& c : currencies()) {
        if (!rest.startsWith(c, Qt::CaseInsensitive))
            continue;
        const qsizetype end = p + c.size();
        if (end < s.size() && s[end].isLetter() && c.back().isLetter())
            continue;
        return c.size();
    }
    return 0;
}

bool isMinusSign(QChar c) { return c == u'-' || c == QChar(0x2212); }
bool isBlankMark(QChar c) { return c.isSpace(); }  // blanks, U+00A0 and U+202F included
bool isApostrophe(QChar c) { return c == u'\'' || c == QChar(0x2019); }

// A displayed number taken apart: the core holds the digits with their separators and an
// exponent; around it a sheet may show a currency (symbol or code, before or after, with or
// without blanks), a sign in front or a minus behind, brackets around a negative and a
// percent sign. One currency, one sign of any kind, brackets in pairs; a currency and a
// percent sign do not go together. A text of a minus alone (with blanks and a currency at
// most) is the accounting zero.
struct NumberText {
    QStringView core;
    bool negative = false;
    bool percent = false;
    bool accountingZero = false;
};

bool splitNumber(QStringView t, NumberText& out)
{
    out = NumberText();
    const qsizetype n = t.size();
    qsizetype start = -1;
    for (qsizetype i = 0; i < n; ++i)
        if (isAsciiDigit(t[i])) {
            start = (i > 0 && (t[i - 1] == u'.' || t[i - 1] == u',')) ? i - 1 : i;
            break;
        }
    if (start < 0) {
        bool minus = false, currency = false;
        for (qsizetype i = 0; i < n;) {
            qsizetype len = 0;
            if (isBlankMark(t[i]))
                ++i;
            else if (isMinusSign(t[i]) && !minus)
                minus = true, ++i;
            else if (!currency && (len = currencyAt(t, i)) > 0)
                currency = true, i += len;
            else
                return false;
        }
        out.accountingZero = minus;
        return minus;
    }
    qsizetype end = start;
    while (end < n) {
        const QChar c = t[end];
        if (isAsciiDigit(c)) {
            ++end;
        } else if ((c == u'.' || c == u',' || isApostrophe(c) || isBlankMark(c)) && end + 1 < n && isAsciiDigit(t[end + 1])) {
            ++end;
        } else if ((c == u'E' || c == u'e') && end > start) {
            qsizetype q = end + 1;
            if (q < n && (t[q] == u'+' || t[q] == u'-'))
                ++q;
            if (q >= n || !isAsciiDigit(t[q]))
                break;
            end = q;
        } else {
            break;
        }
    }
    bool sign = false, minus = false, open = false, close = false, trailing = false, currency = false;
    for (qsizetype i = 0; i < start;) {
        const QStringView prefix = t.left(start);
        qsizetype len = 0;
        if (isBlankMark(t[i])) {
            ++i;
        } else if (t[i] == u'(' && !open) {
            open = true;
            ++i;
        } else if ((isMinusSign(t[i]) || t[i] == u'+') && !sign) {
            sign = true;
            minus = t[i] != u'+';
            ++i;
        } else if (!currency && (len = currencyAt(prefix, i)) > 0) {
            currency = true;
            i += len;
        } else {
            return false;
        }
    }
    for (qsizetype i = end; i < n;) {
        qsizetype len = 0;
        if (isBlankMark(t[i])) {
            ++i;
        } else if (t[i] == u')' && open && !close) {
            close = true;
            ++i;
        } else if (t[i] == u'%' && !out.percent) {
            out.percent = true;
            ++i;
        } else if (isMinusSign(t[i]) && !trailing) {
            trailing = true;
            ++i;
        } else if (!currency && (len = currencyAt(t, i)) > 0) {
            currency = true;
            i += len;
        } else {
            return false;
        }
    }
    if (open != close || (out.percent && currency))
        return false;
    if (int(sign) + int(trailing) + int(open) > 1)
        return false;  // "--5", "-(5)", "+5-": one sign at most
    out.negative = minus || trailing || open;
    out.core = t.mid(start, end - start);
    return true;
}

// The core of a displayed number, for classifying it; the text itself when it is no number.
QString numberCore(const QString& text)
{
    const QString t = text.trimmed();
    NumberText parts;
    if (splitNumber(t, parts) && !parts.accountingZero)
        return parts.core.toString();
    return t;
}


[[noreturn]] void notANumber(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid number").arg(text));
}

// Digits grouped by thousands: a first group of one to three digits (not starting with 0
// unless it is "0"... which grouping never produces), then groups of exactly three.
bool validGrouping(const QString& intPart, QChar group)
{
    const QStringList groups = intPart.split(group);
    if (groups.size() < 2)
        return false;
    const QString& first = groups.front();
    if (first.isEmpty() || first.size() > 3 || first.front() == u'0')
        return false;
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups[i].size() != 3)
            return false;
    return true;
}

bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

// A plain decimal: an optional "-", digits, and optionally "." and digits; nothing around it.
// Such a text is its own normalised form, unless a point may group thousands (a decimal-comma
// column or system), which the full reading decides.
bool isPlainDecimal(const QString& text, bool pointMayGroup)
{
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    if (p != end && *p == u'-')
        ++p;
    const QChar* digits = p;
    while (p != end && isAsciiDigit(*p))
        ++p;
    if (p == digits)
        return false;
    if (p == end)
        return true;
    if (*p != u'.' || pointMayGroup)
        return false;
    const QChar* fraction = ++p;
    while (p != end && isAsciiDigit(*p))
        ++p;
    return p != fraction && p == end;
}

// The shapes a sheet displays most, read in one pass with the result the full reading gives:
// an optional "-", digits or thousands grouped by "," in front of a "." and decimals,
// optionally decimals after a ".", and optionally a "%" (the point moves two places left).
// False leaves the text to the full reading.
bool readDisplayedNumber(const QString& text, bool pointMayGroup, QString& out)
{
    constexpr qsizetype MaxLength = 64;
    if (text.isEmpty() || text.size() > MaxLength)
        return false;
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* end = p + text.size();
    const bool negative = *p == u'-';
    if (negative)
        ++p;
    const bool percent = p != end && end[-1] == u'%';
    if (percent)
        --end;
    char16_t digits[MaxLength + 4];
    qsizetype intLen = 0;
    bool grouped = false;
    const char16_t* groupStart = p;
    while (p != end && (isAsciiDigit(QChar(*p)) || *p == u',')) {
        if (*p == u',') {
            // Groups: the first of one to three digits, not starting with 0; then three each.
            const qsizetype len = p - groupStart;
            if (grouped ? len != 3 : (len < 1 || len > 3 || *groupStart == u'0'))
                return false;
            grouped = true;
            groupStart = p + 1;
        } else {
            digits[intLen++] = *p;
        }
        ++p;
    }
    if (intLen == 0 || (grouped && p - groupStart != 3))
        return false;
    qsizetype fracLen = 0;
    if (p != end) {
        if (*p != u'.' || (!grouped && pointMayGroup))
            return false;
        ++p;
        while (p != end && isAsciiDigit(QChar(*p)))
            digits[intLen + fracLen++] = *p++;
        if (fracLen == 0 || p != end)
            return false;
    } else if (grouped) {
        return false;  // "1,234": grouped or a decimal comma, as the column decides
    }
    const char16_t* intDigits = digits;
    qsizetype total = intLen + fracLen;
    if (percent) {
        // Two places left, then no leading zeros before the point nor trailing ones after it.
        qsizetype point = intLen - 2;
        if (point < 0) {
            std::memmove(digits - point, digits, size_t(total) * sizeof(char16_t));
            for (qsizetype i = 0; i < -point; ++i)
                digits[i] = u'0';
            total -= point;
            point = 0;
        }
        while (point > 1 && *intDigits == u'0') {
            ++intDigits;
            --point;
            --total;
        }
        intLen = point;
        fracLen = total - point;
        while (fracLen > 0 && intDigits[intLen + fracLen - 1] == u'0')
            --fracLen;
    }
    out.resize(0);
    out.reserve(intLen + fracLen + 3);
    if (negative)
        out += u'-';
    if (intLen == 0)
        out += u'0';
    else
        out.append(reinterpret_cast<const QChar*>(intDigits), intLen);
    if (fracLen > 0) {
        out += u'.';
        out.append(reinterpret_cast<const QChar*>(intDigits + intLen), fracLen);
    }
    return true;
}

}  // namespace

QString NumberFormatName(TNumberFormat format)
{
    switch (format) {
    case nfUndefined: return QStringLiteral("nfUndefined");
    case nfNethedland: return QStringLiteral("nfNethedland");
    case nfBoolean: return QStringLiteral("nfBoolean");
    case nfHex: return QStringLiteral("nfHex");
    case nfDollar: return QStringLiteral("nfDollar");
    case nfNormal: return QStringLiteral("nfNormal");
    }
    return QStringLiteral("nfUndefined");
}

TNumberFormatParser::TNumberFormatParser() : DecimalSeparator(LocaleSettings::current().systemDecimalSeparator) {}

TNumberFormat TNumberFormatParser::GetNumberFormat(const QString& text) const
{
    if (IsNethedland(text))
        return nfNethedland;
    if (IsBoolean(text))
        return nfBoolean;
    if (IsHex(text))
        return nfHex;
    if (IsDollar(text))
        return nfDollar;
    return nfNormal;
}

bool TNumberFormatParser::IsNethedland(const QString& text) const
{
    // A minus behind the number ("12,5-", "1,234.50-") says nothing about the decimal
    // separator: the digits decide.
    const QString core = numberCore(text);
    const qsizetype firstComma = core.indexOf(u',');
    if (firstComma < 0)
        return false;
    // "1,234.50": a point after the last comma is a decimal point; the commas group thousands.
    if (core.indexOf(u'.', core.lastIndexOf(u',')) >= 0)
        return false;
    const QString after = core.mid(firstComma + 1);
    if (after.isEmpty())
        return false;
    if (after.size() == 3)
        return core.left(firstComma) == QLatin1String("0") || DecimalSeparator == u',';
    return !after.contains(u',');
}

bool TNumberFormatParser::IsBoolean(const QString& text) const
{
    bool b = false;
    return ReadBooleanText(text, TBooleanTextRule::NumberFormatWord, b);
}

bool TNumberFormatParser::IsHex(const QString& text) const
{
    const QString t = text.trimmed();
    if (!IsHexString(t))
        return false;
    // "1E15" is a number with an exponent, not hexadecimal.
    const qsizetype e = t.indexOf(u'E');
    if (e > 0 && e < t.size() - 1 && allDigits(t.left(e)) && allDigits(t.mid(e + 1)))
        return false;
    return true;
}

bool TNumberFormatParser::IsDollar(const QString& text) const
{
    return text.trimmed().startsWith(u'$');
}

QString TNumberFormatParser::ConvertNethedland(const QString& text) const
{
    return Normalise(text, nfNethedland);
}

QString TNumberFormatParser::ConvertBoolean(const QString& text) const
{
    bool b = false;
    if (!ReadBooleanText(cleaned(text), TBooleanTextRule::NumberFormatWord, b))
        RaiseNotBooleanText(text);
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

QString TNumberFormatParser::ConvertHex(const QString& text) const
{
    const QString t = cleaned(text);
    if (t.isEmpty() || t.size() > 16)
        throw EConvertError(QStringLiteral("'%1' is not a valid hexadecimal number").arg(text));
    std::uint64_t v = 0;
    for (QChar c : t) {
        int d;
        if (isAsciiDigit(c))
            d = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else
            throw EConvertError(QStringLiteral("'%1' is not a valid hexadecimal number").arg(text));
        v = (v << 4) | std::uint64_t(d);
    }
    if (v > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        throw EConvertError(QStringLiteral("'%1' is out of the range of a 64-bit integer").arg(text));
    return QString::number(qulonglong(v));
}

QString TNumberFormatParser::ConvertDollar(const QString& text) const
{
    return Normalise(text, nfDollar);
}

QString TNumberFormatParser::ConvertNumber(const QString& text, TNumberFormat format, const QString& target) const
{
    Q_UNUSED(target);  // bound parameters and literals take the same text
    return Normalise(text, format);
}

QString TNumberFormatParser::Normalise(const QString& text, TNumberFormat format) const
{
    if (format != nfHex && isPlainDecimal(text, format == nfNethedland || DecimalSeparator == u','))
        return text;
    if (format != nfHex) {
        QString out;
        if (readDisplayedNumber(text, format == nfNethedland || DecimalSeparator == u',', out))
            return out;
    }
    const QString t = cleaned(text);
    if (t.isEmpty())
        notANumber(text);
    if (bool b = false; ReadBooleanText(t, TBooleanTextRule::NumberFormatWord, b))
        return b ? QStringLiteral("1") : QStringLiteral("0");
    if (format == nfHex)
        return ConvertHex(t);

    NumberText parts;
    if (!splitNumber(t, parts))
        notANumber(text);
    if (parts.accountingZero)
        return QStringLiteral("0");
    int shift = parts.percent ? -2 : 0;
    // Exponent.
    const QStringView core = parts.core;
    qsizetype e = core.indexOf(u'E');
    if (e < 0)
        e = core.indexOf(u'e');
    QString mantissa = (e < 0 ? core : core.left(e)).toString();
    if (e >= 0) {
        QStringView exp = core.mid(e + 1);
        if (exp.startsWith(u'+'))
            exp = exp.mid(1);
        bool ok = false;
        const int n = exp.toInt(&ok);
        if (!ok || exp.isEmpty() || n > 1000 || n < -1000)
            notANumber(text);
        shift += n;
    }
    // Blanks and apostrophes only ever group thousands ("1 234,50", "1'234.50"); one kind of
    // them in a number.
    QChar blankGroup;
    for (QChar& c : mantissa) {
        if (isBlankMark(c))
            c = u' ';
        else if (isApostrophe(c))
            c = u'\'';
        else
            continue;
        if (!blankGroup.isNull() && blankGroup != c)
            notANumber(text);
        blankGroup = c;
    }
    int commas = 0, points = 0;
    for (QChar c : mantissa) {
        if (c == u',')
            ++commas;
        else if (c == u'.')
            ++points;
    }

    QChar decimal = QChar();  // none
    QChar group = QChar();
    if (!blankGroup.isNull()) {
        group = blankGroup;
        if (commas + points > 1)
            notANumber(text);
        decimal = commas ? u',' : points ? u'.' : QChar();
    } else if (commas && points) {
        const qsizetype lastComma = mantissa.lastIndexOf(u',');
        const qsizetype lastPoint = mantissa.lastIndexOf(u'.');
        decimal = lastPoint > lastComma ? u'.' : u',';
        group = decimal == u'.' ? u',' : u'.';
    } else if (commas || points) {
        const QChar sep = commas ? u',' : u'.';
        const int count = commas ? commas : points;
        if (count > 1) {
            group = sep;
        } else {
            const QString after = mantissa.mid(mantissa.indexOf(sep) + 1);
            // A mantissa with an exponent has no grouping ("1.234E+05").
            const bool couldGroup = e < 0 && after.size() == 3 && validGrouping(mantissa, sep);
            if (!couldGroup) {
                decimal = sep;
            } else if (sep == u',') {
                // "1,234": a decimal comma in a decimal-comma column or system, else thousands.
                decimal = (format == nfNethedland || DecimalSeparator == u',') ? sep : QChar();
                group = decimal.isNull() ? sep : QChar();
            } else {
                // "1.234": thousands in a decimal-comma column or system (the way the sheet
                // shows 1234 there), else a decimal point.
                group = (format == nfNethedland || DecimalSeparator == u',') ? sep : QChar();
                decimal = group.isNull() ? sep : QChar();
            }
        }
    }
    QString intPart = mantissa;
    QString fracPart;
    if (!decimal.isNull()) {
        const qsizetype at = mantissa.indexOf(decimal);
        if (mantissa.indexOf(decimal, at + 1) >= 0)
            notANumber(text);
        intPart = mantissa.left(at);
        fracPart = mantissa.mid(at + 1);
        if (!group.isNull() && fracPart.contains(group))
            notANumber(text);
    }
    if (!group.isNull()) {
        if (!validGrouping(intPart, group))
            notANumber(text);
        intPart.remove(group);
    }
    if (intPart.isEmpty() && fracPart.isEmpty())
        notANumber(text);

    // Move the decimal point for a percent sign or an exponent.
    if (shift != 0) {
        QString digits = intPart + fracPart;
        qsizetype point = intPart.size() + shift;
        if (point < 0) {
            digits.prepend(QString(-point, u'0'));
            point = 0;
        } else if (point > digits.size()) {
            digits.append(QString(point - digits.size(), u'0'));
        }
        intPart = digits.left(point);
        fracPart = digits.mid(point);
        while (intPart.size() > 1 && intPart.front() == u'0')
            intPart.remove(0, 1);
        while (!fracPart.isEmpty() && fracPart.back() == u'0')
            fracPart.chop(1);
    }
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    QString out;
    out.reserve(intPart.size() + fracPart.size() + 2);
    if (parts.negative)
        out += u'-';
    out += intPart;
    if (!fracPart.isEmpty()) {
        out += u'.';
        out += fracPart;
    }
    return out;
}
