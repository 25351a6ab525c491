/*
 * Writes a grid of test cells as the bytes of an .xlsx package or a BIFF8 .xls file. Both writers
 * first walk the book to build a table of number formats, then turn a cell's format into a cell XF
 * index through it, so the style records must be written in table order. The .xlsx path gathers
 * shared strings while it writes the sheets and emits the string part afterwards; the .xls path
 * gathers them beforehand, because its string table precedes the sheets in the stream. The
 * finished parts or stream go to the ZIP or compound file builder. Date serials are computed
 * separately, for callers to store as numbers.
 */
#include "support/TestWorkbook.h"

#include "support/BiffBuilder.h"
#include "support/CfbWriter.h"
#include "support/ZipBuilder.h"

#include <QDate>

#include <charconv>
#include <map>

namespace testbook {

namespace {

// The formats of a book in first-use order, each with its cell XF (index from 1 on; XF 0 is
// the default General cell) and, for texts of their own, the id from 164 on.
struct FormatTable {
    struct Entry {
        NumFmt format;
        // The number format id written to the file: the built-in id as given, or one handed out
        // from 164 upwards.
        int id = 0;
    };
    // The order is part of the file format here: both writers emit one XF per entry in this order,
    // and xfOf derives the index from the position.
    std::vector<Entry> entries;

    explicit FormatTable(const Book& book)
    {
        int next = 164;
        for (const Sheet& s : book.sheets)
            for (const auto& row : s.rows)
                for (const Cell& c : row) {
                    // Cells that are not written add no format, plain General stays on the default
                    // XF, and a format already listed keeps its first position.
                    if (c.kind == Cell::Kind::None || (c.format.id == 0 && c.format.code.isEmpty()) || indexOf(c.format) >= 0)
                        continue;
                    // With Builtin(14), Code("0.00") and Code("0.000") in that order, the ids
                    // become 14, 164 and 165, and the XF indexes 1, 2 and 3.
                    entries.push_back({c.format, c.format.id >= 0 ? c.format.id : next++});
                }
    }
    // Compares id and text together, so a built-in id with a stored text and the same id without
    // one are separate entries. The -1 for an unlisted format is what makes xfOf yield 0.
    int indexOf(const NumFmt& f) const
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].format == f)
                return int(i);
        return -1;
    }
    // 0 for General, else 1 + the entry's position.
    int xfOf(const NumFmt& f) const { return indexOf(f) + 1; }
};

// Takes a 0-based column. Letters are the digits 1 to 26 with no zero, hence the c - 1 in both
// steps: column 25 gives Z, and column 26 starts with c = 27, yields A, then c = 1 yields another
// A, so AA.
QString columnName(int col)
{
    QString name;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// Escaping must come before the carriage return is replaced, or the ampersand of the reference
// would itself be escaped.
QByteArray xmlText(const QString& s)
{
    // A carriage return as a reference: a raw one reads back as a line feed.
    return s.toHtmlEscaped().replace(u'\r', QStringLiteral("&#13;")).toUtf8();
}

QByteArray shortest(double v)
{
    char buf[32];
    // to_chars writes no terminating zero, so the length comes from the returned pointer.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QByteArray(buf, int(r.ptr - buf));
}

// Maps an error text to the one-byte code a BOOLERR record stores; a text not in the table becomes
// 0x2A, the code of #N/A.
unsigned biffErrorCode(const QString& text)
{
    static const std::map<QString, unsigned> codes = {
        {QStringLiteral("#NULL!"), 0x00}, {QStringLiteral("#DIV/0!"), 0x07}, {QStringLiteral("#VALUE!"), 0x0F},
        {QStringLiteral("#REF!"), 0x17},  {QStringLiteral("#NAME?"), 0x1D},  {QStringLiteral("#NUM!"), 0x24},
        {QStringLiteral("#N/A"), 0x2A}};
    const auto it = codes.find(text);
    return it == codes.end() ? 0x2A : it->second;
}

// Visits cells row by row and left to right within a row. The .xlsx writer relies on this: it
// opens and closes row elements when the row number changes.
template <typename F>
void forEachCell(const Sheet& s, F f)
{
    for (size_t r = 0; r < s.rows.size(); ++r)
        for (size_t c = 0; c < s.rows[r].size(); ++c)
            if (s.rows[r][c].kind != Cell::Kind::None)
                f(int(r), int(c), s.rows[r][c]);
}

// The widest row counts, including cells of kind None, so a trailing empty cell still widens the
// declared size.
int columnCount(const Sheet& s)
{
    size_t n = 0;
    for (const auto& row : s.rows)
        n = std::max(n, row.size());
    return int(n);
}

}  // namespace

double Serial(int year, int month, int day, qint64 micros, bool date1904)
{
    double days = 0;
    if (year != 0) {
        const QDate date(year, month, day);
        // Counting from 1899-12-30 gives the right serial from March 1900 on: 1900-03-01 is 61.
        // Earlier dates come out one too high, so 1900-01-01 gives 2 and is lowered to 1 below.
        days = double(date.toJulianDay() - QDate(1899, 12, 30).toJulianDay());
        // 1904-01-01 lies 1462 days after 1899-12-30 and is day 0 of the 1904 system.
        if (date1904)
            days -= 1462;
        else if (date < QDate(1900, 3, 1))
            days -= 1;
    }
    // A day has 86400e6 microseconds, so noon (43200000000) adds 0.5.
    return days + double(micros) / 86400e6;
}

QByteArray XlsxFile(const Book& book)
{
    const FormatTable formats(book);
    QByteArray numFmts, xfs = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    // Counts the formats that carry a text. Built-in ids without one get an XF but no numFmt
    // element, so this can be less than the number of entries.
    int written = 0;
    for (const auto& e : formats.entries) {
        if (!e.format.code.isEmpty()) {
            numFmts += "<numFmt numFmtId=\"" + QByteArray::number(e.id) + "\" formatCode=\"" + xmlText(e.format.code) + "\"/>";
            ++written;
        }
        xfs += "<xf numFmtId=\"" + QByteArray::number(e.id) +
               "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    }
    const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet " + main + ">" +
        (written ? "<numFmts count=\"" + QByteArray::number(written) + "\">" + numFmts + "</numFmts>" : QByteArray()) +
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"" + QByteArray::number(int(formats.entries.size()) + 1) + "\">" + xfs + "</cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";

    std::vector<QString> strings;
    std::map<QString, int> stringIndex;
    // Returns the index of a string in the shared table, adding it on first use; a repeated text
    // gets the index it already has.
    auto sst = [&](const QString& s) {
        const auto it = stringIndex.find(s);
        if (it != stringIndex.end())
            return it->second;
        strings.push_back(s);
        return stringIndex[s] = int(strings.size()) - 1;
    };

    std::vector<ziptest::Entry> parts;
    QByteArray workbookSheets, workbookRels, overrides;
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const Sheet& s = book.sheets[i];
        const QByteArray n = QByteArray::number(int(i) + 1);
        QByteArray data;
        // The row whose element is open, -1 before the first. A row holding nothing but None cells
        // gets no row element.
        int openRow = -1;
        forEachCell(s, [&](int r, int c, const Cell& cell) {
            if (r != openRow) {
                if (openRow >= 0)
                    data += "</row>";
                data += "<row r=\"" + QByteArray::number(r + 1) + "\">";
                openRow = r;
            }
            data += "<c r=\"" + columnName(c).toLatin1() + QByteArray::number(r + 1) + "\"";
            // Index 0 is the default XF, which a cell without an s attribute has anyway, so the
            // attribute is omitted.
            const int xf = formats.xfOf(cell.format);
            if (xf > 0)
                data += " s=\"" + QByteArray::number(xf) + "\"";
            switch (cell.kind) {
            case Cell::Kind::Number: data += "><v>" + shortest(cell.number) + "</v></c>"; break;
            case Cell::Kind::Text: data += " t=\"s\"><v>" + QByteArray::number(sst(cell.text)) + "</v></c>"; break;
            case Cell::Kind::Boolean: data += " t=\"b\"><v>" + QByteArray(cell.number != 0 ? "1" : "0") + "</v></c>"; break;
            case Cell::Kind::Error: data += " t=\"e\"><v>" + xmlText(cell.text) + "</v></c>"; break;
            case Cell::Kind::Blank: data += "/>"; break;
            // The formula is the same for every such cell and does not compute its text; the
            // expected text is only the cached value, which a recalculation would replace by one
            // space.
            case Cell::Kind::TextFormula:
                data += " t=\"str\"><f>REPT(\" \",1)</f><v>" + xmlText(cell.text) + "</v></c>";
                break;
            case Cell::Kind::None: break;
            }
        });
        if (openRow >= 0)
            data += "</row>";
        // A declared size overrides the grid's own, so a test can make the dimension disagree with
        // the cells.
        const int rows = s.declaredRows > 0 ? s.declaredRows : int(s.rows.size());
        const int cols = s.declaredCols > 0 ? s.declaredCols : columnCount(s);
        // Three rows of two columns give A1:B3. Without rows it is A1 alone, and rows without
        // columns still name column A.
        const QByteArray dimension =
            rows == 0 ? QByteArray("A1") : "A1:" + columnName(qMax(0, cols - 1)).toLatin1() + QByteArray::number(rows);
        // Style 1 is the XF of the first format in the table, so the book needs at least one cell
        // with a non-General format for that index to exist. 16384 is column XFD.
        const QByteArray columns = s.styledColumnsFrom > 0 ? "<cols><col min=\"" + QByteArray::number(s.styledColumnsFrom) +
                                                                 "\" max=\"16384\" width=\"9\" style=\"1\"/></cols>"
                                                           : QByteArray();
        parts.push_back({"xl/worksheets/sheet" + n + ".xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet " + main +
                             " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                             "<dimension ref=\"" + dimension + "\"/>" + columns + "<sheetData>" + data +
                             "</sheetData></worksheet>"});
        // The same rIdN appears in the sheet list and in the workbook's relationships; that pair
        // is what leads a reader from the sheet name to its part.
        workbookSheets += "<sheet name=\"" + xmlText(s.name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        workbookRels += "<Relationship Id=\"rId" + n +
                        "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                        "Target=\"worksheets/sheet" + n + ".xml\"/>";
        overrides += "<Override PartName=\"/xl/worksheets/sheet" + n +
                     ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }

    // Must stay after the loop over the sheets, which fills the string list as it writes text
    // cells.
    QByteArray shared;
    for (const QString& s : strings)
        shared += "<si><t xml:space=\"preserve\">" + xmlText(s) + "</t></si>";
    const QByteArray count = QByteArray::number(int(strings.size()));
    parts.push_back({"xl/sharedStrings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst " + main +
                                                 " count=\"" + count + "\" uniqueCount=\"" + count + "\">" + shared + "</sst>"});
    parts.push_back({"xl/styles.xml", styles});
    parts.push_back({"xl/workbook.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook " + main +
                         " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
                         (book.date1904 ? QByteArray("<workbookPr date1904=\"1\"/>") : QByteArray("<workbookPr/>")) +
                         "<sheets>" + workbookSheets + "</sheets></workbook>"});
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The ids rIdS and rIdY cannot collide with the numbered ids of the sheets.
    parts.push_back({"xl/_rels/workbook.xml.rels",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                         workbookRels + "<Relationship Id=\"rIdS\" Type=\"" + rel +
                         "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rIdY\" Type=\"" + rel +
                         "styles\" Target=\"styles.xml\"/></Relationships>"});
    parts.push_back({"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                    "<Relationship Id=\"rId1\" Type=\"" + rel +
                                        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
    const QByteArray ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    // Put in front so that the content types are the first entry of the archive, although the
    // sheet overrides it needs were collected above.
    parts.insert(parts.begin(),
                 {"[Content_Types].xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + ct + "sheet.main+xml\"/>"
                  "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + ct + "styles+xml\"/>"
                  "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + ct + "sharedStrings+xml\"/>" +
                      overrides + "</Types>"});
    return ziptest::build(parts);
}

// Builds one stream: the globals with formats, XFs, sheet list and strings, then the sheets one
// after another. The sheet list needs each sheet's position, which is not known while the globals
// are written, so it is patched in later.
QByteArray XlsFile(const Book& book)
{
    using namespace testbiff;
    const FormatTable formats(book);
    // Shared strings in first-use order.
    QStringList strings;
    std::map<QString, int> stringIndex;
    for (const Sheet& s : book.sheets)
        forEachCell(s, [&](int, int, const Cell& c) {
            // Texts of TextFormula cells stay out of the table; they are written beside their
            // formula instead.
            if (c.kind == Cell::Kind::Text && !stringIndex.count(c.text)) {
                stringIndex[c.text] = int(strings.size());
                strings << c.text;
            }
        });

    Stream globals(8);
    globals.bof(0x0005).codePage(1200);
    if (book.date1904)
        globals.dateMode(true);
    for (int i = 0; i < 5; ++i)
        globals.font();
    for (const auto& e : formats.entries)
        if (!e.format.code.isEmpty())
            globals.format(unsigned(e.id), e.format.code);
    // Fifteen style XFs take indexes 0 to 14, and with the default and the five after it the
    // formats start at 21. Changing any of these counts means changing the 15 and 20 in the sheet
    // loop too.
    for (int i = 0; i < 15; ++i)
        globals.xf(0, 0, true);
    globals.xf(0, 0, false);  // 15: the default cell XF
    for (int i = 0; i < 5; ++i)
        globals.xf(0, 0, true);
    for (const auto& e : formats.entries)
        globals.xf(0, unsigned(e.id));  // cell XF 20 + the format's table position + 1
    std::vector<qsizetype> sheetOffsetAt;
    for (const Sheet& s : book.sheets) {
        // The position field is the first thing in the record, after the 4 bytes of record type
        // and length. The offset is taken before the record is added.
        sheetOffsetAt.push_back(globals.bytes.size() + 4);
        globals.boundSheet(s.name);
    }
    globals.sst(strings).eof();

    // The globals stay at the very start of the stream, so the offsets noted in them remain valid
    // here.
    QByteArray stream = globals.bytes;
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const Sheet& s = book.sheets[i];
        const qsizetype at = stream.size();
        // Stores the start of this sheet in its list entry, low byte first: 0x1234 becomes 34 12
        // 00 00.
        for (int b = 0; b < 4; ++b)
            stream[sheetOffsetAt[i] + b] = char((quint32(at) >> (8 * b)) & 0xFF);
        Stream sheet(8);
        // The end values of DIMENSIONS are one past the last row and column, so counts from 0 fit
        // without adjustment.
        sheet.bof(0x0010).dimensions(0, unsigned(s.declaredRows > 0 ? s.declaredRows : int(s.rows.size())), 0,
                                     unsigned(s.declaredCols > 0 ? s.declaredCols : columnCount(s)));
        forEachCell(s, [&](int r, int c, const Cell& cell) {
            const int fx = formats.xfOf(cell.format);
            // The first format has fx 1 and so XF 21, the first record after the default ones; a
            // General cell uses XF 15.
            const unsigned xf = fx > 0 ? unsigned(20 + fx) : 15;
            switch (cell.kind) {
            case Cell::Kind::Number: sheet.number(unsigned(r), unsigned(c), cell.number, xf); break;
            case Cell::Kind::Text: sheet.labelSst(unsigned(r), unsigned(c), unsigned(stringIndex.at(cell.text)), xf); break;
            // Booleans and errors share one record type; the flag after the value tells them
            // apart.
            case Cell::Kind::Boolean: sheet.boolErr(unsigned(r), unsigned(c), cell.number != 0 ? 1 : 0, false, xf); break;
            case Cell::Kind::Error: sheet.boolErr(unsigned(r), unsigned(c), uint8_t(biffErrorCode(cell.text)), true, xf); break;
            case Cell::Kind::Blank: sheet.blank(unsigned(r), unsigned(c), xf); break;
            case Cell::Kind::TextFormula: {
                // FORMULA with a text result (its text in the STRING record after it): ="<text>"
                const QByteArray tokens = u8(0x17) + str8(cell.text);
                // After row, column and XF comes the 8-byte result field: 0xFFFF in its last two
                // bytes says it is no number, and the 0 in its first byte says it is a string. The
                // flags, a reserved field, the token length and the tokens follow.
                sheet.rec(0x0006, u16(unsigned(r)) + u16(unsigned(c)) + u16(xf) + u8(0) + u8(0) + u8(0) + u8(0) + u8(0) +
                                      u8(0) + u16(0xFFFF) + u16(0) + u32(0) + u16(unsigned(tokens.size())) + tokens);
                sheet.rec(0x0207, str16(cell.text));
                break;
            }
            case Cell::Kind::None: break;
            }
        });
        sheet.eof();
        stream += sheet.bytes;
    }
    // BIFF8 readers look for the stream under the name Workbook.
    return testcfb::BuildFile({{QStringLiteral("Workbook"), stream}});
}

}  // namespace testbook
