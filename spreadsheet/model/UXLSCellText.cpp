#include "spreadsheet/model/UXLSCellText.h"

#include "platform/LocaleSettings.h"
#include "spreadsheet/model/USmlManager.h"
#include "spreadsheet/model/UXLSCellMMU.h"

#include <charconv>
#include <cmath>
#include <cstring>

QString XLSGeneralNumberText(double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    // Shortest round-trip digits, then rounded to 15 significant digits, halves up.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t epos = s.find('e');
    std::string digits;
    for (std::size_t i = 0; i < epos; ++i)
        if (s[i] != '.')
            digits += s[i];
    int exp10 = 0;
    std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
    if (digits.size() > 15) {
        const bool up = digits[15] >= '5';
        digits.resize(15);
        if (up) {
            int i = 14;
            while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
                digits[static_cast<std::size_t>(i)] = '0';
                --i;
            }
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                digits.resize(15);
                ++exp10;
            } else {
                ++digits[static_cast<std::size_t>(i)];
            }
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    QString out;
    if (value < 0)
        out += u'-';
    if (exp10 >= -4 && exp10 < 15) {
        if (exp10 >= 0) {
            for (int i = 0; i <= exp10; ++i)
                out += QChar(i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0');
            if (static_cast<int>(digits.size()) > exp10 + 1) {
                out += decimalSeparator;
                for (std::size_t i = static_cast<std::size_t>(exp10) + 1; i < digits.size(); ++i)
                    out += QChar(digits[i]);
            }
        } else {
            out += u'0';
            out += decimalSeparator;
            for (int i = 0; i < -exp10 - 1; ++i)
                out += u'0';
            for (char d : digits)
                out += QChar(d);
        }
    } else {
        out += QChar(digits[0]);
        if (digits.size() > 1) {
            out += decimalSeparator;
            for (std::size_t i = 1; i < digits.size(); ++i)
                out += QChar(digits[i]);
        }
        out += u'E';
        if (exp10 < 0)
            out += u'-';
        out += QString::number(std::abs(exp10));
    }
    return out;
}

QString XLSGeneralNumberText(double value)
{
    return XLSGeneralNumberText(value, LocaleSettings::current().decimalSeparator);
}

// Interim rendering: numbers show their general number text whatever their format.
QString CellValueToFmtText(TSmlManager& model, const TXLSCellMMU& cells, const TXLSCellHandle& cell,
                           std::uint32_t* color)
{
    if (color)
        *color = 0xFFFFFFFFu;
    if (!cell.Data)
        return QString();
    switch (TXLSCellMMU::CellType(cell.Kind)) {
    case xctNone:
    case xctBlank:
        return QString();
    case xctBoolean:
        return XLSBooleanText(TXLSCellMMU::GetBoolean(cell));
    case xctBooleanFormula:
        return XLSBooleanText(TXLSCellMMU::GetFormulaBoolean(cell));
    case xctError:
        return CellErrorText(TXLSCellMMU::GetError(cell));
    case xctErrorFormula:
        return CellErrorText(TXLSCellMMU::GetFormulaError(cell));
    case xctString:
        return cells.GetString(cell);
    case xctStringFormula:
        return TXLSCellMMU::GetFormulaString(cell);
    case xctFloat:
    case xctFloatFormula:
        (void)model;
        return XLSGeneralNumberText(TXLSCellMMU::GetFloat(cell));
    }
    return QString();
}
