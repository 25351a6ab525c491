/*
 * Builds a preview of a text file from its first and last lines, or from its first characters when
 * it has few but very long lines. The first lines come through a line reader in the detected
 * charset; the last lines come from a block of bytes at the end of the file, which is decoded and
 * then cut down to lines. Reading by bytes can start or stop inside a character, so the code
 * aligns to whole characters or code units before it decodes.
 */
#include "foundation/UTextFilePreview.h"

#include "foundation/UCharsetUtil.h"
#include "foundation/UFileUtil.h"
#include "foundation/ULineTextReader.h"
#include "foundation/UStringUtil.h"
#include "foundation/UTxtFileLineCounter.h"
#include "platform/FileAccess.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kSeparator = QStringLiteral("\r\n\r\n...\r\n\r\n\r\n");

QString joinWithCrLf(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + kCrLf;
    return text;
}

// Puts each code unit together from its two bytes, so the byte order of the machine does not
// matter: 41 00 gives U+0041 when little is true. Halving the size drops an odd last byte.
QString decodeUtf16Until0(QByteArrayView bytes, bool little)
{
    const qsizetype units = bytes.size() / 2;
    QString text;
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const auto b0 = uchar(bytes[2 * i]), b1 = uchar(bytes[2 * i + 1]);
        const char16_t u = little ? char16_t(b0 | b1 << 8) : char16_t(b0 << 8 | b1);
        if (u == 0)
            break;
        text += QChar(u);
    }
    return text;
}

}  // namespace

void ReadFirstLines(const QString& fileName, int n, QStringList& list, const QString& charset)
{
    list.clear();
    TLineTextReader reader(fileName);
    reader.SetCharset(charset);
    // The count is checked before each line, so an n of 0 or less leaves the list empty.
    while (reader.NotEof() && list.size() < n) {
        reader.ReadLine();
        list.append(TrimRightBlanks(reader.CurrentLine));
    }
}

QString ReadFirstLinesText(const QString& fileName, int n)
{
    QStringList lines;
    ReadFirstLines(fileName, n, lines, DetectFileCharset(fileName));
    return joinWithCrLf(lines);
}

QString ReadFileTail(const QString& fileName, qint64 n)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !QFileInfo::exists(fileName) || !file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    const QByteArray head = file.read(3);
    // The three-byte UTF-8 mark is tried first; otherwise only two bytes are looked up, the length
    // of a UTF-16 mark.
    const QString charset = BomToCharsetName(head.left(3) == CharsetNameToBom(CharsetUtf8) ? head.left(3) : head.left(2));
    const bool utf16 = charset == CharsetUnicode || charset == CharsetUnicodeBigEndian;

    // For a file of 100 bytes, n = 30 starts at 70 and n = 200 starts at 0. An n of 0 or less
    // starts at the end and yields no text.
    qint64 start = n <= 0 ? size : qMax<qint64>(0, size - n);
    if (utf16) {
        start = qMax<qint64>(start, 2);  // after the mark
        if (start % 2)
            ++start;  // code units begin at even offsets
    }
    // Needed even for a start of 0, because reading the mark has already moved the position.
    if (!file.seek(start))
        return {};
    const QByteArray bytes = file.read(size - start);
    if (utf16)
        return decodeUtf16Until0(bytes, charset == CharsetUnicode);

    QByteArrayView view(bytes);
    const qsizetype nul = view.indexOf('\0');
    if (nul >= 0)
        view = view.first(nul);
    // Only a tail that begins at 0 can still carry the byte-order mark in front.
    if (start == 0)
        return decodeByBom(view);
    // Taken from the middle of the file: begin at a whole character.
    return legacyDecode(view.sliced(leadingUtf8ContinuationBytes(view)));
}

QString KeepLastLines(const QString& text, int n)
{
    if (n <= 0)
        return text;
    const QStringList lines = splitTextLines(text);
    if (lines.size() <= n)
        return text;
    // With 25 lines and n = 20 the copy starts at index 5. Line ends are rewritten only on this
    // path; the early returns hand back the text untouched.
    return joinWithCrLf(lines.mid(lines.size() - n));
}

QString ReadLastLinesText(const QString& fileName, int n)
{
    // When the file is longer than this block, the block may begin in the middle of a line. That
    // fragment is dropped as long as the block holds more than n lines.
    return KeepLastLines(ReadFileTail(fileName, 1048576), n);
}

QString ReadFirstChars(const QString& fileName, int n)
{
    if (n <= 0)
        return {};
    QFile file;
    openFileForRead(file, fileName);
    // Every character of the text comes from at most three bytes (UTF-8; two in UTF-16, one in
    // the Windows fallback), and line-end normalising only adds characters; so the mark plus
    // 3n bytes and a few for a cut-off character are always enough.
    const qint64 prefix = 3 * qint64(n) + 8;
    if (file.size() <= prefix)
        return normalizeLineBreaks(decodeByBom(file.readAll())).left(n);
    QByteArray bytes = file.read(prefix);
    const QString charset = BomToCharsetName(bytes.left(3) == CharsetNameToBom(CharsetUtf8) ? bytes.left(3) : bytes.left(2));
    // The read may have stopped inside a character: UTF-16 is cut to an even number of bytes,
    // other text to its last complete UTF-8 character.
    if (charset == CharsetUnicode || charset == CharsetUnicodeBigEndian)
        bytes.truncate(bytes.size() & ~qsizetype(1));
    else
        bytes.truncate(completeUtf8Length(bytes));
    return normalizeLineBreaks(decodeByBom(bytes)).left(n);
}

QString GetFilePreviewText(const QString& fileName)
{
    const qint64 lines = GetFileLineCount(fileName);
    const qint64 size = GetFileSizeBytes(fileName);
    // Whole lines could bring in nearly all of such a file, so the cut is made by characters here.
    if (lines <= 2 && size > 100000)
        return ReadFirstChars(fileName, 100000) + kSeparator;
    // At the smallest count, 101 lines, the 80 and 20 lines shown leave out exactly one, so the
    // two pieces do not overlap.
    if (lines > 100)
        return ReadFirstLinesText(fileName, 80) + kSeparator + ReadLastLinesText(fileName, 20);
    return ReadFirstLinesText(fileName, 100);
}
