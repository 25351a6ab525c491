// The Excel reader's sheet selection, row numbering and texts over an in-memory workbook.
#include "FakeExcelObject.h"

#include "dataaccess/io/UPartRowDataReader.h"
#include "engine/excelsource/UExcelReader.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <atomic>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Puts a TExcelReader over sheets kept in memory. The file on disk is there for the reader's
// checks of the name; its content plays no part. The sheets are chosen by the test, which sets
// header and sheet name and then calls Open().
struct ReaderFixture {
    QTemporaryDir dir;
    QString file;
    // Kept for the tests' use; nothing here deletes it. A test that puts in another reader must
    // use its own pointer, as this one is then not that reader's object.
    TFakeExcelObject* excel;
    // The last member, so the reader is gone before the temporary folder is removed.
    std::unique_ptr<TExcelReader> reader;

    explicit ReaderFixture(QList<FakeSheet> sheets, const QString& name = QStringLiteral("book.xlsx"))
    {
        file = dir.filePath(name);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        // One byte is enough, but it is needed: SetFileName refuses an empty file.
        f.write("x");
        f.close();
        excel = new TFakeExcelObject(std::move(sheets));
        reader = std::make_unique<TExcelReader>(excel);
        reader->SetFileName(file);
    }
    // Every row's first value, reading the reader from row 1 to its end.
    QStringList ReadAll()
    {
        QStringList out;
        reader->GotoIndex(1);
        // HasNext() tells whether there is a row at the present position, so the value is read
        // before moving on. For a source without rows the loop is not entered and the list is
        // empty.
        while (reader->HasNext()) {
            out << reader->GetValue(0);
            reader->Next();
        }
        return out;
    }
};

// Gives the text of the exception, or an empty string if none came, so a call that wrongly
// succeeds fails the comparison. Exceptions of other types pass through to the test framework.
QString Message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

}  // namespace

TEST(ExcelReader, HeaderRowIsSkippedAndPositionNamesTheSheetRow)
{
    // The cell texts tell where they come from: "a2_0" is prefix a, sheet row 2 counted from 1,
    // column 0 counted from 0. Header cells are H with the column, such as H1.
    ReaderFixture fx({MakeSheet(QStringLiteral("Data$"), 11, 3, true, QStringLiteral("a"))});
    fx.reader->SetHeader(true);
    fx.reader->SetSheetName(QStringLiteral("data"));
    fx.reader->Open();
    EXPECT_EQ(fx.reader->GetSheetName(), QStringLiteral("Data$"));
    // Eleven sheet rows less the header.
    EXPECT_EQ(fx.reader->GetTotalRows(), 10);
    EXPECT_EQ(fx.reader->GetColumnCount(), 3);
    EXPECT_EQ(fx.reader->GetColumnName(1), QStringLiteral("H1"));
    fx.reader->GotoIndex(1);
    EXPECT_EQ(fx.reader->GetValue(0), QStringLiteral("a2_0"));
    // The position gives the row as the sheet counts it, header included, so data row 1 is row 2.
    // It leaves out the dollar of the sheet name, which the source description keeps.
    EXPECT_EQ(fx.reader->GetPositionText(), QStringLiteral(" Sheet Data Row 2"));
    EXPECT_EQ(fx.reader->GetSourceDesc(), QStringLiteral("From File: ") + fx.file + QStringLiteral(" Sheet Data$"));
    EXPECT_EQ(fx.ReadAll().size(), 10);
    // Ten data rows, so index 11 is the first one out of range.
    EXPECT_EQ(Message([&] { fx.reader->GotoIndex(11); }), QStringLiteral("Index out range. Index: 11, Total: 10"));
}

TEST(ExcelReader, SheetNamesMatchWithoutCaseAndWithOrWithoutDollar)
{
    ReaderFixture fx({MakeSheet(QStringLiteral("First"), 2, 1, false, QStringLiteral("f")),
                      MakeSheet(QStringLiteral("Second$"), 2, 1, false, QStringLiteral("s")),
                      MakeSheet(QStringLiteral("Third"), 2, 1, false, QStringLiteral("t"))});
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("First")},       {QStringLiteral("second"), QStringLiteral("Second$")},
        {QStringLiteral("SECOND$"), QStringLiteral("Second$")}, {QStringLiteral("third$"), QStringLiteral("Third")},
        {QStringLiteral("all"), QStringLiteral("First")},
    };
    for (const auto& [asked, found] : cases) {
        // The same reader is opened again for each name without a Close() between, so a new choice
        // must replace the old one completely.
        fx.reader->SetSheetName(asked);
        fx.reader->Open();
        EXPECT_EQ(fx.reader->GetSheetName(), found) << asked.toStdString();
    }
    // Holds because "all" is the last name in the table; a case added after it would change this.
    EXPECT_TRUE(fx.reader->AllSheets());
    fx.reader->SetSheetName(QStringLiteral("Fourth"));
    EXPECT_EQ(Message([&] { fx.reader->Open(); }), QStringLiteral("No Sheet \"Fourth\" in ") + fx.file);
}

TEST(ExcelReader, AllSheetsWithHeaderNumbersRowsAcrossSheets)
{
    ReaderFixture fx({MakeSheet(QStringLiteral("A"), 3, 2, true, QStringLiteral("a")),
                      MakeSheet(QStringLiteral("B"), 4, 2, true, QStringLiteral("b"))});
    fx.reader->SetHeader(true);
    fx.reader->SetSheetName(QStringLiteral("ALL"));
    fx.reader->Open();
    // Each sheet has its own header to leave out: (3 - 1) + (4 - 1).
    EXPECT_EQ(fx.reader->GetTotalRows(), 5);
    QStringList values, positions;
    fx.reader->GotoIndex(1);
    while (fx.reader->HasNext()) {
        values << fx.reader->GetValue(0);
        positions << fx.reader->GetPositionText();
        fx.reader->Next();
    }
    EXPECT_EQ(values, QStringList({"a2_0", "a3_0", "b2_0", "b3_0", "b4_0"}));
    // The third row of the run is the first data row of B, and the row number starts anew with the
    // sheet.
    EXPECT_EQ(positions[2], QStringLiteral(" Sheet B Row 2"));
    EXPECT_EQ(positions[4], QStringLiteral(" Sheet B Row 4"));
    // Positioning straight onto the second sheet.
    fx.reader->GotoIndex(4);
    // A accounts for indexes 1 and 2, so index 4 is the second data row of B, its sheet row 3.
    EXPECT_EQ(fx.reader->GetValue(0), QStringLiteral("b3_0"));
}

TEST(ExcelReader, AllSheetsPassesOverHeaderOnlySheets)
{
    // A sheet holding only its header row has no data row: nothing of it is read and no
    // row of the sheets after it is lost, also when positioning past it.
    ReaderFixture fx({MakeSheet(QStringLiteral("A"), 3, 2, true, QStringLiteral("a")),
                      MakeSheet(QStringLiteral("Empty1"), 1, 2, true, QStringLiteral("e")),
                      MakeSheet(QStringLiteral("Empty2"), 1, 2, true, QStringLiteral("e")),
                      MakeSheet(QStringLiteral("C"), 3, 2, true, QStringLiteral("c"))});
    fx.reader->SetHeader(true);
    fx.reader->SetSheetName(QStringLiteral("all"));
    fx.reader->Open();
    // 2 + 0 + 0 + 2 data rows.
    EXPECT_EQ(fx.reader->GetTotalRows(), 4);
    EXPECT_EQ(fx.ReadAll(), QStringList({"a2_0", "a3_0", "c2_0", "c3_0"}));
    // The two rows of A are behind it, so index 3 has to step over both header-only sheets and
    // land on the first data row of C.
    fx.reader->GotoIndex(3);
    EXPECT_EQ(fx.reader->GetPositionText(), QStringLiteral(" Sheet C Row 2"));
}

TEST(ExcelReader, AllSheetsEndsAtTheFirstNarrowerSheet)
{
    ReaderFixture fx({MakeSheet(QStringLiteral("Wide"), 2, 5, false, QStringLiteral("w")),
                      MakeSheet(QStringLiteral("Narrow"), 2, 4, false, QStringLiteral("n"))});
    fx.reader->SetSheetName(QStringLiteral("ALL"));
    fx.reader->Open();
    // The second sheet has four columns where the first has five. Reading ends there without an
    // error, and its rows are left out.
    EXPECT_EQ(fx.ReadAll(), QStringList({"w1_0", "w2_0"}));
}

TEST(ExcelReader, NarrowerNamedSheetAfterAWiderFirstSheetIsRead)
{
    ReaderFixture fx({MakeSheet(QStringLiteral("Wide"), 2, 5, false, QStringLiteral("w")),
                      MakeSheet(QStringLiteral("Narrow"), 3, 2, false, QStringLiteral("n"))});
    fx.reader->SetSheetName(QStringLiteral("Wide"));
    fx.reader->Open();
    EXPECT_EQ(fx.ReadAll().size(), 2);
    // Reopened on the same reader after the wider sheet: the width of the earlier choice must not
    // hold back a sheet that is asked for by name.
    fx.reader->SetSheetName(QStringLiteral("Narrow"));
    fx.reader->Open();
    EXPECT_EQ(fx.ReadAll(), QStringList({"n1_0", "n2_0", "n3_0"}));
}

TEST(ExcelReader, AStoredSheetNameFindsItsSheetWithOrWithoutTheDollar)
{
    // The names are chosen to catch a dollar dropped in the wrong place. If every dollar went,
    // "X$Y$" would find "XY" at 5 instead of 6, and "$Da$ta$" would find "Data" at 2 instead of
    // nothing.
    const QStringList names = {"All", "Sheet1", "Data", "Q1$", "a$b", "XY", "X$Y"};
    const struct {
        const char* stored;
        int index;
        const char* trap;
    } cases[] = {
        {"Data", 2, "the name itself"},
        {"dATA", 2, "in any letter case"},
        {"Data$", 2, "a stored dollar the workbook does not have"},
        {"Q1", 3, "a dollar the workbook has and the session did not store"},
        {"a$b", 4, "a dollar that is part of the name"},
        {"X$Y$", 6, "the trailing dollar alone dropped, never the one inside (\"XY\" is another sheet)"},
        {"$Da$ta$", -1, "dollars inside a name are kept"},
        {"ALL", 0, "every sheet"},
        {"Missing", -1, "no such sheet"},
        {"Missing$", -1, "not with the dollar removed either"},
        {"", -1, "no name"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndexOfSheetName(names, QLatin1String(c.stored)), c.index) << c.trap;
}

TEST(ExcelReader, EmptyWorkbookAndHeaderOnlySheet)
{
    // A sheet that is there but holds nothing is named as such, never "no sheet".
    struct Case {
        QList<FakeSheet> sheets;
        const char* requested;
        const char* message;  // %1: the file
        const char* trap;
    } cases[] = {
        {{FakeSheet{QStringLiteral("Only"), {}}}, "", "Sheet \"Only\" of %1 holds no rows", "the one sheet, empty"},
        {{FakeSheet{QStringLiteral("Only"), {}}}, "ONLY", "Sheet \"Only\" of %1 holds no rows", "named, in another case"},
        {{FakeSheet{QStringLiteral("Only$"), {}}}, "Only", "Sheet \"Only$\" of %1 holds no rows", "named without its $"},
        {{FakeSheet{QStringLiteral("A"), {}}, FakeSheet{QStringLiteral("B"), {}}}, "all",
         "The sheets \"A\", \"B\" of %1 hold no rows", "every sheet, all empty"},
        {{FakeSheet{QStringLiteral("Empty"), {}}, MakeSheet(QStringLiteral("Full"), 2, 2, false, QStringLiteral("f"))},
         "Empty", "Sheet \"Empty\" of %1 holds no rows", "an empty sheet named beside a full one"},
        {{FakeSheet{QStringLiteral("Empty"), {}}}, "Other", "No Sheet \"Other\" in %1", "a sheet that is not there"},
        {{}, "", "No sheet in %1", "a workbook without sheets"},
    };
    for (const Case& c : cases) {
        ReaderFixture fx(c.sheets);
        fx.reader->SetSheetName(QString::fromLatin1(c.requested));
        // The check is on Open(), as setting the sheet name alone does not fail. The message
        // carries the full path of the file.
        EXPECT_EQ(Message([&] { fx.reader->Open(); }), QString::fromLatin1(c.message).arg(fx.file)) << c.trap;
    }
    // A sheet with its header row alone: no rows, and positioning on row 1 is not an error.
    ReaderFixture fx({MakeSheet(QStringLiteral("S"), 1, 2, true, QString())});
    fx.reader->SetHeader(true);
    fx.reader->Open();
    // Unlike a sheet with nothing in it, one with a header opens without an error; 1 row less the
    // header leaves 0.
    EXPECT_EQ(fx.reader->GetTotalRows(), 0);
    EXPECT_TRUE(fx.ReadAll().isEmpty());
}

TEST(ExcelReader, FileChecksAndBadFileNames)
{
    QTemporaryDir dir;
    // The reader has no sheets at all, since the checks below are made by SetFileName before a
    // workbook is opened.
    TExcelReader reader(new TFakeExcelObject({}));
    const QString empty = dir.filePath(QStringLiteral("empty.xlsx"));
    // Opening for writing creates the file, and the temporary object closes it again at the end of
    // the statement, with nothing in it.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString pipe = dir.filePath(QStringLiteral("pipe.xlsx"));
    // Nobody writes to this pipe, so opening it for reading would block the test; it has to be
    // recognised by its kind of file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString notRegular = QStringLiteral(" (a workbook is read from a file, not from a pipe, device or socket)");
    const struct {
        const char* trap;
        QString path, message;
    } checks[] = {
        {"missing", dir.filePath(QStringLiteral("missing.xlsx")), QStringLiteral("Can not find file: %1")},
        {"a folder", dir.path(), QStringLiteral("Can not find file: %1")},
        {"empty", empty, QStringLiteral("The file is empty: %1")},
        {"a named pipe was called empty while bytes waited in it", pipe, QStringLiteral("Not a regular file: %1") + notRegular},
        {"a device", QStringLiteral("/dev/null"), QStringLiteral("Not a regular file: %1") + notRegular},
    };
    for (const auto& c : checks)
        EXPECT_EQ(Message([&] { reader.SetFileName(c.path); }), c.message.arg(c.path)) << c.trap;

    // The lower-case endings .xlsx, .xls and .txt give a .csv; anything else gives a .txt, also
    // upper case, .xlsm and no ending. In "a.b/book" the dot belongs to the folder and must not be
    // taken for an ending.
    const std::pair<const char*, const char*> names[] = {
        {"book.xlsx", "book_bad.csv"}, {"book.xls", "book_bad.csv"}, {"book.txt", "book_bad.csv"},
        {"BOOK.XLSX", "BOOK_bad.txt"}, {"book.xlsm", "book_bad.txt"}, {"a.b/book", "a.b/book_bad.txt"},
    };
    for (const auto& [src, bad] : names) {
        const QString path = dir.filePath(QString::fromLatin1(src));
        // Needed for "a.b/book", whose folder does not exist yet. The files have to be real
        // because SetFileName looks at them.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        f.close();
        reader.SetFileName(path);
        EXPECT_EQ(reader.GetBadFileName(), dir.filePath(QString::fromLatin1(bad))) << src;
    }
}

TEST(ExcelObject, HeaderGuessAndEmptySheetsDropped)
{
    TFakeExcelObject excel({FakeSheet{QStringLiteral("Empty"), {}},
                            FakeSheet{QStringLiteral("Data"), {{"Amount", "CustomerId"}, {"1", "2"}}},
                            FakeSheet{QStringLiteral("Prices"), {{"Amount", "Price"}}}});
    excel.Load(QStringLiteral("x.xlsx"));
    EXPECT_EQ(excel.SheetNames(), QStringList({"Data", "Prices"}));
    // The two rows of Data and the one of Prices; headers are counted here, unlike in the reader's
    // total.
    EXPECT_EQ(excel.TotalRows(), 3);
    // With the empty sheet dropped at loading, index 0 is Data and not the first sheet of the list
    // above.
    excel.SetCurrentSheet(0);
    EXPECT_TRUE(excel.HasHeaderGuess());
    // Rows and columns both count from 1 at this level, whereas the reader's GetValue counts
    // columns from 0.
    EXPECT_EQ(excel.CellDisplayText(2, 2), QStringLiteral("2"));
    excel.SetCurrentSheet(1);
    EXPECT_FALSE(excel.HasHeaderGuess());
}

namespace {

// Counts the texts rendered (from any thread) and fails on one chosen cell.
class TCountingExcelObject : public TFakeExcelObject {
public:
    using TFakeExcelObject::TFakeExcelObject;
    // Atomic because rows may be rendered by another thread than the one that reads the count.
    std::atomic<int> Rendered{0};
    // Rows count from 1, so -1 switches the failure off.
    int FailRow = -1;
    QString CellDisplayText(int row, int column) override
    {
        ++Rendered;
        // Column 2 counted from 1 is the reader's GetValue(1); the other cells of the row still
        // render.
        if (row == FailRow && column == 2)
            throw Exception(QStringLiteral("bad cell at row %1").arg(row));
        return TFakeExcelObject::CellDisplayText(row, column);
    }
};

}  // namespace

TEST(ExcelReader, LongSheetReadInOrderPassedOverAndRewound)
{
    // Long enough for the rows to be rendered ahead of the reader.
    FakeSheet sheet = MakeSheet(QStringLiteral("Data"), 5001, 3, true, QStringLiteral("r"));
    // The list counts from 0, so this is sheet row 11, and the short row below is sheet row 21.
    sheet.rows[10][1].clear();          // an empty text
    sheet.rows[20] = {QStringLiteral("only")};  // a short row: the rest are null texts
    auto* excel = new TCountingExcelObject({sheet});
    ReaderFixture fx({});
    fx.reader = std::make_unique<TExcelReader>(excel);
    fx.reader->SetFileName(fx.file);
    fx.reader->SetHeader(true);
    fx.reader->Open();
    // Opening may already have rendered some cells, so the count is taken from here.
    const int before = excel->Rendered;
    fx.reader->GotoIndex(1);
    int rows = 0;
    while (fx.reader->HasNext()) {
        // The sheet row counts from 1 and includes the header, so its texts are at sheetRow - 1 in
        // the list.
        const int sheetRow = fx.reader->SheetRow();
        // Every value twice: the second comes from the row's texts already made.
        for (int pass = 0; pass < 2; ++pass)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(fx.reader->GetValue(c), sheet.rows[sheetRow - 1].value(c)) << sheetRow << " " << c;
        // Comparing two QStrings treats a null text and an empty one as equal, so the difference
        // is checked on its own: the third column is null in the short row and nowhere else.
        EXPECT_TRUE(fx.reader->GetValue(2).isNull() == (sheetRow == 21)) << sheetRow;
        ++rows;
        fx.reader->Next();
    }
    EXPECT_EQ(rows, 5000);
    // 15000 texts for 5000 rows of three columns. Neither the second reading of a value nor the
    // reading ahead may render a cell again.
    EXPECT_EQ(excel->Rendered - before, 5000 * 3);  // each cell once

    // Rows passed over, then back to an earlier row: the texts are those of the rows asked for.
    fx.reader->GotoIndex(100);
    // The header shifts by one: data row 100 is sheet row 101, and 1500 rows further on it is
    // 1601.
    EXPECT_EQ(fx.reader->GetValue(0), QStringLiteral("r101_0"));
    for (int i = 0; i < 1500; ++i)
        fx.reader->Next();
    EXPECT_EQ(fx.reader->GetValue(1), QStringLiteral("r1601_1"));
    // A column that does not exist gives an empty text and no exception, and the row can still be
    // read afterwards.
    EXPECT_EQ(fx.reader->GetValue(7), QString());  // past the last column
    EXPECT_EQ(fx.reader->GetValue(0), QStringLiteral("r1601_0"));
    fx.reader->Next();
    EXPECT_EQ(fx.reader->GetValue(2), QStringLiteral("r1602_2"));
    fx.reader->GotoIndex(3);
    EXPECT_EQ(fx.reader->GetValue(2), QStringLiteral("r4_2"));
    // Goes to the workbook object directly, with column 1 for the reader's column 0, while the
    // reader is in the middle of the sheet. The next row must still come out right.
    EXPECT_EQ(fx.reader->Excel()->CellDisplayText(4, 1), QStringLiteral("r4_0"));
    fx.reader->Next();
    EXPECT_EQ(fx.reader->GetValue(0), QStringLiteral("r5_0"));

    // A cell that cannot be rendered fails at its own row, with its own reason.
    excel->FailRow = 3001;
    fx.reader->GotoIndex(1);
    // Goes through data rows 1 to 2999. Rows rendered ahead reach the failing cell before the
    // reader does, yet none of these may show its error.
    for (int i = 1; i < 3000; ++i) {
        ASSERT_EQ(fx.reader->GetValue(0), sheet.rows[i].value(0));
        fx.reader->Next();
    }
    // The first cell of the failing row is good; the exception belongs to the second cell and
    // comes when that one is asked for.
    EXPECT_EQ(fx.reader->GetValue(0), QStringLiteral("r3001_0"));
    EXPECT_EQ(Message([&] { fx.reader->GetValue(1); }), QStringLiteral("bad cell at row 3001"));
    excel->FailRow = -1;
    fx.reader->Close();
}

namespace {

// Number-like texts are number cells whose value renders back to the same text; every
// rendering is counted.
class TTypedExcelObject : public TCountingExcelObject {
public:
    using TCountingExcelObject::TCountingExcelObject;
    // Takes the text from the base fake and not from the counting class, so that looking at a
    // cell's kind does not count as rendering it.
    void CellTypedValue(int row, int column, TCellValue& out) override
    {
        const QString text = TFakeExcelObject::CellDisplayText(row, column);
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok) {
            out.SetText();
            return;
        }
        out.SetNumber(v);
        // Packs the place into one number: row 3001, column 1 becomes 300101, which
        // ValueDisplayText takes apart again by 100. This works for columns below 100.
        out.Format = row * 100 + column;  // where its text is found again
    }
    std::atomic<int> ValuesRendered{0};
    QString ValueDisplayText(const TCellValue& value) override
    {
        ++ValuesRendered;
        return TFakeExcelObject::CellDisplayText(value.Format / 100, value.Format % 100);
    }
};

}  // namespace

TEST(ExcelReader, ValuesComeWithoutTheirTextsWhichAreRenderedOnlyWhenAsked)
{
    FakeSheet sheet = MakeSheet(QStringLiteral("Data"), 5001, 3, true, QStringLiteral("r"));
    for (int r = 1; r < 5001; ++r) {
        // The numbers are short enough for the default six digits of QString::number (the largest
        // is 7500), so text and value agree exactly.
        sheet.rows[r][0] = QString::number(r * 1.5);
        sheet.rows[r][2] = QString::number(-r);
    }
    sheet.rows[40][2] = QStringLiteral("text among numbers");
    auto* excel = new TTypedExcelObject({sheet});
    ReaderFixture fx({});
    fx.reader = std::make_unique<TExcelReader>(excel);
    fx.reader->SetFileName(fx.file);
    fx.reader->SetHeader(true);
    fx.reader->Open();
    // The writer takes numbers of columns 0 and 2 as they are.
    const TCellKinds numbers = CellKindBit(TCellKind::Number);
    // One entry for each column: the kinds taken without a text. The 0 in the middle means that
    // column 1 still has its texts made.
    fx.reader->SetValuesWithoutText({numbers, 0, numbers});
    fx.reader->GotoIndex(1);
    const int before = excel->Rendered;
    int rows = 0;
    // Kept from the first data row until row 3001, to show that a value can give its text long
    // after the reader has left its row.
    TCellValue first;
    while (fx.reader->HasNext()) {
        const int sheetRow = fx.reader->SheetRow();
        const QStringList& cells = sheet.rows[sheetRow - 1];
        TCellValue v;
        fx.reader->GetCellValue(0, v);
        ASSERT_EQ(v.Kind, TCellKind::Number);
        ASSERT_EQ(v.Number, cells[0].toDouble());
        if (sheetRow == 2)
            first = v;
        fx.reader->GetCellValue(2, v);
        // Sheet row 41 is the one cell with words in the number column. The kind goes by the cell,
        // so such a cell still comes as text.
        ASSERT_EQ(v.Kind, sheetRow == 41 ? TCellKind::Text : TCellKind::Number) << sheetRow;
        if (v.Kind == TCellKind::Text)  // a text cell's text is always at hand
            ASSERT_EQ(fx.reader->GetValue(2), cells[2]);
        ASSERT_EQ(fx.reader->GetValue(1), cells[1]);
        if (sheetRow == 3001) {
            // A skipped text asked for after all (a failed row) is rendered then; so is the
            // text of a value of an earlier row.
            EXPECT_EQ(fx.reader->GetValue(0), cells[0]);
            EXPECT_EQ(fx.reader->ValueText(first), sheet.rows[1][0]);
        }
        ++rows;
        fx.reader->Next();
    }
    EXPECT_EQ(rows, 5000);
    // No number was rendered but the two asked for; the texts of text cells were (those read
    // ahead when the late text stopped the ring again after it).
    EXPECT_EQ(excel->ValuesRendered, 2);
    // The texts of column 1 for 5000 rows and the one text cell in column 2. Up to 256 more are
    // allowed for cells read ahead and rendered again.
    EXPECT_GE(excel->Rendered - before, 5000 + 1);
    EXPECT_LE(excel->Rendered - before, 5000 + 1 + 256);
    fx.reader->Close();
}

TEST(ExcelReader, RowWindowErrorsNameTheSheetAndItsRow)
{
    ReaderFixture fx({MakeSheet(QStringLiteral("Orders"), 20, 2, true, QStringLiteral("r"))});
    fx.reader->SetHeader(true);
    fx.reader->Open();
    // The window starts at data row 6, so its row 1 is sheet row 7 with the header counted. The
    // position text has to come from the sheet and not from the window's own numbering.
    TPartRowDataReader window(fx.reader.get(), 6, 5);  // 5 rows skipped
    window.GotoIndex(1);
    EXPECT_EQ(window.GetValue(0), QStringLiteral("r7_0"));
    EXPECT_EQ(window.GetPositionText(), QStringLiteral(" Sheet Orders Row 7"));
}
