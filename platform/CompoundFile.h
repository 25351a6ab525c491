#pragma once
// Read-only access to OLE compound files (the "structured storage" container of .xls
// workbooks): header, sector allocation table with its extension beyond the header,
// directory, mini stream and mini allocation table. A file is opened from a path or from
// bytes held in memory; the streams at the top level of the file are read whole.
//
// Every sector chain is checked while it is followed: a chain that loops, names a sector
// outside the file or ends before its stream's size is reached raises ECompoundFileError
// naming the file, never reads outside the data and never hangs.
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
    // The opened bytes.
    const QByteArray& Data() const { return m_data; }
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
    const char* Sector(uint32_t sector) const;  // sector data, nullptr when beyond the file
    // Follows a chain of the given table from start; stops at end of chain or after
    // maxSectors; loops, bad sectors and early ends raise.
    std::vector<uint32_t> Chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t maxSectors,
                                uint32_t limit, const char* what) const;
    QByteArray ReadChain(uint32_t start, uint64_t size, const char* what) const;
    QByteArray ReadMiniChain(uint32_t start, uint64_t size) const;
    int FindStream(const QString& name) const;

    QByteArray m_data;
    QString m_name;
    int m_sectorSize = 512;
    int m_miniSectorSize = 64;
    uint32_t m_miniCutoff = 4096;
    uint16_t m_majorVersion = 3;
    std::vector<uint32_t> m_fat;
    std::vector<uint32_t> m_miniFat;
    std::vector<DirEntry> m_dir;
    std::vector<int> m_topLevel;  // directory indexes of the root's children
    QByteArray m_miniStream;
};
