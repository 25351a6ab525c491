/*
 * Turns bytes into QString and back, and cuts text into lines. legacyDecode asks isValidUtf8 about
 * the whole buffer and picks UTF-8 or windows1252Decode; decodeByBom looks for a mark first and
 * falls back on legacyDecode. TCodePage works in two steps: SetCodePage picks one of four ways of
 * decoding and prepares its table or iconv handle, and Decode follows that choice. The two UTF-8
 * length helpers let a caller trim a piece of a file before decoding, as a cut character would
 * change the charset legacyDecode chooses.
 */
#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

#include "platform/CodePageTables.inc"

// A byte a table leaves undefined.
constexpr std::uint32_t kUndefinedByte = 0xFFFFFFFFu;

// Windows-1252 in the range 0x80..0x9F; the rest matches Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Stateless treats the bytes as the whole text, so a sequence cut off at the end is an error and
// is not kept for a later call. ConvertInitialBom keeps a leading mark as U+FEFF, which is why
// decodeByBom strips it beforehand.
QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

}  // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    // Plain ASCII is the common case and needs no decoder.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n && p[i] < 0x80)
        ++i;
    if (i == n)
        return true;
    // The skipped bytes are ASCII, so the decoder starts on a character boundary. Stateless makes
    // a sequence cut off at the end count as an error.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // decode() returns a lazy object; the conversion to QString does the work, and only after it
    // does hasError() tell anything.
    QString ignored = decoder.decode(bytes.sliced(i));
    return !decoder.hasError();
}

QString windows1252Decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Each byte gives exactly one UTF-16 unit: 0x80 takes entry 0, U+20AC, 0x9F takes entry
        // 31, U+0178, and 0xE9 stays U+00E9.
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

namespace {

// The iconv name of a code page number; empty for the ones of CodePageTables.inc and those
// iconv has under no name.
QByteArray iconvName(int codePage)
{
    switch (codePage) {
    case 367: return "ASCII";
    case 10000:
    case 32768: return "MACINTOSH";
    case 10001: return "SHIFT_JIS";
    case 10002: return "BIG5";
    case 10003: return "EUC-KR";
    case 10007: return "MAC-CYRILLIC";
    case 10008: return "GB2312";
    case 10017: return "MAC-UK";
    case 10029: return "MAC-CENTRALEUROPE";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 65001: return "UTF-8";
    default: break;
    }
    if (codePage >= 28592 && codePage <= 28605)
        return "ISO-8859-" + QByteArray::number(codePage - 28590);
    static constexpr int kWindowsAndDos[] = {437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866,
                                             869, 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256,
                                             1257, 1258, 1361};
    for (const int cp : kWindowsAndDos)
        if (cp == codePage)
            return "CP" + QByteArray::number(codePage);
    return {};
}

}  // namespace

TCodePage::~TCodePage()
{
    if (m_iconv)
        iconv_close(static_cast<iconv_t>(m_iconv));
}

void TCodePage::SetCodePage(int codePage)
{
    // The old converter is closed and the pointer cleared first, because the branches below that
    // need no iconv return early and the destructor closes whatever is left in m_iconv.
    if (m_iconv) {
        iconv_close(static_cast<iconv_t>(m_iconv));
        m_iconv = nullptr;
    }
    m_codePage = codePage;
    m_known = true;
    m_table = nullptr;
    m_keepUndefined = codePage == 874 || (codePage >= 1250 && codePage <= 1258);
    if (codePage == 1252 || codePage == 32769 || codePage == 0) {
        m_kind = Kind::Cp1252;
        return;
    }
    if (codePage == 1200 || codePage == 28591) {
        m_kind = Kind::Latin1;
        return;
    }
    for (const CodePageTable& t : kCodePageTables)
        if (t.codePage == codePage) {
            m_kind = Kind::Table;
            m_table = t.high;
            return;
        }
    const QByteArray name = iconvName(codePage);
    // An empty name and a refused one end alike, in iconv_t(-1). Naming the byte order in UTF-16LE
    // keeps iconv from writing a byte-order mark into the text.
    iconv_t cd = name.isEmpty() ? iconv_t(-1) : iconv_open("UTF-16LE", name.constData());
    if (cd == iconv_t(-1)) {
        m_kind = Kind::Cp1252;  // a number no code page has reads as the default one
        m_known = false;
        return;
    }
    m_iconv = cd;
    m_kind = Kind::Iconv;
}

// Const, yet the iconv branch changes the state of the converter the object holds, so calls on one
// object must not overlap.
QString TCodePage::Decode(const unsigned char* p, qsizetype n, qsizetype* undefined) const
{
    if (undefined)
        *undefined = -1;
    if (n <= 0)
        return QString();
    switch (m_kind) {
    case Kind::Latin1:
        return QString::fromLatin1(reinterpret_cast<const char*>(p), n);
    case Kind::Cp1252:
        return windows1252Decode(QByteArrayView(reinterpret_cast<const char*>(p), n));
    case Kind::Table: {
        QString s;
        s.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i] < 0x80) {
                s += QChar(char16_t(p[i]));
                continue;
            }
            const std::uint32_t u = m_table[p[i] - 0x80];
            if (u == kUndefinedByte) {
                if (undefined && *undefined < 0)
                    *undefined = i;
                s += QChar(QChar::ReplacementCharacter);
                continue;
            }
            // A larger entry packs two UTF-16 units, the first in the upper half: 0xAAAABBBB
            // appends 0xAAAA, then 0xBBBB. The undefined marker is also above 0xFFFF and must be
            // tested before this.
            if (u > 0xFFFF)  // two units
                s += QChar(char16_t(u >> 16));
            s += QChar(char16_t(u & 0xFFFF));
        }
        return s;
    }
    case Kind::Iconv: {
        iconv_t cd = static_cast<iconv_t>(m_iconv);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Four output bytes per input byte are room for two UTF-16 units; 10 bytes get a buffer of
        // 48.
        std::vector<char> out(size_t(n) * 4 + 8);
        char* in = const_cast<char*>(reinterpret_cast<const char*>(p));
        size_t inLeft = size_t(n);
        char* o = out.data();
        size_t outLeft = out.size();
        while (inLeft > 0) {
            if (iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1))
                continue;
            // On these two errors iconv leaves the input pointer at the offending byte, so the
            // loop can step over that one byte and decode the next afresh. Any other error, such
            // as a full buffer, ends the loop, and the text so far is returned.
            if (errno != EILSEQ && errno != EINVAL)
                break;
            // A byte the code page does not define (or a sequence cut by the end), after what
            // the converter holds back (below): no character, or in a single-byte Windows code
            // page the character of its value, as Windows reads it.
            iconv(cd, nullptr, nullptr, &o, &outLeft);
            if (outLeft < 2)
                break;
            const auto byte = static_cast<unsigned char>(*in);
            if (m_keepUndefined) {
                *o++ = char(byte);
                *o++ = 0;
            } else {
                // FD FF is U+FFFD in little-endian order. For the bytes 41 42 81 in code page 932
                // the lone lead byte gives offset 2 and the text AB followed by U+FFFD.
                if (undefined && *undefined < 0)
                    *undefined = qsizetype(reinterpret_cast<const unsigned char*>(in) - p);
                *o++ = char(0xFD);
                *o++ = char(0xFF);
            }
            ++in;
            outLeft -= 2;
            --inLeft;
        }
        // Code pages that combine a letter with the accents after it (1255, 1258) hold the last
        // letter back until the end is told.
        iconv(cd, nullptr, nullptr, &o, &outLeft);
        const size_t bytes = out.size() - outLeft;
        return QString(reinterpret_cast<const QChar*>(out.data()), qsizetype(bytes / 2));
    }
    }
    return QString();
}

QString legacyDecode(QByteArrayView bytes)
{
    // One bad byte decides for the whole text: C3 A9 reads as é, but C3 A9 E9 is not valid UTF-8
    // and reads as Ã©é.
    if (isValidUtf8(bytes))
        return decodeWith(QStringConverter::Utf8, bytes);
    return windows1252Decode(bytes);
}

QByteArray legacyEncode(QStringView text)
{
    return text.toUtf8();
}

QString decodeByBom(QByteArrayView bytes)
{
    if (bytes.size() >= 3 && uchar(bytes[0]) == 0xEF && uchar(bytes[1]) == 0xBB && uchar(bytes[2]) == 0xBF)
        return decodeWith(QStringConverter::Utf8, bytes.sliced(3));
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE)
        return decodeWith(QStringConverter::Utf16LE, bytes.sliced(2));
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF)
        return decodeWith(QStringConverter::Utf16BE, bytes.sliced(2));
    return legacyDecode(bytes);
}

// Walks back to the last lead byte and compares the length it announces with the bytes present.
// For 61 E2 82 the lead byte E2 is found at back = 2 and needs 3, so the result is 1; with AC
// added it has its 3 bytes, and all 4 count.
qsizetype completeUtf8Length(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    // Find the lead byte of the last sequence among the last four bytes.
    for (qsizetype back = 1; back <= 4 && back <= n; ++back) {
        const auto b = uchar(bytes[n - back]);
        if ((b & 0xC0) == 0x80)
            continue;  // continuation byte
        qsizetype need = 1;
        if ((b & 0xE0) == 0xC0)
            need = 2;
        else if ((b & 0xF0) == 0xE0)
            need = 3;
        else if ((b & 0xF8) == 0xF0)
            need = 4;
        return need > back ? n - back : n;
    }
    // Reached for empty input or when only continuation bytes were seen; such input is not
    // shortened.
    return n;
}

qsizetype leadingUtf8ContinuationBytes(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < 3 && i < bytes.size() && (uchar(bytes[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

QStringList splitTextLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.sliced(start, i - start).toString());
            // CR LF counts as one break, so its LF must be skipped here or it would add an empty
            // line.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(text.sliced(start).toString());
    return lines;
}

QString normalizeLineBreaks(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 32 + 2);
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool open = false;  // a line has started and not yet ended
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += QLatin1String("\r\n");
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            open = false;
        } else {
            out += c;
            open = true;
        }
        ++i;
    }
    // Closes a last line that had no break: a LF b becomes a CR LF b CR LF, while empty text stays
    // empty.
    if (open)
        out += QLatin1String("\r\n");
    return out;
}
