/*
 * Decodes a text file line by line, holding one chunk of at most 64 KB besides the current line.
 * ReadLine scans raw bytes for a line end and moves Position past it; DecodeLine then goes back
 * over LineStart to Position and decodes just those bytes. Both reach the file through byteAt,
 * which refills the shared chunk. The charset must be settled before the first scan, as it decides
 * how line ends are recognised, so ReadLine detects it when none is set.
 */
#include "foundation/ULineTextReader.h"

#include "foundation/UCharsetUtil.h"
#include "foundation/UStringUtil.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/TextCodec.h"

namespace {
constexpr qint64 kChunkSize = 64 * 1024;
}

TLineTextReader::TLineTextReader(const QString& fileName) : FileName(fileName)
{
    openFileForRead(m_stream, fileName);
    Size = m_stream.size();
}

TLineTextReader::~TLineTextReader() = default;

QByteArray TLineTextReader::fileBom()
{
    QByteArray head;
    for (qint64 i = 0; i < 3 && i < Size; ++i)
        head += char(byteAt(i));
    if (head.size() < 2)
        return {};
    // The UTF-8 mark needs all three bytes, so it is tested before the cut to two.
    if (head == CharsetNameToBom(CharsetUtf8))
        return head;
    head.truncate(2);
    return BomToCharsetName(head) == CharsetAnsi ? QByteArray() : head;
}

void TLineTextReader::SetCharset(const QString& name)
{
    const QByteArray bom = fileBom();
    HasBom = !bom.isEmpty();
    if (!name.isEmpty() && name != CharsetAutoDetect)
        Charset = name;
    else
        Charset = BomToCharsetName(bom);
}

uchar TLineTextReader::byteAt(qint64 offset)
{
    if (offset < m_chunkStart || offset >= m_chunkStart + m_chunk.size()) {
        if (!m_stream.seek(offset))
            throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, m_stream.errorString()));
        // The chunk starts at the requested offset and stops at Size: with Size 70000, offset
        // 65536 asks for 4464 bytes.
        m_chunk = m_stream.read(qMin(kChunkSize, Size - offset));
        m_chunkStart = offset;
        if (m_chunk.isEmpty())
            throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, m_stream.errorString()));
    }
    return uchar(m_chunk[offset - m_chunkStart]);
}

void TLineTextReader::ReadLine()
{
    LineStart = Position;
    const bool firstLine = !Started;
    if (!Started) {
        if (Charset.isEmpty())
            SetCharset(CharsetAutoDetect);
        Started = true;
    }
    qint64 pos = Position;
    if (Charset == CharsetUnicode || Charset == CharsetUnicodeBigEndian) {
        // Line ends are code units: 0A 00 (little-endian) or 00 0A (big-endian) at even
        // offsets, so a character such as U+0A41 never splits a line.
        const bool little = Charset == CharsetUnicode;
        while (pos < Size) {
            if (pos + 1 >= Size) {
                ++pos;  // a stray last byte
                break;
            }
            const uchar b0 = byteAt(pos);
            const uchar b1 = byteAt(pos + 1);
            pos += 2;
            if ((little && b0 == 0x0A && b1 == 0x00) || (!little && b0 == 0x00 && b1 == 0x0A))
                break;
        }
    } else {
        while (pos < Size) {
            const uchar b = byteAt(pos++);
            if (b == 0x0A)
                break;
        }
    }
    Position = pos;
    DecodeLine(firstLine);
}

void TLineTextReader::DecodeLine(bool firstLine)
{
    m_lineBuffer.clear();
    const QByteArray bom = CharsetNameToBom(Charset);
    // decodeByBom goes by the leading mark, so each line needs one; the first line of a marked
    // file already starts with its own.
    if (!bom.isEmpty() && !(firstLine && HasBom))
        m_lineBuffer += bom;
    const qint64 length = Position - LineStart;
    m_lineBuffer.reserve(m_lineBuffer.size() + length);
    // Copy the line's bytes; most lines lie inside the read-ahead buffer.
    qint64 at = LineStart;
    while (at < Position) {
        // Called only to bring the chunk over this offset, so inChunk is at least 1 and the loop
        // advances. With full reads, a 100000-byte line at offset 0 is copied as 65536 and then
        // 34464 bytes.
        byteAt(at);
        const qint64 inChunk = qMin(Position, m_chunkStart + m_chunk.size()) - at;
        m_lineBuffer.append(m_chunk.constData() + (at - m_chunkStart), inChunk);
        at += inChunk;
    }
    CurrentLine = TrimRightBlanks(normalizeLineBreaks(decodeByBom(m_lineBuffer)));
}
