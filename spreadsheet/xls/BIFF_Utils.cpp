/*
 * Decodes the packed values of .xls records: RK numbers, strings with or without a flags byte,
 * character sets and error codes. The string readers check the available bytes before touching the
 * characters, and report the bytes taken so that a caller can step to the next field. They keep no
 * state between calls.
 */
#include "spreadsheet/xls/BIFF_Utils.h"

#include <vector>

namespace {

[[noreturn]] void shortString(int n, qsizetype avail)
{
    throw EXLSError(QStringLiteral("String of %1 characters does not fit in the %2 bytes of its record").arg(n).arg(avail));
}

}  // namespace

double DecodeRK(uint32_t rk)
{
    double d;
    if (rk & 2) {
        // Bit 1 marks a signed 30-bit integer in the upper bits. The cast comes before the shift
        // so that the sign is kept. Example: 0xC0E7 has both low bits set; 49380 >> 2 is 12345,
        // and the division below gives 123.45.
        d = double(int32_t(rk & 0xFFFFFFFCu) >> 2);
    } else {
        // Otherwise the value is the top 30 bits of a double whose other 34 bits are zero:
        // 0x3FF00000 gives 1.0.
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&d, &bits, 8);
    }
    if (rk & 1)
        d /= 100;
    return d;
}

QString WidenBytes(const uint8_t* p, qsizetype n)
{
    if (n <= 0)
        return QString();
    return QString::fromLatin1(reinterpret_cast<const char*>(p), n);
}

int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;     // ANSI
    case 77: return 10000;   // Mac
    case 128: return 932;    // Shift-JIS
    case 129: return 949;    // Hangul
    case 130: return 1361;   // Johab
    case 134: return 936;    // GB 2312
    case 136: return 950;    // Big5
    case 161: return 1253;   // Greek
    case 162: return 1254;   // Turkish
    case 163: return 1258;   // Vietnamese
    case 177: return 1255;   // Hebrew
    case 178: return 1256;   // Arabic
    case 186: return 1257;   // Baltic
    case 204: return 1251;   // Russian
    case 222: return 874;    // Thai
    case 238: return 1250;   // East European
    default: return 0;       // default, symbol, OEM and unknown sets name no code page
    }
}

QString ReadFlaggedString(const uint8_t* p, qsizetype avail, int n, qsizetype* used)
{
    // An empty string takes no bytes here, not even a flags byte.
    if (n <= 0) {
        if (used)
            *used = 0;
        return QString();
    }
    if (avail < 1)
        shortString(n, avail);
    if (p[0] == 1) {
        // Widened before the multiplication, so a large n cannot overflow int.
        if (avail < 1 + 2 * qsizetype(n))
            shortString(n, avail);
        if (used)
            *used = 1 + 2 * qsizetype(n);
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), p + 1, size_t(n) * 2);  // little-endian host
        return s;
    }
    if (avail < 1 + qsizetype(n))
        shortString(n, avail);
    if (used)
        *used = 1 + n;
    return WidenBytes(p + 1, n);
}

QString ReadShortFlaggedString(const uint8_t* p, qsizetype avail, int n, const TCodePage& cp, qsizetype* used,
                               qsizetype* undefined)
{
    if (undefined)
        *undefined = -1;
    if (n <= 0) {
        if (used)
            *used = 0;
        return QString();
    }
    if (avail < 1)
        shortString(n, avail);
    // Wide text needs no code page, so undefined stays -1.
    if (p[0] == 1)
        return ReadFlaggedString(p, avail, n, used);
    if (p[0] == 0) {
        if (avail < 1 + qsizetype(n))
            shortString(n, avail);
        if (used)
            *used = 1 + n;
        QString text = cp.Decode(p + 1, n, undefined);
        // Decode counts from the first character, the caller from p: index 0 becomes 1.
        if (undefined && *undefined >= 0)
            ++*undefined;  // past the flags byte
        return text;
    }
    // No flags byte: the characters start at once.
    if (avail < qsizetype(n))
        shortString(n, avail);
    // With n = 3 and a first byte of 0x41, that byte is already text and 3 bytes are taken, not 4.
    if (used)
        *used = n;
    return cp.Decode(p, n, undefined);
}

QString WideUpper(const QString& s)
{
    return s.toUpper();
}

TSmlCellError ErrorCodeToCellError(uint8_t code)
{
    switch (code) {
    case 0x00: return errNull;
    case 0x07: return errDiv0;
    case 0x0F: return errValue;
    case 0x17: return errRef;
    case 0x1D: return errName;
    case 0x24: return errNum;
    case 0x2A: return errNA;
    default: return errUnknown;
    }
}
