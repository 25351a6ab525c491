// Fuzz target: a whole .xls read (compound file, record stream, records, workbook model,
// displayed texts) over arbitrary bytes. Input that is not a compound file is taken as the
// workbook stream itself and packed into one, so that the mutations reach the records.
// Seeds: the .xls fixtures under tests/data/spreadsheet/xls and small record streams.
#include "FuzzShowCells.h"
#include "platform/CompoundFile.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "support/CfbWriter.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!TCompoundFile::IsCompoundFile(bytes) && !(size >= 2 && data[0] == 0x09 && data[1] != 0x08))
        bytes = testcfb::BuildFile({{QStringLiteral("Workbook"), bytes}});
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    TXLSDocument doc;
    try {
        doc.ReadBIFFStream(buf);
        ShowCells(doc);
    } catch (const Exception&) {
    }
    return 0;
}
