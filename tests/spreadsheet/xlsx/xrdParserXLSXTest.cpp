/*
 * Feeds small XML documents held in memory to TXRDDocXLSX and checks what its callbacks report.
 * The callbacks are set before LoadFromBytes and run during it, as elements are completed, so the
 * order of lines in a log is part of what is checked. The lambdas turn the objects they receive
 * into text at once instead of keeping references to them. One test loads no document: it looks
 * names up in the enumeration table and pins the size of that table.
 */
#include "spreadsheet/xlsx/xrdParserXLSX.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

const char* kNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

}  // namespace

TEST(XRDParser, RowsAndCellsStream)
{
    TXRDDocXLSX doc;
    QStringList log;
    // With SkipWarnings off, unknown names reach ErrorCallback; the expected log holds two such
    // messages, for xy and bogus.
    doc.SkipWarnings = false;
    doc.Errors().ErrorCallback = [&](TXrdPErrors& e) { log << e.Message; };
    TCT_SheetData& sd = doc.Worksheet().SheetData;
    // Fires once the cell is complete: the warning for xy, which lies inside B1, is expected ahead
    // of the line for B1, and the row line after its three cells.
    sd.Row.OnCell = [&](TCT_Cell& c) {
        log << QStringLiteral("cell %1 t=%2 s=%3 v=%4 f=%5 is=%6")
                   .arg(XrdToQString(c.R))
                   .arg(c.T)
                   .arg(c.S)
                   .arg(XrdToQString(c.V))
                   .arg(XrdToQString(c.F.Content))
                   .arg(XrdToQString(c.Is.T));
    };
    sd.OnRow = [&](TCT_Row& r) { log << QStringLiteral("row %1 ht=%2").arg(r.R).arg(r.Ht); };
    // The input mixes names that must warn with names that must pass silently: x14ac:dyDescent and
    // the extLst subtree leave no line in the log. The v inside xy must be dropped with its
    // parent, or B1 would read "lost" instead of 2, and the r of xy must not replace B1.
    const QByteArray xml = QByteArray("<worksheet ") + kNs +
                           " xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">"
                           "<sheetData><row r=\"1\" ht=\"15\" x14ac:dyDescent=\"0.25\">"
                           "<c r=\"A1\" t=\"S\"><v>3</v></c>"
                           "<c r=\"B1\"><f>SUM(A1)</f><v>2</v><xy s=\"9\" r=\"Z9\"><v>lost</v></xy></c>"   // xy sums to 241, unknown
                           "<c r=\"C1\" t=\"inlineStr\" bogus=\"1\"><is><t>abc</t></is></c>"
                           "</row></sheetData><extLst><ext><anything/></ext></extLst></worksheet>";
    doc.LoadFromBytes(xml, QStringLiteral("sheet.xml"));
    // t is the number of the cell type: the upper-case S of A1 gives 4, the missing t of B1 gives
    // 1, and inlineStr gives 6, with its text in is and not in v.
    EXPECT_EQ(log, QStringList({QStringLiteral("cell A1 t=4 s=0 v=3 f= is="),
                                QStringLiteral("Row 0: Unknown Element \"xy\""),
                                QStringLiteral("cell B1 t=1 s=0 v=2 f=SUM(A1) is="),
                                QStringLiteral("Row 0: Unknown Attribute \"bogus\""),
                                QStringLiteral("cell C1 t=6 s=0 v= f= is=abc"),
                                QStringLiteral("row 1 ht=15")}));
}

TEST(XRDParser, SharedStringItemsStreamInOrder)
{
    TXRDDocXLSX doc;
    QStringList items;
    // Writes the plain text, then one bracket pair per run, with |b where the run's b element was
    // read.
    doc.Sst().OnItem = [&](TCT_Rst& si) {
        QString s = XrdToQString(si.T);
        for (size_t i = 0; i < si.R.Count(); ++i)
            s += QLatin1Char('[') + XrdToQString(si.R[i]->T) + (si.R[i]->RPr.B.WasRead() ? QStringLiteral("|b") : QString()) +
                 QLatin1Char(']');
        items << s;
    };
    // The namespace is bound to the prefix x here instead of being the default, so elements must
    // be matched by namespace and not by their written name. The text of rPh must stay out of the
    // second item. The empty third item must still fire OnItem, with nothing left over from the
    // second.
    const QByteArray prefixed = "<x:sst xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                "<x:si><x:t>a</x:t></x:si><x:si><x:r><x:t>b</x:t></x:r><x:r><x:rPr><x:b/></x:rPr><x:t>c</x:t></x:r>"
                                "<x:rPh sb=\"0\" eb=\"1\"><x:t>ignored</x:t></x:rPh></x:si><x:si/></x:sst>";
    doc.LoadFromBytes(prefixed, QStringLiteral("sst.xml"));
    EXPECT_EQ(items, QStringList({QStringLiteral("a"), QStringLiteral("[b][c|b]"), QString()}));
}

TEST(XRDParser, EnumerationsAndValueKinds)
{
    // One lookup per enumeration: a name of another enumeration with the same prefix is unknown.
    EXPECT_EQ(XrdEnumValue(xeCellType, "inlineStr"), 6);
    // Case does not matter in a lookup.
    EXPECT_EQ(XrdEnumValue(xeCellType, "STR"), 5);
    EXPECT_EQ(XrdEnumValue(xeCellType, "x"), 0);
    // The third argument is the result for an unknown name; without it the result is 0, as for "x"
    // above.
    EXPECT_EQ(XrdEnumValue(xeCellType, "cellIs", -1), -1);
    EXPECT_EQ(XrdEnumValue(xeSheetState, "veryHidden"), 2);
    EXPECT_EQ(XrdEnumValue(xePatternType, "gray0625"), 18);
    int count = 0;
    for (const TXrdEnumDef& e : kXrdEnums)
        count += e.Count;
    // Both totals cover the whole table, so adding or dropping a name or an enumeration in
    // kXrdEnums means changing the numbers here.
    EXPECT_EQ(count, 414);
    EXPECT_EQ(std::size(kXrdEnums), 53u);
}

// mc:AlternateContent reads as one branch, whose children belong to the element around it: the
// first mc:Choice whose Requires names only namespaces the parsers read, else mc:Fallback.
TEST(XRDParser, AlternateContentReadsOneBranchInPlace)
{
    // The prefix s is bound to the same namespace that kNs makes the default, so requiring s asks
    // for nothing beyond it. The prefix zz, used in one case below, is left unbound.
    const QByteArray mc = "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                          "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
                          "xmlns:s=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    auto cell = [](const char* ref) { return QByteArray("<c r=\"") + ref + "\"/>"; };
    // In content, X1 and Y1 mark cells that must not be read. D1 follows content in the row, so
    // its absence would show that reading did not resume after the branch.
    struct Case {
        const char* trap;
        QByteArray content;   // inside the row, after A1
        const char* cells;
    } cases[] = {
        {"a Choice needing an extension: the Fallback",
         "<mc:AlternateContent><mc:Choice Requires=\"x14\">" + cell("X1") + "</mc:Choice><mc:Fallback>" + cell("B1") +
             cell("C1") + "</mc:Fallback></mc:AlternateContent>",
         "A1 B1 C1 D1"},
        {"a Choice needing only the main namespace: the Choice, not the Fallback",
         "<mc:AlternateContent><mc:Choice Requires=\"s\">" + cell("B1") + "</mc:Choice><mc:Fallback>" + cell("X1") +
             "</mc:Fallback></mc:AlternateContent>",
         "A1 B1 D1"},
        {"the first Choice understood wins over a later one",
         "<mc:AlternateContent><mc:Choice Requires=\"x14 s\">" + cell("X1") + "</mc:Choice><mc:Choice Requires=\"s\">" +
             cell("B1") + "</mc:Choice><mc:Choice Requires=\"s\">" + cell("Y1") + "</mc:Choice></mc:AlternateContent>",
         "A1 B1 D1"},
        {"no branch understood and no Fallback: nothing",
         "<mc:AlternateContent><mc:Choice Requires=\"x14\">" + cell("X1") + "</mc:Choice></mc:AlternateContent>", "A1 D1"},
        {"a prefix bound to nothing is not understood",
         "<mc:AlternateContent><mc:Choice Requires=\"zz\">" + cell("X1") + "</mc:Choice><mc:Fallback>" + cell("B1") +
             "</mc:Fallback></mc:AlternateContent>",
         "A1 B1 D1"},
        {"nested, inside the Fallback",
         "<mc:AlternateContent><mc:Fallback><mc:AlternateContent><mc:Choice Requires=\"x14\">" + cell("X1") +
             "</mc:Choice><mc:Fallback>" + cell("B1") + "</mc:Fallback></mc:AlternateContent></mc:Fallback></mc:AlternateContent>",
         "A1 B1 D1"},
        {"a branch outside mc:AlternateContent is passed over", "<mc:Fallback>" + cell("X1") + "</mc:Fallback>", "A1 D1"},
    };
    for (const Case& c : cases) {
        TXRDDocXLSX doc;
        QStringList log;
        doc.SkipWarnings = false;
        doc.Errors().ErrorCallback = [&](TXrdPErrors& e) { log << e.Message; };
        doc.Worksheet().SheetData.Row.OnCell = [&](TCT_Cell& cl) { log << XrdToQString(cl.R); };
        doc.Worksheet().SheetData.OnRow = [&](TCT_Row&) { log << QStringLiteral("row"); };
        const QByteArray xml = QByteArray("<worksheet ") + kNs + " " + mc + "><sheetData><row r=\"1\">" + cell("A1") +
                               c.content + cell("D1") + "</row></sheetData></worksheet>";
        doc.LoadFromBytes(xml, QStringLiteral("sheet.xml"));
        // Messages go into the same log as the cells, so an unexpected warning fails the case too.
        EXPECT_EQ(log.join(u' ').toStdString(), std::string(c.cells) + " row") << c.trap;
    }
}
