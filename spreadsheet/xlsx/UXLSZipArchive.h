#pragma once
// Reading ZIP archives (the container of an .xlsx package): the central directory, stored
// and deflated entries (zlib raw inflate), data descriptors. Sizes, offsets and CRC-32 are
// checked, so a damaged archive is an error, never a short or wrong read. ZIP64 and
// encrypted entries are refused. Entry names are only ever looked up, never used as paths.
#include "spreadsheet/xlsx/UXLSStream.h"

#include <QHash>
#include <memory>
#include <vector>

class TXLSZipArchive;

// One entry of the central directory.
class TXLSZipFile {
public:
    QByteArray Name;           // as stored
    uint16_t Flags = 0;        // general-purpose flags
    uint16_t Method = 0;       // 0 stored, 8 deflated
    uint32_t Crc32 = 0;
    int64_t CompressedSize = 0;
    int64_t UncompressedSize = 0;
    int64_t LocalHeaderOffset = 0;
    int64_t DataOffset = -1;   // after the local header; -1 until checked
};

// A forward-only stream over the uncompressed bytes of one entry. The CRC and size are
// compared when the end is reached. It holds the source, so it may outlive the archive.
class TXLSOwnerStream : public TXLSInStream {
public:
    TXLSOwnerStream(std::shared_ptr<const TXLSRandomSource> source, TXLSZipFile entry);
    ~TXLSOwnerStream() override;
    int64_t Read(char* buffer, int64_t count) override;
    int64_t GetSize() const override { return m_entry.UncompressedSize; }
    QString Name() const override { return QString::fromUtf8(m_entry.Name); }

private:
    [[noreturn]] void Fail(const QString& text) const;
    void Finish();

    const std::shared_ptr<const TXLSRandomSource> m_source;
    const TXLSZipFile m_entry;
    int64_t m_inPos = 0;     // compressed bytes consumed from the archive
    int64_t m_outPos = 0;    // uncompressed bytes delivered
    uint32_t m_crc = 0;
    bool m_ended = false;
    struct Inflater;
    std::unique_ptr<Inflater> m_inflate;
    // A large deflated entry is inflated by a helper thread, a few pieces ahead of the reader,
    // from its first Read on.
    class InflateAhead;
    std::unique_ptr<InflateAhead> m_ahead;
};

// Where one entry's bytes lie in the package source, for reading them later, after the
// archive is closed: it holds the source (a workbook file stays open while it lives) and the
// entry's directory record, never the bytes. Every Open reads and inflates the entry afresh,
// so nothing is read or held until the bytes are asked for.
class TXLSZipEntryData {
public:
    TXLSZipEntryData(std::shared_ptr<const TXLSRandomSource> source, TXLSZipFile entry)
        : m_source(std::move(source)), m_entry(std::move(entry)) {}
    const TXLSZipFile& Entry() const { return m_entry; }
    // The uncompressed size the directory gives.
    int64_t Size() const { return m_entry.UncompressedSize; }
    // A stream over the bytes (as TXLSZipArchive::OpenEntry).
    std::unique_ptr<TXLSInStream> Open() const;

private:
    std::shared_ptr<const TXLSRandomSource> m_source;
    TXLSZipFile m_entry;
};

// The archive interface the package layer uses.
class TXLSZipArchiveIntf {
public:
    virtual ~TXLSZipArchiveIntf() = default;
    virtual int GetCount() const = 0;
    virtual void OpenRead(const TXLSRandomSource* source) = 0;
    virtual int Find(const QString& name) const = 0;
    // Raises "Can not find file %s in ZIP" when there is no such entry.
    virtual std::unique_ptr<TXLSInStream> OpenFile(const QString& name) const = 0;
    virtual void Close() = 0;
};

class TXLSZipArchive : public TXLSZipArchiveIntf {
public:
    TXLSZipArchive() = default;
    ~TXLSZipArchive() override { Close(); }

    // Reads the directory of the archive. Streams and entry data taken from it share the
    // source and keep it.
    void OpenRead(std::shared_ptr<const TXLSRandomSource> source);
    // The same over a source the caller keeps alive as long as the archive, its streams and
    // its entry data are used.
    void OpenRead(const TXLSRandomSource* source) override;
    void Close() override;
    int GetCount() const override { return int(m_entries.size()); }
    const TXLSZipFile& GetItems(int index) const { return m_entries[size_t(index)]; }
    // First entry whose name equals name, ASCII letters compared without case and "\" taken
    // as "/" (an entry written with "/" wins); -1 when none.
    int IndexOf(const QString& name) const;
    int Find(const QString& name) const override { return IndexOf(name); }
    std::unique_ptr<TXLSInStream> OpenFile(const QString& name) const override;
    // Raises for an encrypted entry; reading raises on damaged data (CRC, deflate, sizes).
    std::unique_ptr<TXLSInStream> OpenEntry(int index) const;
    // Where the entry at index lies, to be read later (see TXLSZipEntryData).
    std::shared_ptr<const TXLSZipEntryData> EntryData(int index) const;

    const TXLSRandomSource* Source() const { return m_source.get(); }
    QString ArchiveName() const;

private:
    bool FindEndRecord(int64_t& offset, QByteArray& record) const;
    void ReadCentralDirectory(int64_t eocdOffset, const QByteArray& record);
    void ScanLocalHeaders();
    void CheckLocalHeader(TXLSZipFile& entry) const;
    [[noreturn]] void Invalid(const QString& detail) const;

    std::shared_ptr<const TXLSRandomSource> m_source;
    std::vector<TXLSZipFile> m_entries;
    QHash<QByteArray, int> m_index;   // lower-cased name -> first index
};
