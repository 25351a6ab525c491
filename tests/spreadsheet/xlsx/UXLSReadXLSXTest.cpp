#include "spreadsheet/model/UXLSDocument.h"
#include "spreadsheet/xlsx/UXLSReadXLSX.h"
#include "spreadsheet/xlsx/UXrdReadXML.h"
#include "spreadsheet/xlsx/xrdParserXLSX.h"

#include "support/LenientXlsx.h"
#include "support/TestEnv.h"
#include "support/ZipBuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>

using namespace ziptest;

namespace {

// Reads a workbook file through the facade.
std::unique_ptr<TXLSDocument> readFile(const QString& path)
{
    auto doc = std::make_unique<TXLSDocument>();
    doc->SetFilename(path);
    doc->Read();
    return doc;
}

std::unique_ptr<TXLSDocument> readBytes(const QByteArray& zip)
{
    auto doc = std::make_unique<TXLSDocument>();
    QByteArray copy = zip;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    doc->LoadFromStream(buf);
    return doc;
}

QString readError(const QByteArray& zip)
{
    try {
        readBytes(zip);
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// Rows read straight from the text (on) or by the element parsers (off) for a scope.
struct FastRowsSwitch {
    explicit FastRowsSwitch(bool on) { TXLSReadXLSX::FastRowsEnabled = on; }
    ~FastRowsSwitch() { TXLSReadXLSX::FastRowsEnabled = true; }
};

QString fixture(const char* name) { return testenv::dataFile(QStringLiteral("spreadsheet/xlsx/") + QLatin1String(name)); }

// The number format text of a stored cell.
QString formatText(TXLSWorksheet* ws, int col, int row)
{
    TXLSCellHandle h;
    if (!ws->Cells().FindCell(col, row, h))
        return QStringLiteral("<none>");
    TSmlNumberFormat* f = ws->Workbook()->Model().StyleSheet().NumFmtOfXF(TXLSCellMMU::GetXF(h));
    return f ? f->FormatText() : QString();
}

QString usedRange(TXLSWorksheet* ws)
{
    if (ws->GetLastRow() < 0)
        return QString();
    if (ws->GetFirstRow() == ws->GetLastRow() && ws->GetFirstCol() == ws->GetLastCol())
        return CellRefText(ws->GetFirstCol(), ws->GetFirstRow());
    return AreaRefText(ws->GetFirstCol(), ws->GetFirstRow(), ws->GetLastCol(), ws->GetLastRow());
}

struct CellCase {
    int sheet;
    const char* ref;
    TXLSCellType type;
    QString text;        // GetAsString
    QString format;      // number format text; "*" = not checked
};

void checkCells(TXLSDocument& doc, const std::vector<CellCase>& cases, const char* file)
{
    for (const CellCase& c : cases) {
        int col = 0, row = 0;
        ASSERT_TRUE(ParseCellRef(QLatin1String(c.ref), col, row));
        TXLSWorksheet* ws = doc.GetItems(c.sheet);
        EXPECT_EQ(int(ws->GetCellType(col, row)), int(c.type)) << file << " " << c.ref;
        EXPECT_EQ(ws->GetAsString(col, row).toStdString(), c.text.toStdString()) << file << " " << c.ref;
        if (c.format != QLatin1String("*")) {
            EXPECT_EQ(formatText(ws, col, row).toStdString(), c.format.toStdString()) << file << " " << c.ref;
        }
    }
}

QString longText()
{
    QString s;
    for (int i = 0; i < 10922; ++i)
        s += QStringLiteral("\u0416\u4e2d\u00e9");
    return s + QStringLiteral("\u0416");
}

const char* kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

}  // namespace

// The values below are those make_fixtures.py writes.
TEST(XLSReadXLSX, OpenpyxlWorkbook)
{
    for (const char* file : {"openpyxl_basic.xlsx", "prefixed.xlsx"}) {
        auto doc = readFile(fixture(file));
        ASSERT_EQ(doc->GetCount(), 2) << file;
        EXPECT_EQ(doc->GetItems(0)->GetName(), QStringLiteral("Data"));
        EXPECT_EQ(doc->GetItems(1)->GetName(), QStringLiteral("Second"));
        EXPECT_EQ(usedRange(doc->GetItems(0)), QStringLiteral("A1:E3")) << file;
        EXPECT_EQ(usedRange(doc->GetItems(1)), QStringLiteral("C3")) << file;
        EXPECT_EQ(doc->GetVersion(), xvExcel2007);
        checkCells(*doc,
                   {
                       {0, "A1", xctString, QStringLiteral("line1\rline2"), QString()},
                       {0, "B1", xctFloat, QStringLiteral("1.5"), QString()},
                       {0, "C1", xctBoolean, QStringLiteral("TRUE"), QStringLiteral("*")},
                       // An ISO date cell: the serial of 2024-01-02 12:00 with its format.
                       {0, "D1", xctFloat, QStringLiteral("45293.5"), QStringLiteral("yyyy-mm-dd hh:mm")},
                       // A formula without a cached value shows nothing, not 0.
                       {0, "E1", xctStringFormula, QString(), QStringLiteral("*")},
                       {0, "A2", xctString, QStringLiteral("R&D <x>"), QStringLiteral("*")},
                       {0, "B2", xctFloat, QStringLiteral("1.23456789012346E+19"), QStringLiteral("*")},
                       // openpyxl writes the text unescaped; in the file format it stands for "A".
                       {0, "C2", xctString, QStringLiteral("A"), QStringLiteral("*")},
                       {0, "D2", xctFloat, QStringLiteral("0.125"), QStringLiteral("0.000")},
                       {0, "A3", xctString, longText(), QStringLiteral("*")},
                       {1, "C3", xctFloat, QStringLiteral("7"), QStringLiteral("*")},
                   },
                   file);
        EXPECT_EQ(doc->GetItems(0)->GetAsString(0, 2).size(), 32767);
        EXPECT_EQ(doc->GetItems(0)->GetAsFormula(4, 0), QStringLiteral("B1*2"));
    }
}

TEST(XLSReadXLSX, WriteOnlySheetWithoutDimensionImportsItsRows)
{
    auto doc = readFile(fixture("openpyxl_writeonly.xlsx"));
    ASSERT_EQ(doc->GetCount(), 1);
    EXPECT_EQ(doc->GetItems(0)->GetName(), QStringLiteral("WO"));
    EXPECT_EQ(usedRange(doc->GetItems(0)), QStringLiteral("A1:D2"));
    checkCells(*doc,
               {
                   {0, "A1", xctString, QStringLiteral("a"), QStringLiteral("*")},
                   {0, "B1", xctFloat, QStringLiteral("1"), QStringLiteral("*")},
                   {0, "C1", xctNone, QString(), QStringLiteral("<none>")},
                   {0, "D1", xctFloat, QStringLiteral("2.5"), QStringLiteral("*")},
                   {0, "B2", xctString, QStringLiteral("b"), QStringLiteral("*")},
               },
               "openpyxl_writeonly.xlsx");
}

TEST(XLSReadXLSX, XlsxWriterWorkbooks)
{
    for (const char* file : {"xlsxwriter_rich.xlsx", "xlsxwriter_constmem.xlsx"}) {
        auto doc = readFile(fixture(file));
        ASSERT_EQ(doc->GetCount(), 2) << file;
        EXPECT_EQ(doc->GetItems(0)->GetName(), QStringLiteral("First"));
        EXPECT_EQ(doc->GetItems(1)->GetName(), QStringLiteral("Empty"));
        EXPECT_EQ(usedRange(doc->GetItems(0)), QStringLiteral("A1:E5")) << file;
        EXPECT_EQ(usedRange(doc->GetItems(1)), QString()) << file;
        checkCells(*doc,
                   {
                       {0, "A1", xctString, QStringLiteral("cr\rhere"), QString()},
                       {0, "B1", xctString, QStringLiteral("_x0041_"), QStringLiteral("*")},
                       // The bold red run's font is not in the styles part.
                       {0, "C1", xctString, QStringLiteral("plain bold tail"), QStringLiteral("*")},
                       {0, "A2", xctFloat, QStringLiteral("0.25"), QStringLiteral("0.00%")},
                       {0, "B2", xctFloatFormula, QStringLiteral("1"), QStringLiteral("*")},
                       {0, "C2", xctStringFormula, QStringLiteral("ab"), QStringLiteral("*")},
                       {0, "D2", xctErrorFormula, QStringLiteral("#DIV/0!"), QStringLiteral("*")},
                       {0, "E2", xctBoolean, QStringLiteral("FALSE"), QStringLiteral("*")},
                       {0, "A3", xctString, QStringLiteral("same"), QStringLiteral("*")},
                       {0, "B3", xctString, QStringLiteral("same"), QStringLiteral("*")},
                       {0, "A4", xctString, QStringLiteral("merged"), QStringLiteral("*")},
                       {0, "B4", xctNone, QString(), QStringLiteral("<none>")},
                       {0, "A5", xctString, QStringLiteral("link"), QStringLiteral("*")},
                   },
                   file);
    }
}

TEST(XLSReadXLSX, TruncatedArchiveIsAnError)
{
    try {
        readFile(fixture("truncated.xlsx"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("cut short"))) << e.message().toStdString();
    }
}

TEST(XLSReadXLSX, CellTypesAndPositions)
{
    const QByteArray sst = QByteArray("<sst ") + kMain + "><si><t>zero</t></si><si><t xml:space=\"preserve\"> a&amp;b_x000D_</t></si>"
                                                         "<si><r><t>ri</t></r><r><rPr><b/></rPr><t>ch</t></r></si></sst>";
    const QByteArray data =
        "<row r=\"2\" ht=\"15\" customHeight=\"1\">"
        "<c r=\"A2\" t=\"S\"><v>1</v></c>"                  // upper-case type
        "<c t=\"b\"><v>2</v></c><c t=\"b\"><v>yes</v></c><c t=\"b\"><v>TRUE</v></c>"   // B2..D2 without r
        "<c><v>1.5E3</v></c><c t=\"e\"><v>#N/A</v></c><c t=\"e\"><v>#SPILL!</v></c>"  // E2..G2
        "<c t=\"s\"><v>2</v></c><c t=\"str\"><v>x_x005F_y</v></c>"                      // H2, I2
        "<c t=\"inlineStr\"><is><r><t>in</t></r><r><rPr><i/></rPr><t>line</t></r></is></c>"  // J2
        "<c s=\"0\"/><c t=\"n\"><v></v></c>"                                             // K2, L2 blank
        "</row>"
        "<row><c><v>3</v></c></row>"                          // row 3 without r
        "<row r=\"5\"><c r=\"B5\" t=\"e\"><f>1/0</f><v>#SPILL!</v></c><c r=\"C5\" t=\"e\"><f>X</f><v>#CALC!</v></c>"
        "<c r=\"D5\" t=\"str\"><f>A1</f><v>txt</v></c><c r=\"E5\" t=\"b\"><f>TRUE()</f><v>1</v></c>"
        "<c r=\"F5\" t=\"d\"><v>1900-01-01</v></c><c r=\"G5\" t=\"d\"><v>12:30:00</v></c></row>";
    const QByteArray zip = build(package(workbookXml(1), {sheetXml(data, "A1")}, sst));
    auto doc = readBytes(zip);
    TXLSWorksheet* ws = doc->GetItems(0);
    EXPECT_EQ(usedRange(ws), QStringLiteral("A2:J5"));  // K2 and L2 hold no value
    checkCells(*doc,
               {
                   {0, "A2", xctString, QStringLiteral(" a&b\r"), QStringLiteral("*")},
                   {0, "B2", xctString, QStringLiteral("2"), QStringLiteral("*")},    // no boolean: an invalid cell
                   {0, "C2", xctString, QStringLiteral("yes"), QStringLiteral("*")},
                   {0, "D2", xctBoolean, QStringLiteral("TRUE"), QStringLiteral("*")},
                   {0, "E2", xctFloat, QStringLiteral("1500"), QStringLiteral("*")},
                   {0, "F2", xctError, QStringLiteral("#N/A"), QStringLiteral("*")},
                   {0, "G2", xctString, QStringLiteral("#SPILL!"), QStringLiteral("*")},
                   {0, "H2", xctString, QStringLiteral("rich"), QStringLiteral("*")},
                   {0, "I2", xctString, QStringLiteral("x_y"), QStringLiteral("*")},
                   {0, "J2", xctString, QStringLiteral("inline"), QStringLiteral("*")},
                   {0, "K2", xctBlank, QString(), QStringLiteral("*")},
                   {0, "L2", xctBlank, QString(), QStringLiteral("*")},
                   {0, "A3", xctFloat, QStringLiteral("3"), QStringLiteral("*")},
                   {0, "B5", xctStringFormula, QStringLiteral("#SPILL!"), QStringLiteral("*")},
                   {0, "C5", xctStringFormula, QStringLiteral("#CALC!"), QStringLiteral("*")},
                   {0, "D5", xctStringFormula, QStringLiteral("txt"), QStringLiteral("*")},
                   {0, "E5", xctBooleanFormula, QStringLiteral("TRUE"), QStringLiteral("*")},
                   {0, "F5", xctFloat, QStringLiteral("1"), QStringLiteral("*")},
                   {0, "G5", xctFloat, QStringLiteral("0.520833333333333"), QStringLiteral("*")},
               },
               "built");
    TXLSRowHeader h;
    ASSERT_TRUE(ws->Cells().GetRowHeader(1, h));
    EXPECT_EQ(h.Height, 300);
    EXPECT_EQ(TXLSReadXLSX::DecodeEscapes("_x005F_x0041_ _x0041_ _x00zz_ _x004"), QStringLiteral("_x0041_ A _x00zz_ _x004"));
}

// The used range is the extent of the cells: a sheet declaring A1:XFD1048576 over 18 cells
// in three columns reads as A1:C6, at the cost of its cells.
TEST(XLSReadXLSX, DeclaredDimensionIsOnlyAHint)
{
    QByteArray data;
    for (int r = 1; r <= 6; ++r)
        data += QByteArray("<row r=\"") + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                QByteArray::number(r) + "</v></c><c r=\"B" + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>b" +
                QByteArray::number(r) + "</t></is></c><c r=\"C" + QByteArray::number(r) + "\" t=\"b\"><v>1</v></c></row>";
    for (const char* dim : {"A1:XFD1048576", "A1", "D4:Z9", ""}) {
        auto doc = readBytes(build(package(workbookXml(1), {sheetXml(data, dim)})));
        TXLSWorksheet* ws = doc->GetItems(0);
        EXPECT_EQ(usedRange(ws), QStringLiteral("A1:C6")) << dim;
        EXPECT_EQ(ws->GetAsString(1, 5), QStringLiteral("b6")) << dim;
    }
}

// A value the cell's type cannot hold is kept as an invalid cell showing what the file wrote,
// with a reason naming sheet, cell and text; never as 0 or FALSE. Both roads (rows read
// straight from the text, and the element parsers that formulas take) agree.
TEST(XLSReadXLSX, ValuesTheirTypeCannotHoldAreInvalidCells)
{
    struct Case {
        const char* cell;   // the <c> element, at A<row>
        const char* shown;  // GetAsString
        const char* fault;  // "" for a valid cell
    } cases[] = {
        {"<c r=\"A1\"><v>abc</v></c>", "abc", "not a number: \"abc\""},
        {"<c r=\"A2\"><v>1,5</v></c>", "1,5", "not a number: \"1,5\""},            // a broken locale's decimal comma
        {"<c r=\"A3\"><v>0x10</v></c>", "0x10", "not a number: \"0x10\""},
        {"<c r=\"A4\"><v>1e400</v></c>", "1e400", "not a number: \"1e400\""},       // past the largest double
        {"<c r=\"A5\"><v>-1E+309</v></c>", "-1E+309", "not a number: \"-1E+309\""},
        {"<c r=\"A6\"><v>NaN</v></c>", "NaN", "not a number: \"NaN\""},
        {"<c r=\"A7\" t=\"n\"><v>inf</v></c>", "inf", "not a number: \"inf\""},
        {"<c r=\"A8\"><v>1e-400</v></c>", "0", ""},                                    // below the smallest: 0
        {"<c r=\"A9\"><v>-0.000e-99999</v></c>", "0", ""},
        {"<c r=\"A10\"><v> 12.5 </v></c>", "12.5", ""},
        {"<c r=\"A11\"><v>2.5E3</v></c>", "2500", ""},
        {"<c r=\"A12\"><v> </v></c>", "", ""},                                         // blank
        {"<c r=\"A13\" t=\"b\"><v>yes</v></c>", "yes", "not a boolean: \"yes\""},
        {"<c r=\"A14\" t=\"b\"><v>TRUE</v></c>", "TRUE", ""},
        {"<c r=\"A15\" t=\"b\"><v>0</v></c>", "FALSE", ""},
        {"<c r=\"A16\"><f>X()</f><v>1,5</v></c>", "1,5", "not a number: \"1,5\""},  // a formula's cached number
        {"<c r=\"A17\" t=\"b\"><f>Y()</f><v>maybe</v></c>", "maybe", "not a boolean: \"maybe\""},
        {"<c r=\"A18\"><f>Z()</f><v>7.25</v></c>", "7.25", ""},
        // An index past the shared strings (the package holds none): the cell has no text.
        {"<c r=\"A19\" t=\"s\"><v>5</v></c>", "", "shared string 5 is not in the workbook's shared-string table"},
        {"<c r=\"A20\" t=\"s\"><v>-1</v></c>", "", "shared string -1 is not in the workbook's shared-string table"},
        {"<c r=\"A21\" t=\"s\"><f>W()</f><v>0</v></c>", "", "shared string 0 is not in the workbook's shared-string table"},
    };
    QByteArray data;
    int row = 1;
    for (const Case& c : cases)
        data += "<row r=\"" + QByteArray::number(row++) + "\">" + QByteArray(c.cell) + "</row>";
    for (bool fast : {true, false}) {
        FastRowsSwitch rows(fast);
        auto doc = readBytes(build(package(workbookXml(1), {sheetXml(data)})));
        TXLSWorksheet* ws = doc->GetItems(0);
        EXPECT_TRUE(ws->HasFaultyCells());
        row = 0;
        for (const Case& c : cases) {
            EXPECT_EQ(ws->GetAsString(0, row).toStdString(), c.shown) << c.cell << (fast ? "" : " (element parsers)");
            const QString expected = *c.fault ? QStringLiteral("%1 (sheet \"Sheet1\", cell A%2)").arg(QString::fromUtf8(c.fault)).arg(row + 1)
                                              : QString();
            EXPECT_EQ(ws->GetCellFault(0, row).toStdString(), expected.toStdString()) << c.cell;
            ++row;
        }
        EXPECT_EQ(ws->GetCellFault(5, 0), QString());  // a missing cell
    }
    auto clean = readBytes(build(package(workbookXml(1), {sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")})));
    EXPECT_FALSE(clean->GetItems(0)->HasFaultyCells());
}

// One XML boolean (xsd:boolean) wherever the .xlsx reader meets one: a cell of type "b", a
// formula's cached boolean, an attribute of the element parsers (a row's hidden), and the
// conversion functions. Before it was one rule, "t" was true for the attributes and the
// conversion and no boolean for a cell, "1" and "0" failed the trying conversion, and " 1 "
// was a cell's true but an attribute's false.
TEST(XLSReadXLSX, OneXmlBooleanRuleEverywhere)
{
    const struct {
        const char* text;
        int value;  // 1 true, 0 false, -1 no boolean
        const char* trap;
    } cases[] = {
        {"true", 1, ""},
        {"false", 0, ""},
        {"1", 1, "the schema's digits: the trying conversion refused them"},
        {"0", 0, ""},
        {"TRUE", 1, "any case, as workbook writers vary"},
        {"False", 0, ""},
        {" 1 ", 1, "the blanks the schema collapses: an attribute read them as false"},
        {"\ttrue\n", 1, ""},
        {"t", -1, "one letter: true for attributes and conversions, no boolean in a cell"},
        {"f", -1, ""},
        {"yes", -1, "no word of the schema"},
        {"2", -1, ""},
        {"-1", -1, "the -1 of settings files"},
        {"", -1, "empty"},
    };
    QByteArray plain, cached, rows;
    int n = 0;
    for (const auto& c : cases) {
        const QByteArray r = QByteArray::number(++n);
        plain += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"b\"><v>" + c.text + "</v></c>";
        plain += "<c r=\"B" + r + "\" t=\"b\"><f>X()</f><v>" + c.text + "</v></c></row>";
        rows += "<row r=\"" + r + "\" hidden=\"" + c.text + "\"/>";
    }
    TXRDDocXLSX parser;
    std::vector<bool> hidden;
    parser.Worksheet().SheetData.OnRow = [&](TCT_Row& row) { hidden.push_back(row.Hidden); };
    parser.LoadFromBytes(QByteArray("<worksheet ") + kMain + "><sheetData>" + rows + "</sheetData></worksheet>",
                         QStringLiteral("sheet.xml"));
    ASSERT_EQ(hidden.size(), std::size(cases));
    for (bool fast : {true, false}) {
        FastRowsSwitch rows(fast);
        auto doc = readBytes(build(package(workbookXml(1), {sheetXml(plain)})));
        TXLSWorksheet* ws = doc->GetItems(0);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const auto& c = cases[i];
            const std::string label = std::string("\"") + c.text + "\" " + c.trap + (fast ? "" : " (element parsers)");
            const QString shown = c.value == 1 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            for (int col : {0, 1}) {
                if (c.value >= 0) {
                    if (col == 0)  // the formula's cell is of the formula's kind
                        EXPECT_EQ(int(ws->GetCellType(col, i)), int(xctBoolean)) << label;
                    EXPECT_EQ(ws->GetAsString(col, i), shown) << label << " column " << col;
                    EXPECT_EQ(ws->GetCellFault(col, i), QString()) << label << " column " << col;
                } else if (!*c.text) {  // an empty value is a blank cell
                    EXPECT_EQ(ws->GetAsString(col, i), QString()) << label << " column " << col;
                } else {
                    EXPECT_TRUE(ws->GetCellFault(col, i).startsWith(QStringLiteral("not a boolean"))) << label << " column " << col;
                }
            }
        }
    }
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(bool(hidden[size_t(i)]), c.value == 1) << "attribute \"" << c.text << "\" " << c.trap;
        bool b = false;
        const bool read = TryXmlStrToBool(text, b);
        EXPECT_EQ(read ? int(b) : -1, c.value) << "TryXmlStrToBool \"" << c.text << "\" " << c.trap;
        const QString raised = testenv::messageOf([&] { b = XmlStrToBool(text); });
        EXPECT_EQ(raised.isEmpty() ? int(b) : -1, c.value) << "XmlStrToBool \"" << c.text << "\" " << c.trap;
        if (c.value < 0)
            EXPECT_EQ(raised, QStringLiteral("Invalid boolean value \"%1\"").arg(text));
    }
}

// A cell's text is at most 32,767 characters, whatever road it takes (inline string, shared
// string, plain or in runs, a formula's cached text, a value); a longer one makes the cell
// invalid ("cell too long") without keeping its text. A text far past the limit is dropped
// as it is read; text between rows and elements is never kept.
TEST(XLSReadXLSX, CellTextsPastTheLimitAreTooLong)
{
    const QByteArray over(XLS_MAXCELLTEXT + 1, 'y');
    const QByteArray huge(300000, 'y');      // past the reader's text limit
    const QByteArray escaped = QByteArray("_x0041_").repeated(XLS_MAXCELLTEXT + 1);  // at the reader's limit, one character too many
    const QByteArray atLimit(XLS_MAXCELLTEXT, 'k');
    const QByteArray sst = QByteArray("<sst ") + kMain + "><si><t>" + over + "</t></si><si><t>" + huge +
                           "</t></si><si><r><t>" + huge.left(150000) + "</t></r><r><t>" + huge.left(150000) +
                           "</t></r></si><si><t>" + atLimit + "</t></si><si><t>ok</t></si></sst>";
    const QByteArray blanks(400000, ' ');
    const QByteArray data =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + over + "</t></is></c></row>" + blanks +
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" + huge + "</t></is></c></row>\n\n" +
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c><c r=\"B3\" t=\"s\"><v>1</v></c><c r=\"C3\" t=\"s\"><v>2</v></c>"
        "<c r=\"D3\" t=\"s\"><v>3</v></c><c r=\"E3\" t=\"s\"><v>4</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>A1</f><v>" + huge + "</v></c><c r=\"B4\" t=\"str\"><f>A1</f><v>" + over +
        "</v></c><c r=\"C4\" t=\"s\"><f>A1</f><v>1</v></c><c r=\"D4\"><v>" + huge.left(300000).replace('y', '1') +
        "</v></c></row>"
        "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><r><t>" + huge.left(200000) + "</t></r><r><t>" + huge.left(200000) +
        "</t></r></is></c><c r=\"B5\" t=\"str\"><v>" + escaped + "</v></c><c r=\"C5\" t=\"inlineStr\"><is><t>" +
        atLimit + "</t></is></c><c r=\"D5\"><f>" + huge + "</f><v>3</v></c></row>";
    auto doc = readBytes(build(package(workbookXml(1), {sheetXml(data)}, sst)));
    TXLSWorksheet* ws = doc->GetItems(0);
    const char* tooLong[] = {"A1", "A2", "A3", "B3", "C3", "A4", "B4", "C4", "D4", "A5", "B5"};
    for (const char* ref : tooLong) {
        int col = 0, row = 0;
        ASSERT_TRUE(ParseCellRef(QLatin1String(ref), col, row));
        EXPECT_EQ(ws->GetCellFault(col, row), QStringLiteral("cell too long (sheet \"Sheet1\", cell %1)").arg(QLatin1String(ref)));
        EXPECT_EQ(ws->GetAsString(col, row), QString()) << ref;
    }
    EXPECT_EQ(ws->GetAsString(3, 2).size(), XLS_MAXCELLTEXT);  // D3: at the limit
    EXPECT_EQ(ws->GetAsString(4, 2), QStringLiteral("ok"));
    EXPECT_EQ(ws->GetAsString(2, 4).size(), XLS_MAXCELLTEXT);  // C5
    EXPECT_TRUE(ws->GetCellFault(3, 4).isEmpty());             // D5: the formula text is dropped, the value kept
    EXPECT_EQ(ws->GetAsString(3, 4), QStringLiteral("3"));
    EXPECT_EQ(ws->GetLastRow(), 4);
}

// Markup that takes no text keeps none, however long: comments and CDATA are streamed, and a
// tag, a nesting or a name past the reader's limits is an error naming the part.
TEST(XLSReadXLSX, LongMarkupIsStreamedOrRefused)
{
    const QByteArray comment = "<!--" + QByteArray(17 * 1024 * 1024, 'm') + "-->";  // longer than any tag may be
    const QByteArray cdata = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[" + QByteArray(400000, 'c') +
                             "]]></t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t><![CDATA[a<b]]></t></is></c></row>";
    auto doc = readBytes(build(package(workbookXml(1), {sheetXml("<!-- - -->" + cdata + comment)})));
    TXLSWorksheet* ws = doc->GetItems(0);
    EXPECT_EQ(ws->GetCellFault(0, 0), QStringLiteral("cell too long (sheet \"Sheet1\", cell A1)"));
    EXPECT_EQ(ws->GetAsString(1, 0), QStringLiteral("a<b"));

    QByteArray deep;
    for (int i = 0; i < 300; ++i)
        deep += "<x>";
    const QByteArray longTag = "<row r=\"1\" " + QByteArray(17 * 1024 * 1024, 'a') + "=\"1\"/>";
    struct Case {
        const char* label;
        QByteArray data;
        const char* message;
    } cases[] = {
        {"nesting", deep, "XML elements are nested more than 256 deep"},
        {"tag", longTag, "Syntax error in XML: a tag longer than 16777216 bytes"},
        {"text outside the document", QByteArray(), "text outside the document element"},
    };
    for (const Case& c : cases) {
        QByteArray sheet = c.data.isEmpty() ? sheetXml({}) + QByteArray(300000, ' ') + "x" : sheetXml(c.data);
        const QString message = readError(build(package(workbookXml(1), {sheet})));
        EXPECT_TRUE(message.contains(QLatin1String(c.message))) << c.label << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("xl/worksheets/sheet1.xml"))) << c.label << ": " << message.toStdString();
    }
}

// Repeated shared strings cost one text and an index each; the table's part is refused past
// its limit before anything is inflated, naming file and part.
TEST(XLSReadXLSX, SharedStringTableRepetitionAndLimit)
{
    const QByteArray sst = QByteArray("<sst ") + kMain + ">" + QByteArray("<si><t>v</t></si>").repeated(200000) + "</sst>";
    auto doc = readBytes(build(package(workbookXml(1), {sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>199999</v></c></row>")}, sst)));
    EXPECT_EQ(doc->Model().SST().Count(), 200000);
    EXPECT_EQ(doc->GetItems(0)->GetAsString(0, 0), QStringLiteral("v"));

    // A part declaring more than the limit: its local and central sizes say 1 GiB + 1.
    std::vector<Entry> entries = package(workbookXml(1), {sheetXml({})}, sst);
    QByteArray zip = build(entries);
    const QByteArray name = "xl/sharedStrings.xml";
    const uint32_t declared = uint32_t(TXLSReadXLSX::SharedStringsPartLimit + 1);
    for (qsizetype at = zip.indexOf(name); at >= 0; at = zip.indexOf(name, at + 1)) {
        // The uncompressed size sits 4 bytes before the name's length in a local header (at
        // name - 8) and 20 bytes before the name in a central entry (at name - 22).
        const bool central = at >= 46 && zip.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4);
        const qsizetype field = central ? at - 22 : at - 8;
        for (int b = 0; b < 4; ++b)
            zip[field + b] = char((declared >> (8 * b)) & 0xFF);
    }
    const QString message = readError(zip);
    EXPECT_TRUE(message.contains(QLatin1String("xl/sharedStrings.xml"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("more than the 1073741824"))) << message.toStdString();
}

// A text without xml:space="preserve" loses the XML blanks around it (space, tab, line ends,
// written or as references), as the spreadsheet application shows it: a shared string, an
// inline string and each run of a rich text alike, whether read straight from the text or by
// the element parsers. xml:space="preserve" on the text or on an element around it keeps them
// ("default" ends it); a text of blanks alone keeps them; blanks inside a text stay.
TEST(XLSReadXLSX, TextsLoseTheBlanksAroundThemAsTheApplicationShowsThem)
{
    const struct {
        const char* attributes;  // of the si and is elements
        const char* item;        // their content
        const char* text;        // the cell's text
    } cases[] = {
        {"", "<t>  trimmed value  </t>", "trimmed value"},
        {"", "<t>\t\n value with tabs \n</t>", "value with tabs"},
        {"", "<t>  line1\nline2  </t>", "line1\nline2"},
        {"", "<t>    text    text    </t>", "text    text"},
        {"", "<t>&#9;x&#32;&#xA;</t>", "x"},
        {"", "<t>\r\n x \r\n</t>", "x"},
        {"", "<t> _x0020_x_x0009_ </t>", " x\t"},          // escapes are characters of the text
        {"", "<t>\u00a0x\u00a0</t>", "\u00a0x\u00a0"},    // a no-break space is no XML blank
        {"", "<t xml:space=\"preserve\">  kept  </t>", "  kept  "},
        {"", "<t> \t\n</t>", " \t\n"},                     // blanks alone
        {"", "<t></t>", ""},
        {"", "<r><t>Hello </t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> World </t></r>", "Hello World "},
        {"", "<r><t> a </t></r><r><t> </t></r><r><t> b</t></r>", "a b"},   // a run of blanks alone
        {"xml:space=\"preserve\"", "<t> around </t>", " around "},
        {"xml:space=\"preserve\"", "<r><t> run </t></r>", " run "},
        {"xml:space=\"preserve\"", "<t xml:space=\"default\"> default </t>", "default"},
    };
    QByteArray sst = QByteArray("<sst ") + kMain + ">";
    QByteArray shared = "<row r=\"1\">", inline_ = "<row r=\"2\">";
    int i = 0;
    for (const auto& c : cases) {
        const QByteArray attrs = *c.attributes ? QByteArray(" ") + c.attributes : QByteArray();
        const QByteArray col = QByteArray(1, char('A' + i));
        sst += "<si" + attrs + ">" + c.item + "</si>";
        shared += "<c r=\"" + col + "1\" t=\"s\"><v>" + QByteArray::number(i) + "</v></c>";
        inline_ += "<c r=\"" + col + "2\" t=\"inlineStr\"><is" + attrs + ">" + c.item + "</is></c>";
        ++i;
    }
    sst += "</sst>";
    const QByteArray zip = build(package(workbookXml(1), {sheetXml(shared + "</row>" + inline_ + "</row>")}, sst));
    for (bool fast : {true, false}) {
        FastRowsSwitch rows(fast);
        auto doc = readBytes(zip);
        TXLSWorksheet* ws = doc->GetItems(0);
        i = 0;
        for (const auto& c : cases) {
            EXPECT_EQ(ws->GetAsString(i, 0), QString::fromUtf8(c.text)) << c.item << " (shared)";
            EXPECT_EQ(ws->GetAsString(i, 1), QString::fromUtf8(c.text)) << c.item << (fast ? " (inline)" : " (inline, element parsers)");
            ++i;
        }
    }
    // xml:space="preserve" on the parts' root elements, and on a cell, holds for the texts in them.
    const QByteArray preservedSst = QByteArray("<sst ") + kMain + " xml:space=\"preserve\"><si><t> s </t></si></sst>";
    const QByteArray preservedSheet = QByteArray("<worksheet ") + kMain + " xml:space=\"preserve\"><sheetData><row r=\"1\">"
                                      "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t> i </t></is></c></row></sheetData></worksheet>";
    const QByteArray cellPreserved = sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                              "<c r=\"B1\" t=\"inlineStr\" xml:space=\"preserve\"><is><t> c </t></is></c></row>");
    for (bool fast : {true, false}) {
        FastRowsSwitch rows(fast);
        auto doc = readBytes(build(package(workbookXml(2), {preservedSheet, cellPreserved}, preservedSst)));
        EXPECT_EQ(doc->GetItems(0)->GetAsString(0, 0), QStringLiteral(" s "));
        EXPECT_EQ(doc->GetItems(0)->GetAsString(1, 0), QStringLiteral(" i "));
        EXPECT_EQ(doc->GetItems(1)->GetAsString(1, 0), QStringLiteral(" c "));
    }
}

// A U+FEFF at the start of a text is one of its characters, wherever the text stands: a shared
// string, an inline string read straight from the row or through the element parser (rich),
// a formula's cached text, a sheet name. Only the XML part's own first bytes may be a mark.
TEST(XLSReadXLSX, LeadingFEFFIsACharacterOfTheText)
{
    const struct {
        const char* trap;
        QString text;
    } cases[] = {
        {"one mark before a word", QStringLiteral("\uFEFFabc")},
        {"a mark alone (not an empty cell)", QStringLiteral("\uFEFF")},
        {"two marks (not one dropped)", QStringLiteral("\uFEFF\uFEFFx")},
        {"a mark inside", QStringLiteral("x\uFEFFy")},
        {"a mark before an escape and a non-Latin letter", QStringLiteral("\uFEFF_x0041_\u0416")},
    };
    QByteArray sst = QByteArray("\xEF\xBB\xBF<sst ") + kMain + ">";
    QByteArray data;
    int row = 1;
    for (const auto& c : cases) {
        const QByteArray t = c.text.toUtf8(), r = QByteArray::number(row++);
        sst += "<si><t>" + t + "</t></si>";
        data += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + QByteArray::number(row - 2) + "</v></c>" +
                "<c r=\"B" + r + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>" +
                "<c r=\"C" + r + "\" t=\"inlineStr\"><is><r><t>" + t + "</t></r></is></c>" +
                "<c r=\"D" + r + "\" t=\"str\"><f>A1</f><v>" + t + "</v></c></row>";
    }
    sst += "</sst>";
    QByteArray workbook = workbookXml(1);
    workbook.replace("name=\"Sheet1\"", "name=\"\xEF\xBB\xBF" "Data\"");
    auto doc = readBytes(build(package(workbook, {"\xEF\xBB\xBF" + sheetXml(data)}, sst)));
    TXLSWorksheet* ws = doc->GetItems(0);
    EXPECT_EQ(ws->GetName(), QStringLiteral("\uFEFFData"));
    row = 0;
    for (const auto& c : cases) {
        const QString expected = QString(c.text).replace(QStringLiteral("_x0041_"), QStringLiteral("A"));
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(ws->GetAsFmtString(col, row), expected) << c.trap << ", column " << col;
        ++row;
    }
}

TEST(XLSReadXLSX, IsoDates)
{
    struct Case {
        const char* text;
        bool date1904;
        double serial;
    } cases[] = {{"2024-01-02T12:00:00", false, 45293.5}, {"2024-01-02", false, 45293}, {"1900-03-01", false, 61},
                 {"1900-02-28", false, 59}, {"1904-01-02T00:00:00Z", true, 1}, {"06:00", false, 0.25},
                 {"2024-01-02T00:00:00.5", false, 45293 + 0.5 / 86400}};
    for (const Case& c : cases) {
        double v = -1;
        EXPECT_TRUE(TXLSReadXLSX::IsoToSerial(c.text, c.date1904, v)) << c.text;
        EXPECT_DOUBLE_EQ(v, c.serial) << c.text;
    }
    double v = 0;
    EXPECT_FALSE(TXLSReadXLSX::IsoToSerial("2024-13-01", false, v));
    EXPECT_FALSE(TXLSReadXLSX::IsoToSerial("yesterday", false, v));
}

TEST(XLSReadXLSX, SheetOrderChartSheetsAndNames)
{
    // sheetIds 3 then 1 keep file order; a chart sheet between two worksheets is empty; a
    // defined name that no compiler could take never fails the read.
    std::vector<Entry> e = package("", {sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", "A1"),
                                        sheetXml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>", "A1")});
    e[2].data = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
                "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>"
                "</Relationships>";
    e[3].data = QByteArray("<workbook ") + kMain +
                " xmlns:ns1=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<workbookPr date1904=\"1\"/><sheets>"
                "<sheet name=\"Three\" sheetId=\"3\" ns1:id=\"rId2\"/><sheet name=\"Chart\" sheetId=\"2\" ns1:id=\"rId3\"/>"
                "<sheet name=\"One\" sheetId=\"1\" state=\"hidden\" ns1:id=\"rId1\"/></sheets>"
                "<definedNames><definedName name=\"bad\">LAMBDA(x,x+1)(#REF!)</definedName>"
                "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Three!$A$1:$B$2</definedName></definedNames></workbook>";
    e.push_back({"xl/chartsheets/sheet1.xml", QByteArray("<chartsheet ") + kMain + "><sheetViews/></chartsheet>"});
    auto doc = readBytes(build(e));
    ASSERT_EQ(doc->GetCount(), 3);
    EXPECT_EQ(doc->GetItems(0)->GetName(), QStringLiteral("Three"));
    EXPECT_EQ(doc->GetItems(1)->GetName(), QStringLiteral("Chart"));
    EXPECT_EQ(doc->GetItems(2)->GetName(), QStringLiteral("One"));
    EXPECT_EQ(doc->GetItems(0)->GetAsString(0, 0), QStringLiteral("2"));
    EXPECT_EQ(doc->GetItems(1)->GetLastRow(), -1);
    EXPECT_EQ(doc->GetItems(2)->GetAsString(0, 0), QStringLiteral("1"));
    EXPECT_EQ(doc->GetItems(2)->DataSheet()->State, sssHidden);
    EXPECT_TRUE(doc->Model().Date1904());
    EXPECT_EQ(doc->Model().Workbook().DefinedNames.Count(), 2);
}

// A shared-string index is a decimal number (blanks around it, a plus sign and leading zeros
// are taken); one that is no number, like one past the table, names no string: its cell has no
// text and its row is rejected naming the cell and the index, while the workbook reads. The
// cached string of a formula alike, on both roads.
TEST(XLSReadXLSX, SharedStringIndexThatNamesNoStringRejectsItsCell)
{
    const QByteArray sst = QByteArray("<sst ") + kMain + "><si><t>a</t></si></sst>";
    struct Case {
        const char* index;
        const char* shown;  // GetAsString
        const char* fault;  // "" for a valid cell
    } cases[] = {
        {" 0", "a", ""},
        {"0 ", "a", ""},
        {"+0", "a", ""},
        {"00", "a", ""},
        {"1", "", "shared string 1 is not in the workbook's shared-string table"},
        {"x", "", "shared string x is not in the workbook's shared-string table"},
        {"1e0", "", "shared string 1e0 is not in the workbook's shared-string table"},
        {"0.0", "", "shared string 0.0 is not in the workbook's shared-string table"},
        {"-0x1", "", "shared string -0x1 is not in the workbook's shared-string table"},
        {"99999999999999999999", "", "shared string 99999999999999999999 is not in the workbook's shared-string table"},
    };
    QByteArray data;
    int row = 1;
    for (const Case& c : cases) {
        const QByteArray r = QByteArray::number(row++);
        data += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + c.index + "</v></c><c r=\"B" + r +
                "\" t=\"s\"><f>F()</f><v>" + c.index + "</v></c></row>";
    }
    for (bool fast : {true, false}) {
        FastRowsSwitch rows(fast);
        auto doc = readBytes(build(package(workbookXml(1), {sheetXml(data)}, sst)));
        TXLSWorksheet* ws = doc->GetItems(0);
        row = 0;
        for (const Case& c : cases) {
            for (int col : {0, 1}) {
                SCOPED_TRACE(std::string("index \"") + c.index + "\" in column " + char('A' + col) + (fast ? "" : " (element parsers)"));
                EXPECT_EQ(ws->GetAsString(col, row).toStdString(), c.shown);
                const QString expected = *c.fault ? QStringLiteral("%1 (sheet \"Sheet1\", cell %2%3)")
                                                        .arg(QString::fromUtf8(c.fault), QChar(u'A' + col))
                                                        .arg(row + 1)
                                                  : QString();
                EXPECT_EQ(ws->GetCellFault(col, row).toStdString(), expected.toStdString());
            }
            ++row;
        }
    }
}

TEST(XLSReadXLSX, BadReferencesAreClearErrors)
{
    const QByteArray sst = QByteArray("<sst ") + kMain + "><si><t>a</t></si></sst>";
    struct Case {
        const char* data;
        const char* message;
    } cases[] = {
        {"<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", "Invalid cell reference \"XFE1\" (sheet \"Sheet1\", row 1)"},
        {"<row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row>", "Invalid cell reference \"A1048577\" (sheet \"Sheet1\", row 1)"},
        {"<row r=\"2000000\"><c><v>1</v></c></row>", "Invalid row number 2000000 (sheet \"Sheet1\")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readError(build(package(workbookXml(1), {sheetXml(c.data)}, sst))), QLatin1String(c.message));
}

// Shapes that writers produce and other readers open: each reads as its writer meant.
TEST(XLSReadXLSX, LenientShapesReadAsTheirWritersMeant)
{
    for (const lenientxlsx::Case& c : lenientxlsx::Cases()) {
        std::unique_ptr<TXLSDocument> doc;
        try {
            doc = readBytes(c.zip);
        } catch (const Exception& e) {
            ADD_FAILURE() << c.trap << ": " << e.message().toStdString();
            continue;
        }
        ASSERT_EQ(doc->GetCount(), int(c.sheets.size())) << c.trap;
        for (int i = 0; i < doc->GetCount(); ++i) {
            TXLSWorksheet* ws = doc->GetItems(i);
            EXPECT_EQ(ws->GetName().toStdString(), c.sheets[size_t(i)].name.toStdString()) << c.trap;
            std::vector<QStringList> rows;
            for (int r = 0; r <= ws->GetLastRow(); ++r) {
                rows.emplace_back();
                for (int col = 0; col <= ws->GetLastCol(); ++col)
                    rows.back() << ws->GetAsFmtString(col, r);
            }
            EXPECT_EQ(lenientxlsx::RowsText(rows), lenientxlsx::RowsText(c.sheets[size_t(i)].rows)) << c.trap << ", sheet " << i;
        }
    }
    // The styles are the Fallback's, each mc:AlternateContent counted once.
    auto doc = readBytes(lenientxlsx::AlternateStyles());
    TSmlDataStyleSheet& ss = doc->Model().StyleSheet();
    ASSERT_EQ(ss.Fonts.Count(), 2);
    EXPECT_EQ(ss.Fonts.Items(1)->Style() & (xfsBold | xfsItalic), xfsBold);
    EXPECT_EQ(ss.XFs.Items(1)->Font, ss.Fonts.Items(1));
    // A relationship id that names no relationship is still a damaged package.
    QByteArray wb = workbookXml(2);
    wb.replace("r:id=\"rId2\"", "r:id=\"rId9\"");
    EXPECT_EQ(readError(build(package(wb, {sheetXml({}), sheetXml({})}))), QStringLiteral("Can not find worksheet in OPC"));
}

TEST(XLSReadXLSX, RelatedPartsMustExist)
{
    const QByteArray sheet = QByteArray("<worksheet ") + kMain +
                             " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData/>"
                             "<legacyDrawing r:id=\"rId7\"/><tableParts count=\"1\"><tablePart r:id=\"rId8\"/></tableParts></worksheet>";
    std::vector<Entry> e = package(workbookXml(1), {sheet});
    EXPECT_EQ(readError(build(e)), QStringLiteral("Can not find Table in OPC"));
    e.push_back({"xl/worksheets/_rels/sheet1.xml.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/>"
                 "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/table\" Target=\"../tables/table1.xml\"/>"
                 "</Relationships>"});
    e.push_back({"xl/tables/table1.xml", "<table/>"});
    EXPECT_EQ(readError(build(e)), QStringLiteral("Can not find file xl/drawings/vmlDrawing1.vml in ZIP"));
    // VML is never parsed: a part that is not even well-formed XML is fine.
    e.push_back({"xl/drawings/vmlDrawing1.vml", "<xml><br></xml"});
    EXPECT_EQ(readError(build(e)), QStringLiteral("no error"));
}

TEST(XLSReadXLSX, StylesFillTheStyleSheet)
{
    const QByteArray styles =
        QByteArray("<styleSheet ") + kMain +
        "><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.000\"/><numFmt numFmtId=\"300\" formatCode=\"#,##0.0\"/></numFmts>"
        "<fonts><font><b val=\"0\"/><u/><sz val=\"11\"/><name val=\"Calibri\"/></font><font><u val=\"double\"/><b/></font></fonts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\" fontId=\"1\"><alignment/></xf><xf numFmtId=\"300\" fontId=\"9\"/></cellXfs>"
        "<dxfs><dxf><numFmt numFmtId=\"200\" formatCode=\"0%\"/></dxf></dxfs></styleSheet>";
    const QByteArray data = "<row r=\"1\"><c r=\"A1\" s=\"2\"><v>1</v></c><c r=\"B1\" s=\"3\"><v>2</v></c></row>";
    auto doc = readBytes(build(package(workbookXml(1), {sheetXml(data)}, {}, styles)));
    TSmlDataStyleSheet& ss = doc->Model().StyleSheet();
    EXPECT_EQ(formatText(doc->GetItems(0), 0, 0), QStringLiteral("0.000"));
    EXPECT_EQ(formatText(doc->GetItems(0), 1, 0), QStringLiteral("#,##0.0"));
    ASSERT_GE(ss.Fonts.Count(), 2);
    EXPECT_EQ(ss.Fonts.Items(0)->Style() & xfsBold, 0);
    EXPECT_EQ(ss.Fonts.Items(0)->Underline(), xulSingle);
    EXPECT_EQ(ss.Fonts.Items(1)->Underline(), xulDouble);
    EXPECT_EQ(ss.Fonts.Items(1)->Style() & xfsBold, xfsBold);
    EXPECT_EQ(ss.XFs.Items(2)->Alignment.HorizAlignment, chaGeneral);
    EXPECT_EQ(ss.XFs.Items(2)->Alignment.VertAlignment, cvaBottom);
    EXPECT_EQ(ss.XFs.Items(3)->Font, ss.Fonts.Items(0));   // font 9 does not exist: the default
    ASSERT_EQ(ss.DXFs.Count(), 1);
    EXPECT_EQ(ss.DXFs.Items(0)->NumFmt()->FormatText(), QStringLiteral("0%"));
}

TEST(XLSReadXLSX, BinaryWorkbookIsRefused)
{
    std::vector<Entry> e = package(workbookXml(1), {});
    e[1].data.replace("xl/workbook.xml", "xl/workbook.bin");
    e[3].name = "xl/workbook.bin";
    EXPECT_EQ(readError(build(e)), QStringLiteral("The binary workbook format (.xlsb) is not supported"));
}

TEST(XLSReadXLSX, LibreOfficeShapedPartsAndMacroSheets)
{
    // The shape LibreOffice writes: markup-compatibility and x14ac namespaces, many row
    // attributes, shared strings with xml:space. A macro sheet and a dialog sheet of an .xlsm
    // are empty sheets at their positions.
    const QByteArray sst = QByteArray("<sst ") + kMain + " count=\"2\" uniqueCount=\"2\"><si><t xml:space=\"preserve\">  two  blanks </t></si>"
                                                         "<si><t xml:space=\"preserve\">x</t></si></sst>";
    const QByteArray sheet =
        QByteArray("<worksheet ") + kMain +
        " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
        " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
        " xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\" mc:Ignorable=\"x14ac\">"
        "<sheetPr filterMode=\"false\"><pageSetUpPr fitToPage=\"false\"/></sheetPr><dimension ref=\"A1:B2\"/>"
        "<sheetViews><sheetView showFormulas=\"false\" tabSelected=\"true\" zoomScale=\"100\" workbookViewId=\"0\">"
        "<selection pane=\"topLeft\" activeCell=\"A1\" sqref=\"A1\"/></sheetView></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"12.8\" x14ac:dyDescent=\"0.2\"/>"
        "<cols><col collapsed=\"false\" customWidth=\"false\" hidden=\"false\" outlineLevel=\"0\" max=\"1025\" min=\"1\" style=\"0\" width=\"11.52\"/></cols>"
        "<sheetData><row r=\"1\" customFormat=\"false\" ht=\"12.8\" hidden=\"false\" customHeight=\"false\" outlineLevel=\"0\""
        " collapsed=\"false\" spans=\"1:2\" x14ac:dyDescent=\"0.2\"><c r=\"A1\" s=\"0\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"0\" t=\"n\"><v>0.5</v></c></row>"
        "<row r=\"2\" ht=\"30\" customHeight=\"true\" hidden=\"true\"><c r=\"B2\" t=\"s\"><v>1</v></c></row></sheetData>"
        "<printOptions headings=\"false\" gridLines=\"false\"/><pageMargins left=\"0.7875\" right=\"0.7875\" top=\"1.05\" bottom=\"1.05\" header=\"0.7875\" footer=\"0.7875\"/>"
        "<pageSetup paperSize=\"9\" orientation=\"portrait\" useFirstPageNumber=\"true\"/>"
        "<headerFooter differentFirst=\"false\" differentOddEven=\"false\"><oddHeader>&amp;C&amp;A</oddHeader></headerFooter></worksheet>";
    std::vector<Entry> e = package("", {sheet}, sst);
    e[2].data.replace("</Relationships>",
                      "<Relationship Id=\"rId8\" Type=\"http://schemas.microsoft.com/office/2006/relationships/xlMacrosheet\" Target=\"macrosheets/sheet1.xml\"/>"
                      "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/dialogsheet\" Target=\"dialogsheets/sheet1.xml\"/>"
                      "</Relationships>");
    e[3].data = QByteArray("<workbook ") + kMain +
                " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                "<sheet name=\"Macro1\" sheetId=\"2\" r:id=\"rId8\"/><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"
                "<sheet name=\"Dialog1\" sheetId=\"3\" r:id=\"rId9\"/></sheets></workbook>";
    e.push_back({"xl/macrosheets/sheet1.xml", QByteArray("<xm:macrosheet xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"/>")});
    e.push_back({"xl/dialogsheets/sheet1.xml", QByteArray("<dialogsheet ") + kMain + "/>"});
    auto doc = readBytes(build(e));
    ASSERT_EQ(doc->GetCount(), 3);
    EXPECT_EQ(doc->GetItems(0)->GetName(), QStringLiteral("Macro1"));
    EXPECT_EQ(doc->GetItems(0)->GetLastRow(), -1);
    EXPECT_EQ(doc->GetItems(2)->GetName(), QStringLiteral("Dialog1"));
    EXPECT_EQ(doc->GetItems(2)->GetLastRow(), -1);
    TXLSWorksheet* ws = doc->GetItems(1);
    EXPECT_EQ(usedRange(ws), QStringLiteral("A1:B2"));
    checkCells(*doc,
               {
                   {1, "A1", xctString, QStringLiteral("  two  blanks "), QString()},
                   {1, "B1", xctFloat, QStringLiteral("0.5"), QString()},
                   {1, "B2", xctString, QStringLiteral("x"), QString()},
               },
               "libreoffice-shaped");
    TXLSRowHeader h;
    ASSERT_TRUE(ws->Cells().GetRowHeader(1, h));
    EXPECT_EQ(h.Height, 600);
}

namespace {

// Everything the reader stores of a workbook, as text: sheets, used ranges, each cell (kind,
// XF, value as text, formula) and each row header; or the read's error.
QString modelDump(const std::function<std::unique_ptr<TXLSDocument>()>& read)
{
    std::unique_ptr<TXLSDocument> doc;
    try {
        doc = read();
    } catch (const Exception& e) {
        return QStringLiteral("error: ") + e.message();
    }
    QString out;
    for (int s = 0; s < doc->GetCount(); ++s) {
        TXLSWorksheet* ws = doc->GetItems(s);
        out += QStringLiteral("sheet %1 [%2]\n").arg(ws->GetName(), usedRange(ws));
        TXLSCellMMU& cells = ws->Cells();
        cells.BeginRows(0);
        while (cells.CurrentRow() >= 0) {
            TXLSRowHeader h;
            if (cells.GetRowHeader(cells.CurrentRow(), h))
                out += QStringLiteral("row %1 %2 %3 %4 %5\n").arg(cells.CurrentRow()).arg(h.Flags).arg(h.XF).arg(h.OutlineLevel).arg(h.Height);
            while (cells.NextCell()) {
                const TXLSCellHandle& c = cells.CurrentCell();
                const int col = cells.CurrentCol(), row = cells.CurrentRow();
                out += QStringLiteral("%1 k%2 x%3 %4|%5\n")
                           .arg(CellRefText(col, row))
                           .arg(int(c.Kind))
                           .arg(TXLSCellMMU::GetXF(c))
                           .arg(ws->GetAsString(col, row), c.IsFormula() ? TXLSCellMMU::GetFormulaText(c) : QString());
            }
            if (!cells.NextRow())
                break;
        }
    }
    return out;
}

}  // namespace

// Rows of the common shape are read straight from the text, the others by the element parsers:
// both ways give the same model, values and errors, for written workbooks and for sheets of
// every shape at the edge of the quick road (prefixed attributes, blanks between elements,
// references and line ends in values, missing references, bad indexes, formulas among plain
// cells, rows cut by the end of the reading buffer).
TEST(XLSReadXLSX, RowsReadStraightFromTheTextEqualTheElementParsers)
{
    QStringList files;
    for (const char* dir : {"spreadsheet/xlsx", "engine"})
        for (const QString& name : QDir(testenv::dataFile(QLatin1String(dir))).entryList({QStringLiteral("*.xlsx")}))
            files << testenv::dataFile(QLatin1String(dir) + u'/' + name);
    ASSERT_GE(files.size(), 10);
    for (const QString& file : files) {
        QString slow, fast;
        {
            FastRowsSwitch off(false);
            slow = modelDump([&] { return readFile(file); });
        }
        fast = modelDump([&] { return readFile(file); });
        EXPECT_EQ(fast.toStdString(), slow.toStdString()) << file.toStdString();
    }

    const QByteArray sst = QByteArray("<sst ") + kMain + "><si><t>a</t></si><si><t>b</t></si></sst>";
    QByteArray big;
    for (int r = 1; r <= 6000; ++r)
        big += "<row r=\"" + QByteArray::number(r) + "\" spans=\"1:4\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
               QByteArray::number(r * 3) + "</v></c><c r=\"B" + QByteArray::number(r) + "\" t=\"s\"><v>" +
               QByteArray::number(r % 2) + "</v></c><c r=\"C" + QByteArray::number(r) + "\" s=\"0\" t=\"str\"><v>text " +
               QByteArray::number(r) + "</v></c></row>";
    const char* shapes[] = {
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"3\"><c r=\"C3\" t=\"s\"><v>1</v></c><c t=\"b\"><v>1</v></c></row>",
        "<row><c><v>1</v></c><c><v>2</v></c></row><row><c/><c s=\"0\"/><c t=\"s\"/></row><row r=\"0\"><c><v>4</v></c></row>",
        "\n  <row r=\"1\" spans=\"1:2\" x14ac:dyDescent=\"0.25\">\n    <c r=\"A1\">\n      <v>1</v>\n    </c>\n  </row>\n",
        "<row r=\"1\" x15:dy=\"1\"><c r=\"A1\"><v>1</v></c></row>",   // unbound prefix: an error either way
        "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a&amp;b</v></c><c r=\"B1\" t=\"str\"><v>line\r\nend</v></c></row>",
        "<row r=\"1\"><c r=\"A1\" t=\"e\"><v>#N/A</v></c><c r=\"B1\" t=\"d\"><v>2024-02-29T12:00:00</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><v>plain</v></c><c r=\"D1\" t=\"inlineStr\"><is><t>in</t></is></c><c r=\"E1\" t=\"n\"><v></v></c></row>",
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><f>A1*2</f><v>2</v></c><c r=\"B2\"><v>5</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" ref=\"A3:A5\" si=\"0\">A2*2</f><v>4</v></c></row><row r=\"4\"><c r=\"A4\"><v>8</v></c></row>",
        "<row r=\"1\" ht=\"20\" customHeight=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\" s=\"0\" customFormat=\"1\"><c r=\"A2\"><v>2</v></c></row>",
        "<row r=\"1\"><c r=\"A1\" cm=\"1\" vm=\"2\"><v>1</v></c><c r=\"B1\" foo=\"1\"><v>2</v></c></row>",
        "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row><row r=\"1\"><c r=\"A1\"><v>2</v></c></row>",   // rows out of order
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>",
        "<row r=\"1\"><c r=\"A1\" s=\"9\"><v>1</v></c></row>",
        "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>",
        "<row r=\"1048577\"><c><v>1</v></c></row>",
        "<row r=\"1\"><c r=\"A1\" t=\"x\"><v>1</v></c></row>",
        "<row r=\"1\"><c r=\"A1\"><v> 12 </v></c><c r='B1' t='b'><v>true</v></c><c  r=\"C1\"  ><v>3</v></c></row>",
        "<row r=\"1\"><c r=\"A1\"><v>1</v><extLst/></c></row>",
        "<row r=\"1\" xmlns:q=\"urn:q\" q:a=\"1\"><c r=\"A1\"><v>1</v></c></row>",
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>plain</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> sp </t></is></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t></t></is></c><c r=\"D1\" t=\"inlineStr\"><is>\n<t>nl</t>\n</is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><r><t>ri</t></r><r><t>ch</t></r></is></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>a&lt;b</t></is></c></row>"
        "<row r=\"4\"><c r=\"A4\"><is><t>not inline</t></is></c><c r=\"B4\" t=\"inlineStr\"><is><t>is</t></is><v>and v</v></c></row>"
        "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t/></is></c><c r=\"B5\" t=\"inlineStr\"><is><t>\u00e9\u4e2d_x0041_</t></is></c></row>",
    };
    std::vector<QByteArray> sheets;
    for (const char* s : shapes)
        sheets.push_back(QByteArray(s));
    sheets.push_back(big);
    for (const QByteArray& data : sheets) {
        const QByteArray zip = build(package(workbookXml(1), {sheetXml(data)}, sst));
        QString slow, fast;
        {
            FastRowsSwitch off(false);
            slow = modelDump([&] { return readBytes(zip); });
        }
        fast = modelDump([&] { return readBytes(zip); });
        EXPECT_EQ(fast.toStdString(), slow.toStdString()) << data.left(200).toStdString();
    }
}

namespace {

// One line per kept part: target, part name, content type, data size (or "-" without data).
QStringList partLines(const std::vector<TXLSSavedFileData>& parts)
{
    QStringList lines;
    for (const TXLSSavedFileData& p : parts)
        lines << QStringLiteral("%1|%2|%3|%4")
                     .arg(p.Target, p.PartName, p.ContentType, p.HasData() ? QString::number(p.DataSize()) : QStringLiteral("-"));
    return lines;
}

const TXLSSavedFileData* keptPart(const TSmlFileData& fd, const QString& target)
{
    for (const TXLSSavedFileData* p : fd.Parts())
        if (p->Target == target)
            return p;
    return nullptr;
}

// A package source that notes every byte range read from it.
class TRecordingSource : public TXLSMemorySource {
public:
    using TXLSMemorySource::TXLSMemorySource;
    int64_t ReadAt(int64_t offset, char* buffer, int64_t count) const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reads.push_back({offset, count});
        return TXLSMemorySource::ReadAt(offset, buffer, count);
    }
    // Bytes read that lie in [from, from + size).
    int64_t BytesReadIn(int64_t from, int64_t size) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int64_t n = 0;
        for (const auto& [offset, count] : m_reads)
            n += std::max<int64_t>(0, std::min(offset + count, from + size) - std::max(offset, from));
        return n;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::vector<std::pair<int64_t, int64_t>> m_reads;
};

}  // namespace

// The parts the reader does not take are kept where they hang, with their targets as written,
// their places in the package and their content types (an override, else the default of the
// extension); an external hyperlink has no data; calcChain, app.xml and printer settings are
// dropped. The values are those make_fixtures.py (parts_book) writes.
TEST(XLSReadXLSX, UnreadPartsAreKeptWithTheirTargetsAndContentTypes)
{
    auto doc = readFile(fixture("parts.xlsx"));
    ASSERT_EQ(doc->GetCount(), 1);
    EXPECT_EQ(doc->GetItems(0)->GetAsString(0, 3), QStringLiteral("plum"));
    const TSmlFileData& fd = doc->Model().FileData();
    const QString ml = QStringLiteral("application/vnd.openxmlformats-officedocument.");
    EXPECT_EQ(partLines(fd.PackageParts),
              QStringList({QStringLiteral("../media/image1.png|xl/media/image1.png|image/png|73"),
                           QStringLiteral("../charts/chart1.xml|xl/charts/chart1.xml|%1drawingml.chart+xml|1768").arg(ml),
                           QStringLiteral("itemProps1.xml|customXml/itemProps1.xml|%1customXmlProperties+xml|183").arg(ml)}));
    EXPECT_EQ(partLines(fd.WorkbookParts),
              QStringList({QStringLiteral("theme/theme1.xml|xl/theme/theme1.xml|%1theme+xml|6994").arg(ml),
                           QStringLiteral("../customXml/item1.xml|customXml/item1.xml|application/xml|96")}));
    ASSERT_EQ(fd.SheetParts.size(), 1u);
    EXPECT_EQ(partLines(fd.SheetParts[0].Others),
              QStringList({QStringLiteral("https://example.com/parts|||-"),
                           QStringLiteral("../drawings/drawing1.xml|xl/drawings/drawing1.xml|%1drawing+xml|1777").arg(ml),
                           QStringLiteral("../drawings/vmlDrawing1.vml|xl/drawings/vmlDrawing1.vml|%1vmlDrawing|1017").arg(ml),
                           QStringLiteral("../comments1.xml|xl/comments1.xml|%1spreadsheetml.comments+xml|362").arg(ml)}));
    EXPECT_EQ(partLines(fd.SheetParts[0].Tables),
              QStringList({QStringLiteral("../tables/table1.xml|xl/tables/table1.xml|%1spreadsheetml.table+xml|456").arg(ml)}));
    EXPECT_TRUE(fd.SheetParts[0].Others[0].External);

    // The bytes are read when asked, from the file, as often as asked.
    const TXLSSavedFileData* image = keptPart(fd, QStringLiteral("../media/image1.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->RelType, QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"));
    QString failure = QStringLiteral("x");
    const QByteArray png = image->ReadData(&failure);
    EXPECT_TRUE(failure.isEmpty());
    EXPECT_EQ(png.size(), 73);
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(image->ReadData(), png);
    EXPECT_TRUE(keptPart(fd, QStringLiteral("../charts/chart1.xml"))->ReadData().contains("<c:chartSpace"));
    EXPECT_TRUE(keptPart(fd, QStringLiteral("../customXml/item1.xml"))->ReadData().contains("urn:example:prices"));
    EXPECT_TRUE(fd.SheetParts[0].Others[0].ReadData(&failure).isEmpty());
    EXPECT_TRUE(failure.isEmpty());
    EXPECT_FALSE(fd.SheetParts[0].Others[0].OpenData());

    // A read of another workbook forgets them.
    doc->SetFilename(fixture("openpyxl_writeonly.xlsx"));
    doc->Read();
    EXPECT_FALSE(keptPart(doc->Model().FileData(), QStringLiteral("../media/image1.png")));
}

// Nothing of a part the reader does not take is read while the workbook is read: a picture's
// bytes stay in the file. A part that cannot be read (a wrong CRC, deflate data that does not
// decode, a target the package lacks) is left empty, and the rows are read; the parts of a
// worksheet the sheet list does not name are kept with the package's.
TEST(XLSReadXLSX, UnreadPartsAreNotReadAndDamagedOnesAreLeftEmpty)
{
    std::vector<Entry> e = package(workbookXml(1), {sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                              "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>")});
    addDamagedParts(e);
    auto source = std::make_shared<TRecordingSource>(build(e));
    TXLSDocument doc;
    doc.Clear(0);
    doc.Model().BeginRead();
    {
        TXLSReadXLSX reader(&doc.Model());
        reader.Read(source);
    }
    doc.AfterRead();
    ASSERT_EQ(doc.GetCount(), 1);
    EXPECT_EQ(doc.GetItems(0)->GetAsString(0, 1), QStringLiteral("2"));

    const TSmlFileData& fd = doc.Model().FileData();
    const TXLSSavedFileData* crc = keptPart(fd, QStringLiteral("../media/crc.png"));
    const TXLSSavedFileData* deflate = keptPart(fd, QStringLiteral("../media/deflate.png"));
    const TXLSSavedFileData* missing = keptPart(fd, QStringLiteral("../media/missing.png"));
    ASSERT_TRUE(crc && deflate && missing);
    const TXLSZipFile& entry = crc->Data->Entry();
    EXPECT_EQ(source->BytesReadIn(entry.DataOffset, entry.CompressedSize), 0);

    const struct {
        const TXLSSavedFileData* part;
        const char* trap;
        const char* failure;
    } cases[] = {
        {crc, "the CRC shows only once the whole entry is read", "CRC error in ZIP file (ZIP entry xl/media/crc.png)"},
        {deflate, "a stored entry whose headers say deflated", "ZLib decompress error (ZIP entry xl/media/deflate.png)"},
        {missing, "named by its drawing, missing from the archive", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        QString failure;
        EXPECT_TRUE(c.part->ReadData(&failure).isEmpty());
        EXPECT_EQ(failure, QLatin1String(c.failure));
    }
    EXPECT_FALSE(missing->HasData());
    EXPECT_TRUE(missing->ContentType.isEmpty());
    EXPECT_EQ(crc->ContentType, QStringLiteral("image/png"));  // the standard default for png
    EXPECT_GT(source->BytesReadIn(entry.DataOffset, entry.CompressedSize), 0);

    // The worksheet the sheet list does not name is kept with the workbook's parts, its
    // drawing with the package's.
    ASSERT_TRUE(keptPart(fd, QStringLiteral("worksheets/unlisted.xml")));
    EXPECT_EQ(fd.WorkbookParts.back().Target, QStringLiteral("worksheets/unlisted.xml"));
    EXPECT_EQ(fd.PackageParts.back().Target, QStringLiteral("../drawings/drawing2.xml"));
    EXPECT_EQ(fd.SheetParts[0].Others.size(), 2u);  // the drawing and the hyperlink

    // Read through a device, a kept part's data is read from the device while it is open.
    QByteArray zip = build(e);
    QBuffer buffer(&zip);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    buffer.seek(0);
    TXLSDocument viaBuffer;
    viaBuffer.LoadFromStream(buffer);
    EXPECT_EQ(keptPart(viaBuffer.Model().FileData(), QStringLiteral("../drawings/drawing2.xml"))->ReadData().size(),
              e.back().data.size());
}

// The core properties are read as the package opens and the connections part with the
// workbook: each kept as its element tree, with the core properties' texts and dates. Neither
// is then among the kept unread parts. The values are those make_fixtures.py (docprops_book)
// writes.
TEST(XLSReadXLSX, CorePropertiesAndConnectionsAreRead)
{
    auto doc = readFile(fixture("docprops.xlsx"));
    ASSERT_EQ(doc->GetCount(), 1);
    EXPECT_EQ(doc->GetItems(0)->GetAsString(1, 1), QStringLiteral("4"));

    const TSmlCoreProperties& core = doc->Model().FileData().CoreProperties;
    EXPECT_EQ(core.PartName, QStringLiteral("docProps/core.xml"));
    EXPECT_TRUE(core.Failure.isEmpty());
    EXPECT_EQ(core.Title(), QStringLiteral("Quarterly orders"));
    EXPECT_EQ(core.Subject(), QStringLiteral("Orders of Q2"));
    EXPECT_EQ(core.Creator(), QStringLiteral("Ana Lima"));
    EXPECT_EQ(core.LastModifiedBy(), QStringLiteral("Ana Lima"));
    EXPECT_EQ(core.Keywords(), QStringLiteral("orders, q2"));
    EXPECT_EQ(core.Description(), QStringLiteral("Second quarter\nfrom the shop"));
    EXPECT_EQ(core.Category(), QStringLiteral("Sales"));
    EXPECT_EQ(core.ContentStatus(), QStringLiteral("Final"));
    EXPECT_EQ(core.Revision(), QString());
    const QDateTime created(QDate(2024, 5, 17), QTime(9, 30, 5), Qt::UTC);
    EXPECT_EQ(core.Created(), created);
    EXPECT_EQ(core.Modified(), created);
    EXPECT_FALSE(core.LastPrinted().isValid());
    EXPECT_EQ(core.Document.Name, QStringLiteral("cp:coreProperties"));
    const TXLSXmlElement* createdElement = core.Document.Child(u"http://purl.org/dc/terms/", u"created");
    ASSERT_TRUE(createdElement);
    EXPECT_EQ(createdElement->Attribute(u"xsi:type"), QStringLiteral("dcterms:W3CDTF"));

    const TSmlConnections& connections = doc->Model().Workbook().Connections;
    EXPECT_EQ(connections.PartName, QStringLiteral("xl/connections.xml"));
    EXPECT_TRUE(connections.Failure.isEmpty());
    const std::vector<const TXLSXmlElement*> items = connections.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Attribute(u"id"), QStringLiteral("1"));
    EXPECT_EQ(items[0]->Attribute(u"name"), QStringLiteral("Orders DB"));
    EXPECT_EQ(items[0]->Attribute(u"description"), QStringLiteral("Orders & returns"));
    EXPECT_EQ(items[0]->Attribute(u"type"), QStringLiteral("1"));
    ASSERT_EQ(items[0]->Children.size(), 1u);
    EXPECT_EQ(items[0]->Children[0].Name, QStringLiteral("dbPr"));
    EXPECT_EQ(items[0]->Children[0].Attribute(u"connection"), QStringLiteral("DSN=orders;UID=reader;"));
    EXPECT_EQ(items[0]->Children[0].Attribute(u"command"), QStringLiteral("SELECT * FROM orders"));
    EXPECT_EQ(items[1]->Attribute(u"name"), QStringLiteral("prices"));
    const TXLSXmlElement& textPr = items[1]->Children.at(0);
    EXPECT_EQ(textPr.Attribute(u"sourceFile"), QStringLiteral("/data/prices.csv"));
    ASSERT_EQ(textPr.Children.at(0).Children.size(), 2u);
    EXPECT_EQ(textPr.Children[0].Children[1].Attribute(u"type"), QStringLiteral("text"));

    for (const TXLSSavedFileData* p : doc->Model().FileData().Parts())
        EXPECT_TRUE(p->PartName != QLatin1String("docProps/core.xml") && p->PartName != QLatin1String("xl/connections.xml"))
            << p->PartName.toStdString();
    EXPECT_EQ(doc->Errors().WarningCount(), 0);

    // A workbook without either part leaves them empty; so does a read of it with the same
    // document.
    doc->SetFilename(fixture("openpyxl_writeonly.xlsx"));
    doc->Read();
    EXPECT_EQ(doc->Model().FileData().CoreProperties.Creator(), QStringLiteral("openpyxl"));
    EXPECT_FALSE(doc->Model().Workbook().Connections.IsRead());
    EXPECT_TRUE(doc->Model().Workbook().Connections.PartName.isEmpty());
    auto bare = readBytes(build(package(workbookXml(1), {sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")})));
    const TSmlCoreProperties& none = bare->Model().FileData().CoreProperties;
    EXPECT_TRUE(none.PartName.isEmpty() && none.Failure.isEmpty() && !none.IsRead());
    EXPECT_TRUE(none.Title().isEmpty() && none.Creator().isEmpty());
    EXPECT_FALSE(none.Created().isValid());
    EXPECT_FALSE(none.Modified().isValid());
}

TEST(XLSReadXLSX, CorePropertyDatesAreW3cDateTimes)
{
    const QDateTime noon(QDate(2024, 5, 17), QTime(12, 0), Qt::UTC);
    const struct {
        const char* text;
        QDateTime expected;   // invalid: no date
    } cases[] = {
        {"2024-05-17T12:00:00Z", noon},
        {" 2024-05-17T12:00Z ", noon},                                         // blanks around, no seconds
        {"2024-05-17T14:30:00+02:30", noon},                                   // an offset ahead of UTC
        {"2024-05-17T07:00:00-05:00", noon},
        {"2024-05-17T12:00:00", noon},                                         // no zone: UTC
        {"2024-05-17T12:00:00.25Z", noon.addMSecs(250)},
        {"2024-05-17T12:00:00.1239999Z", noon.addMSecs(123)},                  // past the millisecond: cut
        {"2024-05-17", QDateTime(QDate(2024, 5, 17), QTime(0, 0), Qt::UTC)},
        {"2024-05", QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC)},
        {"2024", QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)},
        {"2024-02-30T12:00:00Z", {}},                                          // no such day
        {"2024-05-17T24:00:00Z", {}},
        {"2024-05-17T12:00:00.Z", {}},
        {"2024-05-17 12:00:00Z", {}},                                          // a blank for the T
        {"17/05/2024", {}},
        {"2024-05-17T12:00:00+2", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TSmlCoreProperties::ParseW3cDateTime(QString::fromLatin1(c.text)), c.expected);
    }
}

namespace {

const QByteArray kCoreRel = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
const QByteArray kConnectionsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/connections";
const QByteArray kCoreXml =
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T</dc:title></cp:coreProperties>";
const QByteArray kConnectionsXml = "<connections xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                   "<connection id=\"1\" name=\"c\" type=\"1\"/></connections>";

// A package of one sheet with two rows, with the core properties (core: true) or the
// connections part named by relationships (the targets given) and the entries given, before
// a stored filler.
std::vector<Entry> packageWithPart(bool core, const std::vector<QByteArray>& targets, std::vector<Entry> parts)
{
    std::vector<Entry> e = package(workbookXml(1), {sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                             "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>")});
    QByteArray rels;
    for (size_t i = 0; i < targets.size(); ++i)
        rels += "<Relationship Id=\"rIdP" + QByteArray::number(int(i)) + "\" Type=\"" + (core ? kCoreRel : kConnectionsRel) +
                "\" Target=\"" + targets[i] + "\"" + (targets[i].startsWith("http") ? " TargetMode=\"External\"" : "") + "/>";
    Entry& relsEntry = core ? e[1] : e[2];
    relsEntry.data.replace("</Relationships>", rels + "</Relationships>");
    for (Entry& p : parts)
        e.push_back(std::move(p));
    e.push_back({"filler.bin", QByteArray(70000, 'f'), 0});   // keeps the parts out of the archive's tail
    return e;
}

}  // namespace

// A core-properties or connections part that cannot be read never stops the read: the rows
// are read, the part's tree is left empty and its Failure says why (warning 2002 too), and the
// part stays among the kept unread parts. One larger than such a part may hold is not
// inflated at all.
TEST(XLSReadXLSX, DamagedCorePropertiesOrConnectionsLeaveTheRowsRead)
{
    const QByteArray big = QByteArray(TSmlXmlPart::DocumentPartLimit, ' ');
    QByteArray manyElements = "<connections xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (int i = 0; i < 70000; ++i)
        manyElements += "<a/>";
    manyElements += "</connections>";
    const struct {
        const char* trap;
        std::vector<QByteArray> targets;   // empty: the part is named "p.xml"
        QByteArray data;                   // the entry p.xml; null: none
        uint32_t crcXor;
        const char* failure;               // the start of Failure
    } cases[] = {
        {"not well-formed", {}, "<cp:coreProperties><dc:title>T</cp:coreProperties>", 0, "Syntax error in XML: unbound prefix"},
        {"mismatched tags", {}, "<connections><connection></connections>", 0, "Syntax error in XML: mismatched tag"},
        {"a wrong CRC", {}, "<x/>", 1, "CRC error in ZIP file"},
        {"named, missing from the archive", {}, QByteArray(), 0, "Can not find file "},
        {"larger than such a part may hold", {}, "<x>" + big + "</x>", 0, "The part \""},
        {"more elements than such a part may hold", {}, manyElements, 0, "More than 65536 XML elements"},
        {"a text longer than is kept", {}, "<x>" + QByteArray(TXrdReadXML::TextLimit + 1, 'a') + "</x>", 0,
         "The text of XML element \"x\" is longer than 229376 bytes"},
        {"a DOCTYPE", {}, "<!DOCTYPE x [<!ENTITY a \"b\">]><x>&a;</x>", 0, "Document type declarations are not allowed"},
        {"outside the package", {"http://example.com/core.xml"}, QByteArray(), 0, "The part \"http://example.com/core.xml\" lies outside the package"},
        {"named twice", {"p.xml", "p.xml"}, "<x/>", 0, "OPC: only one item of type "},
    };
    for (const bool core : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(core ? "core properties: " : "connections: ") + c.trap);
            const QByteArray folder = core ? "" : "xl/";
            std::vector<Entry> parts;
            if (!c.data.isNull())
                parts.push_back({folder + "p.xml", c.data, 8, false, 0, -1, c.crcXor});
            const std::vector<Entry> e = packageWithPart(core, c.targets.empty() ? std::vector<QByteArray>{"p.xml"} : c.targets, parts);
            const QByteArray zip = build(e);
            auto source = std::make_shared<TRecordingSource>(zip);
            TXLSDocument doc;
            doc.Clear(0);
            doc.Model().BeginRead();
            {
                TXLSReadXLSX reader(&doc.Model());
                ASSERT_NO_THROW(reader.Read(source));
            }
            doc.AfterRead();
            ASSERT_EQ(doc.GetCount(), 1);
            EXPECT_EQ(doc.GetItems(0)->GetAsString(0, 1), QStringLiteral("2"));
            const TSmlXmlPart& part = core ? static_cast<const TSmlXmlPart&>(doc.Model().FileData().CoreProperties)
                                           : doc.Model().Workbook().Connections;
            EXPECT_FALSE(part.IsRead());
            EXPECT_TRUE(part.Document.Children.empty());
            EXPECT_FALSE(part.Failure.isEmpty());
            EXPECT_TRUE(part.Failure.startsWith(QLatin1String(c.failure))) << part.Failure.toStdString();
            EXPECT_EQ(doc.Errors().WarningCount(), 1);
            if (core) {
                EXPECT_TRUE(doc.Model().FileData().CoreProperties.Title().isEmpty());
            }
            if (c.targets.empty()) {
                // Kept as it lies in the file.
                const TXLSSavedFileData* kept = keptPart(doc.Model().FileData(), QStringLiteral("p.xml"));
                ASSERT_TRUE(kept);
                EXPECT_EQ(kept->PartName, QString::fromLatin1(folder + "p.xml"));
            }
            if (c.data.size() > TSmlXmlPart::DocumentPartLimit) {
                TXLSZipArchive archive;
                archive.OpenRead(std::make_shared<TXLSMemorySource>(zip));
                const auto entryData = archive.EntryData(archive.IndexOf(QString::fromLatin1(folder + "p.xml")));
                const TXLSZipFile& entry = entryData->Entry();
                EXPECT_EQ(source->BytesReadIn(entry.DataOffset, entry.CompressedSize), 0);
            }
        }
    }
}
