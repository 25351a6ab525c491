/*
 * Counts line ends on the raw bytes of a file, read through one buffer of fixed size. The detected
 * charset decides whether a byte pair or a single byte is searched for. The last two bytes are
 * carried from block to block, so that after the loop an unterminated last line can be added to
 * the count.
 */
#include "foundation/UTxtFileLineCounter.h"

#include "foundation/UCharsetUtil.h"
#include "foundation/UFileUtil.h"

#include <QFile>

namespace {
constexpr qint64 kBlockSize = 2100000;  // even, so code units stay aligned across blocks
}

qint64 TTxtFileLineCounter::GetLineCount() const
{
    const QString charset = DetectFileCharset(FileName);
    const bool pairUnit = charset == CharsetUnicode || charset == CharsetUnicodeBigEndian;
    const char u0 = charset == CharsetUnicode ? 0x0A : 0x00;
    const char u1 = charset == CharsetUnicode ? 0x00 : 0x0A;

    QFile file(FileName);
    if (FileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;

    qint64 count = 0;
    QByteArray block(kBlockSize, Qt::Uninitialized);
    qint64 total = 0;
    qint64 lastBlockLength = 0;
    char last1 = 0, last2 = 0;  // the last byte of the file and the one before it
    for (;;) {
        // A read error ends the loop just as the end of the file does, and the lines counted up to
        // then stand.
        const qint64 got = file.read(block.data(), kBlockSize);
        if (got <= 0)
            break;
        const char* p = block.constData();
        if (pairUnit) {
            for (qint64 i = 0; i + 1 < got; i += 2)
                if (p[i] == u0 && p[i + 1] == u1)
                    ++count;
        } else {
            for (qint64 i = 0; i < got; ++i)
                if (p[i] == 0x0A)
                    ++count;
        }
        // Must come before last1 is overwritten: after a block of one byte, the byte before it is
        // the last one of the previous block.
        last2 = got >= 2 ? p[got - 2] : last1;
        last1 = p[got - 1];
        lastBlockLength = got;
        total += got;
        if (got < kBlockSize)
            break;
    }
    // An empty file stops here with 0; below it would pass for one unterminated line.
    if (total == 0)
        return count;
    // An unterminated last line counts too (also when the size is a multiple of the block).
    bool terminated;
    if (pairUnit)
        terminated = total >= 2 && last2 == u0 && last1 == u1;
    else
        terminated = last1 == 0x0A || (total >= 2 && last2 == 0x0A && last1 == 0x00)
                     || (lastBlockLength == 1 && last1 == 0x00);
    // "a", line feed, "b" has one line end and gives 2; with a closing line feed it has two and
    // still gives 2.
    return terminated ? count : count + 1;
}

qint64 CountTxtFileLines(const QString& fileName)
{
    return TTxtFileLineCounter(fileName).GetLineCount();
}

qint64 GetFileLineCount(const QString& fileName)
{
    return CountTxtFileLines(fileName);
}
