// Entry of the .xls road into the facade (see UXLSDocument.h). The content decides: a zip
// package goes to the .xlsx reader whatever the name says, a compound file or a plain BIFF
// file to the record reader, and anything else (an HTML or CSV export named .xls) is refused.
#include "platform/CompoundFile.h"
#include "platform/FileAccess.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "spreadsheet/xls/BIFFBook.h"

#include <QBuffer>
#include <QFile>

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

void readXLSX(TXLSDocument& document, QIODevice& stream)
{
    document.Model().SetVersion(xvExcel2007);
    XLSReadXLSXStream(document, stream);
}

void checkEncryptedPackage(TXLSDocument& document, const TCompoundFile& cf)
{
    if (cf.HasStream(QStringLiteral("EncryptedPackage")) && !cf.HasStream(QStringLiteral("Workbook")))
        document.Errors().Error(QString(), 1002);  // an encrypted .xlsx package
}

void readBIFF(TXLSDocument& document, const QByteArray& data)
{
    if (TCompoundFile::IsCompoundFile(data)) {
        TCompoundFile cf;
        cf.OpenMemory(data, document.Filename());
        checkEncryptedPackage(document, cf);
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
    QFile file;
    openFileForRead(file, fileName);
    const QByteArray head = file.peek(8);
    if (isZip(head)) {
        readXLSX(document, file);
        return;
    }
    if (TCompoundFile::IsCompoundFile(head)) {
        // The workbook stream is read from the open file piece by piece (the file is not
        // mapped: a file cut short by another program or a lost network share must give an
        // error, not a bus error).
        TCompoundFile cf;
        cf.OpenDescriptor(file.handle(), fileName);
        file.close();
        checkEncryptedPackage(document, cf);
        TBIFFBook book(&document.Model());
        book.FileName = document.Filename();
        book.LoadFromCompoundFile(cf);
        return;
    }
    // A plain BIFF file is small: read whole.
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
