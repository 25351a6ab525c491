// Fuzz target: a whole .xlsx read (ZIP, package, XML, workbook model) over arbitrary bytes,
// and the parts it keeps read afterwards.
// Seeds: the .xlsx fixtures under tests/data/spreadsheet/xlsx.
#include "FuzzShowCells.h"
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
        ShowCells(doc);
        // The parts the reader did not take, read as something asking for them would.
        for (const TXLSSavedFileData* part : doc.Model().FileData().Parts())
            part->ReadData();
    } catch (const Exception&) {
    }
    return 0;
}
