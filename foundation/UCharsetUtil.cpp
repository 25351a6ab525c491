/*
 * Maps byte-order marks to charset names and back, and reads the mark at the start of a file. The
 * three constants serve all of these functions, so a mark from ReadFileBom can go straight to
 * BomToCharsetName.
 */
#include "foundation/UCharsetUtil.h"

#include "platform/FileAccess.h"

namespace {

const QByteArray kBomUtf8("\xEF\xBB\xBF", 3);
const QByteArray kBomUtf16LE("\xFF\xFE", 2);
const QByteArray kBomUtf16BE("\xFE\xFF", 2);

}  // namespace

QString BomToCharsetName(const QByteArray& bom)
{
    // Compares the whole array, so pass the mark alone: FF FE followed by a text byte would give
    // "Ansi".
    if (bom == kBomUtf8)
        return CharsetUtf8;
    if (bom == kBomUtf16LE)
        return CharsetUnicode;
    if (bom == kBomUtf16BE)
        return CharsetUnicodeBigEndian;
    return CharsetAnsi;
}

QByteArray CharsetNameToBom(const QString& charsetName)
{
    if (charsetName == CharsetUtf8)
        return kBomUtf8;
    if (charsetName == CharsetUnicode)
        return kBomUtf16LE;
    if (charsetName == CharsetUnicodeBigEndian)
        return kBomUtf16BE;
    return {};
}

QByteArray ReadFileBom(const QString& fileName)
{
    QFile file;
    openFileForRead(file, fileName);
    const QByteArray head = file.read(3);
    // A file of two bytes can still be a UTF-16 mark with no text; anything shorter holds no mark.
    if (head.size() < 2)
        return {};
    if (head == kBomUtf8)
        return kBomUtf8;
    const QByteArray two = head.left(2);
    if (two == kBomUtf16LE || two == kBomUtf16BE)
        return two;
    return {};
}
