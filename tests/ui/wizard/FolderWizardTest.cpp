// The folder wizard on real widgets against the test's database: the folder page's checks and
// Preview over a fixture folder, the first workbook reaching the next page, a table the user
// chose kept through another folder, a folder of workbooks imported by clicks from the main
// window, with the workbooks converted whole moved away and the one with a bad row left in
// place, and a run stopped in its third workbook counting as its output does.
#include "ImportWizardFixture.h"

#include "support/TestEnv.h"
#include "support/TestWorkbook.h"

#include "engine/options/UConvertTypeOptions.h"
#include "platform/UniConnection.h"
#include "ui/UComponentLookup.h"
#include "ui/UDirectoryComboEdit.h"
#include "ui/UFilenameComboEdit.h"
#include "ui/main/UMainForm.h"
#include "ui/wizard/UNTo1Wizard.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UOpenFolderDlg.h"
#include "ui/wizard/UOutputAllDlg.h"
#include "ui/wizard/UPreviewSummaryDlg.h"
#include "ui/wizard/USetTableDlg.h"
#include "ui/wizard/UConvertSessionViewConfiguration.h"
#include "ui/wizard/UTableFieldMapController.h"
#include "ui/wizard/UTableFieldMapView.h"
#include "engine/wizard/UColumnMap.h"
#include "ui/wizard/UWizardFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Finds the button by its object name under the page and sends it a real mouse click. The click
// passes through the button's own event handling, so a disabled button does not react, as it would
// not for a user; emitting clicked directly would hide that.
void click(QWidget* page, const char* button)
{
    QTest::mouseClick(FindComponentOrRaise<QPushButton>(page, QLatin1String(button)), Qt::LeftButton);
}

// The cast is unchecked: it holds while the wizard's source-set page is a TOpenFolderDlg, so pass
// a wizard built for a set of Excel workbooks, as newFolderWizard builds it.
TOpenFolderDlg* folderPage(TNTo1Wizard& wizard)
{
    return static_cast<TOpenFolderDlg*>(wizard.SourceSetPage());
}

TOpenExcelDlg* firstPage(TNTo1Wizard& wizard)
{
    return static_cast<TOpenExcelDlg*>(wizard.SourceFirstPage());
}

// Shows the wizard's frame without a modal loop, so a test can drive the pages with direct calls
// and read their widgets between steps. The caller owns the wizard, and the page pointers a test
// takes from it are good only while it lives.
std::unique_ptr<TNTo1Wizard> newFolderWizard()
{
    auto wizard = std::make_unique<TNTo1Wizard>(TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelSetToTable")));
    wizard->Frame()->ShowPage(wizard->Pages().first());
    wizard->Frame()->show();
    QApplication::setActiveWindow(wizard->Frame());
    // Activation is asynchronous, so it is waited for: QApplication::focusWidget(), which the
    // move-to checks read, is null while no window of the application is active. EXPECT is used
    // because ASSERT returns without a value and does not compile in a function that returns one.
    EXPECT_TRUE(QTest::qWaitForWindowActive(wizard->Frame()));
    return wizard;
}

// Types the filter as a user would. The old text is selected first so that the first key replaces
// it; without that "*.xls" would be added to the text already there. Typing also raises the edit's
// change signals key by key, and these clear the page's last scan.
void setFilter(TOpenFolderDlg* page, const QString& filter)
{
    page->cbbFilter->lineEdit()->selectAll();
    QTest::keyClicks(page->cbbFilter->lineEdit(), filter);
}

}  // namespace

// Builds on the shared wizard fixture with helpers that make folders of workbooks. The helpers
// keep no state in members: what they make lies in files under dir. OrdersIn and Put do not create
// the folder they write to, so a test calls Folder first.
class FolderWizard : public ImportWizard {
protected:
    // A folder of its own under the test's folder, made; its path.
    QString Folder(const QString& name) const
    {
        const QString path = dir.filePath(name);
        // Makes missing parents too and accepts a folder that is already there, so a nested name
        // such as "in/sub" works whether or not "in" was made before.
        QDir().mkpath(path);
        return path;
    }
    // A workbook of orders moved into the folder.
    QString OrdersIn(const QString& folder, const QString& name, int rows, int firstId) const
    {
        // Rows get consecutive ids from firstId: rows 2 and firstId 6 give ids 6 and 7. The tests
        // give each workbook of a run its own range, so the ids found in the table tell which
        // workbooks were stored.
        const QString made = OrdersBook(QStringLiteral("made-") + name, rows, true, firstId);
        const QString path = folder + u'/' + name;
        // QFile::rename does not overwrite, so using one name twice in the same folder fails here
        // instead of silently replacing a workbook. Moving the file away also frees the "made-"
        // name for the same workbook name in another folder.
        EXPECT_TRUE(QFile::rename(made, path));
        return path;
    }
    // An orders workbook cut to half its length, as a copy broken off midway leaves it.
    QByteArray CutWorkbook() const
    {
        QFile whole(OrdersBook(QStringLiteral("whole.xlsx"), 50));
        EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        // An .xlsx file is a zip archive, whose directory of entries stands at its end. The first
        // half therefore starts like a proper workbook but has lost that directory and cannot be
        // opened, which is a different failure from an empty file or plain text.
        return bytes.left(bytes.size() / 2);
    }
    // Returns void because ASSERT_TRUE needs it; a failed open ends this helper, not the test that
    // called it. The file is closed when f goes out of scope, so the bytes are on disk before the
    // wizard looks. An empty array leaves a 0-byte file.
    static void Put(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(FolderWizard, PreviewCountsTheFilterAndNextChecksTheFoldersInOrder)
{
    // .xls, .xlsx, a 0-byte .xls, .XLS and a subfolder.
    const QString data = Folder(QStringLiteral("in"));
    OrdersIn(data, QStringLiteral("b.xlsx"), 2, 1);
    using testbook::Cell;
    // A real one-row workbook in the old format, not just a file with the right extension: the
    // first file shown by Preview has to be one that can be read, and c.xls and D.XLS are both
    // expected there.
    const testbook::Book xls{{testbook::Sheet{QStringLiteral("Orders"), {{Cell::Text(QStringLiteral("ID"))}, {Cell::Number(1)}}}}};
    Put(data + QStringLiteral("/c.xls"), testbook::XlsFile(xls));
    Put(data + QStringLiteral("/a.xls"), QByteArray());
    // The capital letter tests the order as well as the filter. With case respected, D.XLS sorts
    // before a.xls, b.xlsx and c.xls; with case ignored, b.xlsx would be the first readable one.
    Put(data + QStringLiteral("/D.XLS"), testbook::XlsFile(xls));
    OrdersIn(Folder(QStringLiteral("in/sub")), QStringLiteral("e.xlsx"), 2, 10);
    const QString done = Folder(QStringLiteral("done"));

    auto wizard = newFolderWizard();
    TOpenFolderDlg* page = folderPage(*wizard);
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("btnBack"))->isHidden()) << "the first page";
    EXPECT_EQ(page->cbbFilter->currentText(), QStringLiteral("*.*"));
    EXPECT_EQ(page->cbbFilter->count(), 3);
    EXPECT_FALSE(page->edtMoveToFolder->isEnabled());
    QTest::keyClicks(page->edtDataFolder->LineEdit(), data);

    // The counts come from the fixture. "*.*" finds D.XLS, a.xls, b.xlsx and c.xls: 4. "*.xls"
    // finds a.xls and c.xls: 2, and as a.xls is empty, c.xls is shown first. "*.xlsx" with
    // subfolders finds b.xlsx and sub/e.xlsx: 2. An empty file is thus counted but passed over as
    // the first file.
    const struct {
        const char* filter;
        bool recursive;
        QString files;
        QString first;
        const char* trap;
    } previews[] = {
        {"*.*", false, QStringLiteral("Files : 4"), data + QStringLiteral("/D.XLS"), "every file; the empty one never first"},
        {"*.xls", false, QStringLiteral("Files : 2"), data + QStringLiteral("/c.xls"), "the extension as written: not D.XLS"},
        {"*.xlsx", true, QStringLiteral("Files : 2"), data + QStringLiteral("/b.xlsx"), "the subfolder's after the folder's"},
    };
    for (const auto& p : previews) {
        SCOPED_TRACE(p.trap);
        setFilter(page, QLatin1String(p.filter));
        // A click toggles the box, so it is sent only where the state differs from the row's. The
        // last row leaves the box ticked, which is why it is clicked once more after the loop.
        if (page->chkRecursive->isChecked() != p.recursive)
            QTest::mouseClick(page->chkRecursive, Qt::LeftButton);
        EXPECT_EQ(page->lblFileCount->text(), QStringLiteral("Files :")) << "a change forgets the last scan";
        EXPECT_EQ(page->lblFirstFile->text(), QStringLiteral("First File :"));
        click(page, "btnPreview");
        EXPECT_EQ(page->lblFileCount->text(), p.files);
        EXPECT_EQ(page->lblFirstFile->text(), QStringLiteral("First File : ") + p.first);
    }
    // Passing over the empty workbook is silent: Preview reports it neither as an error nor as a
    // warning.
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();

    // A filter change after Preview: Next scans again and finds nothing of the new filter.
    QTest::mouseClick(page->chkRecursive, Qt::LeftButton);
    setFilter(page, QStringLiteral("*.xlsm"));
    Next(page);
    EXPECT_EQ(prompter.Texts(), QStringList{"No *.xlsm file in this folder."});
    EXPECT_EQ(page->lblFileCount->text(), QStringLiteral("Files : 0"));
    EXPECT_EQ(CurrentPage(*wizard), page);
    // Brings back a filter that matches b.xlsx, so that the refusals below can come from the
    // move-to folder and not from an empty scan.
    setFilter(page, QStringLiteral("*.xlsx"));

    // The move-to folder, checked before the scan.
    QTest::mouseClick(page->chkMoveFiles, Qt::LeftButton);
    EXPECT_TRUE(page->edtMoveToFolder->isEnabled());
    // The rows go from no folder, through one that does not exist, to the data folder itself. The
    // last row adds a slash to the data folder's path: the two must be compared as folders, since
    // a plain comparison of the texts would let it pass.
    const struct {
        QString moveTo;
        QString text;
    } moves[] = {
        {QString(), QStringLiteral("Please select Move To Folder.")},
        {dir.filePath(QStringLiteral("gone")), QStringLiteral("The Move To Folder \"%1\" not exists.").arg(dir.filePath(QStringLiteral("gone")))},
        {data, QStringLiteral("The Move To Folder can not same to Data Folder.")},
        {data + u'/', QStringLiteral("The Move To Folder can not same to Data Folder.")},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.moveTo.toStdString());
        // The prompter collects messages, so it is emptied before each Next; otherwise the
        // comparison with a single text would also see the message of the row before.
        prompter.Messages.clear();
        page->edtMoveToFolder->SetDirectory(m.moveTo);
        Next(page);
        EXPECT_EQ(prompter.Texts(), QStringList{m.text});
        EXPECT_EQ(CurrentPage(*wizard), page);
        // The move-to control is a composite whose inner line edit takes the focus, so the check
        // asks whether the focused widget lies inside it and not whether it is the control itself.
        EXPECT_TRUE(page->edtMoveToFolder->isAncestorOf(QApplication::focusWidget())) << "the focus on the move-to folder";
    }
    prompter.Messages.clear();
    page->edtMoveToFolder->SetDirectory(done);
    Next(page);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
    ASSERT_EQ(CurrentPage(*wizard), firstPage(*wizard));
    // Preview was not clicked again after the filter was set back to "*.xlsx", so the name can
    // only come from the scan Next made. Without subfolders that scan finds b.xlsx alone.
    EXPECT_EQ(firstPage(*wizard)->edtDataFile->FileName(), data + QStringLiteral("/b.xlsx"))
        << "the scan of Next put the first workbook on the next page";
    EXPECT_FALSE(firstPage(*wizard)->edtDataFile->isEnabled()) << "the folder chooses the file";
    EXPECT_EQ(firstPage(*wizard)->cbbSheet->currentText(), QStringLiteral("Orders"));
}

// The first-workbook page shows the workbook a run of the session takes its sample from: the
// first one that can be read. Only a folder of which none can be read, or none holds a row,
// keeps the page, naming its first workbook and why.
TEST_F(FolderWizard, AFolderChangeBringsItsFirstReadableWorkbookAndNoneReadableKeepsThePage)
{
    const QString good = Folder(QStringLiteral("good"));
    OrdersIn(good, QStringLiteral("a.xlsx"), 2, 1);
    const QString other = Folder(QStringLiteral("other"));
    OrdersIn(other, QStringLiteral("k.xlsx"), 2, 1);
    const QString bad = Folder(QStringLiteral("bad"));
    Put(bad + QStringLiteral("/a.xlsx"), CutWorkbook());
    OrdersIn(bad, QStringLiteral("b.xlsx"), 2, 1);
    const QString none = Folder(QStringLiteral("none"));
    // Two kinds of unreadable file stand in this folder: text that is no archive at all, and a
    // workbook broken off midway. Both have to be passed over before the page gives up.
    Put(none + QStringLiteral("/a.xlsx"), QByteArray("this is no workbook at all"));
    Put(none + QStringLiteral("/b.xlsx"), CutWorkbook());
    // Workbooks that read, but hold no row: the next page once showed no sheet, and its Next
    // led to the Target page with an empty column map.
    const QString rowless = Folder(QStringLiteral("rowless"));
    for (const char* name : {"a.xlsx", "b.xlsx"})
        Put(rowless + u'/' + QLatin1String(name), testbook::XlsxFile({{testbook::Sheet{QStringLiteral("Empty"), {}}}}));

    auto wizard = newFolderWizard();
    TOpenFolderDlg* page = folderPage(*wizard);
    // The cases share one wizard and their order matters: each starts from what the one before
    // left behind. The last goes back to the good folder after two that were refused, to show that
    // a refusal leaves nothing that blocks a later Next.
    const struct {
        const char* trap;
        QString folder;
        QString first;  // empty: the page stays
    } cases[] = {
        {"the first workbook", good, good + QStringLiteral("/a.xlsx")},
        {"another folder's", other, other + QStringLiteral("/k.xlsx")},
        {"a cut first workbook: the next one", bad, bad + QStringLiteral("/b.xlsx")},
        {"none readable: the first is named", none, QString()},
        {"none with a row: the first is named", rowless, QString()},
        {"after such a folder, a good one", good, good + QStringLiteral("/a.xlsx")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        prompter.Messages.clear();
        // After an accepted folder the wizard stands on the next page and has to go back; after a
        // refused one it is still on the folder page, whose Back button is hidden.
        if (CurrentPage(*wizard) != page)
            click(CurrentPage(*wizard), "btnBack");
        page->edtDataFolder->SetDirectory(c.folder);
        Next(page);
        if (c.first.isEmpty()) {
            EXPECT_EQ(CurrentPage(*wizard), page);
            // Exactly one message, although both workbooks of the folder fail: the user gets one
            // report for the folder, not one for each file. ASSERT guards the index into the list
            // on the next line.
            ASSERT_EQ(prompter.Messages.size(), 1) << prompter.Texts().join(u'|').toStdString();
            EXPECT_TRUE(prompter.Messages[0].Text.contains(c.folder + QStringLiteral("/a.xlsx")))
                << prompter.Messages[0].Text.toStdString();
        } else {
            EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
            EXPECT_EQ(CurrentPage(*wizard), firstPage(*wizard));
            EXPECT_EQ(firstPage(*wizard)->edtDataFile->FileName(), c.first);
            EXPECT_EQ(firstPage(*wizard)->cbbSheet->currentText(), QStringLiteral("Orders"));
        }
    }
}

// A folder whose first workbook by name is cut short: the wizard goes on with the next one as
// its sample, and in the run the cut one fails alone while the others are imported.
TEST_F(FolderWizard, ACutFirstWorkbookFailsAloneInTheRun)
{
    // The table has the name of the sheet "Orders" in lower case, so the destination page picks it
    // by itself and this test need not choose one.
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    const QString data = Folder(QStringLiteral("in"));
    Put(data + QStringLiteral("/a.xlsx"), CutWorkbook());
    OrdersIn(data, QStringLiteral("b.xlsx"), 2, 1);
    OrdersIn(data, QStringLiteral("c.xlsx"), 2, 3);
    auto wizard = newFolderWizard();
    TOpenFolderDlg* page = folderPage(*wizard);
    QTest::keyClicks(page->edtDataFolder->LineEdit(), data);
    // Preview names the workbook the next page takes, not the cut one before it.
    click(page, "btnPreview");
    EXPECT_EQ(page->lblFileCount->text(), QStringLiteral("Files : 3"));
    EXPECT_EQ(page->lblFirstFile->text(), QStringLiteral("First File : ") + data + QStringLiteral("/b.xlsx"));
    click(page, "btnNext");
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
    ASSERT_EQ(CurrentPage(*wizard), firstPage(*wizard)) << "the first Next goes on";
    EXPECT_EQ(firstPage(*wizard)->edtDataFile->FileName(), data + QStringLiteral("/b.xlsx"));
    Next(firstPage(*wizard));
    ASSERT_EQ(CurrentPage(*wizard), DestPage(*wizard));
    EXPECT_EQ(DestPage(*wizard)->cbbDestTable->currentText(), QStringLiteral("orders"));
    Next(DestPage(*wizard));
    // The answer has to be queued before Next, because the run happens inside that call and asks
    // for it there.
    prompter.Answers = {TPrompter::Answer::Ok};  // the error report of the failed workbook
    Next(SummaryPage(*wizard));
    auto* convert = wizard->Frame()->findChild<TOutputAllDlg*>();
    ASSERT_EQ(CurrentPage(*wizard), convert);
    const QString output = convert->memOutput->toPlainText();
    EXPECT_TRUE(output.contains(QStringLiteral("a.xlsx"))) << output.toStdString();
    // Ordering inside string_agg gives one text that does not depend on the order of storage.
    // b.xlsx brings 1 and 2, c.xlsx 3 and 4. The cut workbook was made from 50 rows, so a row
    // taken from it would show up here as an extra id.
    EXPECT_EQ(Scalar(QStringLiteral("select string_agg(id::text, ',' order by id) from public.orders")),
              QStringLiteral("1,2,3,4")) << "the two readable workbooks";
}

TEST_F(FolderWizard, AFolderImportedByClicksReplacesThenAppendsAndMovesTheWorkbooksConvertedWhole)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    // A row no workbook contains. Its id 100 must be missing at the end, which shows that Replace
    // emptied the table and did not merely add to it.
    Sql(QStringLiteral("insert into public.orders values (100, 'before the run', null)"));
    const QString data = Folder(QStringLiteral("in"));
    const QString done = Folder(QStringLiteral("done"));
    OrdersIn(data, QStringLiteral("a.xlsx"), 3, 1);
    {
        using testbook::Cell;
        // One good row and one bad: 4 fits the int column, "x5" does not. The workbook is thus
        // stored in part, the case that must keep it out of the move-to folder.
        testbook::Sheet sheet{QStringLiteral("Orders"),
                              {{Cell::Text(QStringLiteral("ID")), Cell::Text(QStringLiteral("Name")), Cell::Text(QStringLiteral("Created"))},
                               {Cell::Number(4), Cell::Text(QStringLiteral("Customer 4")), Cell::Text(QStringLiteral("2024-03-05"))},
                               {Cell::Text(QStringLiteral("x5")), Cell::Text(QStringLiteral("Customer 5")), Cell::Text(QStringLiteral("2024-03-06"))}}};
        Put(data + QStringLiteral("/b.xlsx"), testbook::XlsxFile({{sheet}}));
    }
    OrdersIn(data, QStringLiteral("c.xlsx"), 2, 6);
    TMainForm main(dbFactory.get());
    main.LoggedOn();
    main.show();
    // The error report, then No: the session is not saved on Close.
    prompter.Answers = {TPrompter::Answer::Ok, TPrompter::Answer::No};

    QString batchMessage, batchPercent;
    // The step is handed over before the action is triggered, because the wizard opens as a modal
    // dialog and trigger() does not return until it is closed. An ASSERT inside the step leaves
    // only the lambda, so Done() is checked afterwards.
    ModalDriver driver(90000);
    driver.Then([&](QWidget* modal) {
        auto* frame = qobject_cast<TWizardFrame*>(modal);
        ASSERT_NE(frame, nullptr);
        auto* folder = frame->findChild<TOpenFolderDlg*>();
        ASSERT_EQ(frame->CurrentPage(), folder);
        EXPECT_EQ(folder->Caption(), QStringLiteral("Open Source"));
        QTest::keyClicks(folder->edtDataFolder->LineEdit(), data);
        setFilter(folder, QStringLiteral("*.xlsx"));
        click(folder, "btnPreview");
        EXPECT_EQ(folder->lblFileCount->text(), QStringLiteral("Files : 3"));
        QTest::mouseClick(folder->chkMoveFiles, Qt::LeftButton);
        QTest::keyClicks(folder->edtMoveToFolder->LineEdit(), done);
        click(folder, "btnNext");

        auto* first = frame->findChild<TOpenExcelDlg*>();
        ASSERT_EQ(frame->CurrentPage(), first);
        EXPECT_EQ(first->Caption(), QStringLiteral("Source Config"));
        EXPECT_EQ(first->edtDataFile->FileName(), data + QStringLiteral("/a.xlsx"));
        EXPECT_TRUE(first->chkHeader->isChecked());
        click(first, "btnNext");

        auto* dest = frame->findChild<TSetTableDlg*>();
        ASSERT_EQ(frame->CurrentPage(), dest);
        EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("orders"));
        // Replace applies to the run as a whole: the first workbook clears the table and the later
        // ones append. If each workbook replaced, only ids 6 and 7 of c.xlsx would be left.
        ChooseLoadType(dest, QStringLiteral("Replace"));
        click(dest, "btnNext");

        auto* summary = frame->findChild<TPreviewSummaryDlg*>();
        ASSERT_EQ(frame->CurrentPage(), summary);
        EXPECT_TRUE(summary->memSummary->toPlainText().startsWith(QStringLiteral("From : ") + data))
            << summary->memSummary->toPlainText().toStdString();
        click(summary, "btnNext");  // the run

        auto* convert = frame->findChild<TOutputAllDlg*>();
        ASSERT_EQ(frame->CurrentPage(), convert);
        EXPECT_FALSE(convert->Running());
        EXPECT_TRUE(convert->btnView->isHidden()) << "no one workbook to view";
        // Copied out while the wizard is still open; the checks on these texts come after Close
        // has ended it.
        batchMessage = convert->lblBatchMessage->toolTip();
        batchPercent = convert->lblBatchPercent->text();
        EXPECT_EQ(convert->pbBatch->value(), convert->pbBatch->maximum());
        EXPECT_TRUE(convert->memOutput->toPlainText().contains(QStringLiteral("Total 3 files")))
            << convert->memOutput->toPlainText().toStdString();
        click(convert, "btnClose");
    });
    main.findChild<QAction*>(QStringLiteral("actNTo1"))->trigger();
    EXPECT_TRUE(driver.Done());

    // The counts of the output: b.xlsx with its rejected row is "Failed (partly)".
    EXPECT_TRUE(batchMessage.startsWith(QStringLiteral("3 of 3 files: 2 succeeded, 1 failed (partly)    Elapsed: ")))
        << batchMessage.toStdString();
    // Stored rows are counted, not rows read: 3 from a.xlsx, 1 from b.xlsx and 2 from c.xlsx make
    // 6, and the rejected x5 is left out.
    EXPECT_TRUE(batchMessage.endsWith(QStringLiteral("    Total Records: 6"))) << batchMessage.toStdString();
    EXPECT_FALSE(batchMessage.contains(QStringLiteral("Remaining"))) << "nothing remains after the run";
    EXPECT_EQ(batchPercent, QStringLiteral("100 %"));
    EXPECT_EQ(Scalar(QStringLiteral("select string_agg(id::text, ',' order by id) from public.orders")),
              QStringLiteral("1,2,3,4,6,7")) << "replaced by the first workbook, the others appended; x5 rejected";
    // The names are read from the move-to folder in sorted order, so the list shows both that
    // a.xlsx and c.xlsx arrived and that b.xlsx did not.
    EXPECT_EQ(QDir(done).entryList(QDir::Files, QDir::Name), QStringList({"a.xlsx", "c.xlsx"}));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/b.xlsx"))) << "a workbook with a rejected row stays";
    EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")), QStringList{QStringLiteral("Convert Has Exception.")});
    ASSERT_FALSE(prompter.Messages.isEmpty());
    EXPECT_TRUE(prompter.Messages.last().Text.startsWith(QStringLiteral("Save changed session now?\r\n")))
        << prompter.Messages.last().Text.toStdString();
}

// The table chosen on the destination page stays when the user goes back to the folder page
// and takes another folder, whose sheet is named like another table: a choice the user made
// stays until the user changes it. Without a choice of the user's the table follows the sheet.
TEST_F(FolderWizard, AChosenTableStaysThroughAnotherFolder)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    // Has the same columns as orders, so the column map fits either table and the choice of table
    // is the one thing that differs.
    Sql(QStringLiteral("create table public.monthly (id int, name text, created date)"));
    const QString first = Folder(QStringLiteral("first"));
    OrdersIn(first, QStringLiteral("a.xlsx"), 2, 1);
    const QString second = Folder(QStringLiteral("second"));
    OrdersIn(second, QStringLiteral("b.xlsx"), 2, 3);
    auto wizard = newFolderWizard();
    TOpenFolderDlg* page = folderPage(*wizard);
    QTest::keyClicks(page->edtDataFolder->LineEdit(), first);
    Next(page);
    Next(firstPage(*wizard));
    TSetTableDlg* dest = DestPage(*wizard);
    ASSERT_EQ(CurrentPage(*wizard), dest);
    EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("orders")) << "named after the sheet";
    const int monthly = dest->cbbDestTable->findText(QStringLiteral("monthly"));
    ASSERT_GE(monthly, 0);
    dest->cbbDestTable->setCurrentIndex(monthly);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal is
    // sent by hand. Without it the new index would look like one the program set, and the test
    // would not be about a user's choice.
    emit dest->cbbDestTable->activated(monthly);

    click(dest, "btnBack");
    click(firstPage(*wizard), "btnBack");
    ASSERT_EQ(CurrentPage(*wizard), page);
    page->edtDataFolder->SetDirectory(second);
    Next(page);
    ASSERT_EQ(firstPage(*wizard)->edtDataFile->FileName(), second + QStringLiteral("/b.xlsx"));
    Next(firstPage(*wizard));
    ASSERT_EQ(CurrentPage(*wizard), dest);
    EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("monthly")) << "the user's choice";
    Next(dest);
    Next(SummaryPage(*wizard));
    // The run takes the second folder's ids, 3 and 4. Ids 1 and 2 belong to the folder that was
    // left before a run and must not appear, and orders, which the sheet's name points to, stays
    // empty.
    EXPECT_EQ(Scalar(QStringLiteral("select string_agg(id::text, ',' order by id) from public.monthly")), QStringLiteral("3,4"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.orders")), QStringLiteral("0"));
}

// The header tick the user set stays with the table and the column map through another folder
// and back, as the table does: the workbooks' first rows ("sku", "item", "received", which no
// guess takes for names) are never stored as data, in an all-text table that would take them.
// The tick follows the guess only where nobody chose it, and a tick that changed with a new
// first workbook is said beside the box, the column map made anew from the names it gives.
TEST_F(FolderWizard, TheHeaderTickStaysWithTheColumnMapThroughAnotherFolder)
{
    Sql(QStringLiteral("create table public.stock (sku text, item text, received text)"));
    using testbook::Cell;
    // Writes a names row and two data rows as text. firstSku 5 gives S5 and S6, dated 2024-05-06
    // and 2024-05-07; the remainder by 9 plus 1 keeps the day a single digit, so the text stays a
    // proper date for any firstSku from 0 up.
    auto stockIn = [&](const QString& folder, const QString& name, int firstSku) {
        testbook::Sheet sheet{QStringLiteral("Sheet1"),
                              {{Cell::Text(QStringLiteral("sku")), Cell::Text(QStringLiteral("item")), Cell::Text(QStringLiteral("received"))}}};
        for (int i = firstSku; i < firstSku + 2; ++i)
            sheet.rows.push_back({Cell::Text(QStringLiteral("S%1").arg(i)), Cell::Text(QStringLiteral("item %1").arg(i)),
                                  Cell::Text(QStringLiteral("2024-05-0%1").arg(i % 9 + 1))});
        Put(folder + u'/' + name, testbook::XlsxFile({{sheet}}));
    };
    const QString inbox = Folder(QStringLiteral("inbox"));
    stockIn(inbox, QStringLiteral("a.xlsx"), 1);
    stockIn(inbox, QStringLiteral("b.xlsx"), 3);
    const QString inbox2 = Folder(QStringLiteral("inbox2"));
    stockIn(inbox2, QStringLiteral("c.xlsx"), 5);
    auto wizard = newFolderWizard();
    TOpenFolderDlg* page = folderPage(*wizard);
    TOpenExcelDlg* first = firstPage(*wizard);
    TSetTableDlg* dest = DestPage(*wizard);
    // Expects the wizard on the destination page, from which two Backs lead to the folder page.
    // The page pointers taken above stay in use, as the wizard goes back and forth over the same
    // page objects.
    auto toFolder = [&](const QString& folder) {
        click(dest, "btnBack");
        click(first, "btnBack");
        ASSERT_EQ(CurrentPage(*wizard), page);
        page->edtDataFolder->SetDirectory(folder);
        Next(page);
        ASSERT_EQ(CurrentPage(*wizard), first);
    };
    // Writes the column map as one line of text, "column>field" for each row and "-" where a
    // column is left out. One comparison then covers the names, their order, the fields and
    // whether each is included.
    auto mapped = [&] {
        auto* fieldMap = static_cast<TTableFieldMapController*>(wizard->ViewConfiguration()->FieldMapController());
        QStringList rows;
        for (const TColumnMapRow& r : fieldMap->TableView()->Map().Rows())
            rows << r.Column + u'>' + (r.Included ? r.Field : QStringLiteral("-"));
        return rows.join(u',');
    };

    QTest::keyClicks(page->edtDataFolder->LineEdit(), inbox);
    Next(page);
    ASSERT_EQ(CurrentPage(*wizard), first);
    EXPECT_FALSE(first->chkHeader->isChecked()) << "no guess takes sku, item, received for names";
    QTest::mouseClick(first->chkHeader, Qt::LeftButton);  // the user's tick
    ASSERT_TRUE(first->chkHeader->isChecked());
    Next(first);
    ASSERT_EQ(CurrentPage(*wizard), dest);
    const int stock = dest->cbbDestTable->findText(QStringLiteral("stock"));
    ASSERT_GE(stock, 0);
    dest->cbbDestTable->setCurrentIndex(stock);
    emit dest->cbbDestTable->activated(stock);
    // The columns carry the names from the workbook's first row, so this also shows that the tick
    // reached the map: without it the columns could not be called sku, item and received.
    EXPECT_EQ(mapped(), QStringLiteral("sku>sku,item>item,received>received"));

    toFolder(inbox2);
    EXPECT_EQ(first->edtDataFile->FileName(), inbox2 + QStringLiteral("/c.xlsx"));
    EXPECT_TRUE(first->chkHeader->isChecked()) << "the user's tick, as the table";
    EXPECT_TRUE(first->lblHeaderNotice->isHidden()) << first->lblHeaderNotice->text().toStdString();
    Next(first);
    EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("stock"));
    EXPECT_EQ(mapped(), QStringLiteral("sku>sku,item>item,received>received"));

    toFolder(inbox);
    EXPECT_TRUE(first->chkHeader->isChecked());
    Next(first);
    Next(dest);
    TPreviewSummaryDlg* summary = SummaryPage(*wizard);
    ASSERT_EQ(CurrentPage(*wizard), summary);
    EXPECT_EQ(summary->grdPreview->item(1, 1)->text(), QStringLiteral("S1")) << "the first row of data, not the names";
    Next(summary);  // the run
    // The run was started from the first folder, so S1 and S2 of a.xlsx and S3 and S4 of b.xlsx
    // are stored. S5 and S6 of the folder visited in between must be missing.
    EXPECT_EQ(Scalar(QStringLiteral("select string_agg(sku, ',' order by sku) from public.stock")), QStringLiteral("S1,S2,S3,S4"));
    // Asked for on its own because the all-text table would accept a names row without an error;
    // no rejected row would give it away.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.stock where sku = 'sku'")), QStringLiteral("0"));

    // Nobody chose: the tick is the guess of each first workbook, and one that changed is said.
    const QString named = Folder(QStringLiteral("named"));
    OrdersIn(named, QStringLiteral("d.xlsx"), 2, 1);
    // A new wizard is needed because the first one already holds a user's tick, which would keep
    // the guess from being followed.
    auto fresh = newFolderWizard();
    QTest::keyClicks(folderPage(*fresh)->edtDataFolder->LineEdit(), inbox2);
    Next(folderPage(*fresh));
    EXPECT_FALSE(firstPage(*fresh)->chkHeader->isChecked());
    EXPECT_TRUE(firstPage(*fresh)->lblHeaderNotice->isHidden());
    click(firstPage(*fresh), "btnBack");
    folderPage(*fresh)->edtDataFolder->SetDirectory(named);
    Next(folderPage(*fresh));
    EXPECT_TRUE(firstPage(*fresh)->chkHeader->isChecked()) << "ID and Name: the guess";
    // isHidden() reads the label's own state, while isVisible() would also depend on the page and
    // window around it being shown.
    EXPECT_FALSE(firstPage(*fresh)->lblHeaderNotice->isHidden());
    EXPECT_EQ(firstPage(*fresh)->lblHeaderNotice->text(), QStringLiteral("Ticked for the new workbook: the column map was made anew."));
    QTest::mouseClick(firstPage(*fresh)->chkHeader, Qt::LeftButton);
    EXPECT_TRUE(firstPage(*fresh)->lblHeaderNotice->isHidden()) << "the user's own change needs no word";
}

// A folder of four stopped in its third workbook (whose rows wait for a lock another session
// holds): the folder's progress counts as the output does, and no time remains.
TEST_F(FolderWizard, AStoppedFolderRunCountsItsWorkbooksAsItsOutputDoes)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    // Rows with an id of 100 or more ask for a shared advisory lock and wait while another session
    // holds the exclusive one; smaller ids go straight in. So a.xlsx and b.xlsx pass and c.xlsx,
    // with ids 100 and 101, blocks at its first row, without relying on timing.
    Sql(QStringLiteral("create function public.held() returns trigger language plpgsql as "
                       "$$ begin if new.id >= 100 then perform pg_advisory_xact_lock_shared(4343); end if; return new; end $$"));
    Sql(QStringLiteral("create trigger held before insert on public.orders for each row execute function public.held()"));
    const QString data = Folder(QStringLiteral("in"));
    OrdersIn(data, QStringLiteral("a.xlsx"), 2, 1);
    OrdersIn(data, QStringLiteral("b.xlsx"), 2, 3);
    OrdersIn(data, QStringLiteral("c.xlsx"), 2, 100);
    OrdersIn(data, QStringLiteral("d.xlsx"), 2, 5);
    // Two sessions of their own beside the wizard's: one keeps the lock for the whole run, the
    // other looks on from outside while the wizard's session waits.
    TUniConnection holder, watcher;
    for (TUniConnection* c : {&holder, &watcher}) {
        testenv::configure(*c, db->params());
        c->Connect();
    }
    // A session-level lock: it outlives the statement and stays until it is unlocked or the
    // connection ends. It is taken before the run so that the trigger meets it.
    holder.ExecSQL(QStringLiteral("select pg_advisory_lock(4343)"));
    auto wizard = newFolderWizard();
    QTest::keyClicks(folderPage(*wizard)->edtDataFolder->LineEdit(), data);
    Next(folderPage(*wizard));
    Next(firstPage(*wizard));
    Next(DestPage(*wizard));
    auto* convert = wizard->Frame()->findChild<TOutputAllDlg*>();
    // The run takes place inside the Next call below, so Stop has to be clicked from a timer that
    // fires in the events handled meanwhile.
    QTimer stop;
    stop.setInterval(20);
    QObject::connect(&stop, &QTimer::timeout, [&] {
        // Waits until the run is really stuck: pg_blocking_pids lists the sessions another one
        // waits for, and a count of 0 means none waits for the holder yet. A click before that
        // could stop the run in an earlier workbook. Running() is asked first, so no query is sent
        // before the run begins.
        if (!convert->Running() || watcher.ExecScalar(QStringLiteral("select count(*) from pg_stat_activity where "
                                                                     "%1 = any(pg_blocking_pids(pid))")
                                                          .arg(holder.BackendPid())) == QLatin1String("0"))
            return;
        // Stopped before the click, so that the timer cannot fire again and click a second time
        // while the first click is being handled.
        stop.stop();
        QTest::mouseClick(convert->btnStop, Qt::LeftButton);
    });
    stop.start();
    Next(SummaryPage(*wizard));  // the run, until Stop has ended it
    // Released only after the run has ended; an earlier release would let the rows of c.xlsx in
    // and turn the stopped workbook into a finished one.
    holder.ExecSQL(QStringLiteral("select pg_advisory_unlock(4343)"));

    const QString output = convert->memOutput->toPlainText();
    EXPECT_TRUE(output.contains(QStringLiteral("Converted 3 files\nSucceeded 2 files\nFailed (partly) 1 files")))
        << output.toStdString();
    const QString batch = convert->lblBatchMessage->toolTip();
    // The stopped c.xlsx counts as begun and as failed, giving 2 + 1 = 3, while d.xlsx, which was
    // not reached, counts only in the 4.
    EXPECT_TRUE(batch.startsWith(QStringLiteral("3 of 4 files: 2 succeeded, 1 failed (partly)    Elapsed: "))) << batch.toStdString();
    EXPECT_TRUE(batch.endsWith(QStringLiteral("    Total Records: 4"))) << batch.toStdString();
    EXPECT_FALSE(batch.contains(QStringLiteral("Remaining"))) << "a stopped run has nothing remaining";
    // The bar moves in workbooks, so it stays at 3 after the stop and is not filled up to the end.
    EXPECT_EQ(convert->pbBatch->value(), 3);
    // Ids 1 to 4 come from the two finished workbooks and match the 4 records reported. 100 and
    // 101 are missing because their insert did not complete, 5 and 6 because d.xlsx was not
    // started.
    EXPECT_EQ(Scalar(QStringLiteral("select string_agg(id::text, ',' order by id) from public.orders")), QStringLiteral("1,2,3,4"));
}
