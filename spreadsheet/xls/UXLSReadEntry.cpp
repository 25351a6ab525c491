// Entry of the .xls road into the facade (see UXLSDocument.h). The content decides: a zip
// package goes to the .xlsx reader whatever the name says, a compound file or a plain BIFF
// file to the record reader, and anything else (an HTML or CSV export named .xls) is refused.
#include "platform/CompoundFile.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "spreadsheet/xls/BIFFBook.h"

#include <QBuffer>
#include <QFile>

#include <sys/mman.h>

#include <cstdint>

namespace {

bool isZip(const QByteArray& head)
{
    return head.startsWith(QByteArrayLiteral("PK\x03\x04"));
}

// A plain BIFF file starts with a BOF record of BIFF2 to BIFF8.
bool isPlainBIFF(const QByteArray& data)
{
    if (data.size() < 8 || uint8_t(data[0]) != 0x09)
        return false;
    const uint8_t hi = uint8_t(data[1]);
    return hi == 0x00 || hi == 0x02 || hi == 0x04 || hi == 0x08;
}

// Memory for a whole file. Taken in 2 MB pages where the system has them (one fault per
// 2 MB instead of one per 4 KB, which on a virtual machine is most of the cost of reading a
// large workbook), else made at once.
class TFileBuffer {
public:
    explicit TFileBuffer(qint64 size) : m_size(size_t(size))
    {
        constexpr size_t huge = size_t(2) << 20;
        const size_t rounded = (m_size + huge - 1) / huge * huge;
        m_mapSize = rounded + huge;
        void* p = mmap(nullptr, m_mapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            m_map = nullptr;
            m_data = nullptr;
            return;
        }
        m_map = static_cast<char*>(p);
        m_data = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(m_map) + huge - 1) & ~uintptr_t(huge - 1));
        if (madvise(m_data, rounded, MADV_HUGEPAGE) != 0)
            madvise(m_data, m_size, MADV_WILLNEED);
    }
    ~TFileBuffer()
    {
        if (m_map)
            munmap(m_map, m_mapSize);
    }
    TFileBuffer(const TFileBuffer&) = delete;
    TFileBuffer& operator=(const TFileBuffer&) = delete;
    char* Data() const { return m_data; }

private:
    size_t m_size;
    size_t m_mapSize = 0;
    char* m_map;
    char* m_data;
};

void readXLSX(TXLSDocument& document, QIODevice& stream)
{
    document.Model().SetVersion(xvExcel2007);
    XLSReadXLSXStream(document, stream);
}

void readBIFF(TXLSDocument& document, const QByteArray& data)
{
    if (TCompoundFile::IsCompoundFile(data)) {
        TCompoundFile cf;
        cf.OpenMemory(data, document.Filename());
        if (cf.HasStream(QStringLiteral("EncryptedPackage")) && !cf.HasStream(QStringLiteral("Workbook")))
            document.Errors().Error(QString(), 1002);  // an encrypted .xlsx package
    } else if (!isPlainBIFF(data)) {
        throw EXLSError(QStringLiteral("The file is not an Excel workbook"));
    }
    TBIFFBook book(&document.Model());
    book.FileName = document.Filename();
    book.LoadFromStream(&data);
}

}  // namespace

void XLSReadBIFFFile(TXLSDocument& document, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    if (isZip(file.peek(4))) {
        readXLSX(document, file);
        return;
    }
    // Read whole (the file is not mapped: a file cut short by another program or a lost
    // network share must give an error, not a bus error).
    const qint64 size = file.size();
    if (size >= (1 << 20)) {
        TFileBuffer buffer(size);
        if (buffer.Data()) {
            qint64 done = 0;
            while (done < size) {
                const qint64 n = file.read(buffer.Data() + done, size - done);
                if (n < 0)
                    throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
                if (n == 0)
                    break;
                done += n;
            }
            readBIFF(document, QByteArray::fromRawData(buffer.Data(), done));
            return;
        }
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    readBIFF(document, data);
}

void XLSReadBIFFStream(TXLSDocument& document, QIODevice& stream)
{
    const QByteArray data = stream.readAll();
    if (isZip(data.left(4))) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        readXLSX(document, buffer);
        return;
    }
    readBIFF(document, data);
}
