#include "spreadsheet/xls/BIFF_Utils.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// Windows-1252 0x80-0x9F; the five undefined positions keep their byte value.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

[[noreturn]] void shortString(int n, qsizetype avail)
{
    throw EXLSError(QStringLiteral("String of %1 characters does not fit in the %2 bytes of its record").arg(n).arg(avail));
}

}  // namespace

double DecodeRK(uint32_t rk)
{
    double d;
    if (rk & 2) {
        d = double(int32_t(rk & 0xFFFFFFFCu) >> 2);
    } else {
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

TCodePage::TCodePage() = default;

TCodePage::~TCodePage()
{
    if (m_iconv)
        iconv_close(static_cast<iconv_t>(m_iconv));
}

void TCodePage::SetCodePage(int codePage)
{
    if (m_iconv) {
        iconv_close(static_cast<iconv_t>(m_iconv));
        m_iconv = nullptr;
    }
    m_codePage = codePage;
    if (codePage == 1252 || codePage == 32769 || codePage == 0) {
        m_kind = Kind::Cp1252;
        return;
    }
    if (codePage == 1200 || codePage == 28591) {
        m_kind = Kind::Latin1;
        return;
    }
    QByteArray name;
    switch (codePage) {
    case 367: name = "ASCII"; break;
    case 10000:
    case 32768: name = "MACINTOSH"; break;
    case 10007: name = "MAC-CYRILLIC"; break;
    case 20866: name = "KOI8-R"; break;
    case 21866: name = "KOI8-U"; break;
    case 65001: name = "UTF-8"; break;
    default:
        if (codePage >= 28592 && codePage <= 28605)
            name = "ISO-8859-" + QByteArray::number(codePage - 28590);
        else
            name = "CP" + QByteArray::number(codePage);
    }
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd == iconv_t(-1)) {
        m_kind = Kind::Cp1252;  // an unknown code page reads as the default one
        return;
    }
    m_iconv = cd;
    m_kind = Kind::Iconv;
}

QString TCodePage::Decode(const uint8_t* p, qsizetype n) const
{
    if (n <= 0)
        return QString();
    switch (m_kind) {
    case Kind::Latin1:
        return WidenBytes(p, n);
    case Kind::Cp1252: {
        QString s(n, Qt::Uninitialized);
        QChar* d = s.data();
        for (qsizetype i = 0; i < n; ++i)
            d[i] = (p[i] >= 0x80 && p[i] < 0xA0) ? QChar(kCp1252High[p[i] - 0x80]) : QChar(p[i]);
        return s;
    }
    case Kind::Iconv: {
        iconv_t cd = static_cast<iconv_t>(m_iconv);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::vector<char> out(size_t(n) * 4 + 8);
        char* in = const_cast<char*>(reinterpret_cast<const char*>(p));
        size_t inLeft = size_t(n);
        char* o = out.data();
        size_t outLeft = out.size();
        while (inLeft > 0) {
            if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
                if (errno == EILSEQ || errno == EINVAL) {
                    // A byte the code page does not define: keep it as its own value.
                    if (outLeft < 2)
                        break;
                    *o++ = *in++;
                    *o++ = 0;
                    outLeft -= 2;
                    --inLeft;
                    iconv(cd, nullptr, nullptr, nullptr, nullptr);
                    continue;
                }
                break;
            }
        }
        const size_t bytes = out.size() - outLeft;
        return QString(reinterpret_cast<const QChar*>(out.data()), qsizetype(bytes / 2));
    }
    }
    return QString();
}

QString ReadFlaggedString(const uint8_t* p, qsizetype avail, int n, qsizetype* used)
{
    if (n <= 0) {
        if (used)
            *used = 0;
        return QString();
    }
    if (avail < 1)
        shortString(n, avail);
    if (p[0] == 1) {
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

QString ReadShortFlaggedString(const uint8_t* p, qsizetype avail, int n, const TCodePage& cp, qsizetype* used)
{
    if (n <= 0) {
        if (used)
            *used = 0;
        return QString();
    }
    if (avail < 1)
        shortString(n, avail);
    if (p[0] == 1)
        return ReadFlaggedString(p, avail, n, used);
    if (p[0] == 0) {
        if (avail < 1 + qsizetype(n))
            shortString(n, avail);
        if (used)
            *used = 1 + n;
        return cp.Decode(p + 1, n);
    }
    // No flags byte: the characters start at once.
    if (avail < qsizetype(n))
        shortString(n, avail);
    if (used)
        *used = n;
    return cp.Decode(p, n);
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
