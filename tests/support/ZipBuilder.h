#pragma once
// Builds ZIP archives in memory for the tests: stored or deflated entries, data descriptors,
// archive comments, and hooks to damage the result.
#include <QByteArray>
#include <QString>
#include <vector>
#include <zlib.h>

namespace ziptest {

struct Entry {
    QByteArray name;
    QByteArray data;
    int method = 8;          // 0 stored, 8 deflated
    bool descriptor = false; // sizes in a data descriptor after the data (flag bit 3)
    uint16_t flags = 0;      // extra flag bits
    int methodInHeader = -1; // overrides the method written (e.g. 9)
    uint32_t crcXor = 0;     // damages the CRC written (headers and directory alike)
};

inline void put16(QByteArray& b, uint32_t v) { b.append(char(v & 0xFF)); b.append(char((v >> 8) & 0xFF)); }
inline void put32(QByteArray& b, uint32_t v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }

inline QByteArray rawDeflate(const QByteArray& in)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(in.size()))) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

struct Options {
    QByteArray comment;
    bool writeEnd = true;      // false: no central directory and no end record
    uint32_t endEntries = 0x10000;  // > 0xFFFF: the real count
};

inline QByteArray build(const std::vector<Entry>& entries, const Options& o = Options())
{
    QByteArray zip, dir;
    for (const Entry& e : entries) {
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size()))) ^ e.crcXor;
        const QByteArray payload = e.method == 8 ? rawDeflate(e.data) : e.data;
        const uint16_t flags = uint16_t(e.flags | (e.descriptor ? 8 : 0));
        const uint16_t method = uint16_t(e.methodInHeader >= 0 ? e.methodInHeader : e.method);
        const uint32_t offset = uint32_t(zip.size());
        put32(zip, 0x04034b50); put16(zip, 20); put16(zip, flags); put16(zip, method);
        put16(zip, 0); put16(zip, 0x21);
        put32(zip, e.descriptor ? 0 : crc);
        put32(zip, e.descriptor ? 0 : uint32_t(payload.size()));
        put32(zip, e.descriptor ? 0 : uint32_t(e.data.size()));
        put16(zip, uint16_t(e.name.size())); put16(zip, 0);
        zip += e.name;
        zip += payload;
        if (e.descriptor) {
            put32(zip, 0x08074b50); put32(zip, crc); put32(zip, uint32_t(payload.size())); put32(zip, uint32_t(e.data.size()));
        }
        put32(dir, 0x02014b50); put16(dir, 20); put16(dir, 20); put16(dir, flags); put16(dir, method);
        put16(dir, 0); put16(dir, 0x21); put32(dir, crc); put32(dir, uint32_t(payload.size()));
        put32(dir, uint32_t(e.data.size())); put16(dir, uint16_t(e.name.size())); put16(dir, 0); put16(dir, 0);
        put16(dir, 0); put16(dir, 0); put32(dir, 0); put32(dir, offset);
        dir += e.name;
    }
    if (!o.writeEnd)
        return zip;
    const uint32_t dirOffset = uint32_t(zip.size());
    zip += dir;
    const uint32_t count = o.endEntries > 0xFFFF ? uint32_t(entries.size()) : o.endEntries;
    put32(zip, 0x06054b50); put16(zip, 0); put16(zip, 0); put16(zip, count); put16(zip, count);
    put32(zip, uint32_t(dir.size())); put32(zip, dirOffset); put16(zip, uint16_t(o.comment.size()));
    zip += o.comment;
    return zip;
}

// A minimal package around the given parts (name -> XML). The workbook is xl/workbook.xml;
// sheets are xl/worksheets/sheetN.xml with relationship ids rIdN.
inline std::vector<Entry> package(const QByteArray& workbookXml, const std::vector<QByteArray>& sheets,
                                  const QByteArray& sharedStrings = {}, const QByteArray& styles = {})
{
    std::vector<Entry> e;
    e.push_back({"[Content_Types].xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"});
    e.push_back({"_rels/.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                 "</Relationships>"});
    QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 0; i < sheets.size(); ++i)
        rels += "<Relationship Id=\"rId" + QByteArray::number(int(i + 1)) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet" +
                QByteArray::number(int(i + 1)) + ".xml\"/>";
    if (!sharedStrings.isEmpty())
        rels += "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!styles.isEmpty())
        rels += "<Relationship Id=\"rIdY\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    rels += "</Relationships>";
    e.push_back({"xl/_rels/workbook.xml.rels", rels});
    e.push_back({"xl/workbook.xml", workbookXml});
    for (size_t i = 0; i < sheets.size(); ++i)
        e.push_back({"xl/worksheets/sheet" + QByteArray::number(int(i + 1)) + ".xml", sheets[i]});
    if (!sharedStrings.isEmpty())
        e.push_back({"xl/sharedStrings.xml", sharedStrings});
    if (!styles.isEmpty())
        e.push_back({"xl/styles.xml", styles});
    return e;
}

// Adds to a package() of at least one sheet the parts no reader takes, damaged: a drawing on
// sheet 1 whose pictures are an entry with a wrong CRC (xl/media/crc.png), one whose deflate
// data cannot be decoded (xl/media/deflate.png) and one the archive lacks (missing.png); an
// external hyperlink; and a worksheet relationship the sheet list does not name, with a
// drawing of its own. The pictures come first in the archive, before a stored filler that
// keeps them out of the archive's tail.
inline void addDamagedParts(std::vector<Entry>& e, int pictureBytes = 300000)
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    auto rels = [](const QByteArray& body) {
        return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body + "</Relationships>";
    };
    e[2].data.replace("</Relationships>", "<Relationship Id=\"rId90\" Type=\"" + rel + "worksheet\" Target=\"worksheets/unlisted.xml\"/></Relationships>");
    QByteArray picture(pictureBytes, '\0');
    uint32_t x = 7;
    for (char& c : picture)
        c = char((x = x * 1103515245u + 12345u) >> 24);
    const std::vector<Entry> front = {
        {"xl/media/crc.png", picture, 8, false, 0, -1, 1},
        {"xl/media/deflate.png", QByteArray(4096, char(0xFF)), 0, false, 0, 8},
        {"xl/media/filler.bin", QByteArray(70000, 'f'), 0},
    };
    e.insert(e.begin(), front.begin(), front.end());
    const QByteArray drawing = "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"/>";
    e.push_back({"xl/worksheets/_rels/sheet1.xml.rels",
                 rels("<Relationship Id=\"rId1\" Type=\"" + rel + "drawing\" Target=\"../drawings/drawing1.xml\"/>"
                      "<Relationship Id=\"rId2\" Type=\"" + rel + "hyperlink\" Target=\"https://example.com/\" TargetMode=\"External\"/>")});
    e.push_back({"xl/drawings/drawing1.xml", drawing});
    e.push_back({"xl/drawings/_rels/drawing1.xml.rels",
                 rels("<Relationship Id=\"rId1\" Type=\"" + rel + "image\" Target=\"../media/crc.png\"/>"
                      "<Relationship Id=\"rId2\" Type=\"" + rel + "image\" Target=\"../media/deflate.png\"/>"
                      "<Relationship Id=\"rId3\" Type=\"" + rel + "image\" Target=\"../media/missing.png\"/>")});
    e.push_back({"xl/worksheets/unlisted.xml", "<worksheet/>"});
    e.push_back({"xl/worksheets/_rels/unlisted.xml.rels",
                 rels("<Relationship Id=\"rId1\" Type=\"" + rel + "drawing\" Target=\"../drawings/drawing2.xml\"/>")});
    e.push_back({"xl/drawings/drawing2.xml", drawing});
}

// A workbook part listing sheets named Sheet1..SheetN.
inline QByteArray workbookXml(int sheets)
{
    QByteArray x = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    for (int i = 1; i <= sheets; ++i)
        x += "<sheet name=\"Sheet" + QByteArray::number(i) + "\" sheetId=\"" + QByteArray::number(i) + "\" r:id=\"rId" +
             QByteArray::number(i) + "\"/>";
    return x + "</sheets></workbook>";
}

// A worksheet part around sheet data.
inline QByteArray sheetXml(const QByteArray& sheetData, const QByteArray& dimension = {})
{
    QByteArray x = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    if (!dimension.isEmpty())
        x += "<dimension ref=\"" + dimension + "\"/>";
    return x + "<sheetData>" + sheetData + "</sheetData></worksheet>";
}

}  // namespace ziptest
