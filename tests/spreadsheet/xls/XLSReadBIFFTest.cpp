// The .xls road through the facade: workbooks made by the test-side BIFF and compound-file
// writers, and committed fixtures written by another spreadsheet program with an independent
// dump of each.
#include "platform/LocaleSettings.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "spreadsheet/xls/BIFFBook.h"
#include "spreadsheet/xls/BIFF_Utils.h"
#include "support/BiffBuilder.h"
#include "support/CfbWriter.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace testbiff;

namespace {

QByteArray cfb(const QByteArray& stream, const char* name = "Workbook")
{
    return testcfb::BuildFile({{QString::fromLatin1(name), stream}});
}

class XLSRead : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScopedLocaleSettings locale{LocaleSettings::enUS()};

    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("book.xls"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    std::unique_ptr<TXLSDocument> load(const QByteArray& bytes, const QString& name = QStringLiteral("book.xls"))
    {
        auto doc = std::make_unique<TXLSDocument>();
        doc->SetFilename(write(bytes, name));
        doc->Read();
        return doc;
    }
    // The message of the failed read ("" when it did not fail).
    QString error(const QByteArray& bytes, const QString& name = QStringLiteral("book.xls"))
    {
        TXLSDocument doc;
        doc.SetFilename(write(bytes, name));
        try {
            doc.Read();
        } catch (const Exception& e) {
            return e.message();
        }
        return QString();
    }
};

QString fmtText(const TXLSWorksheet* ws, int col, int row)
{
    return ws->GetAsFmtString(col, row);
}

// Column A of each sheet, its rows joined by commas.
QStringList columnA(const TXLSDocument& doc)
{
    QStringList out;
    for (int i = 0; i < doc.GetCount(); ++i) {
        QStringList column;
        for (int row = 0; row <= doc.GetItems(i)->GetLastRow(); ++row)
            column << doc.GetItems(i)->GetAsString(0, row);
        out << column.join(u',');
    }
    return out;
}

// Shared strings of 8-bit characters as the SST record holds them.
QByteArray sstStrings(std::initializer_list<const char*> list)
{
    QByteArray b;
    for (const char* t : list)
        b += u16(unsigned(strlen(t))) + u8(0) + t;
    return b;
}

// One sheet "S" with the given cell records.
QByteArray oneSheet(const QByteArray& cells, const QByteArray& globals = {}, int biff = 8)
{
    return cfb(Workbook({{QStringLiteral("S"), cells}}, globals, biff), biff == 8 ? "Workbook" : "Book");
}

TEST_F(XLSRead, CellRecordsOfABIFF8Sheet)
{
    Stream g;
    g.format(170, QStringLiteral("yyyy-mm-dd"));
    g.xf(0, 170);  // XF 21
    g.xf(0, 10);   // XF 22: 0.00%
    g.sst({QStringLiteral("first"), QString::fromUtf8("zweite Straße €"), QString()});
    Stream s;
    s.dimensions(0, 4, 0, 6);
    s.labelSst(0, 0, 0).labelSst(0, 1, 1).labelSst(0, 2, 2);
    s.number(1, 0, 45366, 21).number(1, 1, 0.125, 22).rk(1, 2, 15).rk(1, 3, uint32_t(-7 << 2) | 2);
    s.rec(0x00BD, u16(2) + u16(1) + u16(15) + u32(6) + u16(22) + u32(1072693249u) + u16(3));  // MULRK B3:C3
    s.rec(0x00BE, u16(3) + u16(0) + u16(15) + u16(15) + u16(15) + u16(2));                    // MULBLANK A4:C4
    s.boolErr(3, 3, 1, false).boolErr(3, 4, 0x2A, true).label(3, 5, QString::fromUtf8("Привет"));
    auto doc = load(cfb(Workbook({{QStringLiteral("Cells"), s.bytes}}, g.bytes)));
    EXPECT_EQ(doc->GetVersion(), xvExcel97);
    ASSERT_EQ(doc->GetCount(), 1);
    const TXLSWorksheet* ws = doc->GetItems(0);
    EXPECT_EQ(ws->GetName(), "Cells");
    EXPECT_EQ(ws->GetLastRow(), 3);
    EXPECT_EQ(ws->GetLastCol(), 5);
    struct C {
        int col, row;
        TXLSCellType type;
        const char* fmt;
    };
    for (const C& c : {C{0, 0, xctString, "first"}, C{1, 0, xctString, "zweite Straße €"}, C{2, 0, xctString, ""},
                       C{0, 1, xctFloat, "2024-03-15"}, C{1, 1, xctFloat, "12.50%"}, C{2, 1, xctFloat, "0.03"},
                       C{3, 1, xctFloat, "-7"}, C{1, 2, xctFloat, "1"}, C{2, 2, xctFloat, "1.00%"},
                       C{0, 3, xctBlank, ""}, C{2, 3, xctBlank, ""}, C{3, 3, xctBoolean, "TRUE"},
                       C{4, 3, xctError, "#N/A"}, C{5, 3, xctString, "Привет"}}) {
        EXPECT_EQ(ws->GetCellType(c.col, c.row), c.type) << c.col << "," << c.row;
        EXPECT_EQ(fmtText(ws, c.col, c.row), QString::fromUtf8(c.fmt)) << c.col << "," << c.row;
    }
    EXPECT_EQ(ws->GetCellType(3, 2), xctNone);
}

TEST_F(XLSRead, FormulaResults)
{
    const QByteArray ptgInt = u8(0x1E) + u16(2);  // =2
    auto formula = [&](unsigned row, unsigned col, const QByteArray& result, const QByteArray& tokens, unsigned flags = 0) {
        return u16(0x0006) + u16(unsigned(22 + tokens.size())) + u16(row) + u16(col) + u16(15) + result + u16(flags) +
               u32(0) + u16(unsigned(tokens.size())) + tokens;
    };
    auto special = [](uint8_t kind, uint8_t value) { return u8(kind) + u8(0) + u8(value) + u8(0) + u8(0) + u8(0) + u16(0xFFFF); };
    Stream s;
    s.raw(formula(0, 0, f64(4.5), ptgInt));
    s.raw(formula(0, 1, special(0, 0), ptgInt)).rec(0x0207, str16(QStringLiteral("text")));
    s.raw(formula(0, 2, special(0, 0), ptgInt));  // string result without STRING: not stored
    s.raw(formula(0, 3, special(1, 1), ptgInt));
    s.raw(formula(0, 4, special(2, 0x07), ptgInt));
    s.raw(formula(0, 5, special(3, 0), ptgInt));
    s.raw(formula(0, 6, f64(7), {}));  // no tokens: the cached number is kept
    // A shared formula over B2:B3 whose first cell has a string result.
    const QByteArray exp = u8(0x01) + u16(1) + u16(1);
    s.raw(formula(1, 1, special(0, 0), exp, 0x0008));
    s.rec(0x00BC, u16(1) + u16(2) + u8(1) + u8(1) + u16(0) + u16(unsigned(ptgInt.size())) + ptgInt);
    s.rec(0x0207, str16(QStringLiteral("shared")));
    s.raw(formula(2, 1, f64(3), exp, 0x0008));
    // An array formula over D3:E3: the anchor with its ARRAY record, then a member.
    const QByteArray self = u8(0x01) + u16(2) + u16(3);
    s.raw(formula(2, 3, f64(10), self)).rec(0x0221, u16(2) + u16(2) + u8(3) + u8(4) + u16(0) + u32(0) + u16(3) + ptgInt);
    s.raw(formula(2, 4, f64(11), self));
    auto doc = load(oneSheet(s.bytes));
    const TXLSWorksheet* ws = doc->GetItems(0);
    TXLSCellHandle anchor, member;
    ASSERT_TRUE(ws->Cells().FindCell(3, 2, anchor));
    ASSERT_TRUE(ws->Cells().FindCell(4, 2, member));
    EXPECT_EQ(TXLSCellMMU::GetFormulaType(anchor), xcftArray);
    EXPECT_EQ(TXLSCellMMU::GetFormulaType(member), xcftArrayChild97);
    struct C {
        int col, row;
        TXLSCellType type;
        const char* text;
    };
    for (const C& c : {C{0, 0, xctFloatFormula, "4.5"}, C{1, 0, xctStringFormula, "text"}, C{2, 0, xctNone, ""},
                       C{3, 0, xctBooleanFormula, "TRUE"}, C{4, 0, xctErrorFormula, "#DIV/0!"},
                       C{5, 0, xctStringFormula, ""}, C{6, 0, xctFloatFormula, "7"},
                       C{1, 1, xctStringFormula, "shared"}, C{1, 2, xctFloatFormula, "3"},
                       C{3, 2, xctFloatFormula, "10"}, C{4, 2, xctFloatFormula, "11"}}) {
        EXPECT_EQ(ws->GetCellType(c.col, c.row), c.type) << c.col << "," << c.row;
        EXPECT_EQ(ws->GetAsString(c.col, c.row), QString::fromUtf8(c.text)) << c.col << "," << c.row;
    }

    // A shared formula whose range does not hold the cell, and a SHRFMLA where the STRING
    // of a string result belongs.
    Stream bad;
    bad.raw(formula(5, 5, f64(1), u8(0x01) + u16(9) + u16(9), 0x0008));
    EXPECT_TRUE(error(oneSheet(bad.bytes)).endsWith("\nFixup error in shared formula at C=5,R=5 (J10)")) << error(oneSheet(bad.bytes)).toStdString();
    Stream bad2;
    bad2.raw(formula(0, 0, special(0, 0), ptgInt)).rec(0x00BC, QByteArray(12, '\0'));
    EXPECT_TRUE(error(oneSheet(bad2.bytes)).endsWith("\nUnxepected SHRFMLA"));
}

// The text result of a formula longer than one record goes on in CONTINUE records, each
// beginning with the width of its characters, as shared strings do.
TEST_F(XLSRead, FormulaTextResultInContinueRecords)
{
    const QByteArray ptgStr = u8(0x17) + u8(1) + u8(0) + "x";
    auto formula = [&](unsigned row) {
        return u16(0x0006) + u16(unsigned(22 + ptgStr.size())) + u16(row) + u16(0) + u16(15) + u8(0) + QByteArray(5, '\0') +
               u16(0xFFFF) + u16(0) + u32(0) + u16(unsigned(ptgStr.size())) + ptgStr;
    };
    auto wide = [](const QString& t) {
        QByteArray b;
        for (QChar ch : t)
            b += u16(ch.unicode());
        return b;
    };
    const QString longText = QString(8000, u'a') + QString(3000, u'b');  // past one record of 8224 bytes
    const QString mixed = QStringLiteral("start ") + QString::fromUtf8("und Straße €");
    struct Case {
        const char* label;
        QByteArray string;                  // the STRING record's body
        std::vector<QByteArray> continues;  // the CONTINUE records after it
        QString text;
    };
    const std::vector<Case> cases = {
        {"8-bit", u16(11000) + u8(0) + QByteArray(8000, 'a') + QByteArray(221, 'b'), {u8(0) + QByteArray(2779, 'b')}, longText},
        {"8-bit, then UTF-16", u16(unsigned(mixed.size())) + u8(0) + "start ", {u8(1) + wide(mixed.mid(6))}, mixed},
        {"UTF-16 in three records, one empty", u16(unsigned(mixed.size())) + u8(1) + wide(mixed.left(3)),
         {u8(1) + wide(mixed.mid(3, 5)), {}, u8(1) + wide(mixed.mid(8))}, mixed},
        {"the width byte in the CONTINUE", u16(3), {u8(0) + "abc"}, QStringLiteral("abc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Stream s;
        s.raw(formula(0)).rec(0x0207, c.string);
        for (const QByteArray& b : c.continues)
            s.rec(0x003C, b);
        s.number(1, 0, 5);
        auto doc = load(oneSheet(s.bytes));
        const TXLSWorksheet* ws = doc->GetItems(0);
        EXPECT_EQ(ws->GetCellType(0, 0), xctStringFormula);
        EXPECT_EQ(ws->GetAsString(0, 0), c.text);
        EXPECT_EQ(fmtText(ws, 0, 1), "5");
    }
    // The CONTINUE records end before the characters do.
    Stream cut;
    cut.raw(formula(0)).rec(0x0207, u16(10) + u8(0) + "abc").rec(0x003C, u8(0) + "de");
    EXPECT_TRUE(error(oneSheet(cut.bytes)).endsWith("\nString of 10 characters does not fit in the 7 bytes of its record and its CONTINUE records"))
        << error(oneSheet(cut.bytes)).toStdString();
}

TEST_F(XLSRead, SheetsAndSubstreams)
{
    // Worksheet, chart sheet, worksheet with an embedded chart, a custom-view block, and
    // cell records before the first worksheet.
    Stream s;
    s.bof(0x0005).defaultStyles();
    s.number(0, 0, 99);  // no sheet yet: ignored
    s.boundSheet(QStringLiteral("Sheet4")).boundSheet(QStringLiteral("Chart"), 2).boundSheet(QStringLiteral("Data"));
    s.eof();
    s.bof(0x0010).dimensions(0, 1, 0, 1).number(0, 0, 1).eof();
    s.bof(0x0020).number(0, 0, 5).eof();
    s.bof(0x0010).dimensions(0, 2, 0, 1).number(0, 0, 2);
    s.bof(0x0020).rec(0x1001, u16(0)).eof();  // embedded chart
    s.rec(0x01AA, QByteArray(10, '\0')).number(5, 5, 666).rec(0x01AB, {});
    s.number(1, 0, 3).eof();
    s.bof(0x0010).number(0, 0, 4).eof();  // beyond the last sheet entry: not read
    auto doc = load(cfb(s.bytes));
    ASSERT_EQ(doc->GetCount(), 2);
    EXPECT_EQ(doc->GetItems(0)->GetName(), "Sheet4");
    EXPECT_EQ(doc->GetItems(1)->GetName(), "Data");
    EXPECT_EQ(doc->GetItems(0)->GetAsString(0, 0), "1");
    EXPECT_EQ(doc->GetItems(1)->GetAsString(0, 0), "2");
    EXPECT_EQ(doc->GetItems(1)->GetAsString(0, 1), "3");
    EXPECT_EQ(doc->GetItems(1)->GetCellType(5, 5), xctNone);
    EXPECT_EQ(doc->GetItems(1)->GetLastRow(), 1);

    // A macro sheet between two worksheets: an empty sheet at its place, the rest reads.
    Stream m;
    m.bof(0x0005).defaultStyles();
    m.boundSheet(QStringLiteral("One")).boundSheet(QStringLiteral("Macro1"), 1).boundSheet(QStringLiteral("Two"));
    m.eof();
    m.bof(0x0010).number(0, 0, 1).eof();
    m.bof(0x0040).number(0, 0, 9).eof();
    m.bof(0x0010).number(0, 0, 2).eof();
    auto macro = load(cfb(m.bytes));
    ASSERT_EQ(macro->GetCount(), 3);
    EXPECT_EQ(macro->GetItems(1)->GetName(), "Macro1");
    EXPECT_EQ(macro->GetItems(1)->GetLastRow(), -1);
    EXPECT_EQ(macro->GetItems(2)->GetAsString(0, 0), "2");

    // Names that differ only in letter case.
    const QString dup = error(cfb(Workbook({{QStringLiteral("data"), {}}, {QStringLiteral("DATA"), {}}})));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Error on reading record # \\d+, 0809 Offs: [0-9A-F]{8}\r\nSheet name \"DATA\" allready exists$"))
                    .match(dup)
                    .hasMatch())
        << dup.toStdString();

    // DIMENSIONS 0,0,0,0 and no cells: no rows.
    Stream e;
    e.dimensions(0, 0, 0, 0);
    auto empty = load(oneSheet(e.bytes));
    EXPECT_EQ(empty->GetItems(0)->GetLastRow(), -1);
    EXPECT_EQ(empty->GetItems(0)->GetLastCol(), -1);

    // DIMENSIONS with row numbers past any sheet is only a wrong hint: the cells still load.
    for (const unsigned rows : {0x80000000u, 0xFFFFFFFFu}) {
        Stream d;
        d.dimensions(rows, rows, 0, 1).number(2, 0, 7);
        auto wild = load(oneSheet(d.bytes));
        EXPECT_EQ(wild->GetItems(0)->GetLastRow(), 2) << rows;
        EXPECT_EQ(wild->GetItems(0)->GetAsString(0, 2), "7") << rows;
    }
}

// A chart embedded in a sheet is a substream of its own (BOF ... EOF) among the sheet's
// records; chart records whose id ends in 0x09 begin nothing. The rest of the sheet and the
// sheets after it read, whether the sheets are found by their BOUNDSHEET offsets or in order.
TEST_F(XLSRead, EmbeddedChartInsideASheet)
{
    Stream chart;
    chart.bof(0x0020).rec(0x1033, {}).rec(0x1009, u16(0)).rec(0x1009, u16(1)).rec(0x1034, {}).eof();
    Stream first;
    first.number(0, 0, 1).raw(chart.bytes).number(1, 0, 2);
    Stream second;
    second.number(0, 0, 3).number(4, 1, 4);
    const QByteArray byOffset = Workbook({{QStringLiteral("One"), first.bytes}, {QStringLiteral("Two"), second.bytes}});
    Stream inOrder;  // offsets left 0
    inOrder.bof(0x0005).defaultStyles().boundSheet(QStringLiteral("One")).boundSheet(QStringLiteral("Two")).eof();
    inOrder.bof(0x0010).raw(first.bytes).eof().bof(0x0010).raw(second.bytes).eof();
    for (const QByteArray& wb : {byOffset, inOrder.bytes}) {
        auto doc = load(cfb(wb));
        ASSERT_EQ(doc->GetCount(), 2);
        EXPECT_EQ(doc->GetItems(0)->GetAsString(0, 1), "2");
        EXPECT_EQ(doc->GetItems(1)->GetName(), "Two");
        EXPECT_EQ(doc->GetItems(1)->GetAsString(0, 0), "3");
        EXPECT_EQ(doc->GetItems(1)->GetAsString(1, 4), "4");
    }
}

// A substream embedded in a sheet without its own EOF (a chart cut short by its writer) ends at
// the sheet's EOF, and the sheet's rows after the chart's start cannot be told from the chart's
// records: the read fails naming the sheet, whether the sheets are read from their offsets or
// in order, and in the last sheet; never a sheet cut short without a word. So does a chart
// sheet that takes in the sheets after it. Substreams that end with their EOFs (one after the
// other, nested, or with the sheet's rows after them) read as before.
TEST_F(XLSRead, SubstreamWithoutItsEOFFailsTheRead)
{
    // The substreams of a workbook (BOUNDSHEET type, name, the records after the BOF), each
    // found at its offset or (offsets 0) in order.
    using Sub = std::tuple<uint8_t, QString, QByteArray>;
    const auto book = [](const std::vector<Sub>& subs, bool offsets) {
        Stream s;
        s.bof(0x0005).defaultStyles();
        std::vector<qsizetype> at;
        for (const auto& [type, name, body] : subs) {
            at.push_back(s.bytes.size() + 4);
            s.boundSheet(name, type);
        }
        s.eof();
        for (size_t i = 0; i < subs.size(); ++i) {
            if (offsets)
                s.bytes.replace(at[i], 4, u32(unsigned(s.bytes.size())));
            s.bof(std::get<0>(subs[i]) == 2 ? 0x0020 : 0x0010).raw(std::get<2>(subs[i]));
        }
        return s.bytes;
    };
    const QByteArray chartRecords = Stream().rec(0x1002, QByteArray(16, '\0')).rec(0x1002, QByteArray(16, '\0')).bytes;
    const QByteArray chart = Stream().bof(0x0020).raw(chartRecords).eof().bytes;
    const QByteArray cutChart = Stream().bof(0x0020).raw(chartRecords).bytes;
    const QByteArray nested = Stream().bof(0x0020).raw(chart).raw(chartRecords).eof().bytes;
    const QByteArray head = Stream().number(0, 0, 1).number(1, 0, 2).bytes, tail = Stream().number(2, 0, 3).number(3, 0, 4).bytes;
    const QByteArray eof = Stream().eof().bytes;
    const QByteArray two = Stream().number(0, 0, 5).eof().bytes;
    const QString swallowed = QStringLiteral("Sheet \"One\" ends inside the chart embedded in it: the chart or the sheet lacks its "
                                             "EOF record, so the sheet's rows after the chart's start cannot be told from the chart's records");
    struct Case {
        const char* trap;
        QByteArray workbook;
        QString error;          // empty: the workbook reads, its data sheets' column A as want
        QStringList want;
    };
    const std::vector<Case> cases = {
        {"a chart without its EOF, sheets read by offset", book({{0, "One", head + cutChart + tail + eof}, {0, "Two", two}}, true), swallowed, {}},
        {"a chart without its EOF, sheets read in order", book({{0, "One", head + cutChart + tail + eof}, {0, "Two", two}}, false), swallowed, {}},
        {"a chart without its EOF in the only sheet", book({{0, "One", head + cutChart + tail + eof}}, true), swallowed, {}},
        {"a chart without its EOF in the only sheet, the stream padded with zeros",
         book({{0, "One", head + cutChart + tail + eof}}, true) + QByteArray(4096, '\0'), swallowed, {}},
        {"a chart without its EOF and a sheet without its", book({{0, "One", head + cutChart + tail}, {0, "Two", two}}, true), swallowed, {}},
        {"a chart ending right before the next sheet, one of the two EOFs missing",
         book({{0, "One", head + chart}, {0, "Two", two}}, true), swallowed, {}},
        {"a chart sheet without its EOF taking in the sheet after it, in order",
         book({{2, "Chart", chartRecords}, {0, "Two", two}}, false),
         QStringLiteral("The substream of sheet \"Chart\" lacks its EOF record: the sheets after it lie inside it and cannot be read"), {}},
        {"a chart sheet without its EOF, sheets read by offset", book({{2, "Chart", chartRecords}, {0, "Two", two}}, true), {}, {"5"}},
        {"a chart sheet without its EOF at the end", book({{0, "One", head + eof}, {2, "Chart", chartRecords}}, false), {}, {"1,2"}},
        {"two charts with their EOFs one after the other", book({{0, "One", head + chart + chart + tail + eof}, {0, "Two", two}}, false), {},
         {"1,2,3,4", "5"}},
        {"nested charts with their EOFs", book({{0, "One", head + nested + tail + eof}, {0, "Two", two}}, true), {}, {"1,2,3,4", "5"}},
        {"a chart with its EOF, rows after it, the sheet without its EOF", book({{0, "One", head + chart + tail}, {0, "Two", two}}, true),
         {}, {"1,2,3,4", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        const QString e = error(cfb(c.workbook));
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^Error on reading record # \\d+, [0-9A-F]{4} Offs: [0-9A-F]{8}\r\n") +
                                           QRegularExpression::escape(c.error) + u'$')
                            .match(e)
                            .hasMatch())
                << e.toStdString();
            continue;
        }
        ASSERT_TRUE(e.isEmpty()) << e.toStdString();
        EXPECT_EQ(columnA(*load(cfb(c.workbook))), c.want);
    }
}

// Each sheet is read from the stream position its BOUNDSHEET gives: sheets stored in another
// order than they are listed get their own names and cells, and a sheet that lacks its EOF
// does not swallow the next one. Positions that point at no sheet's BOF leave the order of the
// BOFs in the stream, as before.
TEST_F(XLSRead, SheetsReadFromTheirOffsets)
{
    const auto book = [](const std::vector<QString>& listed, const std::vector<QByteArray>& stored,
                         const std::vector<int>& storedAs, bool offsets) {
        Stream s;
        s.bof(0x0005).defaultStyles();
        std::vector<qsizetype> at;
        for (const QString& name : listed) {
            at.push_back(s.bytes.size() + 4);
            s.boundSheet(name);
        }
        s.eof();
        for (size_t i = 0; i < stored.size(); ++i) {
            if (offsets)
                s.bytes.replace(at[size_t(storedAs[i])], 4, u32(unsigned(s.bytes.size())));
            s.bof(0x0010).raw(stored[i]);
        }
        return s.bytes;
    };
    const QByteArray a = Stream().number(0, 0, 1).eof().bytes, b = Stream().number(0, 0, 2).eof().bytes;
    // Listed A then B, stored B then A.
    auto swapped = load(cfb(book({"A", "B"}, {b, a}, {1, 0}, true)));
    EXPECT_EQ(swapped->GetItems(0)->GetName(), "A");
    EXPECT_EQ(swapped->GetItems(0)->GetAsString(0, 0), "1");
    EXPECT_EQ(swapped->GetItems(1)->GetAsString(0, 0), "2");
    // The first sheet ends without its EOF, right before the second.
    const QByteArray noEOF = Stream().number(0, 0, 1).bytes;
    auto cut = load(cfb(book({"A", "B"}, {noEOF, b}, {0, 1}, true)));
    EXPECT_EQ(cut->GetItems(0)->GetAsString(0, 0), "1");
    EXPECT_EQ(cut->GetItems(1)->GetAsString(0, 0), "2");
    // No offsets: the order of the BOFs.
    auto inOrder = load(cfb(book({"A", "B"}, {b, a}, {1, 0}, false)));
    EXPECT_EQ(inOrder->GetItems(0)->GetAsString(0, 0), "2");
}

// A sheet offset that lies inside another sheet's substream (at a chart embedded in it, in
// the middle or at the end of its rows, at a chart inside such a chart, or inside one of its
// records where the bytes spell a BOF) is a wrong offset: the sheets are read in the order of
// their BOFs, each whole, never the sheet that holds it cut there.
TEST_F(XLSRead, SheetOffsetInsideAnotherSheet)
{
    struct Piece {
        QByteArray bytes;
        int bofAt = 0;  // where the BOF the offset names lies in it
    };
    const QByteArray chartBytes =
        Stream().bof(0x0020).rec(0x1002, QByteArray(16, '\0')).rec(0x1003, QByteArray(8, '\0')).eof().bytes;
    const Piece chart{chartBytes};
    const Piece nested{Stream().bof(0x0020).raw(chartBytes).rec(0x1002, QByteArray(16, '\0')).eof().bytes, 20};
    // A cell whose text is a worksheet's BOF record.
    const Piece spelled{Stream().label(4, 1, QString::fromLatin1(Stream().bof(0x0010).bytes)).bytes, 13};
    struct Sheet {
        uint8_t type;    // BOUNDSHEET type: 0 worksheet (rows in column A), 2 chart sheet
        int pieceAfter;  // rows before the piece inside it; -1: none
        Piece piece;
    };
    struct Case {
        const char* trap;
        std::vector<Sheet> sheets;
        int wrong;   // the entry whose offset names the piece
        QStringList want;  // column A of each worksheet
    };
    const auto rows = [](int first) {
        QStringList r;
        for (int v = first; v < first + 10; ++v)
            r << QString::number(v);
        return r.join(u',');
    };
    const std::vector<Case> cases = {
        {"two sheets, the second's offset at a chart in the middle of the first", {{0, 4, chart}, {0, -1, {}}}, 1, {rows(1), rows(11)}},
        {"two sheets, the second's offset at a chart at the end of the first", {{0, 10, chart}, {0, -1, {}}}, 1, {rows(1), rows(11)}},
        {"two sheets, the first's offset at a chart in the middle of the second", {{0, -1, {}}, {0, 4, chart}}, 0, {rows(1), rows(11)}},
        {"three sheets, the third's offset at a chart in the middle of the second",
         {{0, -1, {}}, {0, 4, chart}, {0, -1, {}}}, 2, {rows(1), rows(11), rows(21)}},
        {"three sheets, the third's offset at a chart at the end of the second",
         {{0, -1, {}}, {0, 10, chart}, {0, -1, {}}}, 2, {rows(1), rows(11), rows(21)}},
        {"a chart sheet's offset at a chart in the middle of the sheet before it",
         {{0, 4, chart}, {2, -1, {}}, {0, -1, {}}}, 1, {rows(1), rows(21)}},
        {"the third's offset at a chart inside the chart sheet before it", {{0, -1, {}}, {2, 1, chart}, {0, -1, {}}}, 2,
         {rows(1), rows(21)}},
        {"the second's offset at a chart nested in a chart of the first", {{0, 4, nested}, {0, -1, {}}}, 1, {rows(1), rows(11)}},
        {"the second's offset inside a cell of the first whose text spells a BOF", {{0, 4, spelled}, {0, -1, {}}}, 1,
         {rows(1), rows(11)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        Stream s;
        s.bof(0x0005).defaultStyles();
        std::vector<qsizetype> entry, own, piece;
        for (size_t i = 0; i < c.sheets.size(); ++i) {
            entry.push_back(s.bytes.size() + 4);
            s.boundSheet(QStringLiteral("S%1").arg(i + 1), c.sheets[i].type);
        }
        s.eof();
        for (size_t i = 0; i < c.sheets.size(); ++i) {
            const Sheet& sh = c.sheets[i];
            own.push_back(s.bytes.size());
            piece.push_back(-1);
            s.bof(sh.type == 2 ? 0x0020 : 0x0010);
            const int records = sh.type == 2 ? 1 : 10;  // a chart sheet: one chart record
            for (int r = 0; r <= records; ++r) {
                if (r == sh.pieceAfter) {
                    piece.back() = s.bytes.size() + sh.piece.bofAt;
                    s.raw(sh.piece.bytes);
                }
                if (r < records && sh.type == 2)
                    s.rec(0x1002, QByteArray(16, '\0'));
                else if (r < records)
                    s.number(unsigned(r), 0, 10 * int(i) + r + 1);
            }
            s.eof();
        }
        const qsizetype target = *std::max_element(piece.begin(), piece.end());
        for (size_t i = 0; i < c.sheets.size(); ++i)
            s.bytes.replace(entry[i], 4, u32(unsigned(int(i) == c.wrong ? target : own[i])));
        const QString e = error(cfb(s.bytes));
        EXPECT_TRUE(e.isEmpty()) << e.toStdString();
        if (!e.isEmpty())
            continue;
        EXPECT_EQ(columnA(*load(cfb(s.bytes))).join(QStringLiteral(" | ")).toStdString(),
                  c.want.join(QStringLiteral(" | ")).toStdString());
    }
}

// The version is the first BOF's: BIFF8 records in a stream named "Book" (or "BOOK") read as
// BIFF8, sheet names without their flag byte (empty records of id 0, which that writer leaves
// among them, are filler); BIFF5 records in a "Workbook" stream as BIFF5. A NUL in a sheet
// name is dropped.
TEST_F(XLSRead, VersionOfTheFirstBOF)
{
    const QByteArray biff8 =
        Workbook({{QStringLiteral("viaggi.rpt"), Stream().rec(0x0000, {}).label(0, 0, QStringLiteral("Data di stampa:")).bytes}});
    for (const char* name : {"Book", "BOOK"}) {
        auto doc = load(cfb(biff8, name));
        EXPECT_EQ(doc->GetItems(0)->GetName(), "viaggi.rpt") << name;
        EXPECT_EQ(doc->GetItems(0)->GetAsString(0, 0), "Data di stampa:") << name;
    }
    const QByteArray biff5 = Workbook({{QStringLiteral("Foglio"), Stream(5).label(0, 0, QStringLiteral("abc")).bytes}}, {}, 5);
    auto five = load(cfb(biff5, "Workbook"));
    EXPECT_EQ(five->GetItems(0)->GetName(), "Foglio");
    EXPECT_EQ(five->GetItems(0)->GetAsString(0, 0), "abc");

    auto nul = load(cfb(Workbook({{QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), {}}})));
    EXPECT_EQ(nul->GetItems(0)->GetName(), "ab");
}

TEST_F(XLSRead, ContainerSheetNames)
{
    TXLSDocument doc;
    TBIFFBook book(&doc.Model());
    ASSERT_EQ(book.Sheets().Count(), 1);
    EXPECT_EQ(book.GetSheet(0)->Name(), "Sheet1");
    TSheet* a = book.Sheets().Add();
    TSheet* b = book.Sheets().Add();
    EXPECT_EQ(b->Name(), "Sheet3");
    a->SetName(QStringLiteral("Sheet3"));  // b still has its default name: no collision
    a->SetName(QStringLiteral("sheet3"));  // the own name in other case keeps the old case
    EXPECT_EQ(a->Name(), "Sheet3");
    TSheet* c = book.Sheets().Add();
    try {
        c->SetName(QStringLiteral("SHEET3"));
        ADD_FAILURE();
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.message(), "Sheet name \"SHEET3\" allready exists");
    }
}

// The SST record and its CONTINUE records, split at chosen points.
TEST_F(XLSRead, SharedStringsAcrossContinueRecords)
{
    QByteArray sst = u32(7) + u32(7);
    sst += u16(3) + u8(0) + "one";                 // fits
    sst += u16(10) + u8(0) + "abcd";                // 4 of 10 8-bit characters
    QByteArray c1 = u8(0) + "efghij";               // flag 0: 6 more 8-bit
    c1 += u16(10) + u8(0) + "ABCD";                 // again, continued as UTF-16
    QByteArray c2 = u8(1);
    for (QChar ch : QString::fromUtf8("EFGHИЙ"))
        c2 += u16(ch.unicode());
    c2 += u16(5) + u8(0x08) + u16(2) + "rich!" + u16(0) + u16(5);  // rich, runs split
    QByteArray c3 = u16(3) + u16(0);
    c3 += u16(4) + u8(0x05) + u32(3);                // UTF-16 with phonetic data split
    for (QChar ch : QString::fromUtf8("日本語!"))
        c3 += u16(ch.unicode());
    c3 += "ph";
    QByteArray c4 = "o";
    c4 += u16(2) + u8(0) + "ok";                     // string starts a record: no flag byte
    c4 += u16(0) + u8(1);                            // empty UTF-16 string
    Stream g;
    for (int i = 0; i < 6; ++i)
        g.font();
    g.rec(0x00FC, sst).rec(0x003C, c1).rec(0x003C, c2).rec(0x003C, c3).rec(0x003C, c4);
    Stream s;
    for (unsigned i = 0; i < 7; ++i)
        s.labelSst(0, i, i);
    auto doc = load(oneSheet(s.bytes, g.bytes));
    const TXLSWorksheet* ws = doc->GetItems(0);
    const char* want[] = {"one", "abcdefghij", "ABCDEFGHИЙ", "rich!", "日本語!", "ok", ""};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ws->GetAsString(i, 0), QString::fromUtf8(want[i])) << i;
    TSmlDataSST& table = doc->Model().SST();
    EXPECT_EQ(table.CharSize(1), 1);
    EXPECT_EQ(table.CharSize(2), 2);
    ASSERT_TRUE(table.IsRich(3));
    const auto runs = table.GetItemRuns(3);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].Index, 3);
    // Font index 5 is the sixth file font: the placeholder for index 4 keeps k at item k + 1.
    EXPECT_EQ(runs[0].Font, doc->Model().StyleSheet().Fonts.Find(6));
    EXPECT_EQ(runs[1].Font, doc->Model().StyleSheet().Fonts.Find(1));

    struct Bad {
        const char* label;
        QByteArray stream;
        const char* message;
    };
    const std::vector<Bad> bad = {
        {"string type", Stream().rec(0x00FC, u32(1) + u32(1) + u16(1) + u8(0x02) + "a").bytes,
         "STT: Unhandled string type in Read (02)"},
        {"split flag", Stream().rec(0x00FC, u32(1) + u32(1) + u16(3) + u8(0) + "a").rec(0x003C, u8(3) + "bc").bytes,
         "SST split error: unicode part in compressed string."},
    };
    for (const Bad& b : bad) {
        const QString msg = error(oneSheet({}, b.stream));
        EXPECT_TRUE(msg.startsWith("Error on reading record # ") && msg.endsWith(QStringLiteral("\r\n") + QString::fromUtf8(b.message)))
            << b.label << ": " << msg.toStdString();
    }
}

// A table whose declared count is wrong reads the strings its records hold; a cell that points
// past them is a faulty cell of its own, and the workbook reads.
TEST_F(XLSRead, SharedStringTableWithAWrongCount)
{
    struct Case {
        const char* label;
        QByteArray globals;
        const char* texts[4];  // cells A1:D1 pointing at strings 0-3 ("!" a faulty cell)
        int held;              // strings the table ends with
    };
    const std::vector<Case> cases = {
        {"more declared than held", Stream().rec(0x00FC, u32(9) + u32(9) + sstStrings({"one", "two"})).bytes,
         {"one", "two", "!", "!"}, 2},
        {"more declared, a CONTINUE between", Stream().rec(0x00FC, u32(9) + u32(9) + sstStrings({"one"})).rec(0x003C, sstStrings({"two", "three"})).bytes,
         {"one", "two", "three", "!"}, 3},
        {"a string past the declared count cut by the end of the records", Stream().rec(0x00FC, u32(2) + u32(2) + sstStrings({"one", "two"}) + u16(30) + u8(0) + "abc").rec(0x0099, "x").bytes,
         {"one", "two", "!", "!"}, 2},
        {"0 declared", Stream().rec(0x00FC, u32(0) + u32(0) + sstStrings({"one", "two"})).rec(0x003C, sstStrings({"three", "four"})).bytes,
         {"one", "two", "three", "four"}, 4},
        {"fewer declared than held", Stream().rec(0x00FC, u32(1) + u32(1) + sstStrings({"one", "two", "three"})).bytes,
         {"one", "two", "three", "!"}, 3},
        {"bytes past the declared count that are no string", Stream().rec(0x00FC, u32(1) + u32(1) + sstStrings({"one"}) + u16(1) + u8(0x02) + "x").bytes,
         {"one", "!", "!", "!"}, 1},
        {"no strings at all", Stream().rec(0x00FC, u32(2) + u32(2)).bytes, {"!", "!", "!", "!"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Stream s;
        s.dimensions(0, 2, 0, 4);
        for (unsigned i = 0; i < 4; ++i)
            s.labelSst(0, i, i);
        s.number(1, 0, 7);
        auto doc = load(oneSheet(s.bytes, c.globals));
        const TXLSWorksheet* ws = doc->GetItems(0);
        EXPECT_EQ(doc->Model().SST().Count(), c.held);
        for (int i = 0; i < 4; ++i) {
            const QString want = QString::fromUtf8(c.texts[i]);
            if (want == "!") {
                EXPECT_EQ(ws->GetCellFault(i, 0), QStringLiteral("shared string %1 is not in the workbook's shared-string table (sheet \"S\", cell %2)")
                                                      .arg(i)
                                                      .arg(QChar(u'A' + i) + QStringLiteral("1")));
                EXPECT_EQ(fmtText(ws, i, 0), QString());
            } else {
                EXPECT_EQ(ws->GetCellFault(i, 0), QString()) << i;
                EXPECT_EQ(fmtText(ws, i, 0), want) << i;
            }
        }
        EXPECT_EQ(fmtText(ws, 0, 1), "7");
    }

    // A string the declared count holds, cut by the end of the records, is an error of the
    // record (never a table that reads on without it).
    const QString cut = error(oneSheet({}, Stream().rec(0x00FC, u32(3) + u32(3) + sstStrings({"one", "two"}) + u16(30) + u8(0) + "abc").rec(0x0099, "x").bytes));
    EXPECT_TRUE(cut.startsWith("Error on reading record # ") && cut.contains(" 00FC Offs: ") &&
                cut.endsWith("\nShared string 2 of 30 characters is cut short: the records end after 3 of them"))
        << cut.toStdString();
}

// The texts of LABEL cells join the table after the SST's own strings; a cell that points past
// the SST's strings names none of them, whatever the sheet the LABEL cells are on.
TEST_F(XLSRead, LabelTextsAreNoSharedStrings)
{
    for (const unsigned declared : {1000u, 0u}) {
        SCOPED_TRACE(declared);
        const QByteArray sst = Stream().rec(0x00FC, u32(declared) + u32(declared) + sstStrings({"alpha", "beta", "gamma"})).bytes;
        Stream labels;
        labels.label(0, 0, QStringLiteral("SECRET-A")).label(0, 1, QStringLiteral("SECRET-B"));
        Stream data;
        data.label(0, 0, QStringLiteral("id")).label(0, 1, QStringLiteral("v"));
        const unsigned index[] = {0, 3, 4, 2};
        for (unsigned r = 1; r <= 4; ++r)
            data.number(r, 0, r).labelSst(r, 1, index[r - 1]);
        auto doc = load(cfb(Workbook({{QStringLiteral("Labels"), labels.bytes}, {QStringLiteral("Data"), data.bytes}}, sst)));
        const TXLSWorksheet* ws = doc->GetItems(1);
        EXPECT_EQ(fmtText(ws, 1, 1), "alpha");
        EXPECT_EQ(fmtText(ws, 1, 4), "gamma");
        for (const int r : {2, 3}) {
            EXPECT_EQ(fmtText(ws, 1, r), QString()) << r;
            EXPECT_EQ(ws->GetCellFault(1, r), QStringLiteral("shared string %1 is not in the workbook's shared-string table (sheet \"Data\", cell B%2)")
                                                  .arg(index[r - 1])
                                                  .arg(r + 1));
        }
        EXPECT_EQ(fmtText(ws, 0, 0), "id");
    }
}

// An empty CONTINUE record inside a string's characters is passed over: the characters go on in
// the next record, with or without a width byte of their own.
TEST_F(XLSRead, EmptyContinueRecordInsideAString)
{
    auto wide = [](const QString& t) {
        QByteArray b;
        for (QChar ch : t)
            b += u16(ch.unicode());
        return b;
    };
    const QByteArray tail = u16(2) + u8(0) + "ok";  // the string after
    struct Case {
        const char* label;
        QByteArray sst;
        std::vector<QByteArray> continues;
        const char* first;
    };
    const std::vector<Case> cases = {
        {"empty, then the width", u16(6) + u8(0) + "abc", {{}, u8(0) + "def" + tail}, "abcdef"},
        {"the width alone, then again", u16(6) + u8(1) + wide(QStringLiteral("abc")), {u8(1), u8(1) + wide(QStringLiteral("def")) + tail}, "abcdef"},
        {"empty, no width after", u16(6) + u8(0) + "abc", {{}, QByteArray("def") + tail}, "abcdef"},
        {"empty, no width after, UTF-16", u16(4) + u8(1) + wide(QString::fromUtf8("ЖЖ")), {{}, wide(QString::fromUtf8("ЁЁ")) + tail}, "ЖЖЁЁ"},
        {"the width alone, no width after", u16(4) + u8(1) + wide(QString::fromUtf8("ЖЖ")), {u8(1), wide(QString::fromUtf8("ЁЁ")) + tail}, "ЖЖЁЁ"},
        {"the width alone, 8-bit after UTF-16", u16(4) + u8(1) + wide(QString::fromUtf8("ЖЖ")), {u8(0), QByteArray("ab") + tail}, "ЖЖab"},
        // A writer that leaves a byte of a character at the end of a record after an empty one:
        // the characters go on in the next record, with their width.
        {"empty, then a byte left at the end", u16(6) + u8(1) + wide(QStringLiteral("abc")),
         {{}, u8(1) + wide(QStringLiteral("d")) + u8(0), u8(1) + wide(QStringLiteral("ef")) + tail}, "abcdef"},
    };
    for (const Case& c : cases) {
        for (const unsigned declared : {2u, 0u}) {
            SCOPED_TRACE(std::string(c.label) + ", " + std::to_string(declared) + " declared");
            Stream g;
            g.rec(0x00FC, u32(declared) + u32(declared) + c.sst);
            for (const QByteArray& b : c.continues)
                g.rec(0x003C, b);
            Stream s;
            s.labelSst(0, 0, 0).labelSst(0, 1, 1);
            const QString err = error(oneSheet(s.bytes, g.bytes));
            ASSERT_EQ(err, QString()) << err.toStdString();
            auto doc = load(oneSheet(s.bytes, g.bytes));
            EXPECT_EQ(fmtText(doc->GetItems(0), 0, 0), QString::fromUtf8(c.first));
            EXPECT_EQ(fmtText(doc->GetItems(0), 1, 0), "ok");
            EXPECT_EQ(doc->Model().SST().Count(), 2);
        }
    }
}

// A FORMAT record one character short of its text keeps the characters it holds (8-bit, a
// UTF-16 character cut in half, BIFF5); shorter still is an error (MalformedRecordsAreErrors).
TEST_F(XLSRead, FormatRecordOneCharacterShort)
{
    struct Case {
        const char* label;
        int biff;
        QByteArray body;
    };
    QByteArray wide;
    for (QChar ch : QStringLiteral("yyyy-mm-dd"))
        wide += u16(ch.unicode());
    const std::vector<Case> cases = {
        {"8-bit", 8, u16(170) + u16(10) + u8(0) + "yyyy-mm-d"},
        {"UTF-16, half a character", 8, u16(170) + u16(10) + u8(1) + wide.left(19)},
        {"UTF-16, a whole character", 8, u16(170) + u16(10) + u8(1) + wide.left(18)},
        {"BIFF5", 5, u16(170) + u8(10) + "yyyy-mm-d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Stream g(c.biff);
        g.rec(0x041E, c.body).xf(0, 170);  // XF 21
        Stream s(c.biff);
        s.number(0, 0, 45364, 21);
        auto doc = load(oneSheet(s.bytes, g.bytes, c.biff));
        EXPECT_EQ(doc->Model().StyleSheet().NumFmts.Find(170)->FormatText(), "yyyy-mm-d");
        if (c.biff == 8)
            EXPECT_EQ(fmtText(doc->GetItems(0), 0, 0), "2024-03-13");
    }
}

TEST_F(XLSRead, FormatsFontsPaletteAndDates)
{
    Stream g;
    g.format(50, QStringLiteral("0.0\" kg\""));   // gnumeric writes ids from 50
    g.format(164, QStringLiteral("dd/mm/yyyy"));
    g.format(3, QStringLiteral("#,##0.0"));          // a built-in id replaced
    g.xf(0, 50).xf(0, 164);                          // XF 21, 22
    QByteArray pal = u16(60);
    for (int i = 0; i < 60; ++i)
        pal += u32(0x00010203u * unsigned(i));
    g.rec(0x0092, pal);
    g.dateMode(true);
    Stream s;
    s.number(0, 0, 12.25, 21).number(0, 1, 0, 22);
    auto doc = load(oneSheet(s.bytes, g.bytes));
    const TXLSWorksheet* ws = doc->GetItems(0);
    EXPECT_EQ(fmtText(ws, 0, 0), "12.3 kg");
    EXPECT_EQ(fmtText(ws, 1, 0), "01/01/1904");
    EXPECT_TRUE(doc->Model().Date1904());
    EXPECT_EQ(doc->Model().StyleSheet().NumFmts.Find(3)->FormatText(), "#,##0.0");
    const TSmlDataStyleSheet& ss = doc->Model().StyleSheet();
    EXPECT_EQ(ss.Palette.Entry(8 + 57), 0x00010203u * 57u);
    EXPECT_EQ(ss.IndexColorObjs.Count(), 66);
    EXPECT_EQ(ss.Fonts.Count(), 7);  // default, 5 file fonts and the placeholder at index 5
}

// A time under the built-in format 20 shows "h:mm" as the spreadsheet application shows it,
// whether the XF names the id alone or the file also writes a FORMAT record for it, in BIFF8
// and BIFF5 alike.
TEST_F(XLSRead, TimeUnderBuiltinFormat20)
{
    for (int biff : {8, 5}) {
        Stream g(biff);
        g.xf(0, 20);                                      // XF 21: the id alone
        g.format(20, QStringLiteral("h:mm")).xf(0, 20);   // XF 22: a FORMAT record too (some writers)
        g.xf(0, 21);                                      // XF 23: h:mm:ss, its neighbour
        Stream s(biff);
        s.number(0, 0, 11.0 / 24, 21).number(0, 1, 45000 + 23.5 / 24, 22).number(0, 2, 11.0 / 24, 23);
        auto doc = load(oneSheet(s.bytes, g.bytes, biff));
        const TXLSWorksheet* ws = doc->GetItems(0);
        EXPECT_EQ(fmtText(ws, 0, 0), "11:00") << "BIFF" << biff;
        EXPECT_EQ(fmtText(ws, 1, 0), "23:30") << "BIFF" << biff;
        EXPECT_EQ(fmtText(ws, 2, 0), "11:00:00") << "BIFF" << biff;
    }
}

TEST_F(XLSRead, BIFF5CodePageAndDates)
{
    // A "Book" stream: 8-bit text by the workbook's code page, XFs with their formats.
    Stream g(5);
    g.format(164, QStringLiteral("yyyy-mm-dd"));
    g.xf(0, 164);  // XF 21
    Stream s(5);
    s.rec(0x0204, u16(0) + u16(0) + u16(15) + u16(5) + QByteArray("\x80 5 \xE4", 5));
    s.number(1, 0, 45366, 21);
    // A rich-text cell: the text with its formatting runs after it.
    s.rec(0x00D6, u16(2) + u16(0) + u16(15) + u16(4) + "bold" + u8(1) + u8(0) + u8(2));
    auto doc = load(oneSheet(s.bytes, Stream(5).codePage(1252).bytes + g.bytes, 5));
    EXPECT_EQ(doc->GetVersion(), xvExcel97);
    const TXLSWorksheet* ws = doc->GetItems(0);
    EXPECT_EQ(ws->GetAsString(0, 0), QString::fromUtf8("€ 5 ä"));
    EXPECT_EQ(fmtText(ws, 0, 1), "2024-03-15");
    EXPECT_EQ(ws->GetAsString(0, 2), "bold");

    Stream cyr(5);
    cyr.boundSheet(QString());
    QByteArray wb = Stream(5).bof(5).codePage(1251).bytes;
    wb += Stream(5).rec(0x0085, u32(0) + u8(0) + u8(0) + u8(3) + QByteArray("\xC8\xEC\xFF", 3)).eof().bytes;
    wb += Stream(5).bof(0x10).rec(0x0204, u16(0) + u16(0) + u16(15) + u16(2) + QByteArray("\xC0\xE1", 2)).eof().bytes;
    auto doc2 = load(cfb(wb, "Book"));
    EXPECT_EQ(doc2->GetItems(0)->GetName(), QString::fromUtf8("Имя"));
    EXPECT_EQ(doc2->GetItems(0)->GetAsString(0, 0), QString::fromUtf8("Аб"));
}

// 8-bit text (BIFF5) is in the code page the CODEPAGE record names, whichever: Windows, DOS
// or Mac. Without one, in the code page the fonts' character set names when they agree on one;
// fonts of different sets leave Windows-1252. A byte the code page does not define (or a
// character the end of the text cuts short) is no character: a cell holding one is invalid
// (its row is rejected naming the byte and the code page), never a character it does not
// hold; a sheet name shows U+FFFD for it.
TEST_F(XLSRead, BIFF5TextInItsCodePage)
{
    struct Case {
        const char* label;
        int codePage;  // -1: no CODEPAGE record
        std::vector<unsigned> charsets;
        QByteArray text, name;
        const char *wantText, *wantName;
        const char* fault = nullptr;  // the reason of the cell's fault
    };
    const std::vector<Case> cases = {
        {"Mac Central European", 10029, {0}, QByteArray::fromHex("fc61646f776e6fe68d"), QByteArray::fromHex("80726b75737a31"),
         "Ładowność", "Ärkusz1"},
        {"Mac Greek", 10006, {0}, QByteArray::fromHex("dff2e1"), "S", "Ώρα", "S"},
        {"DOS Arabic", 720, {0}, QByteArray::fromHex("ace8a99f"), "S", "شكرا", "S"},
        {"Windows Cyrillic", 1251, {0}, QByteArray::fromHex("c0e1"), QByteArray::fromHex("c8ecff"), "Аб", "Имя"},
        {"no CODEPAGE, Russian fonts", -1, {204}, QByteArray::fromHex("d3ede8e2e5f0f1e0ebfcedfbe9"), QByteArray::fromHex("cbe8f1f231"),
         "Универсальный", "Лист1"},
        {"no CODEPAGE, Russian and default-set fonts", -1, {204, 1}, QByteArray::fromHex("c0e1"), "S", "Аб", "S"},
        {"no CODEPAGE, fonts of two sets", -1, {204, 0}, QByteArray::fromHex("c0e1"), "S", "Àá", "S"},
        {"CODEPAGE before the fonts' set", 1252, {204}, QByteArray::fromHex("c0e1"), "S", "Àá", "S"},
        {"Shift-JIS cut inside a character", 932, {0}, "ab\x81", "S", "ab\uFFFD", "S",
         "byte 0x81 of the text is no character in code page 932"},
        {"UTF-8 cut inside a character", 65001, {0}, "bad\xC3", "S", "bad\uFFFD", "S",
         "byte 0xC3 of the text is no character in code page 65001"},
        {"a byte ISO 8859-8 does not define", 28598, {0}, "\xE0\xA1", "S", "א\uFFFD", "S",
         "byte 0xA1 of the text is no character in code page 28598"},
        {"a byte Mac Thai does not define, in the sheet name", 10021, {0}, "\xA1", "S\xFC", "ก", "S\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Stream w(5);
        w.bof(0x0005);
        if (c.codePage >= 0)
            w.codePage(unsigned(c.codePage));
        w.defaultStyles(c.charsets[0]);
        for (size_t i = 1; i < c.charsets.size(); ++i)
            w.font(QStringLiteral("Arial"), 200, c.charsets[i]);
        w.rec(0x0085, u32(0) + u8(0) + u8(0) + u8(unsigned(c.name.size())) + c.name).eof();
        w.bof(0x0010).rec(0x0204, u16(0) + u16(0) + u16(15) + u16(unsigned(c.text.size())) + c.text).eof();
        auto doc = load(cfb(w.bytes, "Book"));
        EXPECT_EQ(doc->GetItems(0)->GetName(), QString::fromUtf8(c.wantName));
        EXPECT_EQ(doc->GetItems(0)->GetAsString(0, 0), QString::fromUtf8(c.wantText));
        EXPECT_EQ(doc->GetItems(0)->GetCellFault(0, 0),
                  c.fault ? QString::fromUtf8(c.fault) + QStringLiteral(" (sheet \"%1\", cell A1)").arg(QString::fromUtf8(c.wantName)) : QString());
    }
    // The text result of a formula (a STRING record) alike.
    Stream w(5);
    w.bof(0x0005).codePage(932).defaultStyles().rec(0x0085, u32(0) + u8(0) + u8(0) + u8(1) + "S").eof();
    w.bof(0x0010).rec(0x0006, u16(0) + u16(0) + u16(15) + u8(0) + QByteArray(5, '\0') + u16(0xFFFF) + u16(0) + u32(0) + u16(0));
    w.rec(0x0207, u16(3) + "x\x81\x7F").eof();
    auto doc = load(cfb(w.bytes, "Book"));
    EXPECT_EQ(doc->GetItems(0)->GetCellFault(0, 0), QStringLiteral("byte 0x81 of the text is no character in code page 932 (sheet \"S\", cell A1)"));
}

TEST_F(XLSRead, PlainBIFFFiles)
{
    // A BIFF4 worksheet: one sheet "Sheet1" with its cells, formats from the BIFF4 table.
    Stream b4(4);
    b4.rec(0x0409, u16(0) + u16(0x10) + u16(0));
    b4.rec(0x0231, u16(200) + u16(0) + u16(0x7FFF) + u8(5) + "Arial");
    b4.rec(0x041E, u16(0) + u8(7) + "General");
    b4.rec(0x0443, u8(0) + u8(0) + QByteArray(10, '\0'));   // XF 0
    b4.rec(0x0443, u8(0) + u8(18) + QByteArray(10, '\0'));  // XF 1: yyyy/mm/dd
    b4.rec(0x0203, u16(0) + u16(0) + u16(1) + f64(45366));
    b4.rec(0x027E, u16(1) + u16(1) + u16(0) + u32(6));
    b4.rec(0x0204, u16(2) + u16(0) + u16(0) + u16(3) + "abc");
    b4.rec(0x0406, u16(3) + u16(0) + u16(0) + f64(8.5) + u16(0) + u16(3) + u8(0x1E) + u16(8));  // =8 (cached 8.5)
    b4.rec(0x0406, u16(3) + u16(1) + u16(0) + u8(0) + QByteArray(5, '\0') + u16(0xFFFF) + u16(0) + u16(0));
    b4.rec(0x0207, u16(2) + "hi");
    b4.eof();
    auto doc = load(b4.bytes);
    ASSERT_EQ(doc->GetCount(), 1);
    const TXLSWorksheet* ws = doc->GetItems(0);
    EXPECT_EQ(ws->GetName(), "Sheet1");
    EXPECT_EQ(fmtText(ws, 0, 0), "2024/03/15");
    EXPECT_EQ(ws->GetAsString(1, 1), "1");
    EXPECT_EQ(ws->GetAsString(0, 2), "abc");
    EXPECT_EQ(ws->GetAsString(0, 3), "8.5");
    EXPECT_EQ(ws->GetAsString(1, 3), "hi");
    EXPECT_EQ(ws->GetLastRow(), 3);

    // A BIFF4 FORMAT record one character short keeps what it holds, as later versions do.
    Stream cut(4);
    cut.rec(0x0409, u16(0) + u16(0x10) + u16(0));
    cut.rec(0x041E, u16(0) + u8(10) + "yyyy-mm-d");
    cut.rec(0x0443, u8(0) + u8(0) + QByteArray(10, '\0'));  // XF 0: the format just read
    cut.rec(0x0203, u16(0) + u16(0) + u16(0) + f64(45364));
    cut.eof();
    EXPECT_EQ(fmtText(load(cut.bytes)->GetItems(0), 0, 0), "2024-03-13");

    EXPECT_EQ(error(u16(0x0009) + u16(4) + u16(2) + u16(0x10)),
              "The file is an Excel 2.1 (BIFF2) worksheet, which cannot be read");
    EXPECT_EQ(error(u16(0x0209) + u16(6) + u16(0) + u16(0x10) + u16(0)),
              "The file is an Excel 3.0 (BIFF3) worksheet, which cannot be read");
    EXPECT_EQ(error(u16(0x0409) + u16(6) + u16(0) + u16(0x100) + u16(0)), "BIFF4 Workbook unhandled");

    // Some writers start a BIFF2-4 file with the BOF id of BIFF5-8 and name the old version in
    // its body: the file is named by that version, as the others are.
    const struct {
        const char* trap;
        unsigned version, type;
        const char* message;
    } early[] = {
        {"BIFF2 written as version 0", 0x0000, 0x10, "The file is an Excel 2.1 (BIFF2) worksheet, which cannot be read"},
        {"BIFF2", 0x0200, 0x10, "The file is an Excel 2.1 (BIFF2) worksheet, which cannot be read"},
        {"BIFF3", 0x0300, 0x10, "The file is an Excel 3.0 (BIFF3) worksheet, which cannot be read"},
        {"BIFF3 macro sheet", 0x0300, 0x40, "The file is an Excel 3.0 (BIFF3) worksheet, which cannot be read"},
        {"unknown sub-stream type", 0x0300, 0x1234, "The file is not an Excel workbook"},
        {"BIFF8 outside a compound file", 0x0600, 0x10, "The file is not an Excel workbook"},
    };
    for (const auto& c : early)
        EXPECT_EQ(error(u16(0x0809) + u16(8) + u16(c.version) + u16(c.type) + u32(0) + u16(0x000A) + u16(0)), c.message) << c.trap;
    // A BIFF4 worksheet that starts so reads as the others do.
    QByteArray b4early = b4.bytes;
    b4early.replace(0, 10, u16(0x0809) + u16(6) + u16(0x0400) + u16(0x10) + u16(0));
    auto early4 = load(b4early);
    EXPECT_EQ(fmtText(early4->GetItems(0), 0, 0), "2024/03/15");
    EXPECT_EQ(early4->GetItems(0)->GetAsString(0, 2), "abc");
}

TEST_F(XLSRead, RoadByContent)
{
    const QByteArray xls = oneSheet(Stream().number(0, 0, 5).bytes);
    for (const char* name : {"a.XLS", "a.xlm", "a.xlsx", "a.xlsm", "noext"}) {
        auto doc = load(xls, QString::fromLatin1(name));
        EXPECT_EQ(doc->GetVersion(), xvExcel97) << name;
        EXPECT_EQ(doc->GetItems(0)->GetAsString(0, 0), "5") << name;
    }
    // A zip package named .xls goes to the .xlsx reader.
    QFile zip(testenv::dataFile(QStringLiteral("spreadsheet/xlsx/openpyxl_basic.xlsx")));
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    auto x = load(zip.readAll(), QStringLiteral("renamed.xls"));
    EXPECT_EQ(x->GetVersion(), xvExcel2007);
    EXPECT_GE(x->GetCount(), 1);

    for (const char* name : {"export.xls", "export.csv"}) {
        EXPECT_EQ(error("<html><body><table><tr><td>1</td></tr></table></body></html>", QString::fromLatin1(name)),
                  "The file is not an Excel workbook") << name;
        EXPECT_EQ(error("a;b;c\n1;2;3\n", QString::fromLatin1(name)), "The file is not an Excel workbook") << name;
    }
    // A compound file without a workbook, and an encrypted .xlsx package.
    EXPECT_EQ(error(testcfb::BuildFile({{QStringLiteral("Other"), QByteArray(100, 'x')}})), "The file is not an Excel workbook");
    EXPECT_EQ(error(testcfb::BuildFile({{QStringLiteral("EncryptedInfo"), QByteArray(100, 'x')},
                                        {QStringLiteral("EncryptedPackage"), QByteArray(5000, 'x')}}),
                    QStringLiteral("secret.xlsx")),
              "E1002: Unknown type of encryption");
    // Agile and standard encryption are named with what to do; extensible encryption stays unknown.
    const auto package = [](const QByteArray& info) {
        return testcfb::BuildFile({{QStringLiteral("EncryptionInfo"), info}, {QStringLiteral("EncryptedPackage"), QByteArray(5000, 'x')}});
    };
    const QString named = QStringLiteral("E1002: Unknown type of encryption. The workbook is encrypted with a password (%1), "
                                         "which this program cannot read; save it without a password and import again.");
    const QByteArray agileXml("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><encryption/>");
    EXPECT_EQ(error(package(u16(4) + u16(4) + u32(0x40) + agileXml), QStringLiteral("secret.xlsx")), named.arg("agile encryption"));
    EXPECT_EQ(error(package(u16(3) + u16(2) + u32(0x24) + QByteArray(200, 's')), QStringLiteral("secret.xlsx")),
              named.arg("standard encryption"));
    EXPECT_EQ(error(package(u16(4) + u16(2) + u32(0x24) + QByteArray(200, 's')), QStringLiteral("secret.xlsx")),
              named.arg("standard encryption"));
    EXPECT_EQ(error(package(u16(4) + u16(3) + u32(0x04) + QByteArray(200, 'e')), QStringLiteral("secret.xlsx")),
              "E1002: Unknown type of encryption");
    TXLSDocument missing;
    missing.SetFilename(dir.filePath(QStringLiteral("none.xls")));
    EXPECT_THROW(missing.Read(), EFOpenError);
}

// Bytes this process has read through read() and its kind so far (/proc/self/io).
qint64 BytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A large file that is no workbook is refused by its first bytes, and a compound file is read
// by its sectors, whatever the name: neither is read whole (a sparse file of 256 MiB costs no
// disk; reading it whole would show in the bytes read).
TEST_F(XLSRead, LargeFilesAreNotReadWhole)
{
    constexpr qint64 kLarge = qint64(256) << 20;
    constexpr qint64 kFew = qint64(1) << 20;
    const auto large = [&](const QByteArray& head, const QString& name) {
        const QString path = write(head, name);
        QFile f(path);
        EXPECT_TRUE(f.resize(kLarge));
        return path;
    };
    const struct {
        const char* trap;
        QByteArray head;
    } refused[] = {
        {"zeros", QByteArray(8, '\0')},
        {"an HTML page", "<html><body>Please log in</body></html>"},
        {"a gzip body", QByteArray::fromHex("1f8b0800000000000003")},
    };
    for (const auto& c : refused) {
        for (const char* name : {"big.xls", "big.XLS", "big.xlsx", "big"}) {
            SCOPED_TRACE(std::string(c.trap) + " named " + name);
            TXLSDocument doc;
            doc.SetFilename(large(c.head, QString::fromLatin1(name)));
            const qint64 before = BytesReadSoFar();
            try {
                doc.Read();
                ADD_FAILURE() << "read";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), QStringLiteral("The file is not an Excel workbook"));
            }
            EXPECT_LT(BytesReadSoFar() - before, kFew);
        }
    }
    // A workbook followed by 256 MiB its sectors do not use.
    const QByteArray xls = oneSheet(Stream().number(0, 0, 5).bytes);
    for (const char* name : {"tail.xls", "tail.xlsx", "tail"}) {
        SCOPED_TRACE(name);
        TXLSDocument doc;
        doc.SetFilename(large(xls, QString::fromLatin1(name)));
        const qint64 before = BytesReadSoFar();
        ASSERT_NO_THROW(doc.Read());
        EXPECT_EQ(doc.GetItems(0)->GetAsString(0, 0), "5");
        EXPECT_LT(BytesReadSoFar() - before, kFew);
    }
}

// The encrypted twin of a workbook reads to the same texts; other encryptions and other
// passwords give the numbered errors inside the record-error text.
TEST_F(XLSRead, Encryption)
{
    Stream g;
    QStringList strings;
    for (int i = 0; i < 400; ++i)
        strings << QStringLiteral("string number %1 %2").arg(i).arg(QString(i % 50, QChar(u'x')));
    g.sst(strings);
    g.format(170, QStringLiteral("0.000"));
    g.xf(0, 170);
    Stream s;
    s.dimensions(0, 400, 0, 3);
    for (unsigned r = 0; r < 400; ++r)
        s.labelSst(r, 0, r).number(r, 1, r * 1.5, 21).rk(r, 2, (r << 2) | 2);
    const QByteArray plain = Workbook({{QStringLiteral("Secret"), s.bytes}}, g.bytes);
    auto a = load(cfb(plain));
    auto b = load(cfb(Encrypt(plain, DefaultPassword())), QStringLiteral("enc.xls"));
    const TXLSWorksheet* wa = a->GetItems(0);
    const TXLSWorksheet* wb = b->GetItems(0);
    ASSERT_EQ(wb->GetLastRow(), 399);
    for (int r = 0; r < 400; ++r)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(fmtText(wb, c, r), fmtText(wa, c, r)) << c << "," << r;
    EXPECT_EQ(fmtText(wb, 1, 399), "598.500");

    // FILEPASS sits after the 16-byte BOF body: record # 1, offset 4 + 16 + 4 + 54 = 0x4E.
    const QString prefix = QStringLiteral("Error on reading record # 1, 002F Offs: 0000004E\r\n");
    EXPECT_EQ(error(cfb(Encrypt(plain, QStringLiteral("other")))),
              prefix + "E1003: File is encrypted, password missing. If you think the file is unencrypted, try \"VelvetSweatshop\". "
                       "The workbook needs a password to open, which this program cannot take; save it without a password and import again.");
    {
        TXLSDocument doc;
        doc.SetFilename(write(cfb(Encrypt(plain, QStringLiteral("other")))));
        doc.Model().Password = QStringLiteral("wrong");
        try {
            doc.Read();
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), prefix + "E1004: File is encrypted, password is wrong.");
        }
        doc.Model().Password = QStringLiteral("other");
        doc.Read();
        EXPECT_EQ(doc.GetItems(0)->GetAsString(0, 399), "string number 399 " + QString(399 % 50, QChar(u'x')));
    }
    // XOR obfuscation and CryptoAPI RC4 (version 4.2).
    QByteArray enc = Encrypt(plain, DefaultPassword());
    QByteArray xorType = enc;
    xorType[24] = 0;
    QByteArray cryptoApi = enc;
    cryptoApi[26] = 4;
    cryptoApi[28] = 2;
    EXPECT_EQ(error(cfb(xorType)), prefix + "E1002: Unknown type of encryption. The workbook is encrypted with a password "
                                            "(XOR obfuscation), which this program cannot read; save it without a password "
                                            "and import again.");
    EXPECT_EQ(error(cfb(cryptoApi)), prefix + "E1002: Unknown type of encryption. The workbook is encrypted with a password "
                                              "(RC4 CryptoAPI encryption), which this program cannot read; save it without a "
                                              "password and import again.");
}

// Every FILEPASS the reader cannot open ends the read with the encryption error, whatever
// its variant and wherever the sheet list stands: never a workbook read as if it were clear
// (an encrypted sheet list decodes to no sheets, which would read as one empty sheet).
TEST_F(XLSRead, EncryptedWorkbooksItCannotOpenAreRefused)
{
    // Globals laid out as the spreadsheet application writes them, FILEPASS ahead of them.
    Stream g;
    g.rec(0x00E1, u16(1200)).rec(0x00C1, u16(0)).rec(0x00E2, {}).rec(0x005C, QByteArray(112, ' '));
    g.rec(0x0161, u16(0)).rec(0x003D, QByteArray(18, '\0')).dateMode(false);
    g.sst({QStringLiteral("name"), QStringLiteral("total")});
    Stream s;
    s.dimensions(0, 3, 0, 2);
    s.labelSst(0, 0, 0).labelSst(0, 1, 1);
    for (unsigned r = 1; r < 3; ++r)
        s.number(r, 0, r).number(r, 1, r * 2.5);
    const QByteArray plain = Workbook({{QStringLiteral("Data"), s.bytes}, {QStringLiteral("More"), s.bytes}}, g.bytes);
    const QByteArray plain5 = Workbook({{QStringLiteral("Data"), s.bytes}}, {}, 5);
    // A FILEPASS record with the given body right after the globals BOF, nothing encrypted.
    auto withFilePass = [](const QByteArray& stream, const QByteArray& body) {
        const int bofLen = int(uchar(stream[2]) | (uchar(stream[3]) << 8));
        return stream.left(4 + bofLen) + u16(0x002F) + u16(unsigned(body.size())) + body + stream.mid(4 + bofLen);
    };
    const QByteArray salt = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    const QByteArray rc4 = Encrypt(plain, QStringLiteral("Geheim!2024"), salt);
    const QByteArray rc4Body = rc4.mid(24, 54);  // the FILEPASS body after the 16-byte BOF
    // The kinds a user may know of are named with what to do; anything else stays unknown.
    const QString missing = QStringLiteral("E1003: File is encrypted, password missing. If you think the file is unencrypted, "
                                           "try \"VelvetSweatshop\". The workbook needs a password to open, which this "
                                           "program cannot take; save it without a password and import again.");
    const QString unknown = QStringLiteral("\nE1002: Unknown type of encryption");
    const auto named = [](const char* kind) {
        return QStringLiteral("\nE1002: Unknown type of encryption. The workbook is encrypted with a password (%1), which "
                              "this program cannot read; save it without a password and import again.")
            .arg(QLatin1String(kind));
    };
    const QString xorKind = named("XOR obfuscation"), cryptoApi = named("RC4 CryptoAPI encryption");
    struct Case {
        const char* label;
        QByteArray file;
        QString expected;  // how the message ends
    } cases[] = {
        {"RC4 1.1 with a password of its own", cfb(rc4), missing},
        {"RC4 1.1, a 4096-byte-sector file", testcfb::BuildFile({{QStringLiteral("Workbook"), rc4}}, {12}), missing},
        {"RC4 1.1, the password longer than 15", cfb(Encrypt(plain, QString(20, u'p'), salt)), missing},
        {"RC4 1.1 with an empty password", cfb(Encrypt(plain, QString(), salt)), missing},
        {"RC4 1.1 body cut short", cfb(withFilePass(plain, rc4Body.left(40))), unknown},
        {"RC4 1.1 body with trailing bytes", cfb(withFilePass(plain, rc4Body + QByteArray(10, 'x'))), missing},
        {"XOR obfuscation", cfb(withFilePass(plain, u16(0) + u16(0x1234) + u16(0xABCD))), xorKind},
        {"XOR obfuscation cut short", cfb(withFilePass(plain, u16(0) + u16(0x1234))), unknown},
        {"CryptoAPI RC4 4.2", cfb(withFilePass(plain, u16(1) + u16(4) + u16(2) + u32(0x10) + QByteArray(180, 'c'))), cryptoApi},
        {"CryptoAPI RC4 3.2", cfb(withFilePass(plain, u16(1) + u16(3) + u16(2) + u32(0x10) + QByteArray(180, 'c'))), cryptoApi},
        {"CryptoAPI RC4 2.2", cfb(withFilePass(plain, u16(1) + u16(2) + u16(2) + u32(0x10) + QByteArray(180, 'c'))), cryptoApi},
        {"RC4 version 4.3", cfb(withFilePass(plain, u16(1) + u16(4) + u16(3) + u32(0x10) + QByteArray(180, 'c'))), unknown},
        {"RC4 version 2.1", cfb(withFilePass(plain, u16(1) + u16(2) + u16(1) + rc4Body.mid(6))), unknown},
        {"an unknown encryption type", cfb(withFilePass(plain, u16(2) + rc4Body.mid(2))), unknown},
        {"a FILEPASS of one byte", cfb(withFilePass(plain, u8(1))), QStringLiteral("Record 002F of 1 bytes is too short (2 bytes needed)")},
        {"BIFF5 XOR obfuscation", cfb(withFilePass(plain5, u16(0x1234) + u16(0xABCD)), "Book"), xorKind},
        {"BIFF5 XOR whose key is 1", cfb(withFilePass(plain5, u16(1) + u16(0xABCD)), "Book"), xorKind},
    };
    for (const Case& c : cases) {
        const QString message = error(c.file);
        EXPECT_TRUE(message.endsWith(c.expected)) << c.label << ": " << message.toStdString();
        EXPECT_TRUE(message.startsWith(QStringLiteral("Error on reading record # 1, 002F "))) << c.label;
    }
    // The same workbook under the default password reads whole.
    auto doc = load(cfb(Encrypt(plain, DefaultPassword(), salt)));
    ASSERT_EQ(doc->GetCount(), 2);
    EXPECT_EQ(doc->GetItems(1)->GetName(), "More");
    EXPECT_EQ(fmtText(doc->GetItems(1), 1, 2), "5");
    EXPECT_EQ(fmtText(doc->GetItems(0), 1, 0), "total");
}

// The used range is the extent of the cells a sheet holds, whatever DIMENSIONS declares: a
// sheet declaring every row and column of a sheet over 18 cells reads as 6 rows of 3 columns.
TEST_F(XLSRead, DeclaredDimensionIsOnlyAHint)
{
    auto sheet = [](unsigned rowLimit, unsigned colLimit, bool withDimensions) {
        Stream s;
        if (withDimensions)
            s.dimensions(0, rowLimit, 0, colLimit);
        for (unsigned r = 0; r < 6; ++r)
            s.number(r, 0, r).rk(r, 1, (r << 2) | 2).label(r, 2, QStringLiteral("t%1").arg(r));
        return s.bytes;
    };
    struct Case {
        const char* label;
        unsigned rowLimit, colLimit;
        bool withDimensions;
    } cases[] = {
        {"every row and column", 1048576, 16384, true},
        {"row limit past any sheet", 0xFFFFFFFFu, 0xFFFF, true},
        {"smaller than the cells", 1, 1, true},
        {"empty", 0, 0, true},
        {"none", 0, 0, false},
    };
    for (const Case& c : cases) {
        auto doc = load(oneSheet(sheet(c.rowLimit, c.colLimit, c.withDimensions)));
        const TXLSWorksheet* ws = doc->GetItems(0);
        EXPECT_EQ(ws->GetFirstRow(), 0) << c.label;
        EXPECT_EQ(ws->GetLastRow(), 5) << c.label;
        EXPECT_EQ(ws->GetFirstCol(), 0) << c.label;
        EXPECT_EQ(ws->GetLastCol(), 2) << c.label;
        EXPECT_EQ(fmtText(ws, 2, 5), "t5") << c.label;
    }
}

// Values no cell can hold (NaN and infinities in NUMBER, RK and formula results) and texts
// past 32,767 characters (LABEL, shared strings, a formula's STRING) are invalid cells with
// their reason; texts at the limit read as they are.
TEST_F(XLSRead, ValuesNoCellCanHoldAreInvalidCells)
{
    const QByteArray ptgInt = u8(0x1E) + u16(2);
    auto formula = [&](unsigned row, unsigned col, const QByteArray& result) {
        return u16(0x0006) + u16(unsigned(22 + ptgInt.size())) + u16(row) + u16(col) + u16(15) + result + u16(0) + u32(0) +
               u16(unsigned(ptgInt.size())) + ptgInt;
    };
    const QString over(XLS_MAXCELLTEXT + 1, u'o');
    const QString atLimit(XLS_MAXCELLTEXT, u'k');
    Stream g;
    g.sst({QStringLiteral("fine"), over, atLimit, QString(XLS_MAXCELLTEXT + 1, QChar(0x20AC))});
    Stream s;
    s.number(0, 0, std::numeric_limits<double>::quiet_NaN());
    s.number(0, 1, -std::numeric_limits<double>::infinity());
    s.rk(0, 2, 0x7FF00000u);  // the high word of +infinity
    s.raw(formula(0, 3, f64(std::numeric_limits<double>::infinity())));
    s.label(1, 0, over).label(1, 1, atLimit);
    s.labelSst(2, 0, 0).labelSst(2, 1, 1).labelSst(2, 2, 2).labelSst(2, 3, 3);
    s.raw(formula(3, 0, u8(0) + u8(0) + u8(0) + u8(0) + u8(0) + u8(0) + u16(0xFFFF))).rec(0x0207, str16(over));
    auto doc = load(oneSheet(s.bytes, g.bytes));
    const TXLSWorksheet* ws = doc->GetItems(0);
    struct Case {
        int col, row;
        const char* shown;
        const char* fault;
    } cases[] = {
        {0, 0, "NaN", "not a number: \"NaN\" (sheet \"S\", cell A1)"},
        {1, 0, "-inf", "not a number: \"-inf\" (sheet \"S\", cell B1)"},
        {2, 0, "inf", "not a number: \"inf\" (sheet \"S\", cell C1)"},
        {3, 0, "inf", "not a number: \"inf\" (sheet \"S\", cell D1)"},
        {0, 1, "", "cell too long (sheet \"S\", cell A2)"},
        {0, 2, "fine", ""},
        {1, 2, "", "cell too long (sheet \"S\", cell B3)"},
        {3, 2, "", "cell too long (sheet \"S\", cell D3)"},
        {0, 3, "", "cell too long (sheet \"S\", cell A4)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ws->GetAsString(c.col, c.row).toStdString(), c.shown) << c.col << "," << c.row;
        EXPECT_EQ(ws->GetCellFault(c.col, c.row).toStdString(), c.fault) << c.col << "," << c.row;
    }
    EXPECT_EQ(ws->GetAsString(1, 1), atLimit);
    EXPECT_EQ(ws->GetAsString(2, 2), atLimit);
    EXPECT_TRUE(ws->GetCellFault(2, 2).isEmpty());
}

// An SST of one string repeated 200,000 times reads in passing: the copies share their text
// and the table's hash never chains equal entries (it took seconds to minutes, growing with the
// square of the copies).
TEST_F(XLSRead, RepeatedSharedStrings)
{
    Stream g;
    g.sst(QStringList(200000, QStringLiteral("v")) << QStringLiteral("last"));
    Stream s;
    s.dimensions(0, 2, 0, 1);
    s.labelSst(0, 0, 199999).labelSst(1, 0, 200000);
    auto doc = load(oneSheet(s.bytes, g.bytes));
    EXPECT_EQ(doc->Model().SST().Count(), 200001);
    EXPECT_EQ(fmtText(doc->GetItems(0), 0, 0), "v");
    EXPECT_EQ(fmtText(doc->GetItems(0), 0, 1), "last");
    EXPECT_LT(doc->Model().SST().MemoryUsed(), std::size_t(200001) * 24);
}

// Every length and count inside a record is checked against the record's bytes.
TEST_F(XLSRead, MalformedRecordsAreErrors)
{
    struct Case {
        const char* label;
        QByteArray globals, cells;
        const char* tail = "";
    };
    const std::vector<Case> cases = {
        {"LABEL count", {}, Stream().rec(0x0204, u16(0) + u16(0) + u16(15) + u16(50) + u8(0) + "ab").bytes, "String of 50 characters does not fit in the 3 bytes of its record"},
        {"LABEL UTF-16 count", {}, Stream().rec(0x0204, u16(0) + u16(0) + u16(15) + u16(3) + u8(1) + "ab").bytes, "String of 3 characters does not fit in the 3 bytes of its record"},
        {"NUMBER short", {}, Stream().rec(0x0203, u16(0) + u16(0) + u16(15) + u32(0)).bytes, "Record 0203 of 10 bytes is too short (14 bytes needed)"},
        {"FORMULA tokens", {}, Stream().rec(0x0006, u16(0) + u16(0) + u16(15) + f64(1) + u16(0) + u32(0) + u16(40) + "ab").bytes, "Formula tokens of 40 bytes do not fit in the 2 bytes of the record"},
        {"STRING count", {}, Stream().rec(0x0006, u16(0) + u16(0) + u16(15) + u8(0) + QByteArray(5, '\0') + u16(0xFFFF) + u16(0) + u32(0) + u16(0))
                                 .rec(0x0207, u16(90) + u8(0) + "ab").bytes, "String of 90 characters does not fit in the 3 bytes of its record"},
        {"FONT name", Stream().rec(0x0031, QByteArray(14, '\0') + u8(40) + u8(0) + "Ar").bytes, {}, "String of 40 characters does not fit in the 3 bytes of its record"},
        {"FORMAT text", Stream().rec(0x041E, u16(200) + u16(40) + u8(0) + "0.0").bytes, {}, "String of 40 characters does not fit in the 4 bytes of its record"},
        {"PALETTE count", Stream().rec(0x0092, u16(56) + QByteArray(40, '\0')).bytes, {}, "Record 0092 of 42 bytes is too short (226 bytes needed)"},
        {"XF short", Stream().rec(0x00E0, QByteArray(8, '\0')).bytes, {}, "Record 00E0 of 8 bytes is too short (20 bytes needed)"},
        {"BOUNDSHEET name", Stream().rec(0x0085, u32(0) + u8(0) + u8(0) + u8(30) + u8(0) + "ab").bytes, {}, "String of 30 characters does not fit in the 3 bytes of its record"},
        {"truncated body", {}, Stream().raw(u16(0x0203) + u16(14) + u16(0) + u16(0)).bytes, "The record body ends after 4 of its 14 bytes"},
    };
    for (const Case& c : cases) {
        QByteArray wb = Workbook({{QStringLiteral("S"), c.cells}}, c.globals);
        if (QByteArray(c.label) == "truncated body")
            wb = Stream().bof(5).boundSheet(QStringLiteral("S")).eof().bof(0x10).bytes + c.cells;
        const QString msg = error(cfb(wb));
        EXPECT_TRUE(msg.startsWith("Error on reading record # ")) << c.label << ": " << msg.toStdString();
        EXPECT_TRUE(msg.endsWith(QChar(u'\n') + QLatin1String(c.tail))) << c.label << ": " << msg.toStdString();
    }
    // A record longer than 8224 bytes is read whole.
    Stream big;
    big.rec(0x0099, QByteArray(20000, 'z'));
    big.label(0, 0, QString(9000, QChar(u'q')));
    auto doc = load(oneSheet(big.bytes));
    EXPECT_EQ(doc->GetItems(0)->GetAsString(0, 0), QString(9000, QChar(u'q')));
}

// A workbook stream of 7.6 MB: the compound file lists its allocation sectors beyond the
// header, and the file is read through the large-file road.
TEST_F(XLSRead, LargeWorkbook)
{
    Stream s;
    const unsigned rows = 65000;
    s.dimensions(0, rows, 0, 7);
    for (unsigned r = 0; r < rows; ++r) {
        s.number(r, 0, r + 0.5).number(r, 1, -double(r)).rk(r, 2, (r << 2) | 2);
        for (unsigned c = 3; c < 7; ++c)
            s.number(r, c, r * 10.0 + c);
    }
    const QByteArray wb = Workbook({{QStringLiteral("Big"), s.bytes}});
    ASSERT_GT(wb.size(), 7 * 1024 * 1024);
    auto doc = load(cfb(wb));
    const TXLSWorksheet* ws = doc->GetItems(0);
    EXPECT_EQ(ws->GetLastRow(), int(rows) - 1);
    EXPECT_EQ(ws->GetAsString(0, rows - 1), QString::number(rows - 1) + ".5");
    EXPECT_EQ(ws->GetAsString(2, rows - 1), QString::number(rows - 1));
    EXPECT_EQ(ws->GetAsString(1, 12345), "-12345");
    EXPECT_EQ(ws->GetAsString(6, 54321), "543216");
}

// A workbook of several window lengths read from the file (through the window) gives what
// the same workbook read from memory gives: the stream's sectors in one run or scattered,
// shared strings continued across window boundaries, encrypted or not.
TEST_F(XLSRead, FileRoadEqualsMemoryRoad)
{
    Stream g;
    QStringList strings;
    for (int i = 0; i < 12000; ++i)
        strings << (i % 3 ? QStringLiteral("shared string %1 %2").arg(i).arg(QString(i % 40, QChar(u'a' + i % 26)))
                          : QString::fromUtf8("строка %1 ").arg(i) + QString(i % 30, QChar(0x0436)));
    g.sst(strings);
    g.format(170, QStringLiteral("0.000"));
    g.xf(0, 170);
    const unsigned rows = 12000;
    Stream s;
    s.dimensions(0, rows, 0, 5);
    for (unsigned r = 0; r < rows; ++r) {
        s.labelSst(r, 0, r).number(r, 1, r * 1.5, 21).rk(r, 2, (r << 2) | 2);
        if (r % 50 == 0)
            s.label(r, 3, QString(r % 4000, QChar(u'x')) + QString::number(r));
        if (r % 7 == 0)
            s.rec(0x0099, QByteArray(int(r % 8000), char(r)));  // records of many lengths, read past
    }
    const QByteArray plain = Workbook({{QStringLiteral("First"), s.bytes}, {QStringLiteral("Second"), s.bytes}}, g.bytes);
    ASSERT_GT(plain.size(), 6 * 256 * 1024);

    // The memory road on the plain workbook is the reference.
    TXLSDocument ref;
    {
        QBuffer buf;
        buf.setData(cfb(plain));
        buf.open(QIODevice::ReadOnly);
        ref.LoadFromStream(buf);
    }
    ASSERT_EQ(ref.GetCount(), 2);
    EXPECT_EQ(ref.GetItems(1)->GetAsString(0, 11997), QString::fromUtf8("строка 11997 ") + QString(11997 % 30, QChar(0x0436)));
    EXPECT_EQ(ref.GetItems(1)->GetAsString(3, 11950), QString(11950 % 4000, QChar(u'x')) + "11950");

    struct Case {
        const char* label;
        int shift, scatter;
        bool encrypted;
    };
    for (const Case& c : {Case{"one run", 9, 0, false}, Case{"scattered", 9, 3, false},
                          Case{"scattered, encrypted", 9, 5, true}, Case{"4096-byte sectors, single", 12, 1, true}}) {
        SCOPED_TRACE(c.label);
        testcfb::Options o;
        o.sectorShift = c.shift;
        o.scatterRun = c.scatter;
        auto doc = load(testcfb::BuildFile({{QStringLiteral("Workbook"), c.encrypted ? Encrypt(plain, DefaultPassword()) : plain}}, o));
        ASSERT_EQ(doc->GetCount(), 2);
        for (int k = 0; k < 2; ++k) {
            const TXLSWorksheet* a = ref.GetItems(k);
            const TXLSWorksheet* b = doc->GetItems(k);
            EXPECT_EQ(b->GetName(), a->GetName());
            ASSERT_EQ(b->GetLastRow(), a->GetLastRow());
            ASSERT_EQ(b->GetLastCol(), a->GetLastCol());
            for (int r = 0; r <= a->GetLastRow(); ++r)
                for (int col = 0; col <= a->GetLastCol(); ++col)
                    ASSERT_EQ(fmtText(b, col, r), fmtText(a, col, r)) << k << ": " << col << "," << r;
        }
    }
}

// Random damage to a valid workbook: an error or a read, never a crash (sanitizer builds
// check the reads).
TEST_F(XLSRead, DamagedWorkbooksNeverCrash)
{
    Stream g;
    g.sst({QStringLiteral("alpha"), QString::fromUtf8("βeta"), QStringLiteral("gamma")});
    Stream s;
    s.dimensions(0, 3, 0, 3).labelSst(0, 0, 1).number(1, 1, 2.5).label(2, 2, QStringLiteral("lbl"));
    s.rec(0x00BD, u16(2) + u16(0) + u16(15) + u32(6) + u16(15) + u32(10) + u16(1));
    const QByteArray plain = Workbook({{QStringLiteral("A"), s.bytes}, {QStringLiteral("B"), s.bytes}}, g.bytes);
    const QByteArray enc = Encrypt(plain, DefaultPassword());
    uint32_t seed = 12345;
    auto next = [&]() { return seed = seed * 1103515245u + 12345u; };
    int failures = 0;
    for (int i = 0; i < 400; ++i) {
        QByteArray d = (i % 2 ? enc : plain);
        const int flips = 1 + int(next() % 4);
        for (int k = 0; k < flips; ++k)
            d[int(next() % uint32_t(d.size()))] = char(next() >> 16);
        if (i % 7 == 0)
            d.truncate(int(next() % uint32_t(d.size())));
        TXLSDocument doc;
        const QString path = write(cfb(d), QStringLiteral("damaged.xls"));
        doc.SetFilename(path);
        try {
            doc.Read();
            for (int k = 0; k < doc.GetCount(); ++k)
                for (int r = 0; r <= doc.GetItems(k)->GetLastRow() && r < 10; ++r)
                    for (int c = 0; c <= doc.GetItems(k)->GetLastCol() && c < 10; ++c)
                        (void)doc.GetItems(k)->GetAsFmtString(c, r);
        } catch (const Exception&) {
            ++failures;
        }
    }
    EXPECT_GT(failures, 0);
}

// Fixtures written by gnumeric (BIFF8, BIFF5 and dual-stream) and LibreOffice (BIFF8 with
// an embedded chart, the 1904 date system, sheets "Sheet4" and "Data") against xlrd's dump
// of each.
TEST_F(XLSRead, GoldenFixtures)
{
    const QString folder = testenv::dataFile(QStringLiteral("spreadsheet/xls"));
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.xls")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 5);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile jf(folder + "/" + name.chopped(4) + ".json");
        if (name.contains(QLatin1String("_rc4")))
            continue;  // encrypted twins: compared with their plaintext below
        ASSERT_TRUE(jf.open(QIODevice::ReadOnly));
        const QJsonObject dump = QJsonDocument::fromJson(jf.readAll()).object();
        TXLSDocument doc;
        doc.SetFilename(folder + "/" + name);
        doc.Read();
        EXPECT_EQ(doc.Model().Date1904(), dump["datemode"].toInt() == 1);
        const QJsonArray sheets = dump["sheets"].toArray();
        ASSERT_EQ(doc.GetCount(), sheets.size());
        for (int i = 0; i < sheets.size(); ++i) {
            const QJsonObject sh = sheets[i].toObject();
            const TXLSWorksheet* ws = doc.GetItems(i);
            EXPECT_EQ(ws->GetName(), sh["name"].toString());
            EXPECT_EQ(ws->GetLastRow() + 1, sh["nrows"].toInt()) << ws->GetName().toStdString();
            EXPECT_EQ(ws->GetLastCol() + 1, sh["ncols"].toInt()) << ws->GetName().toStdString();
            for (const QJsonValue& v : sh["cells"].toArray()) {
                const QJsonArray c = v.toArray();
                const int row = c[0].toInt(), col = c[1].toInt(), type = c[3].toInt();
                const std::string where = c[2].toString().toStdString();
                TXLSCellHandle h;
                ASSERT_TRUE(ws->Cells().FindCell(col, row, h)) << where;
                const QString fmt = doc.Model().StyleSheet().NumFmtOfXF(TXLSCellMMU::GetXF(h))->FormatText();
                EXPECT_EQ(fmt.isEmpty() ? QStringLiteral("General") : fmt, c[5].toString()) << where;
                const QVariant value = ws->GetAsVariant(col, row);
                switch (type) {
                case 1: EXPECT_EQ(ws->GetAsString(col, row), c[4].toString()) << where; break;
                case 2:
                case 3: EXPECT_EQ(value.toDouble(), c[4].toDouble()) << where; break;
                case 4: EXPECT_EQ(value.toBool(), c[4].toInt() != 0) << where; break;
                case 5: EXPECT_EQ(ws->GetAsString(col, row), c[4].toString()) << where; break;
                default: break;
                }
            }
        }
    }
}

QString unescape(const QString& cell)
{
    QString out;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] == u'\\' && i + 1 < cell.size()) {
            const QChar n = cell[++i];
            out += n == u't' ? QChar(u'\t') : n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
        } else {
            out += cell[i];
        }
    }
    return out;
}

// Every displayed text of each fixture against the reviewed xlsdump output committed beside it
// ("# sheet N: NAME (RANGE)", then the rows of the used range, cells tab-separated).
TEST_F(XLSRead, FixtureDisplayedTextsAsDumped)
{
    const QString folder = testenv::dataFile(QStringLiteral("spreadsheet/xls"));
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.expected.tsv")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 5);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        TXLSDocument doc;
        doc.SetFilename(folder + "/" + name.chopped(int(strlen(".expected.tsv"))) + ".xls");
        doc.Read();
        const TXLSWorksheet* ws = nullptr;
        int row = 0, sheets = 0;
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("# sheet "))) {
                ws = doc.GetItems(sheets++);
                EXPECT_TRUE(line.contains(": " + ws->GetName() + " (")) << line.toStdString();
                row = ws->GetFirstRow();
                continue;
            }
            ASSERT_NE(ws, nullptr);
            const QStringList cells = line.split(u'\t');
            for (int c = 0; c < cells.size(); ++c)
                ASSERT_EQ(fmtText(ws, ws->GetFirstCol() + c, row), unescape(cells[c])) << "row " << row << " col " << c;
            ++row;
        }
        EXPECT_EQ(sheets, doc.GetCount());
    }
}

TEST_F(XLSRead, FixtureDisplayedTexts)
{
    struct C {
        const char* file;
        int sheet, col, row;
        const char* text;
    };
    for (const char* kind : {"biff8", "biff5", "dsf"}) {
        const QString file = testenv::dataFile(QStringLiteral("spreadsheet/xls/gnumeric_basic_%1.xls").arg(QLatin1String(kind)));
        TXLSDocument doc;
        doc.SetFilename(file);
        doc.Read();
        const TXLSWorksheet* ws = doc.GetItems(0);
        EXPECT_EQ(fmtText(ws, 2, 1), "2024-03-15") << kind;
        EXPECT_EQ(fmtText(ws, 4, 1), "25.00%") << kind;
        EXPECT_EQ(fmtText(ws, 1, 3), "1,234,567.89") << kind;
        EXPECT_EQ(fmtText(ws, 3, 1), "TRUE") << kind;
        EXPECT_EQ(fmtText(ws, 5, 1), QString::fromUtf8("€ 5 Straße")) << kind;
        EXPECT_EQ(fmtText(ws, 6, 1), "24") << kind;
        EXPECT_EQ(fmtText(ws, 7, 1), "Apple!") << kind;
        EXPECT_EQ(doc.GetItems(1)->GetName(), "Sheet4") << kind;
    }
    // LibreOffice's workbook saved with the default password reads to the same texts as its
    // plaintext twin; another password is refused at its FILEPASS record.
    TXLSDocument plain, rc4;
    plain.SetFilename(testenv::dataFile(QStringLiteral("spreadsheet/xls/lo_book.xls")));
    plain.Read();
    rc4.SetFilename(testenv::dataFile(QStringLiteral("spreadsheet/xls/lo_book_rc4.xls")));
    rc4.Read();
    ASSERT_EQ(rc4.GetCount(), 2);
    EXPECT_EQ(rc4.GetItems(1)->GetName(), "Data");
    for (int s = 0; s < 2; ++s) {
        const TXLSWorksheet* a = plain.GetItems(s);
        const TXLSWorksheet* b = rc4.GetItems(s);
        ASSERT_EQ(b->GetLastRow(), a->GetLastRow());
        ASSERT_EQ(b->GetLastCol(), a->GetLastCol());
        for (int r = 0; r <= a->GetLastRow(); ++r)
            for (int c = 0; c <= a->GetLastCol(); ++c)
                ASSERT_EQ(fmtText(b, c, r), fmtText(a, c, r)) << s << ":" << c << "," << r;
    }
    EXPECT_EQ(fmtText(rc4.GetItems(1), 3, 1), "2013-07-08");
    EXPECT_EQ(fmtText(rc4.GetItems(1), 1, 6), QString::fromUtf8("customer 6 é€é€é€é€é€é€"));
    TXLSDocument other;
    other.SetFilename(testenv::dataFile(QStringLiteral("spreadsheet/xls/lo_book_rc4_other.xls")));
    try {
        other.Read();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Error on reading record # \\d+, 002F Offs: [0-9A-F]{8}\r\nE1003: File is encrypted, password missing\\."))
                        .match(e.message())
                        .hasMatch())
            << e.message().toStdString();
    }

    TXLSDocument mac;
    mac.SetFilename(testenv::dataFile(QStringLiteral("spreadsheet/xls/gnumeric_dates1904_biff8.xls")));
    mac.Read();
    EXPECT_EQ(fmtText(mac.GetItems(0), 1, 0), "02.01.2020");
    EXPECT_EQ(fmtText(mac.GetItems(0), 1, 1), "13:45:30");
}

}  // namespace
