/*
 * Parses spreadsheet number formats into sections of tokens and renders numbers and texts through
 * them. SetMask cuts the text at its semicolons and runs a fresh SectionParser over each non-empty
 * part; the parser first collects tokens, then settles the section's kind, the role of its digit
 * placeholders and the counts that go with them. FormatNumberTo picks a section by value through
 * SectionIndexFor and hands the magnitude, with a separate sign flag, to the renderer for that
 * kind. Outside the date renderer, values are first reduced to 15 decimal digits in an integer
 * (Dec15). The renderers walk the tokens in order and trust the parser's roles and counts, so the
 * two sides must change together; output gathers in a TextBuf and reaches the caller's string at
 * the end.
 */
#include "spreadsheet/model/UExcelMask.h"

#include "foundation/UDateTimeValue.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------------------
// Decimal digits of a double, rounded to 15 significant digits (halves away from zero).

constexpr std::uint64_t kPow10u[] = {1ull,
                                     10ull,
                                     100ull,
                                     1000ull,
                                     10000ull,
                                     100000ull,
                                     1000000ull,
                                     10000000ull,
                                     100000000ull,
                                     1000000000ull,
                                     10000000000ull,
                                     100000000000ull,
                                     1000000000000ull,
                                     10000000000000ull,
                                     100000000000000ull,
                                     1000000000000000ull,
                                     10000000000000000ull,
                                     100000000000000000ull,
                                     1000000000000000000ull};
// Powers of ten up to 1e22 are exactly representable in a double, so one multiplication or
// division by an entry rounds only once. toDec15 relies on that and leaves larger scales to
// dec15Slow.
constexpr double kPow10d[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// value = n * 10^(e - 14), n in [1e14, 1e15), or n = 0 for zero.
struct Dec15 {
    // The 15 significant digits as one integer: 1234.5 is held as n = 123450000000000 with e = 3.
    // The sign is not kept; callers carry it beside the value.
    std::uint64_t n = 0;
    // The power of ten of the first digit, so 1234.5 has 3 and 0.05 has -2.
    int e = 0;
};

// Exact-enough slow road: 31 correctly rounded significant digits, then rounded to 15.
Dec15 dec15Slow(double a)
{
    // The longest output here is about 37 characters, which leaves room for the terminating zero
    // that is written at res.ptr.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 30);
    *res.ptr = 0;
    // d.ddddd...e[+-]xx
    std::uint64_t n = 0;
    int digits = 0;
    const char* p = buf;
    bool up = false;
    int seen = 0;
    // The first 15 digits build n and the sixteenth alone decides the rounding: 5 or more rounds
    // up, whatever follows. The decimal point is skipped because it is not a digit.
    while (*p && *p != 'e') {
        if (*p >= '0' && *p <= '9') {
            if (digits < 15) {
                n = n * 10 + std::uint64_t(*p - '0');
                ++digits;
            } else if (seen == 0) {
                up = *p >= '5';
                seen = 1;
            }
        }
        ++p;
    }
    // from_chars accepts a leading minus but not a leading plus, so a plus after the "e" is
    // stepped over first.
    int e = 0;
    if (*p == 'e')
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), buf + std::strlen(buf), e);
    if (up)
        ++n;
    // Rounding 999999999999999 up gives 10^15, which has 16 digits. Dividing by ten and raising
    // the exponent restores the range that Dec15 promises.
    if (n >= kPow10u[15]) {
        n /= 10;
        ++e;
    }
    return {n, e};
}

// Reduces the magnitude to 15 digits with double arithmetic where that is certain, and through
// dec15Slow otherwise. Zero, infinity and NaN all come back as n = 0, so a caller that must tell
// them apart checks with isfinite, isnan or isinf beforehand.
Dec15 toDec15(double a)
{
    if (a < 0)
        a = -a;
    if (a == 0 || !std::isfinite(a))
        return {};
    // Decimal exponent from the binary one (may be one too small; corrected below).
    const int binExp = int((std::bit_cast<std::uint64_t>(a) >> 52) & 0x7FF) - 1023;
    // Multiplying the binary exponent by log10(2) estimates the decimal one. For 1000 the binary
    // exponent is 9, which gives 2.7 and so 2; the loop then finds m = 1e15 and moves e to 3.
    // Subnormal numbers have no usable binary exponent here and take the logarithm.
    int e = binExp > -1023 ? int(std::floor(binExp * 0.30102999566398120)) : int(std::floor(std::log10(a)));
    // One pass may be spent on correcting the estimate. If the value still does not settle between
    // 1e14 and 1e15, the slow conversion after the loop decides.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = 14 - e;
        double m;
        if (k >= 0 && k <= 22)
            m = a * kPow10d[k];
        else if (k < 0 && -k <= 22)
            m = a / kPow10d[-k];
        else
            return dec15Slow(a);
        if (m < 1e14) {
            --e;
            continue;
        }
        if (m >= 1e15) {
            ++e;
            continue;
        }
        // Below 1e15 a double still has bits for a fraction, so both the floor and the subtraction
        // are exact and the only error is the one from scaling.
        const double fl = std::floor(m);
        const double frac = m - fl;
        // m is the exact product rounded once, so it is off by at most half an ulp (2^-7 to
        // 2^-4 in this range): decide here only when the half lies clearly on one side.
        const double halfUlp = m < 140737488355328.0 ? 0.0078125 : m < 281474976710656.0 ? 0.015625
                             : m < 562949953421312.0 ? 0.03125 : 0.0625;
        if (std::fabs(frac - 0.5) <= halfUlp)
            return dec15Slow(a);
        std::uint64_t n = std::uint64_t(fl) + (frac >= 0.5 ? 1 : 0);
        // The same carry as in dec15Slow: a rounded 10^15 becomes 10^14 with the next exponent.
        if (n >= kPow10u[15]) {
            n /= 10;
            ++e;
        }
        return {n, e};
    }
    return dec15Slow(a);
}

// Writes n (n > 0) as decimal digits; returns the count.
int u64Digits(std::uint64_t n, char* out)
{
    // The caller's buffer must hold 24 characters, the bound given to to_chars. No terminator is
    // written, so callers have to work with the returned count.
    auto r = std::to_chars(out, out + 24, n);
    return int(r.ptr - out);
}

// ---------------------------------------------------------------------------------------
// Output buffer: a fixed inline area that grows on the heap only for extreme formats.

class TextBuf {
public:
    void put(char16_t c)
    {
        if (m_len == m_cap)
            grow();
        m_p[m_len++] = c;
    }
    void put(QChar c) { put(c.unicode()); }
    void put(const char16_t* s, int n)
    {
        // One long text can need more than one doubling, hence a loop and not a single test.
        while (m_len + n > m_cap)
            grow();
        std::memcpy(m_p + m_len, s, size_t(n) * sizeof(char16_t));
        m_len += n;
    }
    void put(const QString& s) { put(reinterpret_cast<const char16_t*>(s.constData()), int(s.size())); }
    void putAscii(const char* s, int n)
    {
        while (m_len + n > m_cap)
            grow();
        for (int i = 0; i < n; ++i)
            m_p[m_len + i] = char16_t(s[i]);
        m_len += n;
    }
    // Pads with zeros on the left up to width and never cuts: 7 with width 2 gives "07", 123 with
    // width 2 gives "123", and width 0 means no padding. The value must not be negative, because
    // the zeros would land in front of its minus sign.
    void putNumber(long long v, int width)
    {
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        int n = int(r.ptr - tmp);
        for (int i = n; i < width; ++i)
            put(u'0');
        putAscii(tmp, n);
    }
    int size() const { return m_len; }
    // Only for shortening: n must not exceed the current length. FormatNumberTo uses it to throw
    // away a date that turned out not to be showable.
    void truncate(int n) { m_len = n; }
    void insert(int pos, char16_t c)
    {
        put(u' ');
        std::memmove(m_p + pos + 1, m_p + pos, size_t(m_len - 1 - pos) * sizeof(char16_t));
        m_p[pos] = c;
    }
    // Replaces the whole content of out. An empty buffer gives an empty string and skips the copy.
    void assignTo(QString& out) const
    {
        out.resize(m_len);
        if (m_len)
            std::memcpy(static_cast<void*>(out.data()), m_p, size_t(m_len) * sizeof(char16_t));
    }
    ~TextBuf()
    {
        if (m_p != m_inline)
            delete[] m_p;
    }

private:
    // Doubles the capacity and moves the used characters over. The old block is freed only when it
    // came from the heap; the inline array belongs to the object.
    void grow()
    {
        int cap = m_cap * 2;
        auto* p = new char16_t[size_t(cap)];
        std::memcpy(p, m_p, size_t(m_len) * sizeof(char16_t));
        if (m_p != m_inline)
            delete[] m_p;
        m_p = p;
        m_cap = cap;
    }
    char16_t m_inline[256];
    // Points into the object itself until the first growth, so a TextBuf must not be copied; it is
    // handed around by reference.
    char16_t* m_p = m_inline;
    int m_len = 0;
    int m_cap = 256;
};

// Writes up to 15 significant digits, plain or with an exponent. Zero returns before the sign is
// looked at, so it shows as "0" even when negative is set.
void putGeneral(const Dec15& d, bool negative, QChar decimalSeparator, TextBuf& out)
{
    if (d.n == 0) {
        out.put(u'0');
        return;
    }
    char digits[24];
    int len = u64Digits(d.n, digits);  // 15
    // Drops trailing zeros, since n is filled up to 15 digits: 1234.5 leaves the five digits
    // 12345. At least one digit stays.
    while (len > 1 && digits[len - 1] == '0')
        --len;
    if (negative)
        out.put(u'-');
    const int e = d.e;
    // Plain notation covers exponents -4 to 14: 0.0001 shows as "0.0001", but 0.00001 as "1E-05",
    // and 10^15 as "1E+15".
    if (e >= -4 && e <= 14) {
        if (e >= 0) {
            // Positions past the remaining digits are the zeros cut off above: 1200 has two digits
            // and e = 3, so "12" is followed by "00".
            for (int i = 0; i <= e; ++i)
                out.put(i < len ? char16_t(digits[i]) : u'0');
            if (len > e + 1) {
                out.put(decimalSeparator);
                out.putAscii(digits + e + 1, len - e - 1);
            }
        } else {
            out.put(u'0');
            out.put(decimalSeparator);
            // Zeros between the separator and the first significant digit: 0.0012 has e = -3 and
            // gets two of them before "12".
            for (int i = 0; i < -e - 1; ++i)
                out.put(u'0');
            out.putAscii(digits, len);
        }
    } else {
        out.put(char16_t(digits[0]));
        if (len > 1) {
            out.put(decimalSeparator);
            out.putAscii(digits + 1, len - 1);
        }
        // The exponent as the application writes it: always signed, at least two digits.
        out.put(u'E');
        out.put(e < 0 ? u'-' : u'+');
        out.putNumber(e < 0 ? -e : e, 2);
    }
}

// The entry for a raw double. Values that are not finite must be caught here, because toDec15
// would turn them into a zero.
void putGeneralValue(double x, QChar decimalSeparator, TextBuf& out)
{
    if (std::isnan(x) || std::isinf(x)) {
        out.put(u"#NUM!", 5);
        return;
    }
    putGeneral(toDec15(x), x < 0, decimalSeparator, out);
}

// ---------------------------------------------------------------------------------------
// Fixed-point digits of a decimal at a given number of decimals (halves away from zero).

struct FixedDigits {
    // The largest double has 309 integer digits; the rest is room for the shift of percent signs.
    // fixedDigits caps the length at this size.
    char buf[360];  // integer digits, most significant first
    int intLen = 0;
    // One character per decimal placeholder. It is large enough because SetMask refuses formats of
    // more than 255 characters; a higher limit there needs a larger array here.
    char frac[300];
    int fracLen = 0;
};

// Gives the digits of d * 10^shift rounded to the wanted decimals. For 0.1234 under "0.0%" the
// shift is 2 and decimals is 1: E = 1, keep = 3, the first three digits 123 are kept, and the
// result is "12" with the fraction "3".
void fixedDigits(const Dec15& d, int shift, int decimals, FixedDigits& out)
{
    out.intLen = 0;
    out.fracLen = decimals;
    // Filled first, so that the early returns below leave a valid zero with no integer digits.
    std::memset(out.frac, '0', size_t(decimals));
    if (d.n == 0)
        return;
    const int E = d.e + shift;
    // How many significant digits survive: those before the decimal point plus the decimals. It is
    // negative when the value is too small to reach even the rounding position.
    const int keep = E + 1 + decimals;
    std::uint64_t m;
    int scale;
    // All 15 digits are wanted, so nothing is rounded. The scale is the power of ten of the last
    // digit, and digitAt supplies zeros for places beyond it.
    if (keep >= 15) {
        m = d.n;
        scale = E - 14;
    } else if (keep < 0) {
        return;
    } else {
        // With keep = 0 the divisor is 10^15 and m can only become 0 or 1. That is how 0.05 at one
        // decimal still rounds to 0.1, while 0.04 gives zero.
        const std::uint64_t div = kPow10u[15 - keep];
        m = d.n / div;
        if ((d.n % div) * 2 >= div)
            ++m;
        scale = -decimals;
    }
    // A value rounded away leaves intLen at 0, not a digit "0". So 0.4 under "#" shows nothing,
    // and under "0" the placeholder supplies the zero.
    if (m == 0)
        return;
    char md[24];
    const int ml = u64Digits(m, md);
    // Taken from the real digit count, so a rounding carry needs no extra step: 9.96 at one
    // decimal becomes m = 100 with scale -1, top is 1, and the result is "10" with "0".
    const int top = ml - 1 + scale;
    // The digit for the power of ten p, or "0" where m has no digit for it, on either side.
    auto digitAt = [&](int p) -> char {
        const int idx = (ml - 1) - (p - scale);
        return (idx >= 0 && idx < ml) ? md[idx] : '0';
    };
    if (top >= 0) {
        out.intLen = std::min(top + 1, int(sizeof out.buf));
        for (int i = 0; i < out.intLen; ++i)
            out.buf[i] = digitAt(top - i);
    }
    for (int i = 0; i < decimals; ++i)
        out.frac[i] = digitAt(-1 - i);
}

// ---------------------------------------------------------------------------------------
// Parsing.

bool isDigitPlaceholder(TMaskKind k)
{
    return k == TMaskKind::Digit0 || k == TMaskKind::DigitHash || k == TMaskKind::DigitBlank;
}

// Relies on the date kinds standing together in the enumeration from Year2 to Millis. A date kind
// added outside that range would not turn its section into a date.
bool isDateToken(TMaskKind k)
{
    return k >= TMaskKind::Year2 && k <= TMaskKind::Millis;
}

// Digit-role values kept in TMaskData::arg of placeholders after parsing.
enum DigitRole : std::uint8_t { RoleInt = 0, RoleFrac = 1, RoleExp = 2, RoleNum = 3, RoleDen = 4 };

// Packs red into the lowest byte, then green, then blue.
qint32 rgb(unsigned r, unsigned g, unsigned b)
{
    return qint32(r | (g << 8) | (b << 16));
}

// The 56 colours of "[Color n]" (the default palette, n = 1..56), red lowest.
const quint32 kPalette56[56] = {
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000080, 0x008000,
    0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080, 0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC,
    0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC, 0x800000, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x800080, 0x000080,
    0x808000, 0xFF0000, 0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99, 0xCC99FF, 0xFF99CC, 0x99CCFF,
    0xFF6633, 0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666, 0x969696, 0x663300, 0x669933,
    0x003300, 0x003333, 0x003399, 0x663399, 0x993333, 0x333333};

// Parses one section into the TMaskSection it was given. It only adds to that section, which must
// therefore be freshly reset, and it keeps state about the last date token and AM/PM, so one
// parser serves one section.
class SectionParser {
public:
    SectionParser(TMaskSection& sec, TMaskDialect dialect) : m_sec(sec), m_dialect(dialect) {}

    // Reads the text once from left to right, then lets finish() give meaning to the tokens. The
    // order of the tests matters: quotes, escapes and brackets come before the letters, so that a
    // "d" inside them is text and not a day.
    void parse(const QString& s)
    {
        const int n = int(s.size());
        int i = 0;
        // Returns 0 past the end, so looking one character ahead needs no bounds test.
        auto at = [&](int k) -> char16_t { return k < n ? s[k].unicode() : char16_t(0); };
        // Both kinds of locale pattern accept apostrophes as quotes, "n" for minutes and "z" for
        // milliseconds. In exchange, "E+" and fraction slashes have no special meaning in them.
        const bool locale = m_dialect != TMaskDialect::Workbook;
        while (i < n) {
            const char16_t c = s[i].unicode();
            const char16_t lc = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
            if (c == u'"' || (locale && c == u'\'')) {
                const int end = int(s.indexOf(QChar(c), i + 1));
                if (end < 0) {
                    i = n;  // unclosed: the rest is consumed
                    break;
                }
                addText(s.mid(i + 1, end - i - 1));
                i = end + 1;
            } else if (c == u'\\') {
                // Marked as escaped, which keeps renderDate from replacing an escaped "/" or ":"
                // by the locale's separator. A backslash at the very end of the section adds
                // nothing.
                if (i + 1 < n)
                    addLiteral(at(i + 1), true);
                i += 2;
            } else if (c == u'_') {
                // The character after "_" only names a width on screen; here it becomes one blank,
                // so "_(" yields a single space.
                if (i + 1 < n)
                    addLiteral(u' ', true);
                i += 2;
            } else if (c == u'*') {
                // Fill character: repeats to the column width on screen; a value has no
                // column, so it shows nothing.
                i += 2;
            } else if (c == u'[') {
                const int end = int(s.indexOf(u']', i + 1));
                if (end < 0) {
                    i = n;
                    break;
                }
                bracket(s.mid(i + 1, end - i - 1));
                i = end + 1;
            } else if (lc == u'g' && i + 7 <= n && QStringView(s).mid(i, 7).compare(u"general", Qt::CaseInsensitive) == 0) {
                add(TMaskKind::General);
                i += 7;
            } else if (c == u'0') {
                add(TMaskKind::Digit0);
                ++i;
            } else if (c == u'#') {
                add(TMaskKind::DigitHash);
                ++i;
            } else if (c == u'?') {
                add(TMaskKind::DigitBlank);
                ++i;
            } else if (c == u'.') {
                // The character is stored with the token so that finish() can turn it into a plain
                // literal, shown as written, by changing nothing but the kind. Commas and percent
                // signs work the same way.
                add(TMaskKind::DecimalPoint, 0, c);
                ++i;
            } else if (c == u',') {
                add(TMaskKind::Comma, 0, c);
                ++i;
            } else if (c == u'%') {
                add(TMaskKind::Percent, 0, c);
                ++i;
            } else if ((c == u'E' || c == u'e') && (at(i + 1) == u'+' || at(i + 1) == u'-') && !locale) {
                // The sign belongs to the token: "E+" sets arg to 1 and shows a plus for exponents
                // that are not negative, while "E-" shows a sign for negative ones only. An "E"
                // without a sign falls through to the literals.
                add(TMaskKind::Exponent, at(i + 1) == u'+' ? 1 : 0, c);
                i += 2;
            } else if (c == u'/' && !locale && slashIsFraction(s, i)) {
                i = fractionSlash(s, i);
            } else if (c == u'@') {
                add(TMaskKind::TextValue);
                ++i;
            } else if (int len = lc == u'a' ? ampm(s, i) : 0; len > 0) {
                i += len;
            } else if (lc == u'y' || lc == u'm' || lc == u'd' || lc == u'h' || lc == u's' ||
                       (locale && (lc == u'n' || lc == u'z'))) {
                int run = 1;
                // Setting bit 0x20 lowers an ASCII letter, so "Mm" counts as one run of two.
                while (i + run < n && (s[i + run].unicode() | 0x20) == lc)
                    ++run;
                dateRun(lc, run);
                i += run;
            } else {
                // Not escaped: inside a date section "/" and ":" from here are replaced by the
                // locale's separators.
                addLiteral(c, false);
                ++i;
            }
        }
        finish();
    }

private:
    // What arg means depends on the kind: escaped for a literal, the plus sign for an exponent, a
    // minimum width for elapsed parts. Digit placeholders start at 0 and receive their DigitRole
    // in finish().
    void add(TMaskKind k, std::uint8_t arg = 0, char16_t ch = 0)
    {
        TMaskData t;
        t.kind = k;
        t.arg = arg;
        t.ch = ch;
        m_sec.tokens.push_back(t);
    }
    void addLiteral(char16_t c, bool escaped) { add(TMaskKind::Literal, escaped ? 1 : 0, c); }
    // A single character becomes an escaped literal; longer texts are appended to the section's
    // shared string and the token keeps position and length. The 16-bit fields suffice because a
    // format has at most 255 characters.
    void addText(const QString& text)
    {
        if (text.isEmpty())
            return;
        if (text.size() == 1) {
            addLiteral(text[0].unicode(), true);
            return;
        }
        TMaskData t;
        t.kind = TMaskKind::LiteralText;
        t.textPos = std::uint16_t(m_sec.texts.size());
        t.textLen = std::uint16_t(text.size());
        m_sec.texts += text;
        m_sec.tokens.push_back(t);
    }

    // Handles the inside of a bracket: currency or locale text, elapsed time, a condition, or a
    // colour, tested in that order. Content that fits none of them is dropped without an error.
    void bracket(const QString& inner)
    {
        const QString up = inner.trimmed().toUpper();
        if (up.isEmpty())
            return;
        // systemFormat is only recorded here; it does not change how the tokens are rendered.
        if (up[0] == u'$') {
            // [$text-locale]: the text is shown, the locale code is not.
            if (up == u"$-F800" || up == u"$-X-SYSDATE")
                m_sec.systemFormat = 1;
            else if (up == u"$-F400" || up == u"$-X-SYSTIME")
                m_sec.systemFormat = 2;
            int dash = int(inner.indexOf(u'-'));
            const int dollar = int(inner.indexOf(u'$'));
            // Cut from inner and not from the upper-case copy, so the text keeps its case:
            // "[$kr-414]" shows "kr" and "[$-409]" shows nothing. Without a dash, the whole rest
            // after the dollar sign is the text.
            QString text = dash < 0 ? inner.mid(dollar + 1) : inner.mid(dollar + 1, dash - dollar - 1);
            addText(text);
            return;
        }
        const char16_t c0 = up[0].unicode();
        if (c0 == u'H' || c0 == u'M' || c0 == u'S') {
            // An elapsed part must repeat one letter, as in "[hh]". "[Magenta]" also begins with
            // an M, but fails this test and goes on to the colour names.
            bool same = true;
            for (QChar ch : up)
                same = same && ch == up[0];
            if (same) {
                const auto w = std::uint8_t(std::min<qsizetype>(up.size(), 20));
                add(c0 == u'H' ? TMaskKind::ElapsedHour : c0 == u'M' ? TMaskKind::ElapsedMinute : TMaskKind::ElapsedSecond, w);
                // Lets the "mm" of "[h]:mm" see an hour before it and become minutes.
                m_prevDate = m_sec.tokens.back().kind;
                return;
            }
        }
        if (c0 == u'<' || c0 == u'>' || c0 == u'=') {
            int k = 1;
            TConditionOp op = TConditionOp::Equal;
            if (c0 == u'<') {
                op = TConditionOp::Less;
                if (up.size() > 1 && up[1] == u'=')
                    op = TConditionOp::LessEqual, k = 2;
                else if (up.size() > 1 && up[1] == u'>')
                    op = TConditionOp::NotEqual, k = 2;
            } else if (c0 == u'>') {
                op = TConditionOp::Greater;
                if (up.size() > 1 && up[1] == u'=')
                    op = TConditionOp::GreaterEqual, k = 2;
            }
            const QByteArray num = up.mid(k).trimmed().toLatin1();
            double v = 0;
            auto r = std::from_chars(num.constData(), num.constData() + num.size(), v);
            // The condition counts only when the whole rest is a number with a point as decimal
            // mark, whatever the locale. Otherwise the section stays without a condition.
            if (r.ec == std::errc() && r.ptr == num.constData() + num.size()) {
                m_sec.condOp = op;
                m_sec.condValue = v;
            }
            return;
        }
        static const struct {
            const char16_t* name;
            qint32 colour;
        } kNames[] = {{u"BLACK", rgb(0, 0, 0)},       {u"WHITE", rgb(255, 255, 255)}, {u"RED", rgb(255, 0, 0)},
                      {u"GREEN", rgb(0, 255, 0)},     {u"BLUE", rgb(0, 0, 255)},      {u"YELLOW", rgb(255, 255, 0)},
                      {u"MAGENTA", rgb(255, 0, 255)}, {u"CYAN", rgb(0, 255, 255)}};
        for (const auto& nm : kNames) {
            if (up == QStringView(nm.name)) {
                m_sec.colour = nm.colour;
                return;
            }
        }
        if (up.startsWith(u"COLOR")) {
            bool ok = false;
            const int idx = up.mid(5).trimmed().toInt(&ok);
            if (ok && idx >= 1 && idx <= 56) {
                const quint32 v = kPalette56[idx - 1];  // RRGGBB
                m_sec.colour = rgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
            }
        }
        // Anything else (locale codes, [DBNum1], ...) shows nothing.
    }

    // A slash makes a fraction only directly after a digit placeholder and directly before another
    // one or a digit from 1 to 9. In "m/d" the token before it is a month, so the slash stays a
    // literal.
    bool slashIsFraction(const QString& s, int i) const
    {
        if (m_sec.tokens.empty() || !isDigitPlaceholder(m_sec.tokens.back().kind))
            return false;
        if (i + 1 >= s.size())
            return false;
        const char16_t c = s[i + 1].unicode();
        return c == u'#' || c == u'0' || c == u'?' || (c >= u'1' && c <= u'9');
    }

    // Expects slashIsFraction to have said yes, which guarantees a character after the slash. A
    // written number is consumed as the fixed denominator, 16 in "# ?/16"; placeholders are left
    // for the main loop. Returns where reading goes on.
    int fractionSlash(const QString& s, int i)
    {
        ++i;
        if (s[i] >= u'1' && s[i] <= u'9') {
            long long den = 0;
            while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
                // Further digits are consumed but ignored. The denominator thus stays below 10^9
                // and fits an int.
                if (den < 100000000)
                    den = den * 10 + (s[i].unicode() - u'0');
                ++i;
            }
            add(TMaskKind::FractionSlash, 0, u'/');
            m_sec.fixedDenominator = int(den);
        } else {
            add(TMaskKind::FractionSlash, 0, u'/');
        }
        return i;
    }

    // An AM/PM marker at i: adds its token and returns its length, else 0.
    int ampm(const QString& s, int i)
    {
        const int n = int(s.size());
        auto is = [&](int k, const char16_t* pat, int len) {
            return k + len <= n && QStringView(s).mid(k, len).compare(QStringView(pat, len), Qt::CaseInsensitive) == 0;
        };
        int len = 0;
        int pmPos = 0;
        int each = 0;
        bool localeTexts = false;
        if (is(i, u"am/pm", 5)) {
            len = 5, pmPos = i + 3, each = 2;
        } else if (is(i, u"a/p", 3)) {
            len = 3, pmPos = i + 2, each = 1;
        } else if (m_dialect != TMaskDialect::Workbook && is(i, u"ampm", 4)) {
            len = 4, pmPos = i + 2, each = 2, localeTexts = true;
        } else {
            return 0;
        }
        TMaskData t;
        t.kind = TMaskKind::AmPm;
        t.arg = localeTexts ? 1 : 0;
        t.textPos = std::uint16_t(m_sec.texts.size());
        t.textLen = std::uint16_t(each);
        // Both texts are stored one after the other as the format spells them, AM first and of
        // equal length. renderDate reaches the second by adding textLen, so "a/p" shows "a" or "p"
        // in lower case.
        m_sec.texts += s.mid(i, each);
        m_sec.texts += s.mid(pmPos, each);
        m_sec.tokens.push_back(t);
        // Kept for finishDate, because the marker usually follows the hour it changes and that
        // token is already in the list.
        m_hasAmPm = true;
        return len;
    }

    // Turns a run of one letter into a date token. The difficult letter is "m": it is a minute
    // after an hour or before seconds, and a month elsewhere. The first case is settled when the
    // "m" is read, the second when the "s" arrives.
    void dateRun(char16_t lc, int run)
    {
        TMaskKind k = TMaskKind::Literal;
        switch (lc) {
        case u'y':
            // In a locale's date pattern even "y" or "yy" gives the four-digit year; elsewhere up
            // to two letters give two digits.
            k = (run <= 2 && m_dialect != TMaskDialect::LocaleDatePattern) ? TMaskKind::Year2 : TMaskKind::Year4;
            break;
        case u'd':
            k = run == 1 ? TMaskKind::Day : run == 2 ? TMaskKind::Day2 : run == 3 ? TMaskKind::DayShort : TMaskKind::DayLong;
            break;
        case u'h':
            k = run == 1 ? TMaskKind::Hour : TMaskKind::Hour2;
            break;
        case u'n':
            k = run == 1 ? TMaskKind::Minute : TMaskKind::Minute2;
            break;
        case u's':
            k = run == 1 ? TMaskKind::Second : TMaskKind::Second2;
            // m or mm right before the seconds is a minute.
            if (m_lastDateIndex >= 0) {
                // The latest date run, no matter how many literals stand between: in "mm:ss" the
                // month token read first is changed to minutes here.
                TMaskData& prev = m_sec.tokens[size_t(m_lastDateIndex)];
                if (prev.kind == TMaskKind::Month && prev.arg == 0)
                    prev.kind = TMaskKind::Minute;
                else if (prev.kind == TMaskKind::Month2 && prev.arg == 0)
                    prev.kind = TMaskKind::Minute2;
            }
            break;
        case u'z':
            add(TMaskKind::Millis, std::uint8_t(std::min(run, 3)));
            m_lastDateIndex = int(m_sec.tokens.size()) - 1;
            return;
        case u'm': {
            // Looks at the date part just before this one. Runs of three or more letters are month
            // names even after an hour, so "h:mm" has minutes but "h:mmm" a month.
            const bool afterHour = m_prevDate == TMaskKind::Hour || m_prevDate == TMaskKind::Hour2 ||
                                   m_prevDate == TMaskKind::ElapsedHour;
            if (run <= 2 && afterHour)
                k = run == 1 ? TMaskKind::Minute : TMaskKind::Minute2;
            else
                k = run == 1   ? TMaskKind::Month
                    : run == 2 ? TMaskKind::Month2
                    : run == 3 ? TMaskKind::MonthShort
                    : run == 4 ? TMaskKind::MonthLong
                               : TMaskKind::MonthLetter;
            // A locale pattern's m is always a month unless it follows an hour.
            break;
        }
        default:
            break;
        }
        add(k);
        m_lastDateIndex = int(m_sec.tokens.size()) - 1;
        m_prevDate = k;
    }

    // Decides what the section is. Any date part wins over everything else, then a fraction, then
    // an exponent; "General" or "@" counts only when no digit placeholder is present. Number-like
    // sections then get their placeholder roles and counts.
    void finish()
    {
        auto& t = m_sec.tokens;
        bool hasDate = false, hasExp = false, hasFraction = false, hasText = false, hasGeneral = false, hasDigits = false;
        for (const auto& tok : t) {
            hasDate |= isDateToken(tok.kind);
            hasExp |= tok.kind == TMaskKind::Exponent;
            hasFraction |= tok.kind == TMaskKind::FractionSlash;
            hasText |= tok.kind == TMaskKind::TextValue;
            hasGeneral |= tok.kind == TMaskKind::General;
            hasDigits |= isDigitPlaceholder(tok.kind);
        }
        if (hasDate) {
            finishDate();
            return;
        }
        if (hasFraction) {
            m_sec.kind = TSectionKind::Fraction;
        } else if (hasExp) {
            m_sec.kind = TSectionKind::Scientific;
        } else if ((hasText || hasGeneral) && !hasDigits) {
            m_sec.kind = TSectionKind::General;
        } else {
            // Also the kind of a section made of literals alone: it has no placeholders, so its
            // fixed text is shown without the digits of the value.
            m_sec.kind = TSectionKind::Number;
        }
        if (m_sec.kind == TSectionKind::General) {
            // Without placeholders there is nothing to group or scale, so these marks show as
            // written; a "%" beside "General" does not multiply the value.
            for (auto& tok : t)
                if (tok.kind == TMaskKind::Comma || tok.kind == TMaskKind::DecimalPoint || tok.kind == TMaskKind::Percent)
                    tok.kind = TMaskKind::Literal;
            return;
        }
        // Number-like sections: roles of the placeholders, thousands and scaling commas.
        int decimalAt = -1;
        int expAt = -1;
        int slashAt = -1;
        for (int i = 0; i < int(t.size()); ++i) {
            // One decimal point is honoured, and only before an exponent. Further ones, and those
            // in a fraction section, are shown as text.
            if (t[size_t(i)].kind == TMaskKind::DecimalPoint) {
                if (decimalAt < 0 && expAt < 0 && slashAt < 0 && m_sec.kind != TSectionKind::Fraction)
                    decimalAt = i;
                else
                    t[size_t(i)].kind = TMaskKind::Literal;
            } else if (t[size_t(i)].kind == TMaskKind::Exponent) {
                if (expAt < 0)
                    expAt = i;
                else
                    t[size_t(i)].kind = TMaskKind::Literal;
            } else if (t[size_t(i)].kind == TMaskKind::FractionSlash) {
                if (slashAt < 0)
                    slashAt = i;
                else
                    t[size_t(i)].kind = TMaskKind::Literal;
            } else if (t[size_t(i)].kind == TMaskKind::General || t[size_t(i)].kind == TMaskKind::TextValue) {
                t[size_t(i)].kind = TMaskKind::Literal;
                // A literal with character 0 is this parser's way to silence a token. Removing
                // tokens instead would shift the positions held in decimalAt, expAt and slashAt.
                t[size_t(i)].ch = 0;  // shows nothing among digits
            } else if (t[size_t(i)].kind == TMaskKind::Percent) {
                // Every sign counts: "0%%" multiplies by 10000 and shows both.
                ++m_sec.percent;
            }
        }
        if (slashAt >= 0) {
            // Numerator: the run of placeholders right before the slash; the placeholders in
            // front of it (after a separating literal) are the whole part.
            int k = slashAt - 1;
            while (k >= 0 && isDigitPlaceholder(t[size_t(k)].kind)) {
                t[size_t(k)].arg = RoleNum;
                ++m_sec.numDigits;
                --k;
            }
            for (; k >= 0; --k) {
                if (isDigitPlaceholder(t[size_t(k)].kind)) {
                    t[size_t(k)].arg = RoleInt;
                    m_sec.wholePart = true;
                    ++m_sec.intDigits;
                    m_sec.intHasHash |= t[size_t(k)].kind == TMaskKind::DigitHash;
                }
            }
            for (int j = slashAt + 1; j < int(t.size()); ++j) {
                if (isDigitPlaceholder(t[size_t(j)].kind)) {
                    // The denominator is written in the format itself, so placeholders behind it
                    // have no number to show and are silenced.
                    if (m_sec.fixedDenominator) {
                        t[size_t(j)].kind = TMaskKind::Literal;
                        t[size_t(j)].ch = 0;
                    } else {
                        t[size_t(j)].arg = RoleDen;
                        ++m_sec.denDigits;
                    }
                }
            }
            for (auto& tok : t)
                if (tok.kind == TMaskKind::Comma || tok.kind == TMaskKind::Percent)
                    tok.kind = TMaskKind::Literal;
            // Fractions are not scaled: the signs were turned into literals just above, and the
            // count taken earlier must not remain.
            m_sec.percent = 0;
            return;
        }
        // The first position behind the integer part: the decimal point, else the exponent, else
        // the end of the section.
        const int intEnd = decimalAt >= 0 ? decimalAt : expAt >= 0 ? expAt : int(t.size());
        int lastDigit = -1;
        for (int i = 0; i < int(t.size()); ++i) {
            auto& tok = t[size_t(i)];
            if (!isDigitPlaceholder(tok.kind))
                continue;
            lastDigit = i;
            if (expAt >= 0 && i > expAt) {
                tok.arg = RoleExp;
                // Only "0" counts towards the minimum width of the exponent, so "E+00" writes 5 as
                // "05".
                if (tok.kind == TMaskKind::Digit0)
                    ++m_sec.expDigits;
            } else if (i < intEnd) {
                tok.arg = RoleInt;
                ++m_sec.intDigits;
                m_sec.intHasHash |= tok.kind == TMaskKind::DigitHash;
            } else {
                tok.arg = RoleFrac;
                ++m_sec.fracDigits;
            }
        }
        // Commas: between two integer placeholders they group thousands; right after the last
        // placeholder of the number (before the exponent, if any) each one divides by 1000.
        const int numberEnd = expAt >= 0 ? expAt : int(t.size());
        int lastNumberDigit = -1;
        for (int i = 0; i < numberEnd; ++i)
            if (isDigitPlaceholder(t[size_t(i)].kind))
                lastNumberDigit = i;
        (void)lastDigit;
        for (int i = 0; i < int(t.size()); ++i) {
            if (t[size_t(i)].kind != TMaskKind::Comma)
                continue;
            // A run of commas is judged as one: between digits it switches grouping on once,
            // behind the last digit each comma counts.
            int j = i;
            while (j < int(t.size()) && t[size_t(j)].kind == TMaskKind::Comma)
                ++j;
            const bool afterDigit = i > 0 && isDigitPlaceholder(t[size_t(i - 1)].kind);
            const bool beforeDigit = j < int(t.size()) && isDigitPlaceholder(t[size_t(j)].kind);
            int nextDigit = -1;
            for (int k = j; k < numberEnd; ++k)
                if (isDigitPlaceholder(t[size_t(k)].kind)) {
                    nextDigit = k;
                    break;
                }
            // Grouping needs a placeholder directly on both sides, within the integer part, as in
            // "#,##0". The commas are then silenced because IntDigitWriter places the separators
            // from the digit positions.
            if (afterDigit && beforeDigit && i < intEnd && nextDigit >= 0 && nextDigit < intEnd) {
                m_sec.thousands = true;
                for (int k = i; k < j; ++k)
                    t[size_t(k)].kind = TMaskKind::Literal, t[size_t(k)].ch = 0;
            } else if (afterDigit && i - 1 == lastNumberDigit) {
                // "0.0,," divides by a million: 1234567 shows as "1.2".
                m_sec.scaling += j - i;
                for (int k = i; k < j; ++k)
                    t[size_t(k)].kind = TMaskKind::Literal, t[size_t(k)].ch = 0;
            } else if (afterDigit && nextDigit < 0 && i < numberEnd) {
                m_sec.scaling += j - i;
                for (int k = i; k < j; ++k)
                    t[size_t(k)].kind = TMaskKind::Literal, t[size_t(k)].ch = 0;
            } else {
                for (int k = i; k < j; ++k)
                    t[size_t(k)].kind = TMaskKind::Literal;  // shown as written
            }
            i = j - 1;
        }
    }

    // Rewrites the tokens for a date section: a point followed by zeros becomes fractions of a
    // second, placeholders without a meaning vanish, and number marks become literals. It also
    // records what renderDate must know before its first token, such as the finest unit shown.
    void finishDate()
    {
        m_sec.kind = TSectionKind::DateTime;
        auto& t = m_sec.tokens;
        std::vector<TMaskData> out;
        out.reserve(t.size());
        for (size_t i = 0; i < t.size(); ++i) {
            TMaskData tok = t[i];
            switch (tok.kind) {
            case TMaskKind::DecimalPoint: {
                // The zeros after the point are swallowed into one token, "ss.00" giving two
                // digits. At most three are shown, further zeros being consumed without effect.
                size_t j = i + 1;
                while (j < t.size() && t[j].kind == TMaskKind::Digit0)
                    ++j;
                const int zeros = int(j - i - 1);
                if (zeros > 0) {
                    tok.kind = TMaskKind::SubSecond;
                    tok.arg = std::uint8_t(std::min(zeros, 3));
                    // The largest count in the section sets the unit to which the whole value is
                    // rounded, so a token's own count never exceeds it.
                    m_sec.subSecondDigits = std::max(m_sec.subSecondDigits, int(tok.arg));
                    out.push_back(tok);
                    i = j - 1;
                } else {
                    tok.kind = TMaskKind::Literal;
                    tok.arg = 0;
                    out.push_back(tok);
                }
                break;
            }
            case TMaskKind::Digit0:
            case TMaskKind::DigitHash:
            case TMaskKind::DigitBlank:
            case TMaskKind::General:
            case TMaskKind::TextValue:
                break;  // no meaning in a date
            case TMaskKind::Comma:
            case TMaskKind::Percent:
            case TMaskKind::Exponent:
            case TMaskKind::FractionSlash:
                tok.kind = TMaskKind::Literal;
                out.push_back(tok);
                // The exponent token stood for two characters, the "E" and its sign, and both must
                // reappear as text.
                if (t[i].kind == TMaskKind::Exponent) {
                    tok.ch = t[i].arg ? u'+' : u'-';
                    out.push_back(tok);
                }
                break;
            case TMaskKind::Hour:
            case TMaskKind::Hour2:
                // Set on every hour token of the section, wherever the AM/PM marker stands.
                tok.arg = m_hasAmPm ? 1 : 0;
                out.push_back(tok);
                break;
            case TMaskKind::Second:
            case TMaskKind::Second2:
            case TMaskKind::ElapsedSecond:
                m_sec.showsSeconds = true;
                out.push_back(tok);
                break;
            case TMaskKind::Millis:
                // Makes renderDate count in milliseconds, which the Millis token writes out
                // directly.
                m_sec.subSecondDigits = 3;
                out.push_back(tok);
                break;
            default:
                out.push_back(tok);
                break;
            }
        }
        t.swap(out);
        bool elapsed = false, calendar = false;
        for (const TMaskData& tok : t) {
            elapsed |= tok.kind == TMaskKind::ElapsedHour || tok.kind == TMaskKind::ElapsedMinute ||
                       tok.kind == TMaskKind::ElapsedSecond;
            // Depends on the enumeration order from Year2 to DayLong, as isDateToken does on its
            // own range.
            calendar |= tok.kind >= TMaskKind::Year2 && tok.kind <= TMaskKind::DayLong;
        }
        // A pure duration such as "[h]:mm" can show a minus sign. Once a year, month or day takes
        // part, a negative value has no date, and FormatNumberTo shows the plain number.
        m_sec.signedDuration = elapsed && !calendar;
    }

    TMaskSection& m_sec;
    TMaskDialect m_dialect;
    TMaskKind m_prevDate = TMaskKind::Literal;
    int m_lastDateIndex = -1;
    bool m_hasAmPm = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------

bool TMaskSection::matches(double x) const
{
    switch (condOp) {
    case TConditionOp::None: return true;
    case TConditionOp::Less: return x < condValue;
    case TConditionOp::LessEqual: return x <= condValue;
    case TConditionOp::Greater: return x > condValue;
    case TConditionOp::GreaterEqual: return x >= condValue;
    case TConditionOp::Equal: return x == condValue;
    case TConditionOp::NotEqual: return x != condValue;
    }
    return true;
}

QString GeneralNumberText(double value, const LocaleSettings& locale)
{
    QString out;
    GeneralNumberTextTo(value, locale, out);
    return out;
}

void GeneralNumberTextTo(double value, const LocaleSettings& locale, QString& out)
{
    GeneralNumberTextTo(value, locale.decimalSeparator, out);
}

// The other two overloads end here. The text is built in a local buffer and then replaces what out
// held.
void GeneralNumberTextTo(double value, QChar decimalSeparator, QString& out)
{
    TextBuf b;
    putGeneralValue(value, decimalSeparator, b);
    b.assignTo(out);
}

TExcelMask::TExcelMask(const QString& format, TMaskDialect dialect)
{
    SetMask(format, dialect);
}

namespace {

// Splits a format text into its sections at the ";" that are not quoted, escaped or bracketed.
int splitSections(const QString& f, QString* out, int maxSections)
{
    // Returns the number of parts, at least 1; out must have room for maxSections. Empty parts
    // count too: "0;;" gives three, the last two being sections that show nothing.
    int count = 0;
    int start = 0;
    bool quoted = false;
    bool bracket = false;
    const int n = int(f.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = f[i];
        if (quoted) {
            if (c == u'"')
                quoted = false;
        } else if (bracket) {
            if (c == u']')
                bracket = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracket = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after these marks belongs to them, so the semicolon in "\;" does not
            // split.
            ++i;
        } else if (c == u';') {
            out[count++] = f.mid(start, i - start);
            start = i + 1;
            if (count == maxSections)
                return count;  // the text after a fourth ";" is ignored
        }
    }
    out[count++] = f.mid(start);
    return count;
}

// Holds references only, so it must not outlive the locale and the buffer of the call that made
// it.
struct RenderContext {
    const LocaleSettings& loc;
    TextBuf& out;
};

// Integer digits into the integer placeholders: digits fill the placeholders from the right,
// extra digits go into the leftmost one, unfilled "0" show 0, "?" a blank, "#" nothing.
class IntDigitWriter {
public:
    // Neither the digits nor the context are copied; both must live as long as the writer.
    IntDigitWriter(const char* digits, int len, int placeholders, bool thousands, const RenderContext& ctx)
        : m_d(digits), m_len(len), m_k(placeholders), m_thousands(thousands), m_ctx(ctx)
    {
    }

    // Must be called once for each integer placeholder, from left to right, because m_seen tells
    // which digit is due. With 12345 under "0-0" the first call writes the surplus "123" and then
    // "4", the second writes "5", giving "1234-5".
    void placeholder(TMaskKind kind)
    {
        const int pos = m_k - 1 - m_seen;
        if (m_seen == 0 && m_len > m_k) {
            for (int t = 0; t < m_len - m_k; ++t)
                emitDigit(m_d[t], m_len - 1 - t, false);
        }
        ++m_seen;
        if (pos < m_len)
            emitDigit(m_d[m_len - 1 - pos], pos, false);
        else if (kind == TMaskKind::Digit0)
            emitDigit('0', pos, false);
        else if (kind == TMaskKind::DigitBlank)
            emitDigit(' ', pos, true);
    }
    // All digits at once (a number without integer placeholders, e.g. ".00").
    void all()
    {
        // renderNumber and renderScientific call it at the decimal point when the section has no
        // integer placeholder: 12.5 under ".00" shows "12.50", and 0.5 shows ".50" because there
        // are no integer digits.
        for (int t = 0; t < m_len; ++t)
            emitDigit(m_d[t], m_len - 1 - t, false);
    }

private:
    void emitDigit(char c, int indexFromRight, bool blank)
    {
        m_ctx.out.put(char16_t(c));
        // The separator follows a digit that has a positive multiple of three digits to its right.
        // Padding zeros take part, so 5 under "0,000" is "0,005"; a blank from "?" gets a blank in
        // place of the separator to keep the width.
        if (m_thousands && indexFromRight > 0 && indexFromRight % 3 == 0)
            m_ctx.out.put(blank ? QChar(u' ') : m_ctx.loc.thousandSeparator);
    }
    const char* m_d;
    int m_len;
    int m_k;
    bool m_thousands;
    const RenderContext& m_ctx;
    int m_seen = 0;
};

// Writes the fixed text shared by the number renderers. Silenced literals (character 0) and
// unknown kinds write nothing.
void putLiteral(const TMaskSection& sec, const TMaskData& tok, const RenderContext& ctx)
{
    if (tok.kind == TMaskKind::Literal) {
        if (tok.ch)
            ctx.out.put(tok.ch);
    } else if (tok.kind == TMaskKind::LiteralText) {
        ctx.out.put(reinterpret_cast<const char16_t*>(sec.texts.constData()) + tok.textPos, tok.textLen);
    } else if (tok.kind == TMaskKind::Percent) {
        ctx.out.put(u'%');
    }
}

// Fraction digits: "0" always shows its digit; "#" and "?" drop (or blank) trailing zeros.
void putFracDigit(TMaskKind kind, int index, const char* frac, int lastNonZero, const RenderContext& ctx)
{
    // Zeros in front of the last non-zero digit are kept whatever the placeholder: 1.05 under
    // "0.##" shows "1.05", while 1.5 shows "1.5".
    if (index <= lastNonZero)
        ctx.out.put(char16_t(frac[index]));
    else if (kind == TMaskKind::Digit0)
        ctx.out.put(u'0');
    else if (kind == TMaskKind::DigitBlank)
        ctx.out.put(u' ');
}

// Expects the magnitude in v and the sign in negative. The minus goes in front of the whole
// section, so -5 under "$0" shows "-$5".
void renderNumber(const TMaskSection& sec, double v, bool negative, const RenderContext& ctx)
{
    const Dec15 d = toDec15(v);
    FixedDigits fd;
    // Percent signs and trailing commas are applied as a shift of the decimal exponent, two places
    // up or three down each, so the scaling adds no rounding error of its own.
    fixedDigits(d, 2 * sec.percent - 3 * sec.scaling, sec.fracDigits, fd);
    if (negative)
        ctx.out.put(u'-');
    int lastNonZero = -1;
    for (int i = 0; i < fd.fracLen; ++i)
        if (fd.frac[i] != '0')
            lastNonZero = i;
    IntDigitWriter ints(fd.buf, fd.intLen, sec.intDigits, sec.thousands, ctx);
    int fracIndex = 0;
    for (const TMaskData& tok : sec.tokens) {
        switch (tok.kind) {
        case TMaskKind::Digit0:
        case TMaskKind::DigitHash:
        case TMaskKind::DigitBlank:
            if (tok.arg == RoleInt)
                ints.placeholder(tok.kind);
            else
                putFracDigit(tok.kind, fracIndex++, fd.frac, lastNonZero, ctx);
            break;
        case TMaskKind::DecimalPoint:
            if (sec.intDigits == 0)
                ints.all();
            ctx.out.put(ctx.loc.decimalSeparator);
            break;
        default:
            putLiteral(sec, tok, ctx);
            break;
        }
    }
}

// Builds one string of mi integer digits and kf decimals, together with the exponent, and splits
// it afterwards. The exponent depends on the number of integer placeholders, and the rounding can
// change it.
void renderScientific(const TMaskSection& sec, double v, bool negative, const RenderContext& ctx)
{
    Dec15 d = toDec15(v);
    const int ki = sec.intDigits;
    const int kf = sec.fracDigits;
    char mant[400];
    int mantLen = 0;
    int mi = 0;  // mantissa digits before the decimal point
    int exp = 0;
    if (d.n == 0) {
        mi = ki > 0 ? 1 : 0;
        mantLen = mi + kf;
        std::memset(mant, '0', size_t(mantLen));
    } else {
        int e = d.e + 2 * sec.percent;
        // The second pass is for a rounding carry, which raises the exponent and may change how
        // many integer digits there are.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Under "##0.0E+0" the count is 3: 12345 has e = 4, so exp = 3, mi = 2 and the text is
            // "12.3E+3". For a negative e the division rounds down: 0.5 has e = -1, giving exp =
            // -3 and "500.0E-3". Without integer placeholders the mantissa lies below 1.
            if (ki == 0)
                exp = e + 1;
            else  // several integer placeholders: the exponent is a multiple of their count
                exp = (e >= 0 ? e / ki : -((-e + ki - 1) / ki)) * ki;
            mi = e - exp + 1;
            const int P = std::min(mi + kf, int(sizeof mant) - 1);
            if (P <= 0) {
                mantLen = 0;
                break;
            }
            char nd[24];
            u64Digits(d.n, nd);
            // More digits are wanted than the 15 that exist; the rest are zeros and nothing is
            // rounded.
            if (P >= 15) {
                std::memcpy(mant, nd, 15);
                std::memset(mant + 15, '0', size_t(P - 15));
                mantLen = P;
                break;
            }
            const std::uint64_t div = kPow10u[15 - P];
            std::uint64_t q = d.n / div;
            if ((d.n % div) * 2 >= div)
                ++q;
            // 9.99 under "0.0E+00" rounds to 100 where two digits are expected. The value is
            // restarted as 1 with the next exponent and comes out as "1.0E+01".
            if (q >= kPow10u[P]) {
                // Rounded up to the next power of ten: one more integer digit.
                d.n = kPow10u[14];
                ++e;
                continue;
            }
            char qd[24];
            const int ql = u64Digits(q, qd);
            std::memset(mant, '0', size_t(P - ql));
            std::memcpy(mant + (P - ql), qd, size_t(ql));
            mantLen = P;
            break;
        }
    }
    if (negative)
        ctx.out.put(u'-');
    // Integer digits of the mantissa without leading zeros.
    const char* intDigits = mant;
    int intLen = std::min(mi, mantLen);
    while (intLen > 0 && *intDigits == '0') {
        ++intDigits;
        --intLen;
    }
    const char* frac = mant + std::min(mi, mantLen);
    const int fracLen = mantLen - std::min(mi, mantLen);
    int lastNonZero = -1;
    for (int i = 0; i < fracLen; ++i)
        if (frac[i] != '0')
            lastNonZero = i;
    IntDigitWriter ints(intDigits, intLen, ki, sec.thousands, ctx);
    int fracIndex = 0;
    bool expWritten = false;
    for (const TMaskData& tok : sec.tokens) {
        switch (tok.kind) {
        case TMaskKind::Digit0:
        case TMaskKind::DigitHash:
        case TMaskKind::DigitBlank:
            if (tok.arg == RoleInt) {
                ints.placeholder(tok.kind);
            } else if (tok.arg == RoleFrac) {
                if (fracIndex < fracLen)
                    putFracDigit(tok.kind, fracIndex, frac, lastNonZero, ctx);
                ++fracIndex;
            } else if (!expWritten) {
                // The exponent is written whole at its first placeholder; the others show nothing,
                // since expDigits already covers the padding. The sign was written with the "E".
                ctx.out.putNumber(exp < 0 ? -exp : exp, sec.expDigits);
                expWritten = true;
            }
            break;
        case TMaskKind::DecimalPoint:
            if (ki == 0)
                ints.all();
            ctx.out.put(ctx.loc.decimalSeparator);
            break;
        case TMaskKind::Exponent:
            ctx.out.put(tok.ch);
            if (exp < 0)
                ctx.out.put(u'-');
            else if (tok.arg)
                ctx.out.put(u'+');
            break;
        default:
            putLiteral(sec, tok, ctx);
            break;
        }
    }
}

// The fraction the application shows for rem / D in [0, 1): the last convergent of its
// continued fraction whose denominator is at most maxDen. Semiconvergents are never taken, so
// 0.3 under one digit is 1/3, not the closer 2/7. The expansion runs on the exact decimal
// value (Euclid on integers): repeated reciprocals of a double drift within a few steps.
using U128 = unsigned __int128;

// For 0.3 with maxDen 9 the quotients are 0, 3 and 3. They give 0/1, then 1/3; the next
// denominator would be 10, so 1/3 stays. The first step gives a denominator of 1, so den is at
// least 1 as long as D is not 0.
void lastConvergent(U128 rem, U128 D, long long maxDen, long long& num, long long& den)
{
    U128 p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    U128 a0 = rem, b0 = D;  // the remaining ratio a0 / b0
    while (b0 != 0) {
        const U128 a = a0 / b0;
        // Tested by division before multiplying, so that a huge quotient cannot overflow the
        // product. In the first round q1 is 0 and there is nothing to divide by.
        if (q1 != 0 && a > (U128(maxDen) - q0) / q1)
            break;  // the next denominator would not fit
        const U128 p2 = a * p1 + p0;
        const U128 q2 = a * q1 + q0;
        if (q2 > U128(maxDen))
            break;
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
        const U128 r = a0 - a * b0;
        a0 = b0;
        b0 = r;
    }
    num = (long long)p1, den = (long long)q1;
}

void putPadded(long long value, const TMaskSection& sec, DigitRole role, bool leftAlign, const RenderContext& ctx)
{
    char digits[24];
    const int len = int(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    // The placeholders of this role, in order.
    int count = 0;
    for (const TMaskData& t : sec.tokens)
        if (isDigitPlaceholder(t.kind) && t.arg == role)
            ++count;
    int seen = 0;
    for (const TMaskData& t : sec.tokens) {
        if (!isDigitPlaceholder(t.kind) || t.arg != role)
            continue;
        if (leftAlign) {
            if (seen == 0)
                ctx.out.putAscii(digits, len);
            if (seen >= len && t.kind != TMaskKind::DigitHash)
                ctx.out.put(t.kind == TMaskKind::DigitBlank ? u' ' : u'0');
        } else {
            const int pos = count - 1 - seen;
            // A number with more digits than placeholders is not cut; its surplus leading digits
            // go in front of the first one.
            if (seen == 0 && len > count)
                ctx.out.putAscii(digits, len - count);
            if (pos < len)
                ctx.out.put(char16_t(digits[len - 1 - pos]));
            else if (t.kind == TMaskKind::Digit0)
                ctx.out.put(u'0');
            else if (t.kind == TMaskKind::DigitBlank)
                ctx.out.put(u' ');
        }
        ++seen;
    }
}

// Splits the value into whole and remainder as integers, finds the fraction for the remainder,
// normalises the two, and then fills the placeholders. Working from the 15 decimal digits avoids
// the binary error a double would bring in.
void renderFraction(const TMaskSection& sec, double v, bool negative, const RenderContext& ctx)
{
    // From here on the 15 digits leave no fractional part to show, so the general text is used and
    // the section's literals are dropped.
    if (v >= 1e15) {
        if (negative)
            ctx.out.put(u'-');
        putGeneral(toDec15(v), false, ctx.loc.decimalSeparator, ctx.out);
        return;
    }
    // The value as the application holds it, 15 significant digits: whole + rem / D.
    const Dec15 d = toDec15(v);
    long long whole = 0;
    U128 rem = 0, D = 1;
    // How many of the 15 digits lie behind the decimal point: 0.75 has e = -1 and so 15, giving D
    // = 10^15 and rem = 750000000000000.
    const int decimals = 14 - d.e;
    if (d.n != 0 && decimals <= 0) {
        whole = (long long)(d.n * kPow10u[-decimals]);
    } else if (d.n != 0 && decimals <= 36) {
        for (int i = 0; i < decimals; ++i)
            D *= 10;
        whole = (long long)(d.n / D);
        rem = d.n % D;
    }  // else below 1E-22: nothing a fraction of up to nine digits can show
    long long num = 0, den = 1;
    // A fixed denominator is kept and not reduced: 0.3 in sixteenths is 4.8, rounded to 5/16, and
    // 0.5 stays 8/16.
    if (sec.fixedDenominator > 0) {
        den = sec.fixedDenominator;
        num = (long long)((rem * U128(den) * 2 + D) / (2 * D));  // halves up
    } else {
        // The number of placeholders sets the largest denominator: one allows 9, two allow 99.
        const int digits = std::clamp(sec.denDigits, 1, 9);
        lastConvergent(rem, D, (long long)kPow10u[digits] - 1, num, den);
    }
    // Rounding can fill up the whole: 2.99 under "# ?/?" finds 1/1, which becomes 3 with nothing
    // left over.
    if (num >= den) {
        whole += num / den;
        num %= den;
    }
    // Without placeholders for a whole part, it moves into the numerator: 1.5 under "?/?" is
    // "3/2".
    if (!sec.wholePart) {
        num += whole * den;
        whole = 0;
    }
    // With a whole part and nothing left over, the fraction's place stays blank.
    const bool blankFraction = sec.wholePart && num == 0;
    if (negative)
        ctx.out.put(u'-');
    char wd[24];
    int wl = 0;
    // A whole part of zero has no digit of its own, so 0.5 under "# ?/?" leaves the "#" empty. If
    // the fraction is blank as well, a "0" is supplied, or the cell would show nothing.
    if (whole)
        wl = int(std::to_chars(wd, wd + sizeof wd, whole).ptr - wd);
    else if (blankFraction)
        wd[0] = '0', wl = 1;
    IntDigitWriter ints(wd, wl, sec.intDigits, sec.thousands, ctx);
    bool numDone = false, denDone = false;
    for (const TMaskData& tok : sec.tokens) {
        if (isDigitPlaceholder(tok.kind)) {
            if (tok.arg == RoleInt) {
                ints.placeholder(tok.kind);
            } else if (tok.arg == RoleNum && !numDone) {
                numDone = true;
                if (blankFraction)
                    for (int k = 0; k < sec.numDigits; ++k)
                        ctx.out.put(u' ');
                else
                    putPadded(num, sec, RoleNum, false, ctx);
            } else if (tok.arg == RoleDen && !denDone) {
                denDone = true;
                if (blankFraction)
                    for (int k = 0; k < sec.denDigits; ++k)
                        ctx.out.put(u' ');
                else
                    putPadded(den, sec, RoleDen, true, ctx);
            }
            continue;
        }
        if (tok.kind == TMaskKind::FractionSlash) {
            // The slash and a fixed denominator are replaced by as many blanks as they are wide,
            // which keeps whole numbers aligned with fractions in a column.
            ctx.out.put(blankFraction ? u' ' : u'/');
            if (sec.fixedDenominator) {
                char dd[24];
                const int dl = int(std::to_chars(dd, dd + sizeof dd, (long long)sec.fixedDenominator).ptr - dd);
                if (blankFraction)
                    for (int k = 0; k < dl; ++k)
                        ctx.out.put(u' ');
                else
                    ctx.out.putAscii(dd, dl);
            }
            continue;
        }
        putLiteral(sec, tok, ctx);
    }
}

}  // namespace

namespace {

// Puts the general text where "General" or "@" stands and keeps the literals around it, so 5 under
// "General" followed by a quoted " kg" shows "5 kg". The sign is written in front, hence false for
// putGeneral.
void renderGeneralSection(const TMaskSection& sec, double v, bool negative, const RenderContext& ctx)
{
    if (negative)
        ctx.out.put(u'-');
    for (const TMaskData& tok : sec.tokens) {
        if (tok.kind == TMaskKind::General || tok.kind == TMaskKind::TextValue) {
            if (std::isfinite(v))
                putGeneral(toDec15(v), false, ctx.loc.decimalSeparator, ctx.out);
            else
                ctx.out.put(u"#NUM!", 5);
        } else {
            putLiteral(sec, tok, ctx);
        }
    }
}

// A date or time; false when the serial lies outside the calendar the application shows
// (before its day 0 or after 9999-12-31).
bool renderDate(const TMaskSection& sec, double x, bool date1904, const RenderContext& ctx)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(x >= 0) || x > TDateTimeValue::MaxSerial)
        return false;
    // Round once to the finest unit the format shows, so that 59.999 s under "ss.00" carries
    // into the minute; formats without seconds keep the millisecond and cut the rest.
    const long long perSecond = TDateTimeValue::ShownUnitsPerSecond(sec.showsSeconds, sec.subSecondDigits);
    const long long perDay = 86400 * perSecond;
    qint64 days = 0, rest = 0;
    TDateTimeValue::SplitSerial(x, perSecond, days, rest);
    const long long total = days * perDay + rest;  // the elapsed units ([h], [mm], [ss])
    const long long secOfDay = rest / perSecond;
    const long long subUnits = rest % perSecond;
    const int hour = int(secOfDay / 3600);
    const int minute = int(secOfDay / 60 % 60);
    const int second = int(secOfDay % 60);
    // Checked after the split because rounding to the shown unit can carry a value just before
    // midnight into the next day.
    if (days > TDateTimeValue::LastSerialDay(date1904))
        return false;
    int y = 0, mo = 0, d = 0;
    bool dateKnown = false;
    // The calendar date is worked out when a token first needs it and then reused; a pure time
    // format does without it.
    auto date = [&]() {
        if (!dateKnown) {
            TDateTimeValue::ShownDateOfSerialDay(days, date1904, y, mo, d);
            dateKnown = true;
        }
    };
    const LocaleSettings& loc = ctx.loc;
    TextBuf& out = ctx.out;
    // An index outside the locale's list shows nothing.
    auto name = [&](const QStringList& list, int idx) {
        if (idx >= 0 && idx < list.size())
            out.put(list[idx]);
    };
    for (const TMaskData& tok : sec.tokens) {
        switch (tok.kind) {
        case TMaskKind::Literal:
            if (!tok.ch)
                break;
            // Only separators written plainly in the format follow the locale; escaped or quoted
            // ones (arg 1) stay as they are.
            if (!tok.arg && tok.ch == u'/')
                out.put(loc.dateSeparator);
            else if (!tok.arg && tok.ch == u':')
                out.put(loc.timeSeparator);
            else
                out.put(tok.ch);
            break;
        case TMaskKind::LiteralText:
            putLiteral(sec, tok, ctx);
            break;
        case TMaskKind::Year2:
            date();
            out.putNumber(y % 100, 2);
            break;
        case TMaskKind::Year4:
            date();
            out.putNumber(y, 4);
            break;
        case TMaskKind::Month:
        case TMaskKind::Month2:
            date();
            out.putNumber(mo, tok.kind == TMaskKind::Month2 ? 2 : 0);
            break;
        case TMaskKind::MonthShort:
            date();
            name(loc.shortMonthNames, mo - 1);
            break;
        case TMaskKind::MonthLong:
            date();
            name(loc.longMonthNames, mo - 1);
            break;
        case TMaskKind::MonthLetter:
            date();
            if (mo >= 1 && mo <= loc.longMonthNames.size() && !loc.longMonthNames[mo - 1].isEmpty())
                out.put(loc.longMonthNames[mo - 1][0]);
            break;
        case TMaskKind::Day:
        case TMaskKind::Day2:
            date();
            out.putNumber(d, tok.kind == TMaskKind::Day2 ? 2 : 0);
            break;
        case TMaskKind::DayShort:
        case TMaskKind::DayLong: {
            const int wd = TDateTimeValue::WeekdayOfSerialDay(days, date1904);
            name(tok.kind == TMaskKind::DayShort ? loc.shortDayNames : loc.longDayNames, wd);
            break;
        }
        case TMaskKind::Hour:
        case TMaskKind::Hour2: {
            int h = hour;
            // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
            if (tok.arg) {
                h = hour % 12;
                if (h == 0)
                    h = 12;
            }
            out.putNumber(h, tok.kind == TMaskKind::Hour2 ? 2 : 0);
            break;
        }
        case TMaskKind::Minute:
        case TMaskKind::Minute2:
            out.putNumber(minute, tok.kind == TMaskKind::Minute2 ? 2 : 0);
            break;
        case TMaskKind::Second:
        case TMaskKind::Second2:
            out.putNumber(second, tok.kind == TMaskKind::Second2 ? 2 : 0);
            break;
        case TMaskKind::ElapsedHour:
            // Counts from serial 0 and not from midnight, so 1.5 shows 36 under "[h]". The number
            // of letters in the bracket is the minimum width.
            out.putNumber(total / (3600 * perSecond), tok.arg);
            break;
        case TMaskKind::ElapsedMinute:
            out.putNumber(total / (60 * perSecond), tok.arg);
            break;
        case TMaskKind::ElapsedSecond:
            out.putNumber(total / perSecond, tok.arg);
            break;
        case TMaskKind::AmPm:
            if (tok.arg == 1)
                out.put(hour < 12 ? loc.timeAMString : loc.timePMString);
            else
                out.put(reinterpret_cast<const char16_t*>(sec.texts.constData()) + tok.textPos + (hour < 12 ? 0 : tok.textLen),
                        tok.textLen);
            break;
        case TMaskKind::SubSecond: {
            // The parser made subSecondDigits the maximum over the section, so the table index
            // cannot be negative. If one token shows three digits and another one, 250 units show
            // as "250" and as "2": the shorter one is cut.
            out.put(loc.decimalSeparator);
            // subUnits counts 1/10^subSecondDigits seconds; show the first arg digits.
            const long long scaled = subUnits / (long long)kPow10u[sec.subSecondDigits - tok.arg];
            out.putNumber(scaled, tok.arg);
            break;
        }
        case TMaskKind::Millis:
            out.putNumber(subUnits, tok.arg >= 3 ? 3 : 0);  // counted in milliseconds here
            break;
        default:
            break;
        }
    }
    return true;
}

}  // namespace

// The length is checked before anything changes, so a refused format leaves the previous mask
// intact. The 255-character limit also bounds the fixed buffers and 16-bit text positions used
// elsewhere.
void TExcelMask::SetMask(const QString& format, TMaskDialect dialect)
{
    if (format.size() > 255)
        throw EConvertError(QStringLiteral("Format string more than 255 characthers"));
    m_mask = format;
    // SectionParser only adds tokens and counts, so all sections must be emptied before a new
    // format is read.
    for (auto& s : m_sections)
        s = TMaskSection();
    m_conditional = false;
    m_textSection = -1;
    if (format.isEmpty()) {
        // No format at all: the general number text.
        m_count = 1;
        m_numberCount = 1;
        m_sections[0].kind = TSectionKind::General;
        TMaskData t;
        t.kind = TMaskKind::General;
        m_sections[0].tokens.push_back(t);
        return;
    }
    QString parts[4];
    m_count = splitSections(format, parts, 4);
    for (int i = 0; i < m_count; ++i) {
        // An empty part hides its values: "0;" shows nothing for negative numbers.
        if (parts[i].isEmpty()) {
            m_sections[i].kind = TSectionKind::Blank;
            continue;
        }
        SectionParser(m_sections[i], dialect).parse(parts[i]);
        // One condition anywhere switches SectionIndexFor from the plain sign rules to testing the
        // sections in turn.
        m_conditional |= m_sections[i].condOp != TConditionOp::None;
    }
    // A section with "@" (and no "General") is the text section wherever it stands, as in
    // "m/d/yyyy;@": the sections before it are the ones numbers use.
    m_numberCount = std::min(m_count, 3);
    for (int i = 0; i < m_numberCount; ++i) {
        const TMaskSection& sec = m_sections[i];
        if (sec.kind != TSectionKind::General)
            continue;
        bool text = false, general = false;
        for (const TMaskData& t : sec.tokens) {
            text |= t.kind == TMaskKind::TextValue;
            general |= t.kind == TMaskKind::General;
        }
        if (text && !general) {
            m_numberCount = i;
            break;
        }
    }
    // For "m/d/yyyy;@" one section serves numbers and section 1 serves texts. With four sections
    // the last is the text section even without an "@". A lone "@" leaves no number section, so
    // numbers show as General.
    if (m_numberCount < m_count)
        m_textSection = m_numberCount;
    else if (m_count == 4)
        m_textSection = 3;
    // A lone "@" shows the text as it is: no section to apply.
    if (m_textSection >= 0) {
        const TMaskSection& sec = m_sections[m_textSection];
        if (sec.tokens.size() == 1 && sec.tokens[0].kind == TMaskKind::TextValue && sec.colour == NoMaskColor)
            m_textSection = -1;
    }
}

QString TExcelMask::FormatText(const QString& text, qint32* colour) const
{
    QString out;
    FormatTextTo(text, out, colour);
    return out;
}

// Texts use their own section and ignore the others. Without one, the text passes through
// unchanged and no colour is set.
void TExcelMask::FormatTextTo(const QString& text, QString& out, qint32* colour) const
{
    if (colour)
        *colour = NoMaskColor;
    if (m_textSection < 0) {
        out = text;
        return;
    }
    const TMaskSection& sec = m_sections[m_textSection];
    if (colour)
        *colour = sec.colour;
    TextBuf buf;
    for (const TMaskData& tok : sec.tokens) {
        switch (tok.kind) {
        case TMaskKind::TextValue:
        case TMaskKind::General:
            // Written at every "@" or "General", so a section with two of them shows the text
            // twice.
            buf.put(text);
            break;
        case TMaskKind::Literal:
        case TMaskKind::Percent:
        case TMaskKind::Comma:
        case TMaskKind::DecimalPoint:
            if (tok.ch)
                buf.put(tok.ch);
            break;
        case TMaskKind::LiteralText:
            buf.put(reinterpret_cast<const char16_t*>(sec.texts.constData()) + tok.textPos, tok.textLen);
            break;
        default:
            break;  // digit placeholders and date parts mean nothing for a text
        }
    }
    // The text was copied into the buffer before this point, so out may be the same string as
    // text.
    buf.assignTo(out);
}

// Must treat the token kinds as FormatTextTo does, or the counts would not match the text shown
// there. For "_(@_)" it gives 1 and 1. The results are set only at the end, so each early return
// leaves 0 and 0.
void TExcelMask::TextPadding(int& before, int& after) const
{
    before = after = 0;
    if (m_textSection < 0)
        return;
    const TMaskSection& sec = m_sections[m_textSection];
    int blanks[2] = {0, 0};
    int side = 0;  // 0 before the "@", 1 after it
    for (const TMaskData& tok : sec.tokens) {
        switch (tok.kind) {
        case TMaskKind::TextValue:
        case TMaskKind::General:
            if (side == 1)
                return;  // the text twice
            side = 1;
            break;
        case TMaskKind::Literal:
        case TMaskKind::Percent:
        case TMaskKind::Comma:
        case TMaskKind::DecimalPoint:
            if (!tok.ch)
                break;
            if (!QChar(tok.ch).isSpace())
                return;
            ++blanks[side];
            break;
        case TMaskKind::LiteralText:
            for (int i = 0; i < tok.textLen; ++i) {
                if (!sec.texts[tok.textPos + i].isSpace())
                    return;
                ++blanks[side];
            }
            break;
        default:
            break;  // nothing for a text
        }
    }
    // Without an "@" the cell's text does not appear at all, and there is nothing to pad.
    if (side == 1) {
        before = blanks[0];
        after = blanks[1];
    }
}

QString TExcelMask::FormatNumber(double value, const LocaleSettings& locale, bool date1904, qint32* colour) const
{
    QString out;
    FormatNumberTo(value, locale, date1904, out, colour);
    return out;
}

// Returns the section for x, or -1 when the caller must fall back to the general text. showSign
// tells whether the renderer has to write the minus itself: under "0;(0)" the value -5 takes
// section 1 without it and shows "(5)".
int TExcelMask::SectionIndexFor(double x, bool* showSign) const
{
    if (showSign)
        *showSign = true;
    const int count = m_numberCount;
    if (count == 0)
        return -1;  // only a text section
    // Without conditions, one section takes every number, a second takes the negatives, and a
    // third takes exact zeros.
    if (!m_conditional) {
        if (count >= 2 && x < 0) {
            if (showSign)
                *showSign = false;
            return 1;
        }
        return count >= 3 && x == 0 ? 2 : 0;
    }
    // A section without its own condition gets a default that depends on its place and the number
    // of sections. In "[>100]0;0" the second takes all the rest; with three sections it takes the
    // negatives, and the third whatever is left. The first match wins, so the order counts.
    auto holds = [&](int i) -> bool {
        const TMaskSection& s = m_sections[i];
        if (s.condOp != TConditionOp::None)
            return s.matches(x);
        if (i == 0)
            return count == 1 ? true : count == 2 ? x >= 0 : x > 0;
        if (i == 1)
            return m_sections[0].condOp != TConditionOp::None && count == 2 ? true : x < 0;
        return true;
    };
    int idx = -1;
    for (int i = 0; i < count; ++i) {
        if (holds(i)) {
            idx = i;
            break;
        }
    }
    if (idx < 0)
        return -1;
    // A section meant for negatives shows the magnitude; any other keeps the sign, so that
    // "[>100]0;0" still tells -5 from 5.
    const TMaskSection& s = m_sections[idx];
    const bool implicitNegative = idx == 1 && s.condOp == TConditionOp::None &&
                                  !(m_sections[0].condOp != TConditionOp::None && count == 2);
    // A bound such as "[<0]" or "[<=-5]" admits no positive value, so the section itself is
    // expected to mark the sign, as an ordinary negative section does.
    const bool explicitNegative =
        (s.condOp == TConditionOp::Less || s.condOp == TConditionOp::LessEqual) && s.condValue <= 0;
    if (showSign)
        *showSign = !(implicitNegative || explicitNegative);
    return idx;
}

// Chooses the section, renders into a local buffer and assigns the result once at the end. colour
// is set on every path, to NoMaskColor when no section is used.
void TExcelMask::FormatNumberTo(double x, const LocaleSettings& locale, bool date1904, QString& result,
                                qint32* colour) const
{
    TextBuf buf;
    RenderContext ctx{locale, buf};
    if (colour)
        *colour = NoMaskColor;
    if (std::isnan(x) || std::isinf(x)) {
        buf.put(u"#NUM!", 5);
        buf.assignTo(result);
        return;
    }
    // Which section, and whether it shows the sign itself (the negative section shows |x|).
    bool showSign = true;
    const int idx = SectionIndexFor(x, &showSign);
    if (idx < 0) {
        // No section for numbers, or none whose condition holds: the number shows as General.
        putGeneralValue(x, locale.decimalSeparator, buf);
        buf.assignTo(result);
        return;
    }
    const TMaskSection& sec = m_sections[idx];
    if (colour)
        *colour = sec.colour;
    // The renderers receive the magnitude and this flag, so the minus is written in one place or,
    // for a negative section, left out.
    const bool negative = showSign && x < 0;
    const double v = x < 0 ? -x : x;
    switch (sec.kind) {
    case TSectionKind::Absent:
    case TSectionKind::Blank:
        break;
    case TSectionKind::General:
        renderGeneralSection(sec, v, negative, ctx);
        break;
    case TSectionKind::Number:
        renderNumber(sec, v, negative, ctx);
        break;
    case TSectionKind::Scientific:
        renderScientific(sec, v, negative, ctx);
        break;
    case TSectionKind::Fraction:
        renderFraction(sec, v, negative, ctx);
        break;
    case TSectionKind::DateTime:
        // A negative duration is rendered from its magnitude: -0.5 under "[h]:mm" gives "-12:00".
        // The minus must go in before renderDate appends its text.
        if (negative && sec.signedDuration)
            buf.put(u'-');
        if ((negative && !sec.signedDuration) || !renderDate(sec, v, date1904, ctx)) {
            // Outside the calendar: the number itself rather than a wrong date.
            buf.truncate(0);
            // Uses x and not v: the minus written above was discarded with the rest, and the
            // general text supplies its own.
            putGeneralValue(x, locale.decimalSeparator, buf);
        }
        break;
    }
    buf.assignTo(result);
}

QString FormatNumberByMask(double value, const QString& format, const LocaleSettings& locale, bool date1904)
{
    // Parses the format on each call and passes on the EConvertError for one that is too long.
    // Repeated use of one format is cheaper with a TExcelMask that is kept.
    TExcelMask mask(format);
    return mask.FormatNumber(value, locale, date1904);
}
