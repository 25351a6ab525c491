#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Windows-1252 in the range 0x80..0x9F; the rest matches Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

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
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString ignored = decoder.decode(bytes.sliced(i));
    return !decoder.hasError();
}

QString windows1252Decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

QString legacyDecode(QByteArrayView bytes)
{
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
    if (open)
        out += QLatin1String("\r\n");
    return out;
}
