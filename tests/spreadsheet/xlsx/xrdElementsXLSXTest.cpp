// Every generated element class against its schema description: defaults, each attribute
// bound to its own field and converted by its kind, every child element dispatched, unknown
// names reported.
#include "spreadsheet/model/UXLSDocument.h"
#include "spreadsheet/xlsx/UXLSZipArchive.h"
#include "spreadsheet/xlsx/xrdParserXLSX.h"
#include "support/TestEnv.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A document whose root hands every top-level element to one object.
class OneElementDoc : public TXRDDocBase {
public:
    // Members are initialised in the order of their declaration, so Object has to stay declared
    // before FRoot, which is given its pointer here.
    explicit OneElementDoc(const TXrdClassInfo& info) : Object(info.Create(this)), FRoot(this, Object.get()) {}
    TXRDBase* Root() override { return &FRoot; }
    std::unique_ptr<TXRDBase> Object;

private:
    struct RootObject : TXRDBase {
        RootObject(TXRDDocBase* owner, TXRDBase* obj) : TXRDBase(owner), Obj(obj) {}
        // The reader is ignored: whatever the name of the top-level element, its attributes and
        // children go to the one object. Obj is a plain pointer; the document's Object owns it.
        TXRDBase* HandleElement(TXRDReader&) override { return Obj; }
        TXRDBase* Obj;
    } FRoot;
};

struct Sample {
    std::string text;       // written in the attribute
    std::string expected;   // AttrText afterwards
};

// Picks a text by the attribute's kind, in a form that also exercises the conversion, with the
// text AttrText must then return. A kind not listed gives two empty strings.
Sample sampleFor(const TXrdAttrInfo& a)
{
    switch (a.Kind) {
    case 's':
        return {"x&y", "x&y"};
    case 'i':
        return {"-7", "-7"};
    case 'h':
        // AttrText shows the colour as a signed 32-bit number: 0xFF00FF00 is 4278255360, less 2^32
        // gives -16711936.
        return {"FF00FF00", std::to_string(int32_t(0xFF00FF00u))};
    case 'b':
        // The opposite of the default, since writing the default itself could not show that the
        // attribute was stored.
        return {std::strcmp(a.Default, "1") == 0 ? "false" : "TRUE", std::strcmp(a.Default, "1") == 0 ? "0" : "1"};
    case 'f':
        return {"2.5e1", "25"};
    case 'l':
        // The doubled blank must not produce an empty item: three items come back, joined by
        // single blanks.
        return {"A1:B2  C3", "A1:B2 C3"};
    case 'e': {
        // The last value of the enumeration, in upper case.
        const TXrdEnumDef& e = kXrdEnums[a.Enum];
        std::string v(e.Values[e.Count - 1]);
        for (char& c : v)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // AttrText gives an enumeration as its position, so with 4 values the last one reads "3".
        return {v, std::to_string(e.Count - 1)};
    }
    }
    return {};
}

void setAttribute(TXrdXMLAttributeList& list, const char* name, const std::string& value)
{
    TXrdXmlAttribute& at = list.Append();
    const std::string_view n(name);
    // Builds the attribute already split into prefix and local name. "r:id" is the one name here
    // that carries a namespace; left whole as a local name it would not stand for the relationship
    // id.
    if (n == "r:id") {
        at.Ns = xnsRel;
        at.Prefix = "r";
        at.Local = "id";
    } else {
        at.Ns = xnsNone;
        at.Prefix = {};
        at.Local = n;
    }
    at.Value = value;
}

}  // namespace

TEST(XRDElements, EveryClassHasItsDefaultsAndBindsEachAttribute)
{
    // An empty or cut table would let the loops below pass without checking anything.
    ASSERT_GT(kXrdGeneratedClassCount, 100);
    TXRDDocXLSX doc;
    doc.SkipWarnings = false;
    QStringList warnings;
    // Collects the messages that unknown names raise; SkipWarnings is turned off for this purpose.
    doc.Errors().ErrorCallback = [&](TXrdPErrors& e) { warnings << e.Message; };
    for (int c = 0; c < kXrdGeneratedClassCount; ++c) {
        const TXrdClassInfo& info = *kXrdGeneratedClasses[c];
        std::unique_ptr<TXRDBase> obj(info.Create(&doc));
        for (int i = 0; i < info.AttrCount; ++i)
            EXPECT_EQ(info.AttrText(obj.get(), i), info.Attrs[i].Default) << info.Name << "." << info.Attrs[i].Name;
        // One attribute at a time: it lands in its own field, converted by its kind, and no
        // other field moves (names with equal byte sums included).
        for (int i = 0; i < info.AttrCount; ++i) {
            const Sample s = sampleFor(info.Attrs[i]);
            TXrdXMLAttributeList list;
            setAttribute(list, info.Attrs[i].Name, s.text);
            // Clears what the previous round stored. Without it, attribute 0 would still hold its
            // sample while attribute 1 is tested, and the comparison with the defaults would fail.
            obj->Clear();
            obj->AssignAttributes(list);
            // Reads back all the attributes after each single assignment: with three of them and i
            // = 1, number 1 must show the sample while 0 and 2 show their defaults.
            for (int k = 0; k < info.AttrCount; ++k)
                EXPECT_EQ(info.AttrText(obj.get(), k), k == i ? s.expected : std::string(info.Attrs[k].Default))
                    << info.Name << "." << info.Attrs[k].Name << " after setting " << info.Attrs[i].Name;
        }
        // The last sample is still stored at this point, so this checks that Clear restores the
        // defaults, not just that a new object has them.
        obj->Clear();
        for (int i = 0; i < info.AttrCount; ++i)
            EXPECT_EQ(info.AttrText(obj.get(), i), info.Attrs[i].Default) << info.Name << "." << info.Attrs[i].Name << " after Clear";
        // An attribute the class does not know is reported; one of another namespace is not.
        warnings.clear();
        TXrdXMLAttributeList list;
        setAttribute(list, "zzUnknown", "1");
        TXrdXmlAttribute& ext = list.Append();
        ext.Ns = xnsOther;
        ext.Prefix = "x14ac";
        ext.Local = "dyDescent";
        ext.Value = "0.25";
        obj->AssignAttributes(list);
        if (info.AttrCount > 0) {
            // Exactly one message is expected, which also proves that x14ac:dyDescent raised none.
            // Classes without attributes are left out of this check.
            EXPECT_EQ(warnings, QStringList({QStringLiteral("Row 0: Unknown Attribute \"zzUnknown\"")})) << info.Name;
        }
    }
}

TEST(XRDElements, EveryChildElementIsDispatchedAndUnknownOnesReported)
{
    for (int c = 0; c < kXrdGeneratedClassCount; ++c) {
        const TXrdClassInfo& info = *kXrdGeneratedClasses[c];
        // A new document for each class, because the object under test is created together with
        // it.
        OneElementDoc doc(info);
        doc.SkipWarnings = false;
        QStringList warnings;
        doc.Errors().ErrorCallback = [&](TXrdPErrors& e) { warnings << e.Message; };
        QByteArray xml = QByteArray("<") + info.Element + " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        // Each listed child appears once with a little text. One that the class failed to dispatch
        // would add a second message to the list compared below.
        for (int i = 0; i < info.ChildCount; ++i)
            xml += QByteArray("<") + info.Children[i] + ">t</" + info.Children[i] + ">";
        // The unknown element has an attribute and a child of its own, yet only one message is
        // expected: its whole content is skipped with it.
        xml += QByteArray("<zzUnknown a=\"1\"><inner/></zzUnknown></") + info.Element + ">";
        doc.LoadFromBytes(xml, QString::fromLatin1(info.Name));
        if (info.ChildCount > 0)
            EXPECT_EQ(warnings, QStringList({QStringLiteral("Row 0: Unknown Element \"zzUnknown\"")})) << info.Name;
        else
            EXPECT_TRUE(warnings.isEmpty()) << info.Name;   // content of a childless element is passed over
    }
}

TEST(XRDElements, EnumerationValuesRoundTrip)
{
    for (size_t k = 0; k < std::size(kXrdEnums); ++k) {
        const TXrdEnumDef& e = kXrdEnums[k];
        for (int i = 0; i < e.Count; ++i) {
            std::string lower(e.Values[i]);
            for (char& ch : lower)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(XrdEnumValue(int(k), e.Values[i]), i) << e.Prefix << e.Values[i];
            // Finding position i from the lower-case form as well means that no two values of one
            // enumeration may differ only in case.
            EXPECT_EQ(XrdEnumValue(int(k), lower), i) << e.Prefix << lower;
        }
        // An unknown value gives 0, which is also the position of the first value, so a caller
        // cannot tell the two apart by the result.
        EXPECT_EQ(XrdEnumValue(int(k), "noSuchValue"), 0) << e.Prefix;
    }
}

TEST(XRDElements, MainRoadDefaultsAndMarkers)
{
    TXRDDocXLSX doc;
    // Row and Cell are single objects inside SheetData, not lists, so the defaults can be read
    // without loading a sheet.
    TCT_Cell& cell = doc.Worksheet().SheetData.Row.Cell;
    EXPECT_EQ(cell.T, 1);
    EXPECT_EQ(cell.S, 0);
    EXPECT_EQ(cell.F.Si, 65535);
    EXPECT_EQ(cell.F.T, 0);
    TCT_Color color(&doc);
    // -1 stands for "not given", because 0 would be a usable index.
    EXPECT_EQ(color.Indexed, -1);
    EXPECT_EQ(color.Theme, -1);
    TCT_CellProtection protection(&doc);
    // True without any attribute: a cell is locked unless the file says otherwise.
    EXPECT_TRUE(protection.Locked);
    TCT_Sheet sheet(&doc);
    EXPECT_EQ(sheet.State, 0);
    TCT_Selection selection(&doc);
    EXPECT_EQ(selection.Pane, 3);
    // The default is a list with one item, not an empty list; the assertion guards the index
    // below.
    ASSERT_EQ(selection.Sqref.size(), 1u);
    EXPECT_EQ(selection.Sqref[0], "A1");
    TCT_CfRule rule(&doc);
    // Kept apart from the positions of real types, such as 1 for cellIs, so a rule without a type
    // can be recognised.
    EXPECT_EQ(rule.Type, 255);
    EXPECT_EQ(rule.DxfId, -1);
    TCT_SheetView view(&doc);
    EXPECT_TRUE(view.ShowGridLines);
    EXPECT_EQ(view.ColorId, 64);
    EXPECT_EQ(view.ZoomScale, 100);
    TCT_PageSetup setup(&doc);
    EXPECT_EQ(setup.PaperSize, 1);
    EXPECT_EQ(setup.Scale, 100);
}

// The values below are those make_fixtures.py (features_book) writes.
TEST(XRDElements, FeatureWorkbookParsesIntoTheTree)
{
    const QString path = testenv::dataFile(QStringLiteral("spreadsheet/xlsx/features.xlsx"));
    // The archive is given the address of src, so src is declared first and thereby outlives it.
    TXLSFileSource src(path);
    TXLSZipArchive zip;
    zip.OpenRead(&src);

    TXRDDocXLSX doc;
    QStringList links, merges;
    // Must be set before loading, since the links are handed over one by one while the sheet is
    // read. The callback copies the fields into a string at once.
    doc.Worksheet().Hyperlinks.OnHyperlink = [&](TCT_Hyperlink& h) {
        links << QString::fromStdString(h.Ref + "|" + h.RId + "|" + h.Location + "|" + h.Display);
    };
    doc.Worksheet().MergeCells.OnMergeCell = [&](TCT_MergeCell& m) { merges << QString::fromStdString(m.Ref); };
    // The stream returned by OpenFile lives until the end of this statement, which covers the
    // whole load.
    doc.LoadFromStream(*zip.OpenFile(QStringLiteral("xl/worksheets/sheet1.xml")));
    TCT_Worksheet& w = doc.Worksheet();

    // Views: a frozen pane, a selection, a pivot selection with its area and reference.
    ASSERT_EQ(w.SheetViews.SheetView.Count(), 1u);
    TCT_SheetView& view = *w.SheetViews.SheetView[0];
    EXPECT_TRUE(view.TabSelected);
    EXPECT_EQ(view.Pane.YSplit, 1.0);
    EXPECT_EQ(view.Pane.State, 1);        // frozen
    EXPECT_EQ(view.Pane.ActivePane, 2);   // bottomLeft
    // One row is frozen, so the lower pane starts at the second row.
    EXPECT_EQ(view.Pane.TopLeftCell, "A2");
    ASSERT_EQ(view.Selection.Count(), 1u);
    EXPECT_EQ(view.Selection[0]->ActiveCell, "B3");
    ASSERT_EQ(view.PivotSelection.Count(), 1u);
    TCT_PivotSelection& ps = *view.PivotSelection[0];
    EXPECT_EQ(ps.Pane, 2);
    EXPECT_EQ(ps.Axis, 0);   // axisRow
    EXPECT_EQ(ps.ActiveRow, 2);
    EXPECT_EQ(ps.RId, "rId9");
    EXPECT_EQ(ps.PivotArea.Type, 5);   // button
    ASSERT_EQ(ps.PivotArea.References.Reference.Count(), 1u);
    // "countASubtotal" and "stdDevSubtotal" have the same byte sum; setting the first must not set
    // the second.
    EXPECT_TRUE(ps.PivotArea.References.Reference[0]->CountASubtotal);
    EXPECT_FALSE(ps.PivotArea.References.Reference[0]->StdDevSubtotal);
    ASSERT_EQ(ps.PivotArea.References.Reference[0]->X.Count(), 1u);
    EXPECT_EQ(ps.PivotArea.References.Reference[0]->X[0]->V, 3);

    // Filters.
    EXPECT_EQ(w.AutoFilter.Ref, "A1:C6");
    ASSERT_EQ(w.AutoFilter.FilterColumn.Count(), 2u);
    TCT_FilterColumn& f0 = *w.AutoFilter.FilterColumn[0];
    ASSERT_EQ(f0.Filters.Filter.Count(), 2u);
    EXPECT_EQ(f0.Filters.Filter[1]->Val, "plum");
    TCT_FilterColumn& f1 = *w.AutoFilter.FilterColumn[1];
    EXPECT_EQ(f1.ColId, 1);
    ASSERT_EQ(f1.CustomFilters.CustomFilter.Count(), 1u);
    EXPECT_EQ(f1.CustomFilters.CustomFilter[0]->Operator, 5);   // greaterThan
    EXPECT_EQ(f1.CustomFilters.CustomFilter[0]->Val, "1");

    // Protection: given flags and the defaults of the rest.
    EXPECT_TRUE(w.SheetProtection.Sheet);
    // The file switches this one off, while FormatColumns below keeps its default of true.
    EXPECT_FALSE(w.SheetProtection.FormatCells);
    EXPECT_TRUE(w.SheetProtection.FormatColumns);

    // Conditional formats and validations.
    ASSERT_EQ(w.ConditionalFormatting.Count(), 2u);
    TCT_ConditionalFormatting& cf0 = *w.ConditionalFormatting[0];
    ASSERT_EQ(cf0.Sqref.size(), 1u);
    EXPECT_EQ(cf0.Sqref[0], "B2:B6");
    ASSERT_EQ(cf0.CfRule.Count(), 1u);
    EXPECT_EQ(cf0.CfRule[0]->Type, 1);       // cellIs
    EXPECT_EQ(cf0.CfRule[0]->Operator, 4);   // greaterThanOrEqual
    // 0 is a real format number here, which is why a rule without one, like the colour scale
    // below, has -1.
    EXPECT_EQ(cf0.CfRule[0]->DxfId, 0);
    EXPECT_EQ(cf0.CfRule[0]->Formula, std::vector<std::string>({"3"}));
    TCT_ConditionalFormatting& cf1 = *w.ConditionalFormatting[1];
    ASSERT_EQ(cf1.CfRule.Count(), 2u);
    EXPECT_EQ(cf1.CfRule[0]->Type, 2);   // colorScale
    EXPECT_EQ(cf1.CfRule[0]->DxfId, -1);
    ASSERT_EQ(cf1.CfRule[0]->ColorScale.Cfvo.Count(), 3u);
    EXPECT_EQ(cf1.CfRule[0]->ColorScale.Cfvo[1]->Type, 5);   // percentile
    ASSERT_EQ(cf1.CfRule[0]->ColorScale.Color.Count(), 3u);
    EXPECT_EQ(cf1.CfRule[0]->ColorScale.Color[0]->Rgb, 0xFFF8696Bu);
    EXPECT_EQ(cf1.CfRule[1]->Type, 3);   // dataBar
    EXPECT_EQ(cf1.CfRule[1]->DataBar.MinLength, 10);
    ASSERT_EQ(w.DataValidations.DataValidation.Count(), 2u);
    TCT_DataValidation& dv = *w.DataValidations.DataValidation[0];
    EXPECT_EQ(dv.Type, 1);   // whole
    EXPECT_EQ(dv.Prompt, "0 to 100");
    EXPECT_EQ(dv.Formula1, "0");
    EXPECT_EQ(dv.Formula2, "100");
    // The quotes belong to the formula: they mark a list written out in place.
    EXPECT_EQ(w.DataValidations.DataValidation[1]->Formula1, "\"a,b\"");

    // Page layout.
    EXPECT_TRUE(w.PrintOptions.GridLines);
    EXPECT_EQ(w.PageMargins.Left, 0.5);
    // Exact comparison is intended: the text must convert to the same double as the literal.
    EXPECT_EQ(w.PageMargins.Bottom, 1.1);
    EXPECT_EQ(w.PageSetup.PaperSize, 9);
    EXPECT_EQ(w.PageSetup.Orientation, 2);   // landscape
    EXPECT_EQ(w.PageSetup.Scale, 100);
    EXPECT_EQ(w.HeaderFooter.OddHeader, "&CPage &P");
    EXPECT_EQ(w.HeaderFooter.OddFooter, "&LFooter");
    ASSERT_EQ(w.RowBreaks.Brk.Count(), 1u);
    EXPECT_EQ(w.RowBreaks.Brk[0]->Id, 3);
    EXPECT_TRUE(w.RowBreaks.Brk[0]->Man);

    // Hyperlinks and merged cells stream; related parts by relationship id.
    EXPECT_EQ(links, QStringList({QStringLiteral("D4|rId1||"), QStringLiteral("D5||Features!A1|home")}));
    EXPECT_EQ(merges, QStringList({QStringLiteral("A8:C8")}));
    EXPECT_EQ(w.LegacyDrawing.RId, "rId2");
    ASSERT_EQ(w.TableParts.TablePart.Count(), 1u);
    EXPECT_EQ(w.TableParts.TablePart[0]->RId, "rId3");

    // The comments part.
    TXRDDocXLSX comments;
    QStringList notes;
    // A comment's text may stand directly in T or be divided into runs in R, so both are joined.
    // The number in the note is the author's position in the Authors list: 0 is "Ann".
    comments.Comments().CommentList.OnComment = [&](TCT_Comment& c) {
        QString text;
        for (size_t i = 0; i < c.Text.R.Count(); ++i)
            text += XrdToQString(c.Text.R[i]->T);
        notes << QString::fromStdString(c.Ref) + QLatin1Char(' ') + QString::number(c.AuthorId) + QLatin1Char(' ') +
                     XrdToQString(c.Text.T) + text;
    };
    comments.LoadFromStream(*zip.OpenFile(QStringLiteral("xl/comments1.xml")));
    EXPECT_EQ(comments.Comments().Authors.Author, std::vector<std::string>({"Ann"}));
    EXPECT_EQ(notes, QStringList({QStringLiteral("A2 0 fresh")}));

    // The cells import unchanged through the facade.
    TXLSDocument book;
    book.SetFilename(path);
    book.Read();
    ASSERT_EQ(book.GetCount(), 1);
    TXLSWorksheet* ws = book.GetItems(0);
    // Column first, then row, both counted from 0: (0, 7) below is A8, the start of the merged
    // range, and (3, 3) is D4, the cell with the first link.
    EXPECT_EQ(ws->GetAsString(0, 0), QStringLiteral("name"));
    EXPECT_EQ(ws->GetAsString(0, 3), QStringLiteral("plum"));
    EXPECT_EQ(ws->GetAsString(1, 3), QStringLiteral("7"));
    EXPECT_EQ(ws->GetAsString(2, 5), QStringLiteral("3.5"));
    EXPECT_EQ(ws->GetAsString(3, 3), QStringLiteral("site"));
    EXPECT_EQ(ws->GetAsString(5, 0), QStringLiteral("k"));
    EXPECT_EQ(ws->GetAsString(6, 2), QStringLiteral("2"));
    EXPECT_EQ(ws->GetAsString(0, 7), QStringLiteral("merged"));
    // Also counted from 0, so the last row is 8 and the last column is G.
    EXPECT_EQ(ws->GetLastRow(), 7);
    EXPECT_EQ(ws->GetLastCol(), 6);
}
