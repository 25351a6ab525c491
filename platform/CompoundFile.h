#pragma once
// Read-only access to OLE compound files (the "structured storage" container of .xls
// workbooks): header, sector allocation table with its extension beyond the header,
// directory, mini stream and mini allocation table. A file is opened from a path or from
// bytes held in memory; the streams at the top level of the file are read whole, or located
// as runs of file bytes (extents) for a reader that reads them piece by piece.
//
// A file is not read whole: opening it reads the header, the allocation tables, the
// directory and the mini stream; the descriptor stays open for positioned reads of the rest
// (ReadAt), so a large stream costs no memory of its own until it is read.
//
// Every sector chain is checked while it is followed: a chain that loops, names a sector
// outside the file or ends before its stream's size is reached raises ECompoundFileError
// naming the file, never reads outside the data and never hangs. A stream's bytes must all be
// in the file: a file cut short (an interrupted copy or download) that ends inside a sector
// (or mini sector) a stream needs raises, naming the stream and where the file ends, and is
// never read with something in place of the missing bytes. Only what lies past the data may
// be missing: the end of a last sector past the stream's size, or past the mini stream's, which
// some writers leave off. The mini stream and its allocation table are judged by the streams
// that live in them: a mini stream (or table) whose declared size runs past its chain or the
// file refuses a stream that needs the missing part, naming the damage, never the file when no
// stream reaches it.
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// A damaged or unsupported compound file.
MORVANE_EXCEPTION(ECompoundFileError, EInOutError)

class TCompoundFile {
public:
    TCompoundFile() = default;
    ~TCompoundFile() { Close(); }
    TCompoundFile(const TCompoundFile&) = delete;
    TCompoundFile& operator=(const TCompoundFile&) = delete;

    // True when the data begins with the compound-file signature D0 CF 11 E0 A1 B1 1A E1.
    static bool IsCompoundFile(const char* data, qint64 size);
    static bool IsCompoundFile(const QByteArray& data) { return IsCompoundFile(data.constData(), data.size()); }
    // Looks at the first bytes of the named file; false when it cannot be read.
    static bool IsCompoundFileName(const QString& fileName);

    // Opens the named file (EFOpenError when it cannot be read) or the given bytes; the
    // display name appears in error texts. Both check the header, the allocation tables
    // and the directory.
    void OpenFile(const QString& fileName);
    // Opens a file through a descriptor the caller has open (it is duplicated: the caller may
    // close its own afterwards); the name appears in error texts.
    void OpenDescriptor(int fd, const QString& fileName);
    void OpenMemory(const QByteArray& data, const QString& displayName = QStringLiteral("(memory)"));
    void Close();

    // Names of the streams at the top level, in directory order.
    QStringList StreamNames() const;
    // Stream lookup by name, ignoring letter case.
    bool HasStream(const QString& name) const { return FindStream(name) >= 0; }
    // The whole stream; ECompoundFileError when it is missing or damaged.
    QByteArray ReadStream(const QString& name) const;
    // True when the stream lies in consecutive regular sectors wholly inside the file (as
    // writers usually store large streams): offset and size then locate it in the opened
    // bytes, which a reader may use in place instead of a copy. The chain is checked as
    // ReadStream checks it.
    bool StreamSpan(const QString& name, qint64& offset, qint64& size) const;
    // The opened bytes (empty for a file opened by name or descriptor).
    const QByteArray& Data() const { return m_data; }

    // A run of bytes of the file.
    struct TExtent {
        qint64 offset = 0;
        qint64 length = 0;
    };
    // The runs of the file holding a stream of regular sectors, in stream order, consecutive
    // sectors merged; their lengths add up to the stream's size. False for a stream in the
    // mini stream (ReadStream gives those: they are small). The chain is checked as
    // ReadStream checks it; a missing stream raises.
    bool StreamExtents(const QString& name, std::vector<TExtent>& extents) const;
    // Reads n bytes of the file at offset. A byte past the end the file had when it was opened
    // raises ECompoundFileError ("the file ends inside sector N"); a file that has become
    // shorter since, or fails to read, raises EInOutError naming the file.
    void ReadAt(qint64 offset, char* buffer, qint64 n) const;
    // Size of the file (or the bytes) when opened.
    qint64 FileSize() const { return m_size; }
    const QString& Name() const { return m_name; }
    // Size as the directory gives it (-1 when the stream is missing).
    qint64 StreamSize(const QString& name) const;

    int SectorSize() const { return m_sectorSize; }

private:
    struct DirEntry {
        QString name;
        uint8_t type = 0;  // 0 unused, 1 storage, 2 stream, 5 root
        uint32_t left = 0, right = 0, child = 0;
        uint32_t start = 0;
        uint64_t size = 0;
    };

    void Parse();
    [[noreturn]] void Fail(const QString& what) const;
    uint32_t SectorCount() const;
    // The sector that holds the byte at offset.
    uint32_t SectorAt(qint64 offset) const;
    // Reads a whole sector into buffer; false when it does not lie wholly inside the file.
    bool LoadSector(uint32_t sector, char* buffer) const;
    // Reads the given sectors one after the other into out (total bytes), merging the reads of
    // consecutive sectors.
    void ReadSectors(const std::vector<uint32_t>& sectors, char* out, qint64 total) const;
    // Reads the runs one after the other into out.
    void ReadRuns(const std::vector<TExtent>& runs, char* out) const;
    // The first total bytes of the sectors as runs of consecutive sectors in the file.
    std::vector<TExtent> Runs(const std::vector<uint32_t>& sectors, qint64 total) const;
    // How many of the runs' bytes, from the first on, the file holds.
    qint64 HeldBytes(const std::vector<TExtent>& runs) const;
    [[noreturn]] void FailCutStream(const QString& name, uint64_t size, qint64 held) const;
    // The directory entry of a stream (ECompoundFileError when it is missing or claims more
    // bytes than the file has).
    const DirEntry& Stream(const QString& name) const;
    // The runs of a stream of regular sectors, its chain checked and its bytes in the file.
    std::vector<TExtent> StreamRuns(const DirEntry& d) const;
    // Follows a chain of the given table from start; stops at end of chain or after
    // maxSectors. A loop or a sector outside the file raises, or, when stop is given, ends the
    // chain there with its text in stop.
    std::vector<uint32_t> Chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t maxSectors,
                                uint32_t limit, const char* what, QString* stop = nullptr) const;
    // The chain of a stream of the given size (uint64_t(-1): as long as it goes), checked
    // to reach that size. With shortBy given, a chain that falls short of the size (a fault of
    // it, or a size larger than the file) is kept as far as it goes and why goes to shortBy.
    std::vector<uint32_t> CheckedChain(uint32_t start, uint64_t size, const char* what, QString* shortBy = nullptr) const;
    // The bytes of a checked chain (its first size, or all of it) as far as the file holds
    // them, for the directory, the mini allocation table and the mini stream: the end of a last
    // sector the file holds in part is left off. shortBy as for CheckedChain.
    QByteArray ReadChainHeld(uint32_t start, uint64_t size, const char* what, QString* shortBy = nullptr) const;
    QByteArray ReadMiniChain(const DirEntry& d) const;
    int FindStream(const QString& name) const;

    QByteArray m_data;  // the file in memory (OpenMemory)
    int m_fd = -1;      // else the open file
    qint64 m_size = 0;  // bytes of the file when opened
    QString m_name;
    int m_sectorSize = 512;
    int m_miniSectorSize = 64;
    uint32_t m_miniCutoff = 4096;
    uint16_t m_majorVersion = 3;
    std::vector<uint32_t> m_fat;
    std::vector<uint32_t> m_miniFat;
    std::vector<DirEntry> m_dir;
    std::vector<int> m_topLevel;  // directory indexes of the root's children
    QByteArray m_miniStream;   // as far as its chain goes and the file holds it
    uint64_t m_miniSectors = 0;  // mini sectors the root entry's size covers
    // Why the mini allocation table and the mini stream end short of the sizes the header and
    // the root entry give them (empty: whole, or cut only by the end of the file); raised by a
    // stream in the mini stream that needs what is missing.
    QString m_miniFatShort;
    QString m_miniStreamShort;
};
