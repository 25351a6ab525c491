/*
 * Turns A1-style reference text into 0-based column and row numbers and back, and maps cell error
 * codes to their texts. Cell parsing goes through parseCell, which works from the end of the text
 * towards its start; area parsing splits at the colon and gives each half to the same helper. The
 * writers build on ColRefText, with CellRefTextAbs adding the dollar signs. No state is kept
 * between calls, and unreadable text is reported by a false result or, in the two Abs parsers,
 * possibly by EConvertError.
 */
#include "spreadsheet/model/UXLSCellRef.h"

#include "platform/Exceptions.h"

namespace {

// Indexed by the TSmlCellError value, so the order must follow that enum; the bounds 0 to 8 used
// below depend on these nine entries.
const char* const kCellErrorTexts[] = {"_ERROR_ERROR_", "#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                       "#NAME?", "#NUM!", "#N/A", "#GETTING_DATA"};

bool isUpperLetter(QChar c) { return c >= u'A' && c <= u'Z'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Decimal digits only, at most 9 of them (no sign, no blanks).
bool parseRowNumber(QStringView s, long long& value)
{
    // Nine digits keep the value at 999999999 or less, so the callers' range tests see the real
    // number and never an overflowed one.
    if (s.isEmpty() || s.size() > 9)
        return false;
    long long v = 0;
    for (QChar c : s) {
        if (!isDigit(c))
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    value = v;
    return true;
}

// Parses "[$]LETTERS[$]DIGITS". strictRow: a row part that is no number raises.
bool parseCell(QStringView t, int& col, int& row, bool& absRow, bool& absCol, bool strictRow)
{
    absRow = absCol = false;
    const qsizetype n = t.size();
    if (n == 0)
        return false;
    // Scans backwards. In "$B$3" the digits start at index 3, the "$" at 2 makes the row absolute,
    // B is at 1 and the "$" at 0 makes the column absolute. B counts as 2 and the row as 3, which
    // become column 1 and row 2 after the subtraction below.
    qsizetype i = n;  // index of the first digit of the trailing digit run
    while (i > 0 && isDigit(t[i - 1]))
        --i;
    qsizetype j = i;  // letters end (exclusive)
    if (j > 0 && t[j - 1] == u'$') {
        absRow = true;
        --j;
    }
    qsizetype k = j;
    while (k > 0 && isUpperLetter(t[k - 1]))
        --k;
    if (k == j)
        return false;  // no letters
    const qsizetype letters = j - k;
    if (k > 0 && t[k - 1] == u'$') {
        absCol = true;
        --k;
    }
    if (k != 0)
        return false;
    if (letters > 3)
        return false;
    long long c = 0;
    // Base 26 with digits 1 to 26 and no zero: "AB" is 1 * 26 + 2 = 28, thus column 27.
    for (qsizetype p = j - letters; p < j; ++p)
        c = c * 26 + (t[p].unicode() - u'A' + 1);
    long long r = 0;
    const QStringView digits = t.mid(i);
    if (!parseRowNumber(digits, r)) {
        // Reached only once the letters have passed, so in strict mode "A" and "A1234567890"
        // raise, while "12", which has no letters, has already returned false.
        if (strictRow)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits.toString()));
        return false;
    }
    c -= 1;
    r -= 1;
    // Three letters can reach 18278 ("ZZZ"), beyond the last column, and "A0" gives row -1; both
    // stop here, before col and row are written.
    if (c < 0 || c > XLS_MAXCOL || r < 0 || r > XLS_MAXROW)
        return false;
    col = static_cast<int>(c);
    row = static_cast<int>(r);
    return true;
}

// Whole column part: optional "$" and letters only.
bool parseWholeCol(QStringView s, int& col)
{
    if (!s.isEmpty() && s[0] == u'$')
        s = s.mid(1);
    if (s.isEmpty() || s.size() > 3)
        return false;
    long long c = 0;
    for (QChar ch : s) {
        if (!isUpperLetter(ch))
            return false;
        c = c * 26 + (ch.unicode() - u'A' + 1);
    }
    c -= 1;
    if (c < 0 || c > XLS_MAXCOL)
        return false;
    col = static_cast<int>(c);
    return true;
}

bool parseWholeRow(QStringView s, int& row)
{
    if (!s.isEmpty() && s[0] == u'$')
        s = s.mid(1);
    long long r = 0;
    if (!parseRowNumber(s, r))
        return false;
    r -= 1;
    if (r < 0 || r > XLS_MAXROW)
        return false;
    row = static_cast<int>(r);
    return true;
}

}  // namespace

QString CellErrorText(int code)
{
    if (code >= 0 && code <= 8)
        return QString::fromLatin1(kCellErrorTexts[code]);
    return QStringLiteral("Undefined");
}

TSmlCellError ErrorTextToCode(const QString& text)
{
    for (int i = 0; i <= 8; ++i)
        if (text == QLatin1StringView(kCellErrorTexts[i]))
            return static_cast<TSmlCellError>(i);
    return errUnknown;
}

bool ParseCellRef(const QString& text, int& col, int& row)
{
    bool ar, ac;
    return parseCell(text, col, row, ar, ac, false);
}

bool ParseCellRefAbs(const QString& text, int& col, int& row, bool& absRow, bool& absCol)
{
    return parseCell(text, col, row, absRow, absCol, true);
}

bool ParseAreaRef(const QString& text, int& col1, int& row1, int& col2, int& row2)
{
    QStringView t(text);
    const qsizetype bang = t.indexOf(u'!');
    if (bang > 0)
        t = t.mid(bang + 1);
    const qsizetype colon = t.indexOf(u':');
    bool ar, ac;
    if (colon < 0)
        return parseCell(t, col1, row1, ar, ac, false) && (col2 = col1, row2 = row1, true);
    const QStringView a = t.left(colon), b = t.mid(colon + 1);
    int c1, r1, c2, r2;
    // Both halves are read into locals first, so a text such as "A1:B", whose second half is no
    // cell, leaves the caller's four values untouched.
    if (parseCell(a, c1, r1, ar, ac, false) && parseCell(b, c2, r2, ar, ac, false)) {
        col1 = c1; row1 = r1; col2 = c2; row2 = r2;
        return true;
    }
    if (parseWholeCol(a, c1) && parseWholeCol(b, c2)) {
        if (c2 < c1)
            return false;
        col1 = c1; col2 = c2; row1 = 1; row2 = XLS_MAXROW;
        return true;
    }
    if (parseWholeRow(a, r1) && parseWholeRow(b, r2)) {
        if (r2 < r1)
            return false;
        row1 = r1; row2 = r2; col1 = 1; col2 = XLS_MAXCOL;
        return true;
    }
    return false;
}

bool ParseAreaRefAbs(const QString& text, int& col1, int& row1, int& col2, int& row2,
                     bool& absRow1, bool& absCol1, bool& absRow2, bool& absCol2)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return false;
    // The first corner may already be written when the second half fails, so the results count
    // only when this returns true.
    return parseCell(QStringView(text).left(colon), col1, row1, absRow1, absCol1, true)
        && parseCell(QStringView(text).mid(colon + 1), col2, row2, absRow2, absCol2, true);
}

bool AreaTextToArea(const QString& text, TXLSCellArea& area)
{
    area.SetEmpty();
    if (text.isEmpty())
        return true;
    int c1, r1, c2, r2;
    if (text.contains(u':')) {
        if (!ParseAreaRef(text, c1, r1, c2, r2))
            return false;
        area.Set(c1, r1, c2, r2);
        return true;
    }
    if (!ParseCellRef(text, c1, r1))
        return false;
    area.SetCell(c1, r1);
    return true;
}

QString ColRefText(int col)
{
    QString s;
    if (col < 0)
        return s;
    // Since the letters have no zero, each length covers its own range: 0 to 25 one letter, 26 to
    // 701 two, from 702 three. Column 701 gives 701 / 26 - 1 = 25 and 701 % 26 = 25, "ZZ".
    if (col <= 25) {
        s += QChar(u'A' + col);
    } else if (col <= 701) {
        s += QChar(u'A' + col / 26 - 1);
        s += QChar(u'A' + col % 26);
    } else {
        const int d = col - 702;
        // Column 16383 leaves d = 15681: 15681 / 676 = 23 is X, and the remainder 133 gives 133 /
        // 26 = 5, F, and 133 % 26 = 3, D.
        const int e = d % 676;
        s += QChar(u'A' + d / 676);
        s += QChar(u'A' + e / 26);
        s += QChar(u'A' + e % 26);
    }
    return s;
}

QString CellRefText(int col, int row)
{
    return ColRefText(col) + QString::number(row + 1);
}

QString CellRefTextAbs(int col, int row, bool absCol, bool absRow)
{
    QString s;
    if (absCol)
        s += u'$';
    s += ColRefText(col);
    if (absRow)
        s += u'$';
    s += QString::number(row + 1);
    return s;
}

QString AreaRefText(int col1, int row1, int col2, int row2, bool absCol1, bool absRow1, bool absCol2, bool absRow2)
{
    return CellRefTextAbs(col1, row1, absCol1, absRow1) + u':' + CellRefTextAbs(col2, row2, absCol2, absRow2);
}

QString PackedAreaRefText(std::uint16_t col1, std::int32_t row1, std::uint16_t col2, std::int32_t row2)
{
    const bool ac1 = col1 & 0x8000, ac2 = col2 & 0x8000;
    // The row flag is the sign bit and is masked off, not negated: an absolute row 0 is stored as
    // 0x80000000 and must come back as 0. With column 0x8001 it reads "$B$1".
    const bool ar1 = row1 < 0, ar2 = row2 < 0;
    const int r1 = ar1 ? static_cast<int>(row1 & 0x7FFFFFFF) : row1;
    const int r2 = ar2 ? static_cast<int>(row2 & 0x7FFFFFFF) : row2;
    return AreaRefText(col1 & 0x7FFF, r1, col2 & 0x7FFF, r2, ac1, ar1, ac2, ar2);
}

bool PositionIsValid(int col, int row)
{
    return col >= 0 && col <= XLS_MAXCOL && row >= 0 && row <= XLS_MAXROW;
}

bool AreaIsValid(int col1, int row1, int col2, int row2)
{
    return PositionIsValid(col1, row1) && PositionIsValid(col2, row2);
}

std::uint8_t ReferenceTokenClass(std::uint8_t token)
{
    if (token & 0x80)
        return token;
    // Folds bit 0x40 into 0x20: 0x44 and 0x64 both become 0x24, the value 0x24 itself keeps.
    if (token & 0x40)
        return static_cast<std::uint8_t>((token & 0x3F) | 0x20);
    return token & 0x3F;
}
