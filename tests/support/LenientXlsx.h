#pragma once
// .xlsx packages that some writers produce and the spreadsheet programs open, each in a shape
// a strict reading refuses: styles and rows inside mc:AlternateContent, cell references of
// digits alone, a sheet whose relationship id is empty, ZIP entries named with backslashes,
// styles and shared-strings parts the package lacks, style indexes past the cell styles; and
// texts whose blanks around them the spreadsheet application drops.
// Each comes with the rows a reader shows, sheet by sheet (cells as displayed).
#include "support/ZipBuilder.h"

#include <QStringList>
#include <vector>

namespace lenientxlsx {

struct Sheet {
    QString name;
    std::vector<QStringList> rows;
};

// Rows as text, cells joined by tabs and rows ended by line feeds, for readable comparisons.
inline std::string RowsText(const std::vector<QStringList>& rows)
{
    std::string out;
    for (const QStringList& r : rows)
        out += r.join(u'\t').toStdString() + '\n';
    return out;
}

struct Case {
    const char* trap;
    QByteArray zip;
    std::vector<Sheet> sheets;
};

inline const QByteArray kMc = "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";
inline const QByteArray kX14ac = "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\"";

// Fonts and cell XFs written with an mc:Choice that needs an extension namespace and an
// mc:Fallback (whose XF has another number format, so the one taken shows); the XF after them
// is index 2 only when each AlternateContent counts once. A row's second cell likewise.
inline QByteArray AlternateStyles()
{
    const QByteArray styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" " + kMc + " " + kX14ac +
        " mc:Ignorable=\"x14ac\"><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"0.0\"/></numFmts>"
        "<fonts count=\"2\" x14ac:knownFonts=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
        "<mc:AlternateContent><mc:Choice Requires=\"x14ac\"><font><i/><sz val=\"9\"/><name val=\"Arial\"/></font></mc:Choice>"
        "<mc:Fallback><font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></mc:Fallback></mc:AlternateContent></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border/></borders>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
        "<mc:AlternateContent><mc:Choice Requires=\"x14ac\"><xf numFmtId=\"165\" fontId=\"1\" x14ac:applyThing=\"1\"/></mc:Choice>"
        "<mc:Fallback><xf numFmtId=\"164\" fontId=\"1\" applyNumberFormat=\"1\"/></mc:Fallback></mc:AlternateContent>"
        "<xf numFmtId=\"10\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    const QByteArray data =
        "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1.5</v></c><c r=\"B1\" s=\"2\"><v>0.25</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>1</v></c><mc:AlternateContent " + kMc + "><mc:Choice Requires=\"x14ac\" " + kX14ac +
        "><c r=\"B2\"><v>99</v></c></mc:Choice><mc:Fallback><c r=\"B2\" s=\"2\"><v>0.5</v></c></mc:Fallback>"
        "</mc:AlternateContent></row>";
    return ziptest::build(ziptest::package(ziptest::workbookXml(1), {ziptest::sheetXml(data)}, {}, styles));
}

// Every cell's r is "0": each takes its place from its order in the row (row 2 holds a
// formula, which the element parsers read, row 1 only values, which are read straight from
// the text); a row of r "0" follows the one before it.
inline QByteArray DigitReferences()
{
    const QByteArray data = "<row r=\"1\"><c r=\"0\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"0\"><v>2</v></c></row>"
                            "<row r=\"2\"><c r=\"0\"><v>3</v></c><c r=\"0\"><f>2*2</f><v>4</v></c><c r=\"12\"><v>5</v></c></row>"
                            "<row r=\"0\"><c r=\"0\"><v>6</v></c></row>";
    return ziptest::build(ziptest::package(ziptest::workbookXml(1), {ziptest::sheetXml(data)}));
}

// The second of two sheets is listed with r:id="": it has no part to read.
inline QByteArray EmptyRelationshipId()
{
    QByteArray wb = ziptest::workbookXml(2);
    wb.replace("r:id=\"rId2\"", "r:id=\"\"");
    wb.replace("name=\"Sheet2\"", "name=\"Lost\"");
    return ziptest::build(ziptest::package(wb, {ziptest::sheetXml("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>")}));
}

// Every entry but [Content_Types].xml named with "\" (xl\workbook.xml, _rels\.rels ...), the
// content types' part names and one relationship target alike.
inline QByteArray BackslashNames()
{
    const QByteArray sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>b</t></si></sst>";
    std::vector<ziptest::Entry> e =
        ziptest::package(ziptest::workbookXml(1), {ziptest::sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}, sst);
    for (ziptest::Entry& x : e)
        x.name.replace('/', '\\');
    e[0].data.replace("</Types>", "<Override PartName=\"\\xl\\workbook.xml\" ContentType=\"application/"
                                  "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>");
    e[2].data.replace("worksheets/sheet1.xml", "worksheets\\sheet1.xml");
    return ziptest::build(e);
}

// The workbook relates to a styles part and a shared-strings part that the package lacks:
// read as if they were empty (a cell's style index then is past the styles, see below).
inline QByteArray MissingStylesAndStrings()
{
    std::vector<ziptest::Entry> e = ziptest::package(
        ziptest::workbookXml(1),
        {ziptest::sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t>a</t></is></c><c r=\"B1\" s=\"2\"><v>1.5</v></c></row>")},
        "<sst/>", "<styleSheet/>");
    e.erase(e.end() - 2, e.end());
    return ziptest::build(e);
}

// Cell and row style indexes past cellXfs (written by another office suite): the default style,
// whose format is General; index 1 shows its own format.
inline QByteArray StylesPastCellXfs()
{
    const QByteArray styles = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                              "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"2\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    const QByteArray data = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1.5</v></c><c r=\"B1\" s=\"407\"><v>1.5</v></c></row>"
                            "<row r=\"2\" s=\"99\" customFormat=\"1\"><c r=\"A2\" s=\"2\"><f>1+1</f><v>2.25</v></c></row>";
    return ziptest::build(ziptest::package(ziptest::workbookXml(1), {ziptest::sheetXml(data)}, {}, styles));
}

// Texts without xml:space="preserve" lose the XML blanks around them, as the spreadsheet
// application shows them (shared strings, inline strings, each run of a rich text); a
// preserved text keeps them; blanks inside stay.
inline QByteArray TextsWithBlanksAround()
{
    const QByteArray sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>  one  two </t></si>"
                           "<si><t xml:space=\"preserve\"> kept </t></si><si><r><t>rich </t></r><r><t xml:space=\"preserve\"> text</t></r></si></sst>";
    const QByteArray data = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>"
                            "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>\t\n inline \n</t></is></c>"
                            "<c r=\"B2\" t=\"inlineStr\"><is><r><t> a</t></r><r><t> b </t></r></is></c><c r=\"C2\"><v>3</v></c></row>";
    return ziptest::build(ziptest::package(ziptest::workbookXml(1), {ziptest::sheetXml(data)}, sst));
}

inline std::vector<Case> Cases()
{
    return {
        {"styles and cells in mc:AlternateContent", AlternateStyles(),
         {{"Sheet1", {{"1.500", "25.00%"}, {"1", "50.00%"}}}}},
        {"cell references of digits alone", DigitReferences(), {{"Sheet1", {{"a", "2", ""}, {"3", "4", "5"}, {"6", "", ""}}}}},
        {"a sheet with an empty relationship id", EmptyRelationshipId(), {{"Sheet1", {{"7"}}}, {"Lost", {}}}},
        {"ZIP entries named with backslashes", BackslashNames(), {{"Sheet1", {{"b"}}}}},
        {"styles and shared-strings parts the package lacks", MissingStylesAndStrings(), {{"Sheet1", {{"a", "1.5"}}}}},
        {"style indexes past cellXfs", StylesPastCellXfs(), {{"Sheet1", {{"1.50", "1.5"}, {"2.25", ""}}}}},
        {"texts with blanks around them", TextsWithBlanksAround(),
         {{"Sheet1", {{"one  two", " kept ", "rich text"}, {"inline", "ab", "3"}}}}},
    };
}

}  // namespace lenientxlsx
