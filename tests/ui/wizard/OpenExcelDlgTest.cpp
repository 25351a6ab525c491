// The Excel source page on real widgets, bound to real Excel source options through its
// package, view and controller, over workbooks made by the test generator.
#include "WizardStandIns.h"

#include "engine/excelsource/UDirectExcelReader.h"
#include "engine/excelsource/UNativeExcelObject.h"
#include "engine/options/UExcelSourceOptions.h"
#include "engine/session/URecentFileList.h"
#include "foundation/UDebugHelper.h"
#include "ui/UFilenameComboEdit.h"
#include "ui/wizard/UExcelSourceController.h"
#include "ui/wizard/UExcelSourceUIPackage.h"
#include "ui/wizard/UExcelSourceView.h"
#include "ui/wizard/UOpenExcelDlg.h"

#include "support/TestWorkbook.h"

#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The page with its part bound: package, controller, options; the page on screen.
struct ExcelPage {
    // setType goes into the package before InitByForm ties it to the page. The default leaves the
    // file box enabled; "SetTypeNTo1", used by the Next test, gives a disabled one.
    explicit ExcelPage(const QString& setType = QStringLiteral("SetType1To1"))
    {
        package.SetType = setType;
        package.InitByForm(&page);
        // The model is set before Init, and the page is shown last, so a test starts with a page
        // already bound to its options.
        controller.SetModel(&options);
        controller.Init(&package);
        page.show();
    }
    TExcelSourceView* view() { return controller.ExcelView(); }
    // The entries in list order; "All" counts as one of them and comes before the workbook's own
    // sheets.
    QStringList sheets() const
    {
        QStringList items;
        for (int i = 0; i < page.cbbSheet->count(); ++i)
            items << page.cbbSheet->itemText(i);
        return items;
    }
    // One entry per grid column: a column without a header item gives an empty string, so the
    // length of the list also checks the number of columns.
    QStringList titles() const
    {
        QStringList out;
        for (int c = 0; c < page.grdSheet->columnCount(); ++c)
            out << (page.grdSheet->horizontalHeaderItem(c) ? page.grdSheet->horizontalHeaderItem(c)->text() : QString());
        return out;
    }
    // The cast is unchecked, so it holds only while the preview reader's Excel object is a
    // TNativeExcelObject.
    int parses() { return static_cast<TNativeExcelObject*>(view()->PreviewReader().Excel())->ParseCount(); }
    // Sends real key events, so the page sees each partial name on the way to the full one, unlike
    // SetFileName or SetDataFile, which hand over the whole name at once.
    void type(const QString& text) { QTest::keyClicks(page.edtDataFile->LineEdit(), text); }

    // Members are destroyed in reverse order: the controller goes first, while the package,
    // options and page whose addresses were handed out still exist. Keep the page first and the
    // controller last.
    TOpenExcelDlg page;
    TExcelSourceUIPackage package;
    TExcelSourceOptions options;
    TExcelSourceController controller;
};

}  // namespace

TEST(OpenExcelDlg, ATypedWorkbookListsItsSheetsGuessesTheHeaderAndPreviewsTenRowsOfTheFirst)
{
    for (bool xls : {false, true}) {
        SCOPED_TRACE(xls ? ".xls" : ".xlsx");
        WizardStage stage;
        const QString file = stage.Workbook(xls ? QStringLiteral("book.xls") : QStringLiteral("book.xlsx"), xls);
        // Made after the stage, so the page is gone before the stage's home and prompter are.
        ExcelPage p;
        p.type(file);  // key by key: the beginnings name no file and say nothing
        EXPECT_TRUE(stage.prompter.Messages.isEmpty());
        EXPECT_EQ(p.sheets(), QStringList({"All", "Sheet1", "Data"}));
        EXPECT_EQ(p.page.cbbSheet->currentText(), QStringLiteral("Sheet1"));
        EXPECT_TRUE(p.page.chkHeader->isChecked()) << "\"CustomerID\" makes the guess";
        // The count leaves out the header row when the box is checked; the Data sheet below goes
        // from 4 to 3 the same way. The grid then stops at 10 of these 12 rows.
        EXPECT_EQ(p.page.lblRows->text(), QStringLiteral("12 Rows"));
        EXPECT_EQ(p.page.grdSheet->rowCount(), 10);
        EXPECT_EQ(p.titles(), QStringList({"CustomerID", "Name", "Note"}));
        EXPECT_EQ(p.page.grdSheet->item(0, 1)->text(), QStringLiteral("Customer 1"));
        // Row labels count from 1 at the first data row, so index 9 reads "10" although a header
        // row stands above it in the sheet.
        EXPECT_EQ(p.page.grdSheet->verticalHeaderItem(9)->text(), QStringLiteral("10"));
        for (int c = 0; c < p.page.grdSheet->columnCount(); ++c)
            EXPECT_LE(p.page.grdSheet->columnWidth(c), 200) << c;
        EXPECT_EQ(p.page.grdSheet->columnWidth(2), 200) << "the 60-character note";
        // The user's change reached the options.
        EXPECT_EQ(p.options.DataFile(), file);
        EXPECT_EQ(p.options.Sheet(), QStringLiteral("Sheet1"));
        EXPECT_TRUE(p.options.Header());

        // Another sheet, then the box: the workbook is not read again.
        p.page.cbbSheet->setFocus();
        // A key press makes the combo box emit its user signals such as activated, which
        // setCurrentIndex would not. One step down from "Sheet1" is "Data".
        QTest::keyClick(p.page.cbbSheet, Qt::Key_Down);
        EXPECT_EQ(p.page.cbbSheet->currentText(), QStringLiteral("Data"));
        EXPECT_FALSE(p.page.chkHeader->isChecked()) << "\"Region\", \"Total\" make no guess";
        EXPECT_EQ(p.page.lblRows->text(), QStringLiteral("4 Rows"));
        // Two columns without titles: with the header off, "Region" is ordinary data in cell (0,
        // 0). The click below moves that row into the titles.
        EXPECT_EQ(p.titles(), QStringList({"", ""}));
        EXPECT_EQ(p.page.grdSheet->item(0, 0)->text(), QStringLiteral("Region"));
        p.page.chkHeader->click();
        EXPECT_EQ(p.page.lblRows->text(), QStringLiteral("3 Rows"));
        EXPECT_EQ(p.titles(), QStringList({"Region", "Total"}));
        EXPECT_EQ(p.options.Sheet(), QStringLiteral("Data"));
        EXPECT_TRUE(p.options.Header());
        EXPECT_EQ(p.parses(), 1) << "sheet list, header guess and preview read one parse";
        EXPECT_TRUE(stage.prompter.Messages.isEmpty());

        p.page.edtDataFile->LineEdit()->clear();  // a name taken away takes its workbook along
        EXPECT_EQ(p.page.cbbSheet->count(), 0);
        EXPECT_EQ(p.page.grdSheet->rowCount(), 0);
        EXPECT_TRUE(p.page.lblRows->text().isEmpty());
    }
}

TEST(OpenExcelDlg, AShortColumnNameOverShorterValuesIsShownWhole)
{
    using testbook::Cell;
    testbook::Sheet sheet{QStringLiteral("Rows"), {}};
    sheet.rows.push_back({Cell::Text(QStringLiteral("id")), Cell::Text(QStringLiteral("name")), Cell::Text(QStringLiteral("val"))});
    // The values "r1" to "r3" are narrower than the title "name", so a column sized by its values
    // alone would cut the title off.
    for (int i = 1; i <= 3; ++i)
        sheet.rows.push_back({Cell::Number(i), Cell::Text(QStringLiteral("r%1").arg(i)), Cell::Number(i)});
    WizardStage stage;
    const QString file = stage.home.path() + QStringLiteral("/short.xlsx");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(testbook::XlsxFile({{sheet}}));
    // Closing flushes the buffered bytes; the QFile lives until the end of the test, and the page
    // reads the file before that.
    out.close();
    ExcelPage p;
    p.view()->SetDataFile(file);
    // Asserted, not expected, because the loop below indexes three titles and columns. It also
    // shows that the header guess took the first row.
    ASSERT_EQ(p.titles(), QStringList({"id", "name", "val"}));
    // sectionSizeHint is the width the header wants for its title, so the check follows the font
    // and style in use instead of a fixed number.
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(p.page.grdSheet->columnWidth(c), p.page.grdSheet->horizontalHeader()->sectionSizeHint(c))
            << p.titles()[c].toStdString();
}

TEST(OpenExcelDlg, AStoredSheetIsChosenWithOrWithoutItsDollarAndAMissingOneIsNamed)
{
    const struct {
        const char* stored;
        bool header;
        // The combo box text expected after loading, in the workbook's own spelling: "data" is
        // stored, "Data" is shown.
        const char* chosen;
        const char* firstTitle;  // of the preview
        const char* message;     // "" for none
        const char* trap;
    } cases[] = {
        {"Data$", true, "Data", "Region", "", "the dollar a session stores for a sheet named without it"},
        {"data", true, "Data", "Region", "", "another letter case"},
        {"ALL", true, "All", "CustomerID", "", "every sheet"},
        {"", true, "Sheet1", "CustomerID", "", "no sheet stored: the first"},
        {"Missing", true, "Sheet1", "CustomerID", "Sheet: \"Missing\" not exists.",
         "a sheet the workbook lacks keeps the first"},
        {"Sheet1", false, "Sheet1", "", "", "the stored header flag wins over the guess"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        WizardStage stage;
        ExcelPage p;
        const QString file = stage.Workbook(QStringLiteral("book.xlsx"));
        // The options are filled directly, as a stored session would leave them, and reach the
        // page only through LoadSessionOptions.
        p.options.SetDataFile(file);
        p.options.SetSheet(QLatin1String(c.stored));
        p.options.SetHeader(c.header);
        p.controller.LoadSessionOptions();
        EXPECT_EQ(p.page.edtDataFile->FileName(), file);
        EXPECT_EQ(p.page.cbbSheet->currentText(), QLatin1String(c.chosen));
        EXPECT_EQ(p.page.chkHeader->isChecked(), c.header);
        // value(0) gives an empty string for an empty list too, so the case without a header
        // passes with "" and cannot index out of range.
        EXPECT_EQ(p.titles().value(0), QLatin1String(c.firstTitle));
        EXPECT_EQ(stage.prompter.Texts(), *c.message ? QStringList{QLatin1String(c.message)} : QStringList());
        // For "Data$" the page shows "Data" while the options still hold "Data$"; "Missing"
        // likewise stays stored although the page fell back to "Sheet1".
        EXPECT_EQ(p.options.Sheet(), QLatin1String(c.stored)) << "loading changes nothing in the options";
    }
}

TEST(OpenExcelDlg, NextNeedsAnExistingWorkbookExceptOnTheFirstFilePageOfAFolder)
{
    // One stage serves all the cases, so messages must be cleared between them, and the recent
    // list is still there to read after the loop.
    WizardStage stage;
    const QString file = stage.Workbook(QStringLiteral("book.xlsx"));
    const QString missing = stage.home.path() + QStringLiteral("/nope.xlsx");
    const struct {
        const char* setType;
        // The fourth case types the home folder itself: the path exists, but a folder does not
        // count as a workbook and gets the same message as a missing file.
        QString typed;
        bool valid;
        QString message;
    } cases[] = {
        {"SetType1To1", QString(), false, QStringLiteral("Please select data file.")},
        {"SetType1To1", QStringLiteral("   "), false, QStringLiteral("Please select data file.")},
        {"SetType1To1", missing, false, QStringLiteral("Excel File: \"%1\" not exists.").arg(missing)},
        {"SetType1To1", stage.home.path(), false, QStringLiteral("Excel File: \"%1\" not exists.").arg(stage.home.path())},
        {"SetType1To1", file, true, QString()},
        {"SetTypeNTo1", QString(), true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setType) + " \"" + c.typed.toStdString() + "\"");
        stage.prompter.Messages.clear();
        ExcelPage p(QLatin1String(c.setType));
        // With "SetTypeNTo1" the file box is disabled, which is why an empty name passes Validate
        // there.
        EXPECT_EQ(p.page.edtDataFile->isEnabled(), QLatin1String(c.setType) == QLatin1String("SetType1To1"));
        p.page.edtDataFile->SetFileName(c.typed);
        EXPECT_TRUE(stage.prompter.Messages.isEmpty()) << "typing says nothing";
        EXPECT_EQ(p.controller.Validate(), c.valid);
        EXPECT_EQ(stage.prompter.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
    // The accepted workbook leads the recent list.
    TRecentFileList recent;
    // This list object is made after the pages are gone, so the file at its head must come from
    // what Validate stored, not from a page's memory.
    recent.SetKey(RecentKeys::ExcelList());
    EXPECT_EQ(recent.Items().value(0), file);

    // A workbook put in from elsewhere (a download, a session) that is missing is named at once.
    stage.prompter.Messages.clear();
    ExcelPage p;
    p.page.chkHeader->click();  // before any workbook: nothing to read, nothing said
    EXPECT_TRUE(stage.prompter.Messages.isEmpty());
    p.controller.SetDataFile(missing);
    EXPECT_EQ(stage.prompter.Texts(), QStringList{QStringLiteral("Excel File: \"%1\" not exists.").arg(missing)});
    EXPECT_EQ(p.page.cbbSheet->count(), 0);
}

// A workbook the reader refuses, typed into the page: the error once in the box and once in the
// debug log the error report sends (it was logged twice, by the reader and by the box's handler).
TEST(OpenExcelDlg, AWorkbookTheReaderRefusesIsNamedOnceInTheBoxAndOnceInTheReportsLog)
{
    WizardStage stage;
    const QString bad = stage.home.path() + QStringLiteral("/notes.xlsx");
    {
        // The inner scope destroys the QFile, which flushes and closes it before the page reads
        // the name.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("these are notes, not a workbook\n");
    }
    // The log is static and outlives a single test, so earlier entries are dropped before the
    // count at the end.
    TDebugHelper::Clear();
    ExcelPage p;
    p.type(bad);
    // Tab leaves the field after the full name was typed, so the single error expected below
    // covers both the typing and the leaving.
    QTest::keyClick(p.page.edtDataFile->LineEdit(), Qt::Key_Tab);
    const QStringList shown = stage.prompter.Texts(QStringLiteral("Error Message"));
    ASSERT_EQ(shown.size(), 1) << stage.prompter.Texts().join(u'|').toStdString();
    // Only the start of the message is fixed here; whatever detail follows it is left open. The
    // same text is then counted in the log, where a second logging would give 2.
    const QString head = QStringLiteral("Can not read file \"%1\" as Excel file.").arg(bad);
    EXPECT_TRUE(shown[0].startsWith(head)) << shown[0].toStdString();
    EXPECT_EQ(TDebugHelper::GetLog().count(head), 1) << TDebugHelper::GetLog().toStdString();
}
