// Every generated element class against its schema description: defaults, each attribute
// bound to its own field and converted by its kind, every child element dispatched, unknown
// names reported.
#include "spreadsheet/xlsx/xrdParserXLSX.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A document whose root hands every top-level element to one object.
class OneElementDoc : public TXRDDocBase {
public:
    explicit OneElementDoc(const TXrdClassInfo& info) : Object(info.Create(this)), FRoot(this, Object.get()) {}
    TXRDBase* Root() override { return &FRoot; }
    std::unique_ptr<TXRDBase> Object;

private:
    struct RootObject : TXRDBase {
        RootObject(TXRDDocBase* owner, TXRDBase* obj) : TXRDBase(owner), Obj(obj) {}
        TXRDBase* HandleElement(TXRDReader&) override { return Obj; }
        TXRDBase* Obj;
    } FRoot;
};

struct Sample {
    std::string text;       // written in the attribute
    std::string expected;   // AttrText afterwards
};

Sample sampleFor(const TXrdAttrInfo& a)
{
    switch (a.Kind) {
    case 's':
        return {"x&y", "x&y"};
    case 'i':
        return {"-7", "-7"};
    case 'h':
        return {"FF00FF00", std::to_string(int32_t(0xFF00FF00u))};
    case 'b':
        return {std::strcmp(a.Default, "1") == 0 ? "false" : "TRUE", std::strcmp(a.Default, "1") == 0 ? "0" : "1"};
    case 'f':
        return {"2.5e1", "25"};
    case 'l':
        return {"A1:B2  C3", "A1:B2 C3"};
    case 'e': {
        // The last value of the enumeration, in upper case.
        const TXrdEnumDef& e = kXrdEnums[a.Enum];
        std::string v(e.Values[e.Count - 1]);
        for (char& c : v)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return {v, std::to_string(e.Count - 1)};
    }
    }
    return {};
}

void setAttribute(TXrdXMLAttributeList& list, const char* name, const std::string& value)
{
    TXrdXmlAttribute& at = list.Append();
    const std::string_view n(name);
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
    ASSERT_GT(kXrdGeneratedClassCount, 100);
    TXRDDocXLSX doc;
    doc.SkipWarnings = false;
    QStringList warnings;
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
            obj->Clear();
            obj->AssignAttributes(list);
            for (int k = 0; k < info.AttrCount; ++k)
                EXPECT_EQ(info.AttrText(obj.get(), k), k == i ? s.expected : std::string(info.Attrs[k].Default))
                    << info.Name << "." << info.Attrs[k].Name << " after setting " << info.Attrs[i].Name;
        }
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
        if (info.AttrCount > 0)
            EXPECT_EQ(warnings, QStringList({QStringLiteral("Row 0: Unknown Attribute \"zzUnknown\"")})) << info.Name;
    }
}

TEST(XRDElements, EveryChildElementIsDispatchedAndUnknownOnesReported)
{
    for (int c = 0; c < kXrdGeneratedClassCount; ++c) {
        const TXrdClassInfo& info = *kXrdGeneratedClasses[c];
        OneElementDoc doc(info);
        doc.SkipWarnings = false;
        QStringList warnings;
        doc.Errors().ErrorCallback = [&](TXrdPErrors& e) { warnings << e.Message; };
        QByteArray xml = QByteArray("<") + info.Element + " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        for (int i = 0; i < info.ChildCount; ++i)
            xml += QByteArray("<") + info.Children[i] + ">t</" + info.Children[i] + ">";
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
            EXPECT_EQ(XrdEnumValue(int(k), lower), i) << e.Prefix << lower;
        }
        EXPECT_EQ(XrdEnumValue(int(k), "noSuchValue"), 0) << e.Prefix;
    }
}

TEST(XRDElements, MainRoadDefaultsAndMarkers)
{
    TXRDDocXLSX doc;
    TCT_Cell& cell = doc.Worksheet().SheetData.Row.Cell;
    EXPECT_EQ(cell.T, 1);
    EXPECT_EQ(cell.S, 0);
    EXPECT_EQ(cell.F.Si, 65535);
    EXPECT_EQ(cell.F.T, 0);
    TCT_Color color(&doc);
    EXPECT_EQ(color.Indexed, -1);
    EXPECT_EQ(color.Theme, -1);
    TCT_CellProtection protection(&doc);
    EXPECT_TRUE(protection.Locked);
    TCT_Sheet sheet(&doc);
    EXPECT_EQ(sheet.State, 0);
    TCT_Selection selection(&doc);
    EXPECT_EQ(selection.Pane, 3);
    ASSERT_EQ(selection.Sqref.size(), 1u);
    EXPECT_EQ(selection.Sqref[0], "A1");
    TCT_CfRule rule(&doc);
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
