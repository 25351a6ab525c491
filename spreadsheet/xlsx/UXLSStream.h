#pragma once
// Byte sources of the .xlsx road: a random-access source for the package (a file read with
// pread, or bytes in memory) and the forward-only stream through which a part is parsed.
#include "platform/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// A failure of reading an .xlsx package: archive, package structure, XML syntax, cell data.
MORVANE_EXCEPTION(EXLSXReadError, Exception)

// Random-access bytes of a package. Reads never move shared state, so several entries can
// be read in any interleaving.
class TXLSRandomSource {
public:
    virtual ~TXLSRandomSource() = default;
    virtual int64_t Size() const = 0;
    // Reads up to count bytes at offset; returns the bytes read (short only at the end).
    virtual int64_t ReadAt(int64_t offset, char* buffer, int64_t count) const = 0;
    // Name for messages (the file name, or a description).
    virtual QString Name() const = 0;
};

// A file opened once read-only; reads with pread.
class TXLSFileSource : public TXLSRandomSource {
public:
    // Raises EFOpenError when the file cannot be opened.
    explicit TXLSFileSource(const QString& fileName);
    ~TXLSFileSource() override;
    int64_t Size() const override { return m_size; }
    int64_t ReadAt(int64_t offset, char* buffer, int64_t count) const override;
    QString Name() const override { return m_name; }

private:
    int m_fd = -1;
    int64_t m_size = 0;
    QString m_name;
};

// Bytes held in memory (shared, not copied).
class TXLSMemorySource : public TXLSRandomSource {
public:
    explicit TXLSMemorySource(QByteArray data, QString name = QStringLiteral("memory"))
        : m_data(std::move(data)), m_name(std::move(name)) {}
    int64_t Size() const override { return m_data.size(); }
    int64_t ReadAt(int64_t offset, char* buffer, int64_t count) const override;
    QString Name() const override { return m_name; }

private:
    QByteArray m_data;
    QString m_name;
};

// Forward-only stream of a part's bytes.
class TXLSInStream {
public:
    virtual ~TXLSInStream() = default;
    // Reads up to count bytes; 0 at the end. Raises on damaged data.
    virtual int64_t Read(char* buffer, int64_t count) = 0;
    // The size the stream will deliver, -1 when unknown.
    virtual int64_t GetSize() const { return -1; }
    // The part name for messages.
    virtual QString Name() const = 0;
};

// A stream over bytes in memory (tests, small parts).
class TXLSMemoryStream : public TXLSInStream {
public:
    explicit TXLSMemoryStream(QByteArray data, QString name = QStringLiteral("memory"))
        : m_data(std::move(data)), m_name(std::move(name)) {}
    int64_t Read(char* buffer, int64_t count) override;
    int64_t GetSize() const override { return m_data.size(); }
    QString Name() const override { return m_name; }

private:
    QByteArray m_data;
    int64_t m_pos = 0;
    QString m_name;
};
