// Entry of the .xlsx road into the facade (see UXLSDocument.h). Until the .xlsx reader is in
// place a zip package cannot be read.
#include "spreadsheet/model/UXLSDocument.h"

void XLSReadXLSXStream(TXLSDocument& document, QIODevice& stream)
{
    (void)stream;
    throw EXLSError(QStringLiteral("The .xlsx reader is not available: \"%1\"").arg(document.Filename()));
}
