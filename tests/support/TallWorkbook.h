#pragma once
// A one-sheet workbook "Data" (.xlsx, or BIFF8 .xls) long enough that its reading is still
// going on when the first rows are looked at: a header row (id, name, qty) and `rows` data
// rows, with the faults the tests need (a declared range that is not the sheet's, rows out of
// order, texts in the number column, a sheet entry whose CRC fails or, in an .xls, a record
// broken after the last row, a file cut short inside its stream, a chart without its EOF).
#include "support/BiffBuilder.h"
#include "support/CfbWriter.h"
#include "support/ZipBuilder.h"

#include <QByteArray>
#include <set>

namespace tallbook {

struct Spec {
    int rows = 60000;
    QByteArray dimension;        // empty: the real range A1:C<rows + 1>; "-": none at all
    int lateRow = 0;             // > 0: that data row is written after the last one
    std::set<int> textIds;       // data rows whose id cell holds the text "x<row>"
    bool crcFails = false;       // the sheet's zip entry carries a wrong CRC (.xls: a broken record)
    int firstId = 1;             // the id of data row 1 (ids count up from it)
    bool xls = false;            // a BIFF8 .xls (the declared range and late rows left aside)
    int cutBytes = 0;            // .xls: the file ends this many bytes before the end of its stream
    int chartAt = 0;             // .xls, > 0: a chart without its EOF before that data row
};

inline QByteArray buildXls(const Spec& s)
{
    testbiff::Stream sheet;
    sheet.dimensions(0, unsigned(s.rows + 1), 0, 3);
    sheet.label(0, 0, QStringLiteral("id")).label(0, 1, QStringLiteral("name")).label(0, 2, QStringLiteral("qty"));
    for (int i = 1; i <= s.rows; ++i) {
        const int id = s.firstId + i - 1;
        if (i == s.chartAt)
            sheet.bof(0x0020).rec(0x1002, QByteArray(16, '\0')).rec(0x1002, QByteArray(16, '\0'));
        if (s.textIds.count(i))
            sheet.label(unsigned(i), 0, QStringLiteral("x%1").arg(id));
        else
            sheet.number(unsigned(i), 0, id);
        sheet.label(unsigned(i), 1, QStringLiteral("name %1").arg(i % 997)).number(unsigned(i), 2, i % 250 + 0.5);
    }
    if (s.crcFails)
        sheet.raw(QByteArray::fromHex("0302ff00"));  // a NUMBER record claiming more than is left
    const QByteArray stream = testbiff::Workbook({{QStringLiteral("Data"), sheet.bytes}});
    if (s.cutBytes <= 0)
        return testcfb::BuildFile({{QStringLiteral("Workbook"), stream}});
    // The stream (or the mini stream holding a small one) at the end of the file, the file cut
    // short inside it, as an interrupted copy leaves it.
    testcfb::Options o;
    o.streamsLast = true;
    testcfb::Layout l = testcfb::Build({{QStringLiteral("Workbook"), stream}}, o);
    const unsigned first = l.inMini[0] ? l.fatStart + l.fatSectors + l.difatSectors : l.streamStart[0];
    l.file.truncate(qsizetype(first + 1) * l.sectorSize + stream.size() - s.cutBytes);
    return l.file;
}

inline QByteArray row(int r, int data, const Spec& s)
{
    const QByteArray n = QByteArray::number(r);
    QByteArray x = "<row r=\"" + n + "\">";
    const QByteArray id = QByteArray::number(s.firstId + data - 1);
    if (s.textIds.count(data))
        x += "<c r=\"A" + n + "\" t=\"inlineStr\"><is><t>x" + id + "</t></is></c>";
    else
        x += "<c r=\"A" + n + "\"><v>" + id + "</v></c>";
    x += "<c r=\"B" + n + "\" t=\"inlineStr\"><is><t>name " + QByteArray::number(data % 997) + "</t></is></c>";
    x += "<c r=\"C" + n + "\"><v>" + QByteArray::number(data % 250) + ".5</v></c></row>";
    return x;
}

inline QByteArray build(const Spec& s)
{
    if (s.xls)
        return buildXls(s);
    QByteArray data = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>id</t></is></c>"
                      "<c r=\"B1\" t=\"inlineStr\"><is><t>name</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>qty</t></is></c></row>";
    data.reserve(s.rows * 120);
    for (int i = 1; i <= s.rows; ++i)
        if (i != s.lateRow)
            data += row(i + 1, i, s);
    if (s.lateRow > 0)
        data += row(s.lateRow + 1, s.lateRow, s);
    const QByteArray dimension = s.dimension == "-" ? QByteArray()
                                 : s.dimension.isEmpty() ? "A1:C" + QByteArray::number(s.rows + 1)
                                                         : s.dimension;
    QByteArray workbook = ziptest::workbookXml(1);
    workbook.replace("name=\"Sheet1\"", "name=\"Data\"");
    std::vector<ziptest::Entry> entries = ziptest::package(workbook, {ziptest::sheetXml(data, dimension)});
    for (ziptest::Entry& e : entries)
        if (s.crcFails && e.name.startsWith("xl/worksheets/"))
            e.crcXor = 0x5a5a5a5a;
    return ziptest::build(entries);
}

}  // namespace tallbook
