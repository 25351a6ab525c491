// Fuzz target: a whole .xlsx read (ZIP, package, XML, workbook model) over arbitrary bytes.
// Seeds: the .xlsx fixtures under tests/data/spreadsheet/xlsx.
#include "spreadsheet/model/UXLSDocument.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    TXLSDocument doc;
    try {
        doc.LoadFromStream(buf, false);
        for (int s = 0; s < doc.GetCount(); ++s) {
            TXLSWorksheet* ws = doc.GetItems(s);
            for (int r = 0; r <= ws->GetLastRow() && r < 50; ++r)
                for (int c = 0; c <= ws->GetLastCol() && c < 50; ++c)
                    (void)ws->GetAsFmtString(c, r);
        }
    } catch (const Exception&) {
    }
    return 0;
}
