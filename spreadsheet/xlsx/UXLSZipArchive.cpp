/*
 * Opens a ZIP package over a random-access source and hands out its entries as forward-only
 * streams that verify size and CRC. Opening takes the entries from the central directory if an end
 * record is found near the end of the source, otherwise from a walk over the local headers. Each
 * entry's local header is then checked, which fixes where its data begins, and only after that are
 * the names indexed. A stream copies stored bytes or inflates deflated ones, in place for small
 * entries and through a worker thread for those declared at 4 MiB or more.
 */
#include "spreadsheet/xlsx/UXLSZipArchive.h"


#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Signatures are written as le32 returns them: the bytes 'P', 'K', 3, 4 in the file read as
// 0x04034b50.
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kDescriptorSig = 0x08074b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr int64_t kPiece = 65536;

// The uint8_t step matters where char is signed: a byte 0xFF would otherwise widen to -1 and set
// the upper bits too. The bytes 34 12 give 0x1234.
inline uint16_t le16(const char* p)
{
    return uint16_t(uint8_t(p[0]) | (uint16_t(uint8_t(p[1])) << 8));
}
// Each byte is widened to 32 unsigned bits before its shift, so a top byte of 0x80 or more does
// not run into the sign bit of int.
inline uint32_t le32(const char* p)
{
    return uint32_t(uint8_t(p[0])) | (uint32_t(uint8_t(p[1])) << 8) | (uint32_t(uint8_t(p[2])) << 16) |
           (uint32_t(uint8_t(p[3])) << 24);
}

// The key an entry is looked up by: ASCII letters in lower case, and "\" as "/" (some writers
// store xl\workbook.xml for the part xl/workbook.xml; a part name never holds a backslash).
QByteArray entryKey(const QByteArray& s)
{
    QByteArray r = s;
    // Bytes of multi-byte UTF-8 characters fall outside A to Z and are kept as they are, so
    // "XL\Workbook.xml" becomes "xl/workbook.xml" while accented letters still have to match
    // exactly.
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    return r;
}

QString zip64Text() { return QStringLiteral("ZIP64 archives are not supported"); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Archive

QString TXLSZipArchive::ArchiveName() const { return m_source ? m_source->Name() : QString(); }

// Does not return. Callers rely on the throw to stop before they use the values just found wrong.
void TXLSZipArchive::Invalid(const QString& detail) const
{
    QString text = QStringLiteral("File is not a valid ZIP file");
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    throw EXLSXReadError(text);
}

// Drops only the archive's own share of the source; a stream opened earlier holds another share
// and its own copy of the entry.
void TXLSZipArchive::Close()
{
    m_entries.clear();
    m_index.clear();
    m_source.reset();
}

// The caller must keep the source alive for as long as the archive, or any stream opened from it,
// may still read.
void TXLSZipArchive::OpenRead(const TXLSRandomSource* source)
{
    // Borrowed: a pointer that owns nothing.
    OpenRead(std::shared_ptr<const TXLSRandomSource>(std::shared_ptr<void>(), source));
}

// Starts from an empty archive and fills the index last, so if a step raises, lookups by name find
// nothing even though the source and some entries may already be in place.
void TXLSZipArchive::OpenRead(std::shared_ptr<const TXLSRandomSource> source)
{
    Close();
    m_source = std::move(source);
    int64_t eocd = -1;
    QByteArray record;
    if (FindEndRecord(eocd, record))
        ReadCentralDirectory(eocd, record);
    else
        ScanLocalHeaders();
    for (TXLSZipFile& e : m_entries)
        CheckLocalHeader(e);
    // Names written with "/" first: an entry written with "\" only stands in for a name no
    // other entry has.
    for (const bool backslash : {false, true})
        for (int i = 0; i < int(m_entries.size()); ++i) {
            const QByteArray& name = m_entries[size_t(i)].Name;
            if (name.contains('\\') != backslash)
                continue;
            const QByteArray key = entryKey(name);
            // Of several entries with the same key, the first one in archive order within a pass
            // stays and later ones can only be reached by number.
            if (!m_index.contains(key))
                m_index.insert(key, i);
        }
}

bool TXLSZipArchive::FindEndRecord(int64_t& offset, QByteArray& record) const
{
    const int64_t size = m_source->Size();
    if (size < 22)
        return false;
    // The record is 22 bytes followed by a comment of at most 65,535 bytes.
    const int64_t tailLen = std::min<int64_t>(size, 22 + 65535 + 1024);
    const int64_t tailStart = size - tailLen;
    QByteArray tail(int(tailLen), '\0');
    if (m_source->ReadAt(tailStart, tail.data(), tailLen) != tailLen)
        throw EXLSXReadError(QStringLiteral("Read error in ZIP file"));
    // Goes backwards so that the record nearest the end wins; the same four bytes can also occur
    // earlier, for instance inside a stored entry that is itself a ZIP file. Starting at tailLen -
    // 22 leaves room for a whole record.
    for (int64_t i = tailLen - 22; i >= 0; --i) {
        const char* p = tail.constData() + i;
        if (p[0] == 'P' && p[1] == 'K' && p[2] == 5 && p[3] == 6) {
            offset = tailStart + i;
            record = tail.mid(int(i), 22);
            return true;
        }
    }
    return false;
}

void TXLSZipArchive::ReadCentralDirectory(int64_t eocd, const QByteArray& record)
{
    const char* r = record.constData();
    const uint16_t diskEntries = le16(r + 8);
    const uint16_t totalEntries = le16(r + 10);
    const uint32_t dirSize = le32(r + 12);
    const uint32_t dirOffset = le32(r + 16);
    // These all-ones values are how ZIP64 marks a number kept elsewhere. The test comes before the
    // other checks so that such a file is reported as ZIP64 and not as a damaged directory.
    if (diskEntries == 0xFFFF || totalEntries == 0xFFFF || dirSize == 0xFFFFFFFFu || dirOffset == 0xFFFFFFFFu)
        throw EXLSXReadError(zip64Text());
    // The ZIP64 locator is 20 bytes long and stands directly before the end record, so it is
    // recognised even when the plain fields hold ordinary values.
    if (eocd >= 20) {
        char loc[4];
        if (m_source->ReadAt(eocd - 20, loc, 4) == 4 && le32(loc) == kZip64LocatorSig)
            throw EXLSXReadError(zip64Text());
    }
    if (le16(r + 4) != 0 || le16(r + 6) != 0 || diskEntries != totalEntries)
        Invalid(QStringLiteral("archives on several disks are not supported"));
    // Added in 64 bits because the sum can pass 32: offset 0xFFFFFFF0 with size 0x20 would wrap to
    // 0x10 and seem to fit. The check also bounds the allocation below by the size of the source.
    if (int64_t(dirOffset) + int64_t(dirSize) > eocd)
        Invalid(QStringLiteral("the central directory lies outside the file"));
    QByteArray dir(int(dirSize), '\0');
    if (dirSize && m_source->ReadAt(dirOffset, dir.data(), dirSize) != int64_t(dirSize))
        Invalid(QString());
    const int64_t fileSize = m_source->Size();
    int64_t pos = 0;
    m_entries.reserve(diskEntries);
    for (int i = 0; i < diskEntries; ++i) {
        // The 46 fixed bytes must be there before their length fields are read; the second check
        // then covers the name, extra field and comment those lengths announce.
        if (pos + 46 > dirSize)
            Invalid(QStringLiteral("the central directory is cut short"));
        const char* h = dir.constData() + pos;
        if (le32(h) != kCentralSig)
            Invalid(QStringLiteral("bad central directory header"));
        const uint16_t nameLen = le16(h + 28), extraLen = le16(h + 30), commentLen = le16(h + 32);
        if (pos + 46 + nameLen + extraLen + commentLen > dirSize)
            Invalid(QStringLiteral("the central directory is cut short"));
        TXLSZipFile e;
        e.Flags = le16(h + 8);
        e.Method = le16(h + 10);
        e.Crc32 = le32(h + 16);
        const uint32_t csize = le32(h + 20), usize = le32(h + 24), lho = le32(h + 42);
        e.Name = QByteArray(h + 46, nameLen);
        if (csize == 0xFFFFFFFFu || usize == 0xFFFFFFFFu || lho == 0xFFFFFFFFu)
            throw EXLSXReadError(zip64Text());
        e.CompressedSize = csize;
        e.UncompressedSize = usize;
        e.LocalHeaderOffset = lho;
        // Makes sure a whole 30-byte local header can fit at the offset; its contents are tested
        // later by CheckLocalHeader.
        if (e.LocalHeaderOffset + 30 > fileSize)
            throw EXLSXReadError(QStringLiteral("Unknown zip file"));
        m_entries.push_back(std::move(e));
        // A header with a 15-byte name, no extra field and no comment takes 46 + 15 = 61 bytes.
        pos += 46 + nameLen + extraLen + commentLen;
    }
}

// The data position must come from the local header, since its extra field may differ in length
// from the one in the central directory. A header at 100 with a 15-byte name and 4 extra bytes
// puts the data at 100 + 30 + 15 + 4 = 149.
void TXLSZipArchive::CheckLocalHeader(TXLSZipFile& e) const
{
    char h[30];
    if (m_source->ReadAt(e.LocalHeaderOffset, h, 30) != 30 || le32(h) != kLocalSig)
        throw EXLSXReadError(QStringLiteral("Unknown zip file"));
    e.DataOffset = e.LocalHeaderOffset + 30 + le16(h + 26) + le16(h + 28);
}

namespace {

// Finds the end of a deflate stream that starts at offset; returns the compressed length,
// -1 when the data is damaged or cut short.
int64_t deflatedLength(const TXLSRandomSource& src, int64_t offset)
{
    z_stream z{};
    // Negative window bits select raw deflate, the form ZIP stores, without zlib header or
    // checksum.
    if (inflateInit2(&z, -15) != Z_OK)
        return -1;
    std::vector<char> in(static_cast<size_t>(kPiece)), out(static_cast<size_t>(kPiece));
    int64_t pos = offset;
    int64_t result = -1;
    for (;;) {
        if (z.avail_in == 0) {
            const int64_t got = src.ReadAt(pos, in.data(), kPiece);
            if (got <= 0)
                break;
            pos += got;
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = uInt(got);
        }
        // The output is only a dump: the same buffer is offered afresh each round because just the
        // length of the input matters.
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            // Taken from total_in and not from pos, which has moved on by whole pieces. For 70,000
            // compressed bytes in a long file two pieces are read, so pos stands 131,072 past
            // offset while total_in is 70,000.
            result = int64_t(z.total_in);
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            break;
    }
    inflateEnd(&z);
    return result;
}

}  // namespace

// Walks from one local header to the next, starting at offset 0, and stops at the first position
// that does not hold one. Each step needs the exact end of the entry before it, so an entry whose
// end cannot be determined raises an error.
void TXLSZipArchive::ScanLocalHeaders()
{
    const int64_t size = m_source->Size();
    int64_t off = 0;
    char h[30];
    while (off + 30 <= size && m_source->ReadAt(off, h, 30) == 30 && le32(h) == kLocalSig) {
        TXLSZipFile e;
        e.Flags = le16(h + 6);
        e.Method = le16(h + 8);
        e.Crc32 = le32(h + 14);
        e.CompressedSize = le32(h + 18);
        e.UncompressedSize = le32(h + 22);
        const uint16_t nameLen = le16(h + 26), extraLen = le16(h + 28);
        if (e.CompressedSize == 0xFFFFFFFFu || e.UncompressedSize == 0xFFFFFFFFu)
            throw EXLSXReadError(zip64Text());
        e.Name.resize(nameLen);
        // A name cut off by the end of the source ends the walk, and the check after the loop
        // decides whether that is an error.
        if (m_source->ReadAt(off + 30, e.Name.data(), nameLen) != nameLen)
            break;
        e.LocalHeaderOffset = off;
        const int64_t data = off + 30 + nameLen + extraLen;
        int64_t next = data + e.CompressedSize;
        if (e.Flags & 8) {
            // Sizes follow the data in a descriptor; only a deflate stream tells where it ends.
            if (e.Method != 8)
                Invalid(QStringLiteral("an entry without sizes cannot be located"));
            const int64_t len = deflatedLength(*m_source, data);
            if (len < 0)
                throw EXLSXReadError(QStringLiteral("The ZIP file is cut short (it ends inside entry %1)")
                                         .arg(QString::fromUtf8(e.Name)));
            int64_t d = data + len;
            char dd[16];
            const int64_t got = m_source->ReadAt(d, dd, 16);
            // The descriptor's signature is optional. CRC, compressed and uncompressed size follow
            // in 12 bytes, so 16 bytes are needed with the signature and 12 without.
            int skip = 0;
            if (got >= 4 && le32(dd) == kDescriptorSig)
                skip = 4;
            if (got < skip + 12)
                throw EXLSXReadError(QStringLiteral("The ZIP file is cut short (it ends inside entry %1)")
                                         .arg(QString::fromUtf8(e.Name)));
            // Replaces the values from the local header, so that the stream later checks against
            // the real sizes and CRC.
            e.Crc32 = le32(dd + skip);
            e.CompressedSize = le32(dd + skip + 4);
            e.UncompressedSize = le32(dd + skip + 8);
            next = d + skip + 12;
        }
        // Kept apart because e is moved from on the next line and the message still needs the
        // name.
        const QString name = QString::fromUtf8(e.Name);
        m_entries.push_back(std::move(e));
        if (next > size)
            throw EXLSXReadError(QStringLiteral("The ZIP file is cut short (it ends inside entry %1)").arg(name));
        off = next;
    }
    // Without an end record the scan must end at a central directory; anything else is a
    // file cut short or damaged, whose remaining entries would silently be missing.
    char sig[4];
    // A source that ends exactly behind its last entry passes, and so does one in which no entry
    // was found, which leaves the archive empty.
    if (off < size && !(m_source->ReadAt(off, sig, 4) == 4 && le32(sig) == kCentralSig) && !m_entries.empty())
        throw EXLSXReadError(QStringLiteral("The ZIP file is cut short (no central directory after entry %1)")
                                 .arg(QString::fromUtf8(m_entries.back().Name)));
}

// Returns -1 for an unknown name. The name goes through entryKey like the stored ones, so both
// sides have to use the same rule.
int TXLSZipArchive::IndexOf(const QString& name) const
{
    return m_index.value(entryKey(name.toUtf8()), -1);
}

std::unique_ptr<TXLSInStream> TXLSZipArchive::OpenFile(const QString& name) const
{
    const int i = IndexOf(name);
    if (i < 0)
        throw EXLSXReadError(QStringLiteral("Can not find file %1 in ZIP").arg(name));
    return OpenEntry(i);
}

namespace {

// The single way to a stream, shared by the archive and by TXLSZipEntryData, so the refusal of
// encrypted entries (flag bit 0) holds for both. The stream receives its own copy of the entry.
std::unique_ptr<TXLSInStream> openEntry(const std::shared_ptr<const TXLSRandomSource>& source, const TXLSZipFile& e)
{
    if (e.Flags & 1)
        throw EXLSXReadError(QStringLiteral("ZIP entry %1 is encrypted; encrypted entries are not supported")
                                 .arg(QString::fromUtf8(e.Name)));
    return std::make_unique<TXLSOwnerStream>(source, e);
}

}  // namespace

// The index is not checked; it must lie within the entry list, so a -1 from IndexOf has to be
// caught first, as OpenFile does.
std::unique_ptr<TXLSInStream> TXLSZipArchive::OpenEntry(int index) const
{
    return openEntry(m_source, m_entries[size_t(index)]);
}

std::shared_ptr<const TXLSZipEntryData> TXLSZipArchive::EntryData(int index) const
{
    return std::make_shared<TXLSZipEntryData>(m_source, m_entries[size_t(index)]);
}

std::unique_ptr<TXLSInStream> TXLSZipEntryData::Open() const { return openEntry(m_source, m_entry); }

// ---------------------------------------------------------------------------------------------
// Entry stream

struct TXLSOwnerStream::Inflater {
    z_stream z{};
    std::vector<char> in = std::vector<char>(size_t(kPiece));
    // False means zlib holds no state to release, so the destructor skips inflateEnd; the stream's
    // constructor turns it into an error.
    bool ok = false;
    Inflater() { ok = inflateInit2(&z, -15) == Z_OK; }
    ~Inflater()
    {
        if (ok)
            inflateEnd(&z);
    }
};

// Inflates a deflated entry into a ring of pieces on a thread of its own, reading its
// compressed bytes piece by piece as it goes (the source reads at an offset, from any thread),
// so that neither the compressed nor the inflated entry is ever held whole; the reader takes
// the pieces in order. The checks are those of the reading in place, and a failure reaches the
// reader after the pieces inflated before it; the last piece is only handed over once the
// entry's size and CRC are right.
class TXLSOwnerStream::InflateAhead {
public:
    InflateAhead(const TXLSRandomSource& source, const TXLSZipFile& entry, QString name)
        : m_source(source), m_dataOffset(entry.DataOffset), m_compressedSize(entry.CompressedSize),
          m_expected(entry.UncompressedSize), m_crcExpected(entry.Crc32), m_name(std::move(name))
    {
        // The buffers get their full size before the thread starts and are never resized
        // afterwards, so reader and worker can use them without a lock on the vectors.
        for (Piece& piece : m_pieces)
            piece.data.resize(PieceSize);
        // The worker uses the source by reference, so the source must live until the destructor
        // has joined the thread.
        m_thread = std::thread([this] { run(); });
    }
    // The flag is set under the mutex so that a worker about to wait cannot miss it. The worker
    // looks at it only between pieces, so the join may last until the current piece is done.
    ~InflateAhead()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // Up to count bytes; 0 at the end of the entry. Raises the entry's failure in its place.
    int64_t Read(char* buffer, int64_t count)
    {
        int64_t produced = 0;
        while (produced < count) {
            if (!m_holding) {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_published == m_taken && !m_done && m_error.isNull())
                    m_changed.wait(lock, [&] { return m_published > m_taken || m_done || !m_error.isNull(); });
                // Published pieces are used up before m_error is looked at, which keeps a failure
                // at its place in the data.
                if (m_published == m_taken) {
                    if (!m_error.isNull()) {
                        if (produced > 0)
                            return produced;  // the failure comes with the next call
                        throw EXLSXReadError(m_error);
                    }
                    break;  // the end
                }
                // While held, the piece is not yet counted as taken, so the worker cannot reuse
                // its slot and the copying below can run without the lock.
                m_holding = true;
                m_offset = 0;
            }
            const Piece& piece = m_pieces[size_t(m_taken % Ring)];
            const int64_t n = std::min<int64_t>(count - produced, int64_t(piece.size - m_offset));
            std::memcpy(buffer + produced, piece.data.data() + m_offset, size_t(n));
            produced += n;
            m_offset += size_t(n);
            if (m_offset == piece.size) {
                m_holding = false;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // Gives the slot back to the worker, which may be waiting for exactly this
                    // when all four are full.
                    ++m_taken;
                }
                m_changed.notify_all();
            }
        }
        return produced;
    }

private:
    static constexpr size_t PieceSize = 256 * 1024;
    // At most 4 pieces of 256 KiB, 1 MiB in all, are inflated ahead of the reader, whatever the
    // size of the entry.
    static constexpr int64_t Ring = 4;
    struct Piece {
        std::vector<char> data;
        size_t size = 0;
    };
    // Only records the failure; Read raises it on the reader's thread.
    void fail(const QString& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = QStringLiteral("%1 (ZIP entry %2)").arg(text, m_name);
        m_changed.notify_all();
    }
    void run()
    {
        z_stream z{};
        if (inflateInit2(&z, -15) != Z_OK) {
            fail(QStringLiteral("ZLib decompress error"));
            return;
        }
        std::vector<char> in(static_cast<size_t>(InPieceSize));
        int64_t inPos = 0;
        int64_t outPos = 0;
        uint32_t crc = 0;
        bool ended = false;
        while (!ended) {
            int64_t slot;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // With 6 published and 2 taken all four slots are in use and the worker waits.
                // Once 3 are taken, piece 6 goes into slot 6 % 4 = 2, the one just freed.
                m_changed.wait(lock, [&] { return m_stop || m_published - m_taken < Ring; });
                if (m_stop)
                    break;
                slot = m_published;
            }
            // Filled without the lock: the reader does not touch this slot until m_published has
            // moved past it.
            Piece& piece = m_pieces[size_t(slot % Ring)];
            piece.size = 0;
            QString failure;
            while (piece.size < PieceSize) {
                if (z.avail_in == 0 && inPos < m_compressedSize) {
                    const int64_t want = std::min<int64_t>(InPieceSize, m_compressedSize - inPos);
                    int64_t got = -1;
                    // An exception leaving the thread function would end the program, so its
                    // message is carried over as text.
                    try {
                        got = m_source.ReadAt(m_dataOffset + inPos, in.data(), want);
                    } catch (const Exception& e) {
                        failure = e.message();
                        break;
                    }
                    if (got != want) {
                        failure = QStringLiteral("The ZIP file is cut short");
                        break;
                    }
                    inPos += got;
                    z.next_in = reinterpret_cast<Bytef*>(in.data());
                    z.avail_in = uInt(got);
                }
                z.next_out = reinterpret_cast<Bytef*>(piece.data.data() + piece.size);
                z.avail_out = uInt(PieceSize - piece.size);
                const uInt inBefore = z.avail_in;
                const int rc = inflate(&z, Z_NO_FLUSH);
                const int64_t n = int64_t(PieceSize - piece.size) - int64_t(z.avail_out);
                if (n > 0) {
                    crc = uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(piece.data.data() + piece.size), uInt(n)));
                    piece.size += size_t(n);
                    outPos += n;
                    // Stops at the first excess, so an entry that inflates far beyond its declared
                    // size is not inflated to its end.
                    if (outPos > m_expected) {
                        failure = QStringLiteral("ZIP entry size mismatch: more data than declared");
                        break;
                    }
                }
                if (rc == Z_STREAM_END) {
                    ended = true;
                    if (outPos != m_expected)
                        failure = QStringLiteral("ZIP entry size mismatch: %1 bytes read, %2 expected").arg(outPos).arg(m_expected);
                    else if (crc != m_crcExpected)
                        failure = QStringLiteral("CRC error in ZIP file");
                    break;
                }
                // Z_BUF_ERROR only says that no progress was possible with the present buffers, so
                // the loop goes on; the next test catches the case where no more input will come.
                if (rc != Z_OK && rc != Z_BUF_ERROR) {
                    failure = QStringLiteral("ZLib decompress error");
                    break;
                }
                // No output, no input used and nothing left to read: without this exit the loop
                // would call inflate forever on data that ends early.
                if (n == 0 && inBefore == z.avail_in && z.avail_in == 0 && inPos >= m_compressedSize) {
                    failure = QStringLiteral("ZLib decompress error: the compressed data ends early");
                    break;
                }
            }
            if (!failure.isNull()) {
                fail(failure);
                break;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The stream's end may fall on a piece boundary: 4 MiB fill 16 pieces exactly, and
                // a 17th round may find only the end, with nothing to publish. The count and
                // m_done change under one lock, so the reader cannot see the end without the last
                // piece.
                if (piece.size > 0)
                    ++m_published;
                if (ended)
                    m_done = true;
            }
            m_changed.notify_all();
        }
        inflateEnd(&z);
    }

    static constexpr int64_t InPieceSize = 1 << 20;
    const TXLSRandomSource& m_source;
    const int64_t m_dataOffset;
    const int64_t m_compressedSize;
    const int64_t m_expected;
    const uint32_t m_crcExpected;
    const QString m_name;
    Piece m_pieces[Ring];
    // Guards the two counters, the done and stop flags and the error text. The contents of the
    // pieces are protected by the counters instead, whose difference stays between 0 and Ring.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int64_t m_published = 0;  // pieces handed over
    int64_t m_taken = 0;      // pieces the reader is done with
    bool m_done = false;
    bool m_stop = false;
    // Null means no failure; both sides test isNull.
    QString m_error;
    // The reader's side.
    bool m_holding = false;
    size_t m_offset = 0;
    std::thread m_thread;
};

// A negative data offset means the local header was not examined. Methods other than 0 and 8 are
// let through here and refused by the first Read.
TXLSOwnerStream::TXLSOwnerStream(std::shared_ptr<const TXLSRandomSource> source, TXLSZipFile entry)
    : m_source(std::move(source)), m_entry(std::move(entry))
{
    if (m_entry.DataOffset < 0)
        throw EXLSXReadError(QStringLiteral("Unknown zip file"));
    if (m_entry.Method == 8) {
        m_inflate = std::make_unique<Inflater>();
        if (!m_inflate->ok)
            Fail(QStringLiteral("ZLib decompress error"));
    }
}

// Defined here because destroying the two helper objects needs their complete types.
TXLSOwnerStream::~TXLSOwnerStream() = default;

void TXLSOwnerStream::Fail(const QString& text) const
{
    throw EXLSXReadError(QStringLiteral("%1 (ZIP entry %2)").arg(text, Name()));
}

// Marks the end before checking, so a mismatch is raised once and a further Read returns 0.
void TXLSOwnerStream::Finish()
{
    m_ended = true;
    if (m_outPos != m_entry.UncompressedSize)
        Fail(QStringLiteral("ZIP entry size mismatch: %1 bytes read, %2 expected")
                 .arg(m_outPos)
                 .arg(m_entry.UncompressedSize));
    if (m_crc != m_entry.Crc32)
        Fail(QStringLiteral("CRC error in ZIP file"));
}

int64_t TXLSOwnerStream::Read(char* buffer, int64_t count)
{
    if (m_ended || count <= 0)
        return 0;
    const TXLSRandomSource& src = *m_source;
    if (m_entry.Method == 0) {
        if (m_entry.CompressedSize != m_entry.UncompressedSize)
            Fail(QStringLiteral("ZIP entry size mismatch"));
        // An empty stored entry gives n = 0, goes straight to Finish and returns 0.
        const int64_t n = std::min<int64_t>(count, m_entry.UncompressedSize - m_outPos);
        if (n > 0) {
            const int64_t got = src.ReadAt(m_entry.DataOffset + m_outPos, buffer, n);
            if (got != n)
                Fail(QStringLiteral("The ZIP file is cut short"));
            m_crc = uint32_t(crc32(m_crc, reinterpret_cast<const Bytef*>(buffer), uInt(n)));
            m_outPos += n;
        }
        // Checked in the call that fetches the last byte, so on a CRC error the caller does not
        // receive that final portion.
        if (m_outPos == m_entry.UncompressedSize)
            Finish();
        return n;
    }
    if (m_entry.Method != 8)
        throw EXLSXReadError(QStringLiteral("ZIP file is not open"));
    // A large entry (a big sheet) is inflated on a thread while it is parsed. The thread starts
    // at the first read: an entry opened and let go unread (refused for its size) is never
    // read nor inflated.
    constexpr int64_t AheadFrom = 4 << 20;
    // The choice rests on sizes that do not change, so an entry never switches ways midway:
    // 4,194,304 declared bytes use the thread, 4,194,303 do not. With no compressed bytes at all
    // the code below reports the early end.
    if (!m_ahead && m_entry.UncompressedSize >= AheadFrom && m_entry.CompressedSize > 0)
        m_ahead = std::make_unique<InflateAhead>(*m_source, m_entry, Name());
    if (m_ahead) {
        // The worker does the size and CRC checks on this way, so m_outPos and m_crc stay
        // untouched. As count is positive, 0 can only mean the end.
        const int64_t n = m_ahead->Read(buffer, count);
        if (n == 0)
            m_ended = true;
        return n;
    }

    z_stream& z = m_inflate->z;
    int64_t produced = 0;
    while (produced < count && !m_ended) {
        if (z.avail_in == 0 && m_inPos < m_entry.CompressedSize) {
            const int64_t want = std::min<int64_t>(kPiece, m_entry.CompressedSize - m_inPos);
            const int64_t got = src.ReadAt(m_entry.DataOffset + m_inPos, m_inflate->in.data(), want);
            if (got != want)
                Fail(QStringLiteral("The ZIP file is cut short"));
            m_inPos += got;
            z.next_in = reinterpret_cast<Bytef*>(m_inflate->in.data());
            z.avail_in = uInt(got);
        }
        // zlib counts the room in a 32-bit uInt, so a request for 3 GiB is served in rounds of at
        // most 1 GiB.
        const int64_t room = std::min<int64_t>(count - produced, 1 << 30);
        z.next_out = reinterpret_cast<Bytef*>(buffer + produced);
        z.avail_out = uInt(room);
        const uInt inBefore = z.avail_in;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const int64_t n = room - int64_t(z.avail_out);
        if (n > 0) {
            m_crc = uint32_t(crc32(m_crc, reinterpret_cast<const Bytef*>(buffer + produced), uInt(n)));
            produced += n;
            m_outPos += n;
            if (m_outPos > m_entry.UncompressedSize)
                Fail(QStringLiteral("ZIP entry size mismatch: more data than declared"));
        }
        // If the buffer fills exactly with the last bytes, the end may be noticed only by the next
        // call, which then returns 0 or raises. A caller must therefore read until 0 to have size
        // and CRC checked.
        if (rc == Z_STREAM_END) {
            Finish();
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            Fail(QStringLiteral("ZLib decompress error"));
        // Same exit as in the worker: without it, data that ends early would keep this loop
        // running.
        if (n == 0 && inBefore == z.avail_in && z.avail_in == 0 && m_inPos >= m_entry.CompressedSize)
            Fail(QStringLiteral("ZLib decompress error: the compressed data ends early"));
    }
    return produced;
}
