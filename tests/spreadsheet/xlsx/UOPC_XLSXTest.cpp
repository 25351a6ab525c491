/*
 * Checks how an .xlsx package is opened: finding the workbook, resolving relationship targets to
 * part paths, looking up sheets by relationship id, and listing the parts left over. Small helpers
 * write relationship XML as text, build() packs entries into ZIP bytes, and a TXLSMemorySource
 * hands those bytes to TOPC_XLSX, whose OpenRead must run before any lookup. The tests look at
 * paths, types and bytes but not at parsed sheet content, so bare root elements are enough as
 * parts. Error messages are compared whole, so rewording one in the reader breaks a test here.
 */
#include "spreadsheet/xlsx/UOPC_XLSX.h"

#include "support/LenientXlsx.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

using namespace ziptest;

namespace {

// The declared default for xml is deliberately odd: the first test expects application/xml for
// that extension, which shows that a package cannot redefine it.
const QByteArray kCT = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"xml\" ContentType=\"text/other\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"wb\"/></Types>";

// An empty body is useful too: it gives a well-formed relationships part that names nothing, which
// differs from a package without the part.
QByteArray rels(const QByteArray& body)
{
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body + "</Relationships>";
}

// The type is only the last segment of the transitional relationship URI; a strict-conformance
// type has to be written out by hand. Nothing is escaped, and extra goes in directly after the
// closing quote of Target, so it must begin with a blank.
QByteArray rel(const char* id, const char* type, const char* target, const char* extra = "")
{
    return QByteArray("<Relationship Id=\"") + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
           type + "\" Target=\"" + target + "\"" + extra + "/>";
}

// Only opening is tried, so failures that appear on a later lookup do not show here. Exceptions of
// other types are not caught and fail the calling test.
QString openError(const std::vector<Entry>& entries)
{
    try {
        TXLSMemorySource src(build(entries));
        TOPC_XLSX p;
        p.OpenRead(&src);
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

}  // namespace

// Runs the same checks for a root target with and without the leading slash. The drawing and the
// chart sheet are named by relationships but left out of the archive, so their paths and types
// must come from the relationships alone.
TEST(OPC_XLSX, AbsoluteAndRelativeTargetsResolveAlike)
{
    for (const char* target : {"/xl/workbook.xml", "xl/workbook.xml"}) {
        const QByteArray zip = build({
            {"[Content_Types].xml", kCT},
            {"_rels/.rels", rels(rel("rId1", "officeDocument", target))},
            {"xl/_rels/workbook.xml.rels", rels(rel("rId1", "worksheet", "/xl/worksheets/sheet1.xml") +
                                                 rel("rId2", "worksheet", "worksheets/sheet2.xml") +
                                                 rel("rId3", "chartsheet", "chartsheets/sheet1.xml") +
                                                 rel("rId9", "hyperlink", "http://example.com/a b", " TargetMode=\"External\""))},
            {"xl/worksheets/_rels/sheet2.xml.rels", rels(rel("rId1", "drawing", "../drawings/drawing1.xml") +
                                                          rel("rId2", "worksheet", "../workbook.xml"))},
            {"xl/workbook.xml", "<workbook/>"},
            {"xl/worksheets/sheet1.xml", "<worksheet/>"},
            {"xl/worksheets/sheet2.xml", "<worksheet/>"},
        });
        // OpenRead gets a plain pointer here, so the source is declared before the package and is
        // destroyed after it.
        TXLSMemorySource src(zip);
        TOPC_XLSX p;
        p.OpenRead(&src);
        // An ASSERT, because the following lines dereference the item.
        ASSERT_TRUE(p.WorkbookItem());
        EXPECT_EQ(p.WorkbookItem()->Path, QStringLiteral("xl/workbook.xml"));
        // The id is written rId1 in the package, so this also pins that ids are matched without
        // regard to case.
        EXPECT_EQ(p.SheetItem(QStringLiteral("RID1"))->Path, QStringLiteral("xl/worksheets/sheet1.xml"));
        TOPCItem* s2 = p.SheetItem(QStringLiteral("rId2"));
        // A relative target is resolved against the folder of the part that owns the relationship:
        // from xl/worksheets/sheet2.xml, "../drawings/drawing1.xml" climbs to xl and gives
        // xl/drawings/drawing1.xml.
        EXPECT_EQ(s2->FindChild(QStringLiteral("rId1"))->Path, QStringLiteral("xl/drawings/drawing1.xml"));
        EXPECT_TRUE(p.IsChartsheet(QStringLiteral("rId3")));
        // An external target is no part name: it is kept as written, blank included, and not
        // joined to the xl folder.
        EXPECT_EQ(p.WorkbookItem()->FindChild(QStringLiteral("rId9"))->FileName, QStringLiteral("http://example.com/a b"));
        EXPECT_FALSE(p.GetStyles());
        EXPECT_FALSE(p.GetSharedStrings());
        EXPECT_EQ(p.ContentTypes().DefaultOf(QStringLiteral("xml")), QStringLiteral("application/xml"));
        try {
            // SheetItem accepts rId3 since it serves every kind of sheet, while GetWorksheet
            // insists on the worksheet type. FAIL returns from the test if nothing is thrown.
            p.GetWorksheet(QStringLiteral("rId3"));
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("OPC Item is not of excpected type \"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\""));
        }
        try {
            // No relationship has the id rId7, so this fails on the lookup, before there is a type
            // to compare.
            p.GetWorksheet(QStringLiteral("rId7"));
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Can not find worksheet in OPC"));
        }
        // A relationship to a part the archive lacks fails when the part is opened.
        TOPCItem* ch = p.SheetItem(QStringLiteral("rId3"));
        try {
            p.OpenPart(ch);
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Can not find file xl/chartsheets/sheet1.xml in ZIP"));
        }
    }
}

TEST(OPC_XLSX, WorkbookRelationshipFailures)
{
    const Entry ct{"[Content_Types].xml", kCT};
    const Entry wb{"xl/workbook.xml", "<workbook/>"};
    EXPECT_EQ(openError({ct, {"_rels/.rels", rels("")}, wb}), QStringLiteral("Can not find workbook in OPC"));
    // Relationships are counted, not distinct parts: both ids lead to the same workbook and it is
    // still refused.
    EXPECT_EQ(openError({ct, {"_rels/.rels", rels(rel("a", "officeDocument", "xl/workbook.xml") + rel("b", "officeDocument", "xl/workbook.xml"))}, wb}),
              QStringLiteral("More than one workbook in OPC"));
    // The content types part is required even when the relationships alone would lead to the
    // workbook.
    EXPECT_EQ(openError({{"_rels/.rels", rels(rel("a", "officeDocument", "xl/workbook.xml"))}, wb}),
              QStringLiteral("Can not find file [Content_Types].xml in ZIP"));
    // An OpenDocument package (whatever its name) says what it is.
    const Entry content{"content.xml", "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>"};
    EXPECT_EQ(openError({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", 0}, content}),
              QStringLiteral("The file is an OpenDocument spreadsheet (.ods), which this program does not read; save it as an "
                             "Excel workbook (.xlsx) and import again."));
    // Other OpenDocument kinds get a general message that quotes the mimetype entry.
    EXPECT_EQ(openError({{"mimetype", "application/vnd.oasis.opendocument.text", 0}, content}),
              QStringLiteral("The file is an OpenDocument file (application/vnd.oasis.opendocument.text), not an Excel workbook"));
    // The same content.xml with an unrelated mimetype gets the ordinary error, so an OpenDocument
    // root element alone does not bring up the special message.
    EXPECT_EQ(openError({{"mimetype", "text/plain", 0}, content}), QStringLiteral("Can not find file [Content_Types].xml in ZIP"));
    // A cycle of relationships ends.
    EXPECT_EQ(openError({ct, {"_rels/.rels", rels(rel("a", "officeDocument", "xl/workbook.xml"))},
                         {"xl/_rels/workbook.xml.rels", rels(rel("x", "worksheet", "a.xml"))},
                         {"xl/_rels/a.xml.rels", rels(rel("y", "worksheet", "workbook.xml"))}, wb}),
              QStringLiteral("no error"));
    // Strict-conformance relationship types are recognised.
    EXPECT_EQ(openError({ct, {"_rels/.rels", rels("<Relationship Id=\"a\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>")}, wb}),
              QStringLiteral("no error"));
}

// The workbook's sheets, styles and shared strings hang on its relationships part. Without that
// part no sheet can be found, and the message names it; a styles or shared-strings part the
// relationships name but the package lacks reads as none.
TEST(OPC_XLSX, WorkbookPartsThePackageLacks)
{
    const Entry ct{"[Content_Types].xml", kCT};
    const Entry root{"_rels/.rels", rels(rel("a", "officeDocument", "xl/workbook.xml"))};
    const Entry wb{"xl/workbook.xml", "<workbook/>"};
    {
        // The sheet part is in the archive, yet nothing links it to the workbook. OpenRead still
        // succeeds; the error waits until a sheet is asked for.
        TXLSMemorySource src(build({ct, root, wb, {"xl/worksheets/sheet1.xml", "<worksheet/>"}}));
        TOPC_XLSX p;
        p.OpenRead(&src);
        try {
            p.SheetItem(QStringLiteral("rId1"));
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Can not find worksheet in OPC: the package lacks the workbook's relationships "
                                                  "part xl/_rels/workbook.xml.rels, which names the parts of its sheets"));
        }
    }
    TXLSMemorySource src(build({ct, root, wb, {"xl/_rels/workbook.xml.rels", rels(rel("s", "styles", "styles.xml") +
                                                                                  rel("t", "sharedStrings", "sharedStrings.xml"))}}));
    TOPC_XLSX p;
    p.OpenRead(&src);
    // Unlike OpenPart on a missing chart sheet, which throws, these two optional parts just come
    // back as null.
    EXPECT_FALSE(p.GetStyles());
    EXPECT_FALSE(p.GetSharedStrings());
}

// The unhandled parts come parents before children, each with where its bytes lie and its
// content type; handled, external and missing parts as the package says. The data is read
// only when asked, and can be read after the package is gone.
TEST(OPC_XLSX, CollectUnhandledListsWhatNobodyTook)
{
    // PNG is declared in upper case and with a type of its own, while the part is a.png; xml has
    // no default at all, so the drawing gets its type from the Override only.
    const QByteArray ct = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                          "<Default Extension=\"PNG\" ContentType=\"image/x-mine\"/>"
                          "<Default Extension=\"gif\" ContentType=\"image/gif\"/>"
                          "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"drawing\"/></Types>";
    auto source = std::make_shared<TXLSMemorySource>(build({
        {"[Content_Types].xml", ct},
        {"_rels/.rels", rels(rel("rId1", "officeDocument", "xl/workbook.xml"))},
        {"xl/_rels/workbook.xml.rels", rels(rel("rId1", "worksheet", "worksheets/sheet1.xml") + rel("rId2", "theme", "theme/theme1.xml"))},
        {"xl/worksheets/_rels/sheet1.xml.rels", rels(rel("rId1", "drawing", "../drawings/drawing1.xml") +
                                                      rel("rId2", "hyperlink", "https://example.com/", " TargetMode=\"External\""))},
        {"xl/drawings/_rels/drawing1.xml.rels", rels(rel("rId1", "image", "../media/a.png") + rel("rId2", "image", "../media/b.GIF") +
                                                      rel("rId3", "image", "../media/gone.png") + rel("rId4", "image", "../media.d/c"))},
        {"xl/workbook.xml", "<workbook/>"},
        {"xl/worksheets/sheet1.xml", "<worksheet/>"},
        {"xl/drawings/drawing1.xml", "<wsDr/>"},
        {"xl/media/a.png", "png bytes"},
        {"xl/media/b.GIF", "gif bytes", 0},
        {"xl/media.d/c", "c"},
    }));
    // Declared outside the block so that it outlives the package and its items.
    std::shared_ptr<const TXLSZipEntryData> a;
    {
        std::vector<TOPCItem*> list;
        TOPC_XLSX p;
        p.OpenRead(source);
        // Asking for the workbook and the worksheet marks them as handled, which keeps both out of
        // the list below. Their children are still visited.
        p.GetWorkbook();
        p.GetWorksheet(QStringLiteral("rId1"));
        p.CollectUnhandled(list);
        QStringList got;
        for (TOPCItem* i : list)
            got << i->GetTarget() + QLatin1Char('|') + i->ContentType + QLatin1Char('|') + (i->Data ? QString::number(i->Data->Size()) : QStringLiteral("-"));
        // The walk is depth first: the drawing, its four images, then the hyperlink of the sheet,
        // and last the theme, which hangs on the workbook. The final field is the size of the
        // data, such as 7 for the drawing's root element, or "-" where the archive has no such
        // part. In media.d/c the dot belongs to the folder, so there is no extension to look up.
        EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), QStringList({QStringLiteral("../drawings/drawing1.xml|drawing|7"),
                                    QStringLiteral("../media/a.png|image/png|9"),      // the standard default wins
                                    QStringLiteral("../media/b.GIF|image/gif|9"),      // extensions compared without case
                                    QStringLiteral("../media/gone.png||-"),
                                    QStringLiteral("../media.d/c||1"),                 // no extension
                                    QStringLiteral("https://example.com/||-"),
                                    QStringLiteral("theme/theme1.xml||-")}).join(QLatin1Char('\n')).toStdString());
        ASSERT_EQ(list.size(), 7u);
        // Entry 1 is a.png. Sharing its data before Close is what keeps it readable afterwards.
        a = list[1]->Data;
        p.Close();
    }
    // Drops the test's own reference, so from here only what the entry itself holds can keep the
    // bytes alive.
    source.reset();
    // The package and the caller's source are gone; the entry still reads.
    std::unique_ptr<TXLSInStream> s = a->Open();
    char buf[32];
    // The buffer is not zero-terminated, so the length comes from the count that Read returns.
    EXPECT_EQ(QByteArray(buf, int(s->Read(buf, sizeof buf))), QByteArray("png bytes"));
}

// Entry names, relationship targets and content-type part names written with "\" are the part
// names with "/".
TEST(OPC_XLSX, BackslashesInNamesAreSlashes)
{
    TXLSMemorySource src(lenientxlsx::BackslashNames());
    TOPC_XLSX p;
    p.OpenRead(&src);
    ASSERT_TRUE(p.WorkbookItem());
    EXPECT_EQ(p.WorkbookItem()->Path, QStringLiteral("xl/workbook.xml"));
    EXPECT_EQ(p.SheetItem(QStringLiteral("rId1"))->Path, QStringLiteral("xl/worksheets/sheet1.xml"));
    // Path is already normalised, so this shows that the archive's own entry names are matched
    // with "/" as well.
    EXPECT_TRUE(p.PartExists(p.SheetItem(QStringLiteral("rId1"))));
    // The lookup takes the part name without the leading slash that an Override carries.
    EXPECT_EQ(p.ContentTypes().ContentTypeOf(QStringLiteral("xl/workbook.xml")),
              QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"));
}
