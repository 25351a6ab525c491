// Entry of the .xls road into the facade (see UXLSDocument.h). The content decides: a zip
// package goes to the .xlsx reader whatever the name says, a compound file or a plain BIFF
// file to the record reader, and anything else (an HTML or CSV export named .xls, a file of
// zeros) is refused by its first bytes, before any more of it is read.
#include "platform/CompoundFile.h"
#include "platform/FileAccess.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "spreadsheet/xls/BIFFBook.h"
#include "spreadsheet/xls/BIFF_Utils.h"

#include <QBuffer>
#include <QFile>

#include <cstdint>

namespace {

[[noreturn]] void refuse()
{
    throw EXLSError(QStringLiteral("The file is not an Excel workbook"));
}

// The signature of the first bytes of a device, its position kept; a device that fails to
// read them raises.
TWorkbookSignature signatureOf(QIODevice& device, const QString& name)
{
    const QByteArray head = device.peek(WorkbookSignatureBytes);
    if (auto* file = qobject_cast<QFileDevice*>(&device); file && file->error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(name, file->errorString()));
    return WorkbookSignatureOf(head);
}

void readXLSX(TXLSDocument& document, QIODevice& stream)
{
    document.Model().SetVersion(xvExcel2007);
    XLSReadXLSXStream(document, stream);
}

// The kind of encryption an encrypted package's "EncryptionInfo" names by its version: 4.4
// agile, 2.2, 3.2 or 4.2 standard; empty for any other (extensible encryption, a stream
// missing, damaged or too large to be one).
QString packageEncryptionKind(const TCompoundFile& cf)
{
    const QString name = QStringLiteral("EncryptionInfo");
    const qint64 size = cf.StreamSize(name);
    if (size < 8 || size > (qint64(1) << 20))
        return QString();
    QByteArray info;
    try {
        info = cf.ReadStream(name);
    } catch (const ECompoundFileError&) {
        return QString();
    }
    if (info.size() < 4)
        return QString();
    const auto* p = reinterpret_cast<const uint8_t*>(info.constData());
    const int major = GetWord(p), minor = GetWord(p + 2);
    if (major == 4 && minor == 4)
        return QStringLiteral("agile encryption");
    if (major >= 2 && major <= 4 && minor == 2)
        return QStringLiteral("standard encryption");
    return QString();
}

void checkEncryptedPackage(TXLSDocument& document, const TCompoundFile& cf)
{
    if (!cf.HasStream(QStringLiteral("EncryptedPackage")) || cf.HasStream(QStringLiteral("Workbook")))
        return;
    // An encrypted .xlsx package: a kind the user may know of is named with what to do.
    const QString kind = packageEncryptionKind(cf);
    document.Errors().Error(QString(), 1002, kind.isEmpty() ? QString() : XLSEncryptedKindAdvice(kind));
}

// The record reader over data whose first bytes gave signature (a compound file or a plain
// BIFF file).
void readBIFF(TXLSDocument& document, const QByteArray& data, TWorkbookSignature signature)
{
    if (signature == TWorkbookSignature::CompoundFile) {
        TCompoundFile cf;
        cf.OpenMemory(data, document.Filename());
        checkEncryptedPackage(document, cf);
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
    const TWorkbookSignature signature = signatureOf(file, fileName);
    if (signature == TWorkbookSignature::None)
        refuse();
    if (signature == TWorkbookSignature::Zip) {
        readXLSX(document, file);
        return;
    }
    if (signature == TWorkbookSignature::CompoundFile) {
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
    readBIFF(document, data, signature);
}

void XLSReadBIFFStream(TXLSDocument& document, QIODevice& stream)
{
    const TWorkbookSignature signature = signatureOf(stream, document.Filename());
    if (signature == TWorkbookSignature::None)
        refuse();
    const QByteArray data = stream.readAll();
    if (signature == TWorkbookSignature::Zip) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        readXLSX(document, buffer);
        return;
    }
    readBIFF(document, data, signature);
}
