// Entry of the .xls road into the facade (see UXLSDocument.h). The content decides: a zip
// package goes to the .xlsx reader whatever the name says, a compound file or a plain BIFF
// file to the record reader, and anything else (an HTML or CSV export named .xls) is refused.
#include "platform/CompoundFile.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "spreadsheet/xls/BIFFBook.h"

#include <QBuffer>
#include <QFile>

#include <sys/mman.h>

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

// Memory for a whole file, mapped with its pages made at once: far cheaper than taking a
// page fault for every 4 KB of a large workbook.
class TFileBuffer {
public:
    explicit TFileBuffer(qint64 size) : m_size(size_t(size))
    {
        void* p = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        m_data = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    }
    ~TFileBuffer()
    {
        if (m_data)
            munmap(m_data, m_size);
    }
    TFileBuffer(const TFileBuffer&) = delete;
    TFileBuffer& operator=(const TFileBuffer&) = delete;
    char* Data() const { return m_data; }

private:
    size_t m_size;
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
