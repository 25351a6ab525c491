/*
 * Hands out the bytes of a workbook stream from one window that m_pos moves through. A stream held
 * whole is a window over its full length, while a stream in a file is copied piecewise into two
 * buffers used in turn. The opening methods set up that window and the version. Reads then go
 * through Fill, which calls Refill when the window lacks the bytes asked for. On top of the raw
 * reads, Read joins continuation records and decrypts by stream offset. A record's header has to
 * be read before BeginContinueRead, which takes the body's bounds from it.
 */
#include "spreadsheet/xls/BIFF_Stream.h"

#include "platform/CompoundFile.h"
#include "platform/FileAccess.h"
#include "spreadsheet/xls/BIFF_Utils.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

QString notAWorkbook()
{
    return QStringLiteral("The file is not an Excel workbook");
}

}  // namespace

int TXLSStream::OpenRead(const QString& fileName)
{
    Close();
    // The order of the tests sets the precedence: a compound file handed over open, then a device,
    // then bytes in memory, then the named file.
    if (m_sourceFile) {
        OpenStorageFile(*m_sourceFile);
    } else if (m_source || m_hasSourceData) {
        QByteArray data = m_sourceData;
        if (m_source) {
            if (!m_source->isOpen() && !m_source->open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("Cannot read the workbook stream. %1").arg(m_source->errorString()));
            // A seekable device is rewound before reading, to get its content from the start, and
            // again afterwards, so that a later open finds it there. A sequential device is read
            // from where it stands.
            if (!m_source->isSequential())
                m_source->seek(0);
            data = m_source->readAll();
            if (!m_source->isSequential())
                m_source->seek(0);
        }
        const QString name = fileName.isEmpty() ? QStringLiteral("(stream)") : fileName;
        if (TCompoundFile::IsCompoundFile(data))
            OpenStorageData(data, name);
        else
            OpenPlainData(data);
    } else {
        QFile f;
        openFileForRead(f, fileName);
        // The peek leaves the file position at the start, so the readAll of the plain branch still
        // gets the signature bytes.
        if (TCompoundFile::IsCompoundFile(f.peek(8))) {
            m_ownFile = std::make_unique<TCompoundFile>();
            m_ownFile->OpenDescriptor(f.handle(), fileName);
            OpenStorageFile(*m_ownFile);
        } else {
            QByteArray data = f.readAll();
            if (f.error() != QFileDevice::NoError)
                throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, f.errorString()));
            OpenPlainData(data);
        }
    }
    return m_version;
}

namespace {

// "Workbook" (BIFF8) wins over "Book" (BIFF5/7).
QString workbookStream(const TCompoundFile& cf, int& version)
{
    if (cf.HasStream(QStringLiteral("Workbook"))) {
        version = xlsversion::Excel97;
        return QStringLiteral("Workbook");
    }
    if (cf.HasStream(QStringLiteral("Book"))) {
        version = xlsversion::Excel50;
        return QStringLiteral("Book");
    }
    throw EXLSError(notAWorkbook());
}

}  // namespace

void TXLSStream::OpenStorageData(const QByteArray& data, const QString& displayName)
{
    TCompoundFile cf;
    cf.OpenMemory(data, displayName);
    const QString name = workbookStream(cf, m_version);
    // A stream stored in one run of sectors is read in place, without a copy.
    qint64 offset = 0, size = 0;
    if (cf.StreamSpan(name, offset, size)) {
        m_backing = data;
        // fromRawData copies nothing, so m_data is valid only while m_backing holds the compound
        // file's bytes; hence m_backing is assigned first.
        m_data = QByteArray::fromRawData(m_backing.constData() + offset, size);
    } else {
        m_data = cf.ReadStream(name);
    }
    // The window has to be in place before TakeVersionFromBOF, which reads through it.
    SetWholeStream();
    TakeVersionFromBOF();
}

void TXLSStream::OpenStorageFile(const TCompoundFile& file)
{
    const QString name = workbookStream(file, m_version);
    if (!file.StreamExtents(name, m_extents)) {  // a small stream in the mini stream
        m_data = file.ReadStream(name);
        SetWholeStream();
        TakeVersionFromBOF();
        return;
    }
    m_file = &file;
    // Records where each run starts in the stream: runs of 1000, 500 and 200 bytes give the starts
    // 0, 1000 and 1500 and a stream size of 1700.
    m_extentStart.clear();
    qint64 at = 0;
    for (const TCompoundFile::TExtent& e : m_extents) {
        m_extentStart.push_back(at);
        at += e.length;
    }
    m_size = at;
    // Close keeps these buffers, so opening another stream uses them again. The window starts with
    // length 0, which sends the first Fill to Refill.
    for (auto& w : m_windows)
        if (!w)
            w.reset(new char[size_t(kWindow)]);
    m_win = m_windows[0].get();
    m_window = 0;
    m_winStart = 0;
    m_winLen = 0;
    m_pos = 0;
    TakeVersionFromBOF();
}

void TXLSStream::TakeVersionFromBOF()
{
    // The stream's name tells the version as writers usually name it; the first BOF tells it
    // for sure (BIFF8 records in a stream named "Book" are read as BIFF8). A BOF that names
    // neither version leaves the name's.
    uint8_t b[6];
    const int n = RawRead(b, 6);
    m_pos = 0;
    // The body must hold at least 4 bytes, the version word and the substream type. The position
    // is already back at 0, so the record loop meets this BOF again.
    if (n < 6 || GetWord(b) != 0x0809 || GetWord(b + 2) < 4)
        return;
    switch (GetWord(b + 4)) {
    case 0x0600: m_version = xlsversion::Excel97; break;
    case 0x0500: m_version = xlsversion::Excel50; break;
    default: break;
    }
}

namespace {

// The version of a plain BIFF file by its first record: the BOF of BIFF2, BIFF3 or BIFF4 (id
// 0x0009, 0x0209, 0x0409) gives it by its id. Some writers of BIFF2-4 files start them with the
// BOF id of BIFF5-8 (0x0809) and name the old version in its body (0x0000, 0x0002, 0x0007 or
// 0x0200 BIFF2, 0x0300 BIFF3, 0x0400 BIFF4); that BOF counts only with one of those versions
// and a sub-stream type a BOF may name, so other bytes stay no workbook. A BIFF5-8 BOF naming
// its own version outside a compound file is none of these either.
int plainBIFFVersion(const QByteArray& data)
{
    // The BOF ids share the low byte 0x09, stored first; the second byte tells them apart. Bytes
    // 09 04, for example, are id 0x0409 and give BIFF4.
    if (data.size() < 4 || uint8_t(data[0]) != 0x09)
        return xlsversion::None;
    switch (uint8_t(data[1])) {
    case 0x00: return xlsversion::Excel21;
    case 0x02: return xlsversion::Excel30;
    case 0x04: return xlsversion::Excel40;
    case 0x08: break;
    default: return xlsversion::None;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData());
    if (data.size() < 8 || GetWord(p + 2) < 4)
        return xlsversion::None;
    switch (GetWord(p + 6)) {  // sub-stream type
    case 0x0005: case 0x0006: case 0x0010: case 0x0020: case 0x0040: case 0x0100: break;
    default: return xlsversion::None;
    }
    switch (GetWord(p + 4)) {
    case 0x0000: case 0x0002: case 0x0007: case 0x0200: return xlsversion::Excel21;
    case 0x0300: return xlsversion::Excel30;
    case 0x0400: return xlsversion::Excel40;
    default: return xlsversion::None;
    }
}

}  // namespace

void TXLSStream::OpenPlainData(const QByteArray& data)
{
    m_data = data;
    SetWholeStream();
    // Data that starts with no known BOF is no error here: the version becomes None (0) and the
    // caller of OpenRead has to test for it.
    m_version = plainBIFFVersion(m_data);
}

void TXLSStream::SetWholeStream()
{
    // With m_file null, Refill reads nothing and just reports what the window still holds.
    m_file = nullptr;
    m_size = m_data.size();
    m_win = m_data.constData();
    m_winStart = 0;
    m_winLen = m_size;
    m_pos = 0;
}

void TXLSStream::Close()
{
    // The sources set by the caller are kept, because OpenRead calls Close first and then looks at
    // them. m_file may point to m_ownFile, so it is cleared before that file is released.
    m_data.clear();
    m_backing.clear();
    m_file = nullptr;
    m_ownFile.reset();
    m_extents.clear();
    m_extentStart.clear();
    m_size = 0;
    m_win = nullptr;
    m_winStart = 0;
    m_winLen = 0;
    m_pos = 0;
    m_version = 0;
    m_continueRead = false;
    m_encrypted = false;
    m_decryptFrom = 0;
    m_keyBlock = -1;
    m_keyOffset = 0;
}

qint64 TXLSStream::Seek(qint64 offset, int origin)
{
    qint64 base = origin == 1 ? m_pos : origin == 2 ? m_size : 0;
    // In a stream of 100 bytes, offset -10 from the end gives 90 and offset 50 from the end gives
    // 100. The window is left alone; the next Fill notices when the position lies outside it.
    m_pos = std::clamp<qint64>(base + offset, 0, m_size);
    return m_pos;
}

qint64 TXLSStream::Refill(qint64 need)
{
    const qint64 at = m_pos - m_winStart;
    if (!m_file)  // the whole stream is at hand
        return std::max<qint64>(0, m_winLen - at);
    const qint64 want = std::min(std::min(need, kWindow), m_size - m_pos);
    if (want <= 0)
        return std::max<qint64>(0, m_winLen - at);
    // The other buffer takes the unread bytes of this one and what follows them; this one
    // stays as it is until the next refill.
    char* next = m_windows[m_window ^ 1].get();
    // With a full window at 0 and the position at 262000, the last 144 bytes are kept and 262000
    // more are read from offset 262144, if the stream has them. After a seek out of the window
    // nothing is kept.
    qint64 keep = 0;
    if (at >= 0 && at < m_winLen) {
        keep = m_winLen - at;
        std::memcpy(next, m_win + at, size_t(keep));
    }
    const qint64 n = std::min(kWindow - keep, m_size - m_pos - keep);
    ReadStreamAt(m_pos + keep, next + keep, n);
    m_window ^= 1;
    m_win = next;
    m_winStart = m_pos;
    m_winLen = keep + n;
    return m_winLen;
}

void TXLSStream::ReadStreamAt(qint64 offset, char* buffer, qint64 n) const
{
    // Finds the last run that starts at or before the offset. With starts 0, 1000 and 1500, offset
    // 1200 gives run 1, 200 bytes in. A read that crosses into the next run goes on at that run's
    // first byte.
    size_t k = size_t(std::upper_bound(m_extentStart.begin(), m_extentStart.end(), offset) - m_extentStart.begin()) - 1;
    while (n > 0 && k < m_extents.size()) {
        const qint64 in = offset - m_extentStart[k];
        const qint64 take = std::min(n, m_extents[k].length - in);
        m_file->ReadAt(m_extents[k].offset + in, buffer, take);
        buffer += take;
        offset += take;
        n -= take;
        ++k;
    }
}

bool TXLSStream::TakeClearRecordRefill(TBIFFHeader& header, const uint8_t*& body)
{
    // Encrypted bytes cannot be handed out in place, and for a stream held whole a refill would
    // bring nothing new.
    if (m_encrypted || !m_file || Fill(4) < 4)
        return false;
    const auto* h = reinterpret_cast<const uint8_t*>(m_win) + (m_pos - m_winStart);
    const int length = h[2] | (h[3] << 8);
    if (Fill(4 + length) < 4 + length)
        return false;
    // This call cannot come back here: a record takes at most 4 + 65535 bytes, which fit the
    // 262144 of a window, and Fill has just made them available.
    return TakeClearRecord(header, body);  // the whole record is in the window now
}

const uint8_t* TXLSStream::TakeClear(int length)
{
    if (length < 0 || m_size - m_pos < length || Fill(length) < length)
        return nullptr;
    const auto* p = reinterpret_cast<const uint8_t*>(m_win) + (m_pos - m_winStart);
    m_pos += length;
    return p;
}

int TXLSStream::RawRead(void* buffer, int count)
{
    char* out = static_cast<char*>(buffer);
    int done = 0;
    // A count larger than the window is served in several rounds. The result is short when the
    // stream ends first, and the bytes are left as stored, so decrypting is up to the caller.
    while (done < count) {
        const qint64 avail = Fill(std::min<qint64>(count - done, kWindow));
        const qint64 n = std::min<qint64>(count - done, std::min(avail, m_size - m_pos));
        if (n <= 0)
            break;
        std::memcpy(out + done, m_win + (m_pos - m_winStart), size_t(n));
        m_pos += n;
        done += int(n);
    }
    return done;
}

int TXLSStream::ReadHeader(TBIFFHeader& header)
{
    uint8_t b[4];
    const qint64 start = m_pos;
    const int n = RawRead(b, 4);
    if (n != 4)
        return n;
    header.RecID = uint16_t(b[0] | (b[1] << 8));
    header.Length = uint16_t(b[2] | (b[3] << 8));
    // Kept for BeginContinueRead, which may be called after part of the body has been read. A
    // header cut short leaves these fields and the caller's header unchanged, though the position
    // has moved.
    m_lastBodyStart = start + 4;
    m_lastLength = header.Length;
    return n;
}

int TXLSStream::ReadClear(void* buffer, int count)
{
    return RawRead(buffer, count);
}

int TXLSStream::Read(void* buffer, int count)
{
    if (!m_continueRead) {
        // RawRead moves m_pos, so the offset that selects the key has to be noted first.
        const qint64 start = m_pos;
        const int n = RawRead(buffer, count);
        if (m_encrypted)
            Decrypt(start, static_cast<uint8_t*>(buffer), n);
        return n;
    }
    // Joined read: take what the current physical record holds, then go on in the next
    // continuation record.
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (done < count) {
        // An empty continuation record leaves the position at its end, so the next round simply
        // goes on to the header after it.
        if (m_pos >= m_pieceEnd) {
            TBIFFHeader h;
            if (ReadHeader(h) != 4)
                break;
            if (h.RecID != 0x003C && h.RecID != 0x00EB && h.RecID != 0x0866 && h.RecID != 0x1066) {
                // Steps back over the header, so that the stream stands at the start of the record
                // that is no continuation.
                m_pos -= 4;
                throw EXLSError(QStringLiteral("CONTINUE record is missing"));
            }
            m_pieceStart = m_pos;
            m_pieceEnd = std::min<qint64>(m_pos + h.Length, m_size);
            // m_pieceStart stays before the 14 skipped bytes, so PiecePosition counts them. The
            // minimum keeps a shorter body from pushing the position into the next record.
            if (h.RecID == 0x0866)  // the record's own header fields are not part of the data
                m_pos = std::min(m_pos + 14, m_pieceEnd);
            continue;
        }
        const int n = int(std::min<qint64>(count - done, m_pieceEnd - m_pos));
        const qint64 start = m_pos;
        const int got = RawRead(out + done, n);
        if (m_encrypted)
            Decrypt(start, out + done, got);
        done += got;
        if (got < n)
            break;
    }
    return done;
}

uint16_t TXLSStream::PeekRecordId()
{
    // Asks for a whole header although just the id is used, so 1 to 3 stray bytes at the end count
    // as no record. Fill may move the window, but not the position.
    if (m_size - m_pos < 4 || Fill(4) < 4)
        return 0;
    const char* p = m_win + (m_pos - m_winStart);
    return uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
}

bool TXLSStream::BOFAt(qint64 offset, uint16_t& type) const
{
    if (offset < 0 || m_size - offset < 8)
        return false;
    uint8_t b[8];
    // Bytes outside the window are read straight from the file into b, so record bodies handed out
    // in place stay intact. A stream held whole has its full length in the window and does not
    // need that path.
    if (offset >= m_winStart && offset + 8 <= m_winStart + m_winLen)
        std::memcpy(b, m_win + (offset - m_winStart), 8);
    else if (m_file)
        ReadStreamAt(offset, reinterpret_cast<char*>(b), 8);
    else
        return false;
    if (GetWord(b) != 0x0809 || GetWord(b + 2) < 4)
        return false;
    type = GetWord(b + 6);
    return true;
}

void TXLSStream::BeginContinueRead()
{
    if (m_continueRead)
        throw EXLSError(QStringLiteral("CONTINUE read active"));
    m_continueRead = true;
    // The body being read is that of the last header.
    m_pieceStart = m_lastBodyStart;
    // The piece is measured from the start of the body, not from the current position, so bytes
    // already read from it count in PiecePosition. A body reaching past the end of the stream is
    // cut at that end.
    m_pieceEnd = std::min<qint64>(m_lastBodyStart + m_lastLength, m_size);
}

void TXLSStream::EndContinueRead()
{
    m_continueRead = false;
}

bool TXLSStream::SetPassword(const uint8_t* filePass, int length, const QString& password)
{
    // The fields read below end at byte 54: 6 bytes before the salt, then 16 each for salt,
    // verifier and hash.
    if (length < 54 || password.size() > 15)
        return false;
    const uint8_t* salt = filePass + 6;
    QByteArray pw;
    for (QChar c : password) {
        // The password is hashed as UTF-16 with the low byte first.
        pw.append(char(c.unicode() & 0xFF));
        pw.append(char(c.unicode() >> 8));
    }
    const TMD5Digest h0 = TMD5::Digest(pw.constData(), size_t(pw.size()));
    // Holds 16 copies of a 21-byte group: the first 5 bytes of the password's digest, then the 16
    // of the salt.
    uint8_t buf[16 * 21];
    for (int i = 0; i < 16; ++i) {
        std::memcpy(buf + 21 * i, h0.data(), 5);
        std::memcpy(buf + 21 * i + 5, salt, 16);
    }
    const TMD5Digest h1 = TMD5::Digest(buf, sizeof buf);
    std::memcpy(m_h1, h1.data(), 16);
    MakeBlockKey(0);
    uint8_t verifier[16], hash[16];
    std::memcpy(verifier, filePass + 22, 16);
    std::memcpy(hash, filePass + 38, 16);
    // Verifier and hash share one run of the key stream, so they have to be decrypted in this
    // order and without a new key between them.
    m_rc4.Process(verifier, 16);
    m_rc4.Process(hash, 16);
    // The 32 bytes just used are not counted in m_keyOffset, so the loaded key is marked as
    // unusable and Decrypt makes a fresh one.
    m_keyBlock = -1;
    const TMD5Digest check = TMD5::Digest(verifier, 16);
    return std::memcmp(check.data(), hash, 16) == 0;
}

bool TXLSStream::StartDecryption(const uint8_t* filePass, int length, const QString& password)
{
    if (!SetPassword(filePass, length, password))
        return false;
    m_encrypted = true;
    // The position must be at the end of the FILEPASS body here, as bytes before it are left as
    // they are. A wrong password returns earlier and leaves m_encrypted unchanged.
    m_decryptFrom = m_pos;
    m_keyBlock = -1;
    return true;
}

void TXLSStream::MakeBlockKey(uint32_t block)
{
    uint8_t k[9];
    // The block key is the digest of 5 bytes of m_h1 and the block number, low byte first: block
    // 258 adds 02 01 00 00.
    std::memcpy(k, m_h1, 5);
    k[5] = uint8_t(block);
    k[6] = uint8_t(block >> 8);
    k[7] = uint8_t(block >> 16);
    k[8] = uint8_t(block >> 24);
    const TMD5Digest key = TMD5::Digest(k, sizeof k);
    m_rc4.Init(key.data(), key.size());
    m_keyBlock = block;
    m_keyOffset = 0;
}

void TXLSStream::Decrypt(qint64 offset, uint8_t* data, int n)
{
    if (offset < m_decryptFrom) {  // bytes before FILEPASS's end are clear
        const qint64 skip = std::min<qint64>(n, m_decryptFrom - offset);
        offset += skip;
        data += skip;
        n -= int(skip);
    }
    while (n > 0) {
        const int64_t block = offset / 1024;
        const int inBlock = int(offset % 1024);
        // The key stream runs forward only, so going back within a block means starting its key
        // again. A gap ahead, such as a record header read in clear, is passed with Skip.
        if (block != m_keyBlock || inBlock < m_keyOffset)
            MakeBlockKey(uint32_t(block));
        if (inBlock > m_keyOffset) {
            m_rc4.Skip(size_t(inBlock - m_keyOffset));
            m_keyOffset = inBlock;
        }
        // Stops at the block's end, where the key changes. For 700 bytes at offset 2500, the first
        // round takes 572 bytes of block 2 from byte 452, and the second takes 128 from the start
        // of block 3.
        const int take = std::min(n, 1024 - inBlock);
        m_rc4.Process(data, size_t(take));
        m_keyOffset += take;
        offset += take;
        data += take;
        n -= take;
    }
}
