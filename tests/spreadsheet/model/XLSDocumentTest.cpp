/*
 * Drives the workbook facade and the model beneath it in memory: cells are stored through a
 * sheet's cell store and read back through its text, variant and formula getters. Cell coordinates
 * are zero-based and put the column before the row. A formula is assembled in the store's helper
 * object and then written by StoreFormula. Other tests work on the model directly, covering the
 * used range, sheet names, defined names and the sorting of package parts into sheet, workbook and
 * package lists. The final test goes through the file reading path with a path that does not
 * exist.
 */
#include "spreadsheet/model/UXLSDocument.h"

#include "platform/LocaleSettings.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

TEST(XLSDocument, FreshFacade)
{
    TXLSDocument doc;
    EXPECT_EQ(doc.GetVersion(), xvExcel2007);
    ASSERT_EQ(doc.GetCount(), 1);
    EXPECT_EQ(doc.GetItems(0)->GetName(), QStringLiteral("Sheet1"));
    // An empty sheet reports -1 for both ends, since 0 would mean that row or column 0 is in use.
    EXPECT_EQ(doc.GetItems(0)->GetLastRow(), -1);
    EXPECT_EQ(doc.GetItems(0)->GetLastCol(), -1);
    // One sheet makes 0 the last valid index, so an index equal to the count must throw.
    EXPECT_THROW(doc.GetItems(1), EListError);
    // Clear leaves the requested number of sheets, not none, and names them from 1: index 2 is
    // Sheet3.
    doc.Clear(3);
    ASSERT_EQ(doc.GetCount(), 3);
    EXPECT_EQ(doc.GetItems(2)->GetName(), QStringLiteral("Sheet3"));
    // The lookup ignores case and must return the very object held at index 1, because the
    // pointers are compared.
    EXPECT_EQ(doc.FindSheet(QStringLiteral("sHEET2")), doc.GetItems(1));
    EXPECT_EQ(doc.FindSheet(QStringLiteral("Sheet4")), nullptr);
    EXPECT_EQ(TXLSDocument::ComponentVersion(), QStringLiteral("1.0.0"));
}

TEST(XLSDocument, EveryCellTypeThroughTheGetters)
{
    // The expected texts use a decimal point, so the locale is pinned instead of taken from the
    // machine.
    ScopedLocaleSettings locale(LocaleSettings::enUS());
    TXLSDocument doc;
    TXLSWorksheet* ws = doc.GetItems(0);
    TXLSCellMMU& c = ws->Cells();
    c.StoreBlank(0, 0, 0);
    c.StoreBoolean(1, 0, true, 0);
    c.StoreBoolean(2, 0, false, 0);
    c.StoreError(3, 0, errNA, 0);
    c.StoreString(4, 0, u"text", 0);
    c.StoreFloat(5, 0, 1034.5, 0);
    c.StoreFloat(6, 0, 0.1 + 0.2, 0);
    TXLSFormulaHelper& f = c.FormulaHelper();
    // The same helper serves each formula below, so it is cleared first to keep the previous
    // formula or result from leaking into the next cell. StoreFormula takes no arguments and works
    // from the fields set here.
    f.Clear();
    f.Col = 7, f.Row = 0, f.XF = 0;
    f.Formula = QStringLiteral("1/3");
    f.SetFloatResult(1.0 / 3.0);
    c.StoreFormula();
    f.Clear();
    f.Col = 8, f.Row = 0, f.XF = 0;
    f.SetStringResult(QStringLiteral("res"));
    c.StoreFormula();
    f.Clear();
    f.Col = 9, f.Row = 0, f.XF = 0;
    f.SetBooleanResult(false);
    c.StoreFormula();
    f.Clear();
    f.Col = 10, f.Row = 0, f.XF = 0;
    f.SetErrorResult(errDiv0);
    c.StoreFormula();

    // Each row gives a column in row 0 with its expected text and variant. The cells use XF 0, so
    // plain and formatted text must agree. 0.1 + 0.2 shows as 0.3 while the variant keeps the
    // unrounded double, and column 11 was never stored.
    struct Case {
        int col;
        const char* text;
        QVariant variant;
    } cases[] = {
        {0, "", QVariant::fromValue<quint8>(0)},
        {1, "TRUE", QVariant(true)},
        {2, "FALSE", QVariant(false)},
        {3, "#N/A", QVariant(QStringLiteral("#N/A"))},
        {4, "text", QVariant(QStringLiteral("text"))},
        {5, "1034.5", QVariant(1034.5)},
        {6, "0.3", QVariant(0.1 + 0.2)},
        {7, "0.333333333333333", QVariant(1.0 / 3.0)},
        {8, "res", QVariant(QStringLiteral("res"))},
        {9, "FALSE", QVariant(false)},
        {10, "#DIV/0!", QVariant(QStringLiteral("#DIV/0!"))},
        {11, "", QVariant::fromValue<quint8>(0)},  // missing
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ws->GetAsString(k.col, 0), QString::fromUtf8(k.text)) << k.col;
        EXPECT_EQ(ws->GetAsFmtString(k.col, 0), QString::fromUtf8(k.text)) << k.col;
        EXPECT_EQ(ws->GetAsVariant(k.col, 0), k.variant) << k.col;
    }
    // QVariant compares numbers of different types by value, so the equality above would also
    // accept an int 0; the type is checked separately.
    EXPECT_EQ(ws->GetAsVariant(0, 0).typeId(), QMetaType::UChar);
    EXPECT_EQ(ws->GetAsFormula(7, 0), QStringLiteral("1/3"));
    // A plain number and a cell that was never stored both throw here, so callers must check for a
    // formula first rather than expect an empty string.
    EXPECT_THROW(ws->GetAsFormula(5, 0), EXLSError);
    EXPECT_THROW(ws->GetAsFormula(50, 50), EXLSError);
    EXPECT_EQ(ws->GetCellType(4, 0), xctString);
    EXPECT_EQ(ws->GetCellType(40, 0), xctNone);
}

TEST(XLSDocument, UsedRangeIsTheExtentOfTheStoredCells)
{
    TXLSDocument doc;
    TXLSWorksheet* ws = doc.GetItems(0);
    TSmlDataWorksheet* data = ws->DataSheet();
    // No declared range, cells stored: the cells that hold a value count; a blank cell (a
    // style alone) widens nothing.
    ws->Cells().StoreFloat(2, 4, 1, 0);
    // This blank is in row 1, above the other cells. The first row staying at 2 shows that it is
    // ignored, while the empty string in row 2 does count as a value.
    ws->Cells().StoreBlank(3, 1, 5);
    ws->Cells().StoreString(3, 2, u"", 0);
    EXPECT_EQ(ws->GetLastRow(), 4);
    EXPECT_EQ(ws->GetLastCol(), 3);
    EXPECT_EQ(ws->GetFirstRow(), 2);
    EXPECT_EQ(ws->GetFirstCol(), 2);
    // A declared range far larger than the cells is only a hint.
    TXLSCellArea declared;
    // XFD1048576 is the last cell of an xlsx sheet, so trusting the declared range would report
    // over a million rows.
    ASSERT_TRUE(AreaTextToArea(QStringLiteral("A1:XFD1048576"), declared));
    data->SetDimension(declared);
    EXPECT_EQ(ws->GetLastRow(), 4);
    EXPECT_EQ(ws->GetLastCol(), 3);
    // The declared range is kept as given even though the used range does not follow it.
    EXPECT_EQ(data->GetDimension(), declared);
    // A declared range smaller than the cells does not hide them.
    ASSERT_TRUE(AreaTextToArea(QStringLiteral("A1"), declared));
    EXPECT_EQ(declared, (TXLSCellArea{0, 0, 0, 0}));
    data->SetDimension(declared);
    EXPECT_EQ(ws->GetLastRow(), 4);
    // A cell outside any range is still returned.
    ws->Cells().StoreString(30, 40, u"far", 0);
    // Storing a cell after the range was already queried must move the end again, here from row 4
    // to row 40.
    EXPECT_EQ(ws->GetAsString(30, 40), QStringLiteral("far"));
    EXPECT_EQ(ws->GetLastRow(), 40);
}

TEST(XLSDocument, ModelClearAndDate1904PerRead)
{
    TXLSDocument doc;
    TSmlManager& m = doc.Model();
    m.BeginRead();
    m.Workbook().WorkbookPr.Date1904 = true;
    m.EndRead();
    EXPECT_TRUE(m.Date1904());
    doc.Clear(1);
    // This second read sets nothing, so a true flag here could only be left over from the first
    // one.
    m.BeginRead();
    m.EndRead();
    EXPECT_FALSE(m.Date1904());

    TSmlDataWorksheet* a = m.Worksheets().Add();
    a->Name = QStringLiteral("Données");
    TSmlDataWorksheet* b = m.Worksheets().Add();
    b->Name = QStringLiteral("DONNÉES");
    // The two names differ only in case, including the accented letter. Find must fold É as well
    // as ASCII letters, and it returns the earlier sheet.
    EXPECT_EQ(m.Worksheets().Find(QStringLiteral("données")), a->Index);
    // Clear(1) left one sheet and a was the second, so b gets id 3.
    EXPECT_EQ(b->SheetId, 3);
    // A name with a letter outside ASCII is quoted, while plain Sheet1 is not.
    EXPECT_EQ(a->QuotedName(), QStringLiteral("'Données'"));
    a->Name = QStringLiteral("Sheet1");
    EXPECT_EQ(a->QuotedName(), QStringLiteral("Sheet1"));
}

TEST(XLSDocument, DefinedNames)
{
    TSmlDefinedNames names;
    // The second argument is the sheet the name belongs to, with -1 for the whole workbook. A
    // recognised built-in name is kept as a code and its text is left empty.
    TSmlDefinedName* n = names.Add(QStringLiteral("_xlnm.Print_Area"), 0);
    EXPECT_EQ(n->BuiltIn, bnPrintArea);
    EXPECT_TRUE(n->Name.isEmpty());
    // An unknown name with the built-in prefix gets no code and no text, yet still takes position
    // 1, which puts the next two names at 2 and 3.
    n = names.Add(QStringLiteral("_xlnm.Whatever"), -1);
    EXPECT_EQ(n->BuiltIn, bnNone);
    EXPECT_TRUE(n->Name.isEmpty());
    names.Add(QStringLiteral("Rates"), -1);
    names.Add(QStringLiteral("rates"), 2);
    // Sheet 2 finds its own entry at 3. Sheet 1 has none and falls back to the workbook-wide entry
    // at 2, which is also what a search with -1 finds.
    EXPECT_EQ(names.Find(QStringLiteral("RATES"), -1), 2);
    EXPECT_EQ(names.Find(QStringLiteral("RATES"), 2), 3);
    EXPECT_EQ(names.Find(QStringLiteral("RATES"), 1), 2);
    EXPECT_EQ(names.Find(QStringLiteral("none"), -1), -1);
}

TEST(XLSDocument, KeptPackageParts)
{
    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
    const QString strict = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships/");
    TSmlFileData fd;
    // The order of registration gives the index in SheetParts: rId1 is sheet 0 and rId2 is sheet
    // 1.
    fd.RegisterSheet(QStringLiteral("rId1"));
    fd.RegisterSheet(QStringLiteral("rId2"));
    const struct {
        QString parentType, parentId, type, target;
        const char* where;  // "sheet<n> tables|others", "workbook", "package", "dropped"
        const char* trap;
    } cases[] = {
        {ns + "worksheet", "rId1", ns + "table", "../tables/table1.xml", "sheet0 tables", ""},
        {ns + "worksheet", "RID2", ns + "drawing", "../drawings/drawing1.xml", "sheet1 others", "ids compared without case"},
        {strict + "worksheet", "rId2", strict + "table", "../tables/table2.xml", "sheet1 tables", "strict namespace"},
        {ns + "worksheet", "rId9", ns + "table", "../tables/table9.xml", "package", "a sheet the list does not name"},
        {ns + "worksheet", "rId1", ns + "printerSettings", "../printerSettings/printerSettings1.bin", "dropped", ""},
        {ns + "officeDocument", "rId1", ns + "theme", "theme/theme1.xml", "workbook", ""},
        {ns + "officeDocument", "rId1", ns + "calcChain", "calcChain.xml", "dropped", ""},
        {QStringLiteral("__ROOT__"), "", ns + "extended-properties", "docProps/app.xml", "dropped", ""},
        {QStringLiteral("__ROOT__"), "", ns + "custom-properties", "docProps/custom.xml", "package", ""},
        {ns + "drawing", "rId1", ns + "image", "../media/image1.png", "package", "below a drawing"},
    };
    // All parts are filed before any check, so a part put in a wrong list shows up there as well
    // as missing from the right one.
    for (const auto& c : cases) {
        TXLSSavedFileData part;
        part.RelType = c.type;
        part.Target = c.target;
        fd.KeepPart(c.parentType, c.parentId, part);
    }
    auto listed = [&](const std::vector<TXLSSavedFileData>& list, const QString& target) {
        return std::any_of(list.begin(), list.end(), [&](const TXLSSavedFileData& p) { return p.Target == target; });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString() + " " + c.trap);
        const QString where = QLatin1String(c.where);
        for (size_t i = 0; i < 2; ++i) {
            // Presence is compared with the expectation for every list, so a dropped part must be
            // absent from all of them.
            EXPECT_EQ(listed(fd.SheetParts[i].Tables, c.target), where == QStringLiteral("sheet%1 tables").arg(i));
            EXPECT_EQ(listed(fd.SheetParts[i].Others, c.target), where == QStringLiteral("sheet%1 others").arg(i));
        }
        EXPECT_EQ(listed(fd.WorkbookParts, c.target), where == QLatin1String("workbook"));
        EXPECT_EQ(listed(fd.PackageParts, c.target), where == QLatin1String("package"));
    }
    // Ten parts go in and three are dropped: the printer settings, the calculation chain and the
    // extended properties.
    EXPECT_EQ(fd.Parts().size(), 7u);
    fd.Clear();
    EXPECT_TRUE(fd.Parts().empty());
}

TEST(XLSDocument, ReadRoadsFailCleanly)
{
    QTemporaryDir dir;
    TXLSDocument doc;
    // The directory is new and empty, so the path is certain to name no file.
    doc.SetFilename(dir.filePath(QStringLiteral("missing.xlsx")));
    EXPECT_THROW(doc.Read(), Exception);
}
