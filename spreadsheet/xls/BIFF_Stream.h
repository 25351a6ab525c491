#pragma once
// The record stream of an .xls workbook: the "Workbook" (BIFF8) or "Book" (BIFF5/7) stream
// of a compound file, opened from a file or from memory, or a plain BIFF2-4 file. It hands
// out record headers and bodies, joins continuation records on request and decrypts the
// bodies of an RC4-encrypted BIFF8 workbook.
//
// A workbook given in memory, a plain file and a small stream are held whole. The stream of a
// compound file opened by name (or handed over open) is read through one window buffer,
// refilled by positioned reads of the file: a large workbook costs a window, not its size.
//
// Decryption is tied to the byte offset in the stream (the key of 1024-byte block b,
// key-stream byte offset mod 1024), so it stays right across record headers, bodies read in
// clear, skipped bodies, peeks, seeks and refills of the window.
#include "platform/CompoundFile.h"
#include "spreadsheet/model/UXLSUtils.h"
#include "spreadsheet/xls/BIFF_MD5.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

// A workbook that the .xls reader cannot read raises EXLSError (not a workbook, damaged
// records), the exception of the whole spreadsheet reader.

// File versions found by OpenRead (values of the workbook's version).
namespace xlsversion {
constexpr int None = 0, Unknown = 1, Excel21 = 2, Excel30 = 3, Excel40 = 4, Excel50 = 5, Excel97 = 6, Excel2007 = 7;
}

struct TBIFFHeader {
    uint16_t RecID = 0;
    uint16_t Length = 0;
};

class TXLSStream {
public:
    TXLSStream() = default;
    TXLSStream(const TXLSStream&) = delete;
    TXLSStream& operator=(const TXLSStream&) = delete;
    ~TXLSStream() { Close(); }

    // A workbook held in memory (a compound file or a plain BIFF file); when set, OpenRead
    // reads it instead of the named file. The device is read from its start.
    void SetSourceStream(QIODevice* source) { m_source = source; }
    void SetSourceData(const QByteArray& data)
    {
        m_sourceData = data;
        m_hasSourceData = true;
    }
    // A compound file the caller has opened (and keeps open while the stream is read).
    void SetSourceFile(const TCompoundFile* file) { m_sourceFile = file; }

    // Opens the workbook and returns its version: the stream "Workbook" (read when both are
    // there) 6 and "Book" 5, unless the stream's first BOF names the other of the two; 2/3/4
    // for a plain file by its first BOF record, 0 for a plain file that starts with anything
    // else.
    int OpenRead(const QString& fileName);
    void Close();

    int Version() const { return m_version; }
    // Size of the stream (as the directory of a compound file gives it).
    qint64 Size() const { return m_size; }
    qint64 Position() const { return m_pos; }
    // origin 0 from the beginning, 1 from the current position, 2 from the end; the
    // position is kept inside the stream.
    qint64 Seek(qint64 offset, int origin);

    // Reads the next 4-byte header in clear; returns the bytes read (4, or less at the end).
    int ReadHeader(TBIFFHeader& header);
    // The next whole record of a clear stream, in place: the header is read and the body
    // (length bytes at body) passed over. False, with nothing consumed, for an encrypted
    // stream or when fewer bytes are left than the header and its body need.
    //
    // A body (or TakeClear's bytes) handed out in place stays valid while less than a window
    // of the stream is read after it: a record handler may peek at and read the records that
    // follow its own.
    bool TakeClearRecord(TBIFFHeader& header, const uint8_t*& body)
    {
        const qint64 at = m_pos - m_winStart;
        const qint64 left = m_winLen - at;
        if (m_encrypted || at < 0 || left < 4)
            return TakeClearRecordRefill(header, body);
        const auto* p = reinterpret_cast<const uint8_t*>(m_win) + at;
        const uint16_t length = uint16_t(p[2] | (p[3] << 8));
        if (left - 4 < length)
            return TakeClearRecordRefill(header, body);
        header.RecID = uint16_t(p[0] | (p[1] << 8));
        header.Length = length;
        m_lastBodyStart = m_pos + 4;
        m_lastLength = length;
        body = p + 4;
        m_pos += 4 + length;
        return true;
    }
    // length contiguous bytes at the position as the stream stores them (never decrypted),
    // in place; the position moves past them. nullptr, with nothing consumed, when fewer are
    // left.
    const uint8_t* TakeClear(int length);
    // Reads up to count bytes (joined from continuation records while a continue read is
    // active), decrypting when the workbook is encrypted; returns the bytes read.
    int Read(void* buffer, int count);
    int ReadClear(void* buffer, int count);
    // BOF bodies are never encrypted.
    int ReadBOFBody(void* buffer, int count) { return ReadClear(buffer, count); }
    // The id of the next record, without moving; 0 at the end of the stream.
    uint16_t PeekRecordId();
    // Whether a BOF record of BIFF5-8 lies at the offset, and the substream type it names;
    // reads 8 bytes there (never decrypted: BOF bodies are clear) without moving or refilling
    // the window.
    bool BOFAt(qint64 offset, uint16_t& type) const;

    void BeginContinueRead();
    void EndContinueRead();
    int PiecePosition() const { return m_continueRead ? int(m_pos - m_pieceStart) : 0; }

    // Checks the password against a FILEPASS body and, when it is right, decrypts every
    // byte from the current position on. Returns whether the password was right.
    bool StartDecryption(const uint8_t* filePass, int length, const QString& password);
    bool SetPassword(const uint8_t* filePass, int length, const QString& password);
    bool Encrypted() const { return m_encrypted; }

    // Bytes of the window buffer of a stream read from a file.
    static constexpr qint64 kWindow = 256 * 1024;

private:
    void OpenStorageData(const QByteArray& data, const QString& displayName);
    void OpenStorageFile(const TCompoundFile& file);
    void OpenPlainData(const QByteArray& data);
    void SetWholeStream();
    // Sets the version from the first BOF of a compound file's stream, when it names one.
    void TakeVersionFromBOF();
    // Makes the window hold min(need, bytes left) bytes from the position (need at most
    // kWindow); returns the bytes the window holds from the position.
    qint64 Fill(qint64 need)
    {
        const qint64 at = m_pos - m_winStart;
        if (at >= 0 && m_winLen - at >= std::min(need, m_size - m_pos))
            return m_winLen - at;
        return Refill(need);
    }
    qint64 Refill(qint64 need);
    void ReadStreamAt(qint64 offset, char* buffer, qint64 n) const;
    bool TakeClearRecordRefill(TBIFFHeader& header, const uint8_t*& body);
    int RawRead(void* buffer, int count);
    void Decrypt(qint64 offset, uint8_t* data, int n);
    void MakeBlockKey(uint32_t block);

    QIODevice* m_source = nullptr;
    QByteArray m_sourceData;
    bool m_hasSourceData = false;

    const TCompoundFile* m_sourceFile = nullptr;

    QByteArray m_data;     // the workbook stream held whole (may point into m_backing)
    QByteArray m_backing;  // the compound file when m_data lies inside it
    qint64 m_size = 0;
    qint64 m_pos = 0;
    // The bytes of the stream at [m_winStart, m_winStart + m_winLen) lie at m_win: the whole
    // of m_data, or a window buffer.
    const char* m_win = nullptr;
    qint64 m_winStart = 0;
    qint64 m_winLen = 0;

    // A stream read from a file: the file, the runs of it holding the stream and where each
    // run starts in the stream; two window buffers, filled in turn, so that a refill keeps
    // the bytes handed out last.
    std::unique_ptr<TCompoundFile> m_ownFile;
    const TCompoundFile* m_file = nullptr;
    std::vector<TCompoundFile::TExtent> m_extents;
    std::vector<qint64> m_extentStart;
    std::unique_ptr<char[]> m_windows[2];
    int m_window = 0;
    int m_version = 0;

    bool m_continueRead = false;
    qint64 m_pieceStart = 0;  // start of the current physical record's body
    qint64 m_pieceEnd = 0;    // its end
    qint64 m_lastBodyStart = 0;
    int m_lastLength = 0;

    bool m_encrypted = false;
    qint64 m_decryptFrom = 0;
    uint8_t m_h1[16] = {};
    TRC4 m_rc4;
    int64_t m_keyBlock = -1;
    int m_keyOffset = 0;  // key-stream bytes already used in the loaded block
};
