// Entry of the .xls road into the facade (see UXLSDocument.h). Until the .xls reader is in
// place a BIFF workbook cannot be read.
#include "spreadsheet/model/UXLSDocument.h"

void XLSReadBIFFFile(TXLSDocument& document, const QString& fileName)
{
    (void)document;
    throw EXLSError(QStringLiteral("The .xls reader is not available: \"%1\"").arg(fileName));
}

void XLSReadBIFFStream(TXLSDocument& document, QIODevice& stream)
{
    (void)stream;
    throw EXLSError(QStringLiteral("The .xls reader is not available: \"%1\"").arg(document.Filename()));
}
