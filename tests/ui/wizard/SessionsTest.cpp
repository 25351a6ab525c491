// Saving and opening sessions from the wizards, on real widgets against the test's database:
// the convert page's Save Session, the question on Close, the batch button, and session files
// opened from the main window on their summary page (a URL session on its URL page).
#include "ImportWizardFixture.h"

#include "support/HttpTestServer.h"
#include "support/TestEnv.h"
#include "support/TestWorkbook.h"

#include "dataaccess/logon/UDBLogon.h"
#include "engine/cmdline/UBatchOptions.h"
#include "engine/options/UConvertTypeOptions.h"
#include "engine/options/USourceOptions.h"
#include "engine/options/USourceSetOptions.h"
#include "engine/session/UConvertSession.h"
#include "foundation/UMyIniFile.h"
#include "platform/IniFile.h"
#include "ui/UComponentLookup.h"
#include "ui/UDirectoryComboEdit.h"
#include "ui/UFilenameComboEdit.h"
#include "ui/UFilenameEdit.h"
#include "ui/main/UMainForm.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UConvertSessionViewConfiguration.h"
#include "ui/wizard/UNTo1Wizard.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UOpenFolderDlg.h"
#include "ui/wizard/UOpenUrlDlg.h"
#include "ui/wizard/UOutputDlg.h"
#include "ui/wizard/UPreviewSummaryDlg.h"
#include "ui/wizard/USessionManager.h"
#include "ui/wizard/USessionSaveDlg.h"
#include "ui/wizard/USetTableDlg.h"
#include "ui/wizard/UWizardFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

// The button is found by its object name and clicked with a real mouse event, which is handled
// before the call returns. A click that opens a modal dialog therefore comes back after that
// dialog has closed, so a test must queue its ModalDriver steps before it clicks.
void click(QWidget* page, const char* button)
{
    QTest::mouseClick(FindComponentOrRaise<QPushButton>(page, QLatin1String(button)), Qt::LeftButton);
}

// "Save Session": the name typed, then the button.
ModalDriver::Step saveAs(const QString& typed, const char* button, QString* description = nullptr)
{
    // The step runs later, when the dialog is up, so `typed` and both pointers are captured by
    // value. `button` has to be a string that lives that long, such as a literal, and
    // `description` must point at a variable that outlives the driver. A test that already holds
    // the dialog can call the step directly, as in saveAs(name, "btnSave")(modal).
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<TSessionSaveDlg*>(modal);
        // A failed ASSERT leaves this lambda and not the test around it, so a wrong dialog is
        // reported here and the caller goes on to its own checks.
        ASSERT_NE(dialog, nullptr) << modal->windowTitle().toStdString();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save Session"));
        // Read before the button is pressed, while the dialog is certainly still up.
        if (description)
            *description = dialog->lblSessionDesc->text();
        // The field can open with a proposed name. Without clearing it, the keys would be added to
        // that name.
        dialog->edtSessionFile->LineEdit()->clear();
        QTest::keyClicks(dialog->edtSessionFile->LineEdit(), typed);
        click(dialog, button);
    };
}

// A missing or unreadable file gives the same empty result as an empty one. A test that compares
// two results should first make sure that the one it expects is not empty, or two missing files
// would count as equal.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Each test starts with an empty public.orders and a session manager of its own. The tests either
// drive a wizard they hold themselves, through the page helpers of ImportWizard, or let a
// TMainForm open one and reach it through a ModalDriver step.
class Sessions : public ImportWizard {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because Sql on the next line works on the database that the
        // base provides.
        ImportWizard::SetUp();
        Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
        // The manager is given a function that returns the address of this fixture's `creator`, so
        // it must not be used after the fixture is gone.
        manager = std::make_unique<TScopedSessionManager>([this] { return &creator; });
    }
    void TearDown() override
    {
        // The dialog function is static and outlives a test. The batch test installs a lambda that
        // refers to its own local variables, and these are dead once the test body has returned,
        // so the function is cleared here before another test can call it.
        TLogonBatchFileCreator::SetDialogFunction({});
        // Released before the base fixture is taken down, in the reverse of the order in SetUp.
        manager.reset();
        ImportWizard::TearDown();
    }
    // A one-workbook wizard run once over the orders workbook into public.orders (Append).
    std::unique_ptr<T1To1Wizard> RunOnce(const QString& book)
    {
        // Each Next moves one page on: source, target, summary, and from the summary the run
        // itself. The wizard comes back standing on its convert page with the rows already in the
        // table and its session not yet saved to a file.
        auto wizard = NewWizard();
        ChooseWorkbook(*wizard, book);
        Next(SourcePage(*wizard));
        Next(DestPage(*wizard));
        Next(SummaryPage(*wizard));
        // EXPECT and not ASSERT, since ASSERT can be used only in functions that return void and
        // this one returns the wizard.
        EXPECT_EQ(CurrentPage(*wizard), ConvertPage(*wizard));
        return wizard;
    }
    // The count comes back as text, so tests compare it with "3" and not 3. As the runs append,
    // the count also tells how many runs took place: a workbook of 3 rows run twice gives "6".
    QString Rows() const { return Scalar(QStringLiteral("select count(*) from public.orders")); }
    // A folder session over the .xlsx workbooks of `data`, walked to its summary by the
    // folder wizard and saved as `file`.
    void SaveFolderSession(const QString& data, const QString& file)
    {
        TNTo1Wizard wizard(TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelSetToTable")));
        // The cast is unchecked. It relies on a wizard made for ExcelSetToTable having a
        // TOpenFolderDlg as its source set page, so another convert type here would need another
        // cast.
        auto* folder = static_cast<TOpenFolderDlg*>(wizard.SourceSetPage());
        folder->edtDataFolder->SetDirectory(data);
        folder->cbbFilter->setEditText(QStringLiteral("*.xlsx"));
        // The folder and the filter are set before the page is shown and left with Next, so the
        // pages after it work from these values.
        wizard.Frame()->ShowPage(folder);
        Next(folder);
        Next(wizard.SourceFirstPage());
        Next(DestPage(wizard));
        // This ASSERT ends the helper alone. Callers wrap the call in ASSERT_NO_FATAL_FAILURE so
        // that the test stops too and does not go on to open a file that was not written.
        ASSERT_EQ(CurrentPage(wizard), SummaryPage(wizard));
        // SaveSessionOptions brings what the pages hold into the session, and SaveToFile then
        // writes the session. In the other order the file would miss the choices made on the
        // pages.
        wizard.ViewConfiguration()->SaveSessionOptions();
        wizard.Session()->SaveToFile(file);
    }

    // Declared before `manager`, which hands out its address: members are destroyed in reverse
    // order, so the manager goes first even when TearDown did not get to release it.
    TLogonBatchFileCreator creator;
    std::unique_ptr<TScopedSessionManager> manager;
};

TEST_F(Sessions, SaveSessionWritesAFileThatOpensOnItsSummaryAndRunsAgainAlike)
{
    const QString book = OrdersBook(QStringLiteral("orders.xlsx"), 3);
    auto wizard = RunOnce(book);
    TOutputDlg* convert = ConvertPage(*wizard);
    // Checked first because a click on a disabled button does nothing, and the test would then
    // fail later, on a dialog that did not appear.
    ASSERT_TRUE(convert->btnSaveConfig->isEnabled());
    QString description;
    {
        // The driver lives in a block of its own, so it is gone before the next click that should
        // open no dialog.
        ModalDriver driver;
        driver.Then(saveAs(QStringLiteral("my session"), "btnSave", &description));
        click(convert, "btnSaveConfig");
        EXPECT_TRUE(driver.Done());
    }
    const QString saved = home.documents() + QStringLiteral("/Morvane/my_session.xlf");
    EXPECT_TRUE(QFileInfo(saved).isFile()) << "a bare name, blanks as _, in the documents' Morvane, made for it";
    EXPECT_EQ(description, QStringLiteral("Save Session (%1)").arg(
                               QStringLiteral("From : %1 sheet: Orders  To : DB: %2, Table: public.orders")
                                   .arg(book, dbFactory->GetDBLogon()->GetEntryName())))
        << "the title of a never-saved session, its line break as two blanks";
    click(convert, "btnClose");  // saved and unchanged: no question
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
    EXPECT_FALSE(wizard->Frame()->isVisible());
    // The first wizard is destroyed before the file is opened, so whatever the second one shows
    // must have come from the file and not from the session in memory.
    wizard.reset();
    EXPECT_EQ(Rows(), QStringLiteral("3"));

    TMainForm main(dbFactory.get());
    main.LoggedOn();
    main.show();
    // The answer to the file dialog that the menu action opens. The caption checked further down
    // shows that the dialog was asked for.
    prompter.Files = QStringList{saved};
    QString summaryText;
    ModalDriver driver(60000);
    // The main window makes this wizard itself, so the test holds no pointer to it and finds its
    // pages by type under the modal frame.
    driver.Then([&](QWidget* modal) {
        auto* frame = qobject_cast<TWizardFrame*>(modal);
        ASSERT_NE(frame, nullptr);
        auto* summary = frame->findChild<TPreviewSummaryDlg*>();
        ASSERT_EQ(frame->CurrentPage(), summary) << "a session opens on its summary";
        summaryText = summary->memSummary->toPlainText();
        // Next on the summary does the whole run before the click returns, which is why the
        // convert page can be checked at once for its "3 records" text.
        click(summary, "btnNext");
        auto* again = frame->findChild<TOutputDlg*>();
        ASSERT_EQ(frame->CurrentPage(), again);
        EXPECT_TRUE(again->lblMessage->toolTip().startsWith(QStringLiteral("3 records,    Elapsed: ")));
        // Closing the wizard ends its modal loop and lets trigger() below return. The session was
        // just loaded and is unchanged, so no question is expected, and the empty message list at
        // the end confirms it.
        click(again, "btnClose");
    });
    // The action does not return until the wizard has closed, so the step that drives and closes
    // the wizard has to be queued above.
    main.findChild<QAction*>(QStringLiteral("actOpen1To1Session"))->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(prompter.DialogCaptions, QStringList{"Open 1 To 1 Session"});
    EXPECT_EQ(summaryText, QStringLiteral("From : %1 sheet: Orders\nTo : DB: %2, Table: public.orders")
                               .arg(book, dbFactory->GetDBLogon()->GetEntryName()));
    EXPECT_EQ(Rows(), QStringLiteral("6")) << "the same workbook appended again";
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
}

// A session written by hand without DestFields runs from the command line into the table's
// first fields in order; opened in the window it shows, runs and saves that same map.
TEST_F(Sessions, ASessionWithoutFieldsOpensRunsAndSavesAsTheCommandLineRunsIt)
{
    // The sheet has three columns and the table four. The first three fields take the columns in
    // order, and `extra` must stay null, which shows that nothing was mapped past the end of the
    // sheet.
    Sql(QStringLiteral("create table public.h1 (a int, b text, c date, extra text)"));
    const QString book = OrdersBook(QStringLiteral("orders.xlsx"), 3);
    const QString file = testenv::writeFile(
        dir, QStringLiteral("h1.xlf"),
        QStringLiteral("[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\n"
                       "SourceFile=%1\r\nSheet=Orders\r\nHeader=-1\r\nDestSchema=public\r\nDestTable=h1\r\n"
                       "LoadType=0\r\nErrorsToAllow=0\r\n")
            .arg(book)
            .toUtf8());
    TMainForm main(dbFactory.get());
    main.LoggedOn();
    QStringList header, hidden;
    ModalDriver driver(60000);
    driver.Then([&](QWidget* modal) {
        auto* frame = qobject_cast<TWizardFrame*>(modal);
        ASSERT_NE(frame, nullptr);
        auto* summary = frame->findChild<TPreviewSummaryDlg*>();
        ASSERT_EQ(frame->CurrentPage(), summary);
        QTableWidget* preview = summary->grdPreview;
        // The loop starts at column 1, since the three expected names belong to columns 1 to 3 and
        // column 0 holds no field. A cell without an item gives a null pointer, which becomes an
        // empty name and fails the comparison instead of crashing. A column of width 0 counts as
        // hidden, as the user could not see it either.
        for (int c = 1; c < preview->columnCount(); ++c) {
            header << (preview->item(0, c) ? preview->item(0, c)->text() : QString());
            if (preview->isColumnHidden(c) || preview->columnWidth(c) == 0)
                hidden << QString::number(c);
        }
        click(summary, "btnNext");
        auto* convert = frame->findChild<TOutputDlg*>();
        ASSERT_EQ(frame->CurrentPage(), convert);
        // This click opens the save dialog and waits in it, so the second step runs while this one
        // is still in the middle. When that dialog has closed, the step goes on to Close, which
        // asks nothing because the session has just been saved.
        click(convert, "btnSaveConfig");  // the next step saves
        click(convert, "btnClose");
    });
    driver.Then(saveAs(dir.filePath(QStringLiteral("saved.xlf")), "btnSave"));
    main.OpenSession1To1(file);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(header, QStringList({"a", "b", "c"})) << "the table's first fields over the columns";
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u',').toStdString();
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
    // In SQL, joining text with a null gives null, and string_agg leaves nulls out. Without
    // coalesce every row with an empty `extra` would vanish from the result, so the null is
    // written as "-". Ordering by `a` inside the aggregate fixes the order of the rows. The first
    // row reads 1/Customer 1/2024-03-02/-.
    EXPECT_EQ(Scalar(QStringLiteral("select string_agg(a || '/' || b || '/' || c || '/' || coalesce(extra, '-'), ',' "
                                    "order by a) from public.h1")),
              QStringLiteral("1/Customer 1/2024-03-02/-,2/Customer 2/2024-03-03/-,3/Customer 3/2024-03-04/-"));
    // The file is read as raw bytes, not through an ini reader, because the exact text of the line
    // matters: the fields are separated by "|" and carry the types taken from the table. The line
    // end right after c*date** shows that `extra` was not added to the map.
    QFile saved(dir.filePath(QStringLiteral("saved.xlf")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("DestFields=a*integer**|b*text**|c*date**\r\n"))) << text.toStdString();
}

// The same session into a table narrower than the sheet: the command line refuses it, and the
// window keeps its summary page with the column that has no field named, sending nothing.
TEST_F(Sessions, ASessionWithoutFieldsIntoANarrowerTableIsRefusedBeforeTheRun)
{
    // Two fields for a sheet of three columns: `a` and `b` take the first two, and the third
    // column has no field left.
    Sql(QStringLiteral("create table public.h2 (a int, b text)"));
    const QString file = testenv::writeFile(
        dir, QStringLiteral("h2.xlf"),
        QStringLiteral("[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\n"
                       "SourceFile=%1\r\nSheet=Orders\r\nHeader=-1\r\nDestSchema=public\r\nDestTable=h2\r\n"
                       "LoadType=0\r\n")
            .arg(OrdersBook(QStringLiteral("orders.xlsx"), 3))
            .toUtf8());
    auto wizard = NewWizard();
    // The session is loaded and its summary shown by hand, without a main window. No modal wizard
    // is running here, so the test can call Next directly and needs no ModalDriver.
    wizard->ViewConfiguration()->Load(file);
    SummaryPage(*wizard)->ShowSession(wizard->Session());
    wizard->Frame()->ShowPage(SummaryPage(*wizard));
    Next(SummaryPage(*wizard));
    EXPECT_EQ(CurrentPage(*wizard), SummaryPage(*wizard));
    // Columns are counted from 1 in the message, so #3 is the sheet's third column, the first one
    // without a field.
    EXPECT_EQ(prompter.Texts().join(u'|'), QStringLiteral("please config field #3"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.h2")), QStringLiteral("0"));
}

TEST_F(Sessions, CloseAsksForANeverSavedSessionAndClosesAfterNoOrACancelledSave)
{
    const QString book = OrdersBook(QStringLiteral("orders.xlsx"), 2);
    const struct {
        TPrompter::Answer answer;
        bool dialog;  // the save dialog appears and is cancelled
        const char* trap;
    } cases[] = {
        {TPrompter::Answer::No, false, "No closes without saving"},
        {TPrompter::Answer::Yes, true, "a cancelled save dialog still closes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        prompter.Messages.clear();
        // One answer for the one question Close should ask. The answers are used up in order, so a
        // test has to list them in the order in which its questions appear.
        prompter.Answers = {c.answer};
        auto wizard = RunOnce(book);
        ModalDriver driver;
        // A step is queued only in the Yes case, since No closes the wizard without opening the
        // save dialog. Cancelling that dialog is what lets the click on Close return.
        if (c.dialog)
            driver.Then([](QWidget* modal) { click(modal, "btnCancel"); });
        click(ConvertPage(*wizard), "btnClose");
        EXPECT_TRUE(driver.Done());
        ASSERT_EQ(prompter.Messages.size(), 1);
        EXPECT_EQ(prompter.Messages[0].Offered, TPrompter::Buttons::YesNo);
        EXPECT_EQ(prompter.Messages[0].Text,
                  QStringLiteral("Save changed session now?\r\nFrom : %1 sheet: Orders\r\nTo : DB: %2, Table: public.orders")
                      .arg(book, dbFactory->GetDBLogon()->GetEntryName()));
        EXPECT_FALSE(wizard->Frame()->isVisible());
        // An empty name means that the session is still a never-saved one: the cancelled dialog
        // must not leave a file name behind in it.
        EXPECT_TRUE(wizard->Session()->FileName().isEmpty());
    }
    // A save under a bare name makes this folder, so its absence shows that neither case got as
    // far as preparing a file.
    EXPECT_FALSE(QDir(home.documents() + QStringLiteral("/Morvane")).exists()) << "nothing saved";
}

// The wizard of a saved session used again, Back to the Source page, for another workbook and
// table: Close asked to save "changed session" by the earlier file's name, and the save
// dialog proposed that file. It is another session now: the question and the dialog name it
// by its source and table, no file is proposed, and the earlier file is replaced only when the
// user names it and answers the dialog's question.
TEST_F(Sessions, AWizardUsedAgainForAnotherWorkbookAndTableClosesAsAnotherSession)
{
    Sql(QStringLiteral("create table public.others (id int, name text, created date)"));
    auto wizard = RunOnce(OrdersBook(QStringLiteral("orders.xlsx"), 2));
    TOutputDlg* convert = ConvertPage(*wizard);
    {
        ModalDriver driver;
        driver.Then(saveAs(QStringLiteral("orders update xls"), "btnSave"));
        click(convert, "btnSaveConfig");
        EXPECT_TRUE(driver.Done());
    }
    const QString saved = home.documents() + QStringLiteral("/Morvane/orders_update_xls.xlf");
    const QByteArray before = bytesOf(saved);
    // bytesOf gives an empty result for a missing file. Without this check, the comparison at the
    // end could pass with no file there at all.
    ASSERT_FALSE(before.isEmpty());

    // Back to the Source page: another workbook, another table, run.
    click(convert, "btnBack");
    // Back goes one page at a time, from convert to summary to target to source, and the wizard
    // and its session stay the same objects throughout.
    click(SummaryPage(*wizard), "btnBack");
    click(DestPage(*wizard), "btnBack");
    ASSERT_EQ(CurrentPage(*wizard), SourcePage(*wizard));
    const QString other = OrdersBook(QStringLiteral("others.xlsx"), 3, true, 10);
    ChooseWorkbook(*wizard, other);
    Next(SourcePage(*wizard));
    QComboBox* table = DestPage(*wizard)->cbbDestTable;
    const int others = table->findText(QStringLiteral("others"));
    // findText gives -1 for a name that is not in the list, and selecting -1 would leave the box
    // with no table chosen.
    ASSERT_GE(others, 0);
    table->setCurrentIndex(others);
    // setCurrentIndex called from code does not emit `activated`, which Qt keeps for a choice made
    // by the user. It is emitted by hand so that the page reacts as it does when a user picks the
    // table.
    emit table->activated(others);
    Next(DestPage(*wizard));
    Next(SummaryPage(*wizard));
    ASSERT_EQ(CurrentPage(*wizard), convert);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.others")), QStringLiteral("3"));

    // Close: Yes; the earlier file typed, its question answered Cancel; then a name of its own.
    prompter.Messages.clear();
    // Yes answers the question on Close, and Cancel answers the question about replacing the
    // earlier file. The last name typed is new and asks nothing.
    prompter.Answers = {TPrompter::Answer::Yes, TPrompter::Answer::Cancel};
    QString description, proposed;
    {
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            auto* dialog = qobject_cast<TSessionSaveDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            // The proposed name has to be read first, because saveAs clears the field before it
            // types.
            proposed = dialog->edtSessionFile->FileName();
            // The step is called directly on the dialog that is already open. The Cancel answer
            // sends the user back to it, so a second name can be typed in the same dialog by the
            // call below.
            saveAs(saved, "btnSave", &description)(modal);
            EXPECT_TRUE(modal->isVisible()) << "Cancel to the question keeps the dialog";
            saveAs(QStringLiteral("others nightly"), "btnSave")(modal);
        });
        click(convert, "btnClose");
        EXPECT_TRUE(driver.Done());
    }
    // The title as the question shows it, with \r\n between its two halves. The dialog's label
    // shows the same title on one line, which is why it is compared through DescriptionOf further
    // down.
    const QString title = QStringLiteral("From : %1 sheet: Orders\r\nTo : DB: %2, Table: public.others")
                              .arg(other, dbFactory->GetDBLogon()->GetEntryName());
    EXPECT_EQ(prompter.Texts(),
              QStringList({QStringLiteral("Save changed session now?\r\n") + title,
                           QStringLiteral("Session file \"%1\" already exists.\r\nReplace it?").arg(saved)}));
    EXPECT_EQ(description, TSessionSaveDlg::DescriptionOf(title));
    EXPECT_EQ(proposed, QString()) << "no file proposed for another session";
    EXPECT_FALSE(wizard->Frame()->isVisible());
    EXPECT_EQ(bytesOf(saved), before) << "the earlier session's file as it was";
    // A .bak here would mean that the save had begun to replace the earlier file before the user
    // agreed to it.
    EXPECT_FALSE(QFile::exists(saved + QStringLiteral(".bak")));
    const QString nightly = home.documents() + QStringLiteral("/Morvane/others_nightly.xlf");
    EXPECT_TRUE(bytesOf(nightly).contains(other.toUtf8())) << bytesOf(nightly).toStdString();
    // The session takes the new name, so later saves go to others_nightly.xlf and not to the file
    // it was first saved in.
    EXPECT_EQ(wizard->Session()->FileName(), nightly);
}

TEST_F(Sessions, TheBatchButtonSavesThenOffersTheBatchFileAndAFailedSaveKeepsTheWizardOpen)
{
    QStringList batchFor;
    bool batchAnswer = false;
    // The lambda stands in for the batch dialog and refers to the test's local variables, so it
    // may be called only while the test body runs; TearDown takes it away. It notes the session
    // file on each call, so a list of one name also shows that the dialog was offered once.
    TLogonBatchFileCreator::SetDialogFunction([&](TLogonBatchOptions& options) {
        batchFor << options.SessionFile;
        return batchAnswer;  // the batch dialog cancelled
    });
    auto wizard = RunOnce(OrdersBook(QStringLiteral("orders.xlsx"), 2));
    TOutputDlg* convert = ConvertPage(*wizard);
    // A full path without an extension: the session must land in this folder and not in the
    // documents' one, with .xlf added to the name.
    const QString named = dir.filePath(QStringLiteral("nightly"));
    {
        ModalDriver driver;
        driver.Then(saveAs(named, "btnBatch"));
        click(convert, "btnSaveConfig");
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_EQ(batchFor, QStringList{named + QStringLiteral(".xlf")}) << "the default extension added";
    EXPECT_TRUE(QFileInfo(named + QStringLiteral(".xlf")).isFile()) << "a cancelled batch dialog leaves the session saved";

    // A folder at the name is refused in the dialog, which stays. A file that cannot be written
    // (its folder removed after the dialog checked it) while closing: the error is shown and
    // the wizard stays open with its session.
    const QString taken = dir.filePath(QStringLiteral("taken.xlf"));
    QDir().mkpath(taken);
    const QString folder = dir.filePath(QStringLiteral("gone"));
    QDir().mkpath(folder);
    // The key moves the box to another choice, which changes an option of the saved session.
    // Without a change, Close would ask nothing and the save that is meant to fail would not be
    // reached.
    QTest::keyClick(FindComponentOrRaise<QComboBox>(wizard->Frame(), QStringLiteral("cbbConvertRows")), Qt::Key_Down);
    prompter.Answers = {TPrompter::Answer::Yes};
    {
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            saveAs(taken, "btnSave")(modal);
            EXPECT_TRUE(modal->isVisible());
            // Message 0 is the question on Close and message 1 is the refusal of the folder.
            // value() gives an empty string when the list is shorter, so a missing message fails
            // the comparison instead of reading past the end.
            EXPECT_EQ(prompter.Texts().value(1), QStringLiteral("Session file \"%1\" is a folder, not a file.").arg(taken));
            saveAs(folder + QStringLiteral("/s.xlf"), "btnSave")(modal);
            // The dialog has accepted the name by now, but the click on Close is still waiting for
            // this step to finish. Removing the folder at this point puts the failure exactly
            // between the dialog's check and the writing of the file.
            EXPECT_TRUE(QDir(folder).removeRecursively());
        });
        click(convert, "btnClose");
        EXPECT_TRUE(driver.Done());
    }
    // ASSERT and not EXPECT, because the next line reads element 0 of this list.
    ASSERT_EQ(prompter.Texts(QStringLiteral("Error")).size(), 1) << prompter.Texts().join(u'|').toStdString();
    EXPECT_TRUE(prompter.Texts(QStringLiteral("Error"))[0].contains(folder)) << prompter.Texts(QStringLiteral("Error"))[0].toStdString();
    EXPECT_TRUE(wizard->Frame()->isVisible()) << "not closed over a session that was not saved";
    EXPECT_EQ(CurrentPage(*wizard), convert);
}

TEST_F(Sessions, AFolderSessionOpensOnItsSummaryAndBackLeadsThroughEveryPage)
{
    const QString data = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(data);
    // OrdersBook makes the workbook in another place, so it is moved into `in`. That folder then
    // holds just the two workbooks of the session, which is what the file count of 2 on the folder
    // page relies on.
    ASSERT_TRUE(QFile::rename(OrdersBook(QStringLiteral("a.xlsx"), 2), data + QStringLiteral("/a.xlsx")));
    ASSERT_TRUE(QFile::rename(OrdersBook(QStringLiteral("b.xlsx"), 2, true, 3), data + QStringLiteral("/b.xlsx")));
    const QString file = dir.filePath(QStringLiteral("folder.xln"));
    ASSERT_NO_FATAL_FAILURE(SaveFolderSession(data, file));
    TMainForm main(dbFactory.get());
    main.LoggedOn();
    prompter.Files = QStringList{file};
    QStringList walked;
    ModalDriver driver(60000);
    driver.Then([&](QWidget* modal) {
        auto* frame = qobject_cast<TWizardFrame*>(modal);
        ASSERT_NE(frame, nullptr);
        // One round for each of the four pages, last to first. Each round notes the caption,
        // checks what is particular to that type of page and presses Back. The folder page is the
        // first page of the wizard, so there the round presses Cancel, which closes the wizard and
        // ends the walk.
        for (int i = 0; i < 4; ++i) {
            auto* page = frame->CurrentPage();
            walked << page->Caption();
            if (auto* summary = qobject_cast<TPreviewSummaryDlg*>(page))
                EXPECT_TRUE(summary->memSummary->toPlainText().startsWith(QStringLiteral("From : ") + data));
            // The source page shows one workbook of the set, the first by name, and must get it
            // from the folder in the session.
            if (auto* first = qobject_cast<TOpenExcelDlg*>(page))
                EXPECT_EQ(first->edtDataFile->FileName(), data + QStringLiteral("/a.xlsx"));
            if (auto* folder = qobject_cast<TOpenFolderDlg*>(page)) {
                EXPECT_EQ(folder->edtDataFolder->Directory(), data);
                EXPECT_EQ(folder->lblFileCount->text(), QStringLiteral("Files : 2"));
                EXPECT_EQ(folder->lblFirstFile->text(), data + QStringLiteral("/a.xlsx"));
                click(folder, "btnCancel");
            } else {
                click(page, "btnBack");
            }
        }
    });
    main.findChild<QAction*>(QStringLiteral("actOpenNTo1Session"))->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(walked, QStringList({"Summary", "Target", "Source Config", "Open Source"}));
    EXPECT_EQ(prompter.DialogCaptions, QStringList{"Open N To 1 Session"});
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
}

// A folder session whose folder was moved since it was saved still opens (to be pointed at the
// folder again); Next on its summary says what is gone and runs nothing, and Cancel closes it.
TEST_F(Sessions, AFolderSessionWhoseFolderIsGoneOpensAndNextSaysWhatIsGone)
{
    const QString data = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(data);
    ASSERT_TRUE(QFile::rename(OrdersBook(QStringLiteral("a.xlsx"), 2), data + QStringLiteral("/a.xlsx")));
    const QString file = dir.filePath(QStringLiteral("folder.xln"));
    ASSERT_NO_FATAL_FAILURE(SaveFolderSession(data, file));
    // The folder is renamed, not deleted: its workbook still exists, but not at the path stored in
    // the session.
    ASSERT_TRUE(QDir().rename(data, dir.filePath(QStringLiteral("moved"))));
    TMainForm main(dbFactory.get());
    main.LoggedOn();
    prompter.Files = QStringList{file};
    QString shown, after;
    ModalDriver driver(60000);
    driver.Then([&](QWidget* modal) {
        auto* frame = qobject_cast<TWizardFrame*>(modal);
        ASSERT_NE(frame, nullptr);
        // The caption is read before and after Next, and the current page is looked up afresh each
        // time. Had Next started a run, the second caption would be that of another page.
        shown = frame->CurrentPage()->Caption();
        click(frame->CurrentPage(), "btnNext");
        after = frame->CurrentPage()->Caption();
        click(frame->CurrentPage(), "btnCancel");
    });
    main.findChild<QAction*>(QStringLiteral("actOpenNTo1Session"))->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(shown, QStringLiteral("Summary"));
    EXPECT_EQ(after, QStringLiteral("Summary")) << "nothing ran";
    // The message names the key, the section and the session file, so the user can see which entry
    // to correct.
    EXPECT_TRUE(prompter.Texts().contains(QStringLiteral("DataFolder \"%1\" in [Load] of %2 does not exist").arg(data, file)))
        << prompter.Texts().join(u'|').toStdString();
}

TEST_F(Sessions, AUrlSessionOpensOnItsUrlPageWithTheStoredAddressAndFile)
{
    const QString book = OrdersBook(QStringLiteral("fetched.xlsx"), 2);
    const QString file = dir.filePath(QStringLiteral("web.xlf"));
    {
        auto options = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTable"));
        // Set before the wizard is built from the options, so that the wizard is made for a URL
        // source from the start.
        options->SourceStoreType = QStringLiteral("Url");
        T1To1Wizard wizard(std::move(options));
        static_cast<TOpenExcelDlg*>(wizard.SourcePage())->edtDataFile->SetFileName(book);
        wizard.ViewConfiguration()->SaveSessionOptions();
        // The address goes into the session after SaveSessionOptions has taken over the pages, so
        // the file holds this address whatever the wizard's own URL page contained.
        wizard.Session()->SourceSetOptions()->SourceOptions()->SetOption(QStringLiteral("Url"),
                                                                         QStringLiteral("http://example.test/fetched.xlsx"));
        wizard.Session()->SaveToFile(file);
    }
    QString url, saveTo, caption;
    // Both start as the opposite of what is expected, so the checks fail if the step did not get
    // as far as setting them.
    bool backOnUrl = true, backOnSource = false;
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        auto* frame = qobject_cast<TWizardFrame*>(modal);
        ASSERT_NE(frame, nullptr);
        auto* page = qobject_cast<TOpenUrlDlg*>(frame->CurrentPage());
        ASSERT_NE(page, nullptr) << "the URL page, built for the session";
        url = page->GetUrl();
        saveTo = page->GetSaveToFileName();
        caption = page->Caption();
        // isVisibleTo asks whether the button would be seen if the given page were. The source
        // page is not the current one here, and plain isVisible would be false for its button in
        // either case.
        backOnUrl = page->findChild<QPushButton*>(QStringLiteral("btnBack"))->isVisibleTo(page);
        auto* source = frame->findChild<TOpenExcelDlg*>();
        backOnSource = source->findChild<QPushButton*>(QStringLiteral("btnBack"))->isVisibleTo(source);
        click(page, "btnCancel");
    });
    TMainForm main(dbFactory.get());
    main.LoggedOn();
    main.OpenSession1To1(file);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(url, QStringLiteral("http://example.test/fetched.xlsx"));
    EXPECT_EQ(saveTo, book);
    EXPECT_EQ(caption, QStringLiteral("Url"));
    EXPECT_FALSE(backOnUrl);
    EXPECT_TRUE(backOnSource) << "the source page goes back to the URL page";
}

// A URL session whose workbook is not on this computer (a new machine, a cleaned folder) opens
// at once on its URL page, nothing downloaded while it loads (the download ran on the window
// thread there, with no Stop: the window froze for all of it). The page says what to do; Save
// File fetches the workbook off the window thread, where Stop ends a reply that keeps coming
// and saves nothing; Next then shows the workbook with the session's own second sheet, header
// and column map (not its first sheet and a guessed map, as a workbook new to the wizard).
TEST_F(Sessions, AUrlSessionWhoseWorkbookIsMissingOpensAtOnceAndIsFetchedOnItsUrlPage)
{
    using testbook::Cell;
    // The notes come first in the workbook and the orders second. A wizard that simply took the
    // first sheet would show Notes, and the checks on sheet, rows and header would catch it.
    testbook::Sheet notes{QStringLiteral("Notes"), {{Cell::Text(QStringLiteral("Exported every night"))}}};
    testbook::Sheet orders{QStringLiteral("Orders"),
                           {{Cell::Text(QStringLiteral("ID")), Cell::Text(QStringLiteral("Name")), Cell::Text(QStringLiteral("Created"))}}};
    for (int i = 1; i <= 3; ++i)
        orders.rows.push_back({Cell::Number(i), Cell::Text(QStringLiteral("Customer %1").arg(i)),
                               Cell::Text(QStringLiteral("2024-03-0%1").arg(i))});
    const QByteArray book = testbook::XlsxFile({{notes, orders}});
    HttpServer server;
    ASSERT_GT(server.port, 0);
    ASSERT_TRUE(server.SetRoute(HttpServer::Route("/orders.xlsx", book)));
    const QString url = server.url("/orders.xlsx");
    // The test does not make the `web` folder, so the download has to create it before the
    // workbook can be saved there.
    const QString workbook = dir.filePath(QStringLiteral("web/orders.xlsx"));
    const QString file = testenv::writeFile(
        dir, QStringLiteral("web.xlf"),
        QStringLiteral("[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\nSourceStoreType=Url\n"
                       "SourceUrl=%1\nSourceFile=%2\nSheet=Orders\nHeader=-1\nDestSchema=public\nDestTable=orders\n"
                       "DestFields=id***|name***|created**detect per record*\nLoadType=0\n")
            .arg(url, workbook)
            .toUtf8());

    // The step only collects what it sees, and the checks follow once the wizard has closed. Most
    // starting values differ from the expected ones (a workbook that is there, a maximum of -1, no
    // header), so a step that broke off early is not taken for a good result.
    struct Seen {
        QStringList requests;
        bool workbookThere = true;
        QString notify, during, percent, stopped, complete, sheet, rows, mapped;
        int busyMaximum = -1;
        bool header = false;
    } seen;
    // Built for a plain workbook source. The URL page has to come from the SourceStoreType in the
    // session file that is loaded below.
    T1To1Wizard wizard(TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTable")));
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        auto* frame = qobject_cast<TWizardFrame*>(modal);
        ASSERT_NE(frame, nullptr);
        auto* page = qobject_cast<TOpenUrlDlg*>(frame->CurrentPage());
        ASSERT_NE(page, nullptr) << "the URL page";
        // Read before any button is pressed, so a request found here could only come from loading
        // the session.
        seen.requests = server.Requests();
        seen.workbookThere = QFileInfo::exists(workbook);
        seen.notify = page->lblNotify->toolTip();

        // A reply that keeps coming: what the page shows once bytes came, then Stop.
        ASSERT_TRUE(server.SetRoute(HttpServer::Route("/orders.xlsx", book).Trickle(0.05, 64)));
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        // The click on Save File does not return until the download ends, but events are still
        // handled meanwhile, so this timer can look at the page and press Stop from inside it. It
        // waits for the message to speak of bytes. After 8 seconds it goes on regardless, so that
        // a download without progress is stopped too and the test does not hang.
        QObject::connect(&poll, &QTimer::timeout, page, [&] {
            if (!page->lblMessage->toolTip().contains(QLatin1String("bytes")) && waited.elapsed() < 8000)
                return;
            // Stopped before the click, so that no further tick can read the page or press Stop a
            // second time.
            poll.stop();
            seen.during = page->lblMessage->toolTip();
            seen.percent = page->lblPercent->text();
            seen.busyMaximum = page->pgSaveFile->maximum();
            click(page, "btnStopSave");
        });
        poll.start(10);
        click(page, "btnSaveFile");
        // The click has returned, so this is the final message of the stopped download.
        seen.stopped = page->lblMessage->text();

        // The whole workbook, in pieces.
        ASSERT_TRUE(server.SetRoute(HttpServer::Route("/orders.xlsx", book).InChunks(4, 0.05)));
        click(page, "btnSaveFile");
        seen.complete = page->lblMessage->text();
        // With the workbook now on disk, Next leads to the source page, which reads it using the
        // settings of the session.
        click(page, "btnNext");
        TOpenExcelDlg* source = SourcePage(wizard);
        ASSERT_EQ(frame->CurrentPage(), source);
        seen.sheet = source->cbbSheet->currentText();
        seen.rows = source->lblRows->text();
        seen.header = source->chkHeader->isChecked();
        click(source, "btnNext");
        ASSERT_EQ(frame->CurrentPage(), DestPage(wizard));
        seen.mapped = Mapped(wizard);
        click(DestPage(wizard), "btnCancel");
    });
    // Loading shows the wizard as a modal window and returns after the step's Cancel has closed
    // it.
    wizard.LoadSession(file);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(seen.requests, QStringList()) << "nothing downloaded while the session loaded";
    EXPECT_FALSE(seen.workbookThere);
    EXPECT_EQ(seen.notify, QStringLiteral("The workbook has not been downloaded yet: Save File fetches it."));
    EXPECT_TRUE(seen.during.contains(QLatin1String(" bytes/s    Elapsed: "))) << seen.during.toStdString();
    EXPECT_EQ(seen.percent, QString());
    // A QProgressBar whose maximum is 0 shows a busy bar instead of a share done. Together with
    // the empty percent text, this is how the page shows a reply whose full size it does not know.
    EXPECT_EQ(seen.busyMaximum, 0);
    EXPECT_EQ(seen.stopped, QStringLiteral("Download Stopped."));
    EXPECT_EQ(seen.complete, QStringLiteral("Download Complete."));
    // The whole file came from the second download. The bytes of the stopped one must not be left
    // in front of it or mixed into it.
    EXPECT_EQ(bytesOf(workbook), book);
    EXPECT_EQ(seen.sheet, QStringLiteral("Orders")) << "the session's sheet, not the workbook's first";
    EXPECT_EQ(seen.rows, QStringLiteral("3 Rows"));
    EXPECT_TRUE(seen.header);
    // The stored map reads id***|name***|created**detect per record*. The first two fields have no
    // format and appear as bare names, while the third shows its own after the slash.
    EXPECT_EQ(seen.mapped, QStringLiteral("id,name,created/detect per record")) << "the session's column map";
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
    // One request for the stopped download and one for the complete one. Opening the session and
    // moving on to the next pages added none.
    EXPECT_EQ(server.Requests(), QStringList({"GET /orders.xlsx", "GET /orders.xlsx"}));
}

// The refusal of a log file that is a file the session reads.
QString LogRefusal(const QString& log, const QString& what)
{
    // Both values go into one arg call, which fills the places in a single pass. With two chained
    // calls, a path containing something like %2 would be filled in by mistake.
    return QStringLiteral("Log File \"%1\" is %2: the run would write its log lines into it. Please select another file.").arg(log, what);
}

// The summary's Log File once took no typed key; and the window compared the log with the
// workbook as text only (not through "..", not a hard link) and not with the session file.
TEST_F(Sessions, ATypedLogFileIsTakenSavedAndRefusedWhenItIsTheWorkbookWhenTypedAndBeforeTheRun)
{
    const QString book = OrdersBook(QStringLiteral("orders.xlsx"), 3);
    const QString folder = QFileInfo(book).absolutePath();
    // The folder `sub` has to exist: the system follows "sub/.." through it, and without it the
    // path would not lead to the workbook.
    QDir().mkpath(folder + QStringLiteral("/sub"));
    const QString throughDots = folder + QStringLiteral("/sub/../orders.xlsx");
    const QString hard = dir.filePath(QStringLiteral("orders-link.log"));
    // A hard link is a second name for the same file. Its path has nothing in common with the
    // workbook's and there is no link to follow, so the match can be found only by comparing the
    // files themselves and not their names.
    ASSERT_EQ(::link(QFile::encodeName(book).constData(), QFile::encodeName(hard).constData()), 0);
    const QString good = dir.filePath(QStringLiteral("run.log"));
    const QByteArray bookBytes = bytesOf(book);

    auto wizard = NewWizard();
    ChooseWorkbook(*wizard, book);
    Next(SourcePage(*wizard));
    Next(DestPage(*wizard));
    TPreviewSummaryDlg* summary = SummaryPage(*wizard);
    ASSERT_EQ(CurrentPage(*wizard), summary);
    wizard->Frame()->activateWindow();
    // Typed keys and focus changes work as for a user only in the active window, so the test waits
    // until the window system has made it so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard->Frame()));
    QLineEdit* edit = summary->edtLogFile->LineEdit();

    // Typed: the workbook spelled through "..", taken with Return.
    edit->setFocus();
    QTest::keyClicks(edit, throughDots);
    ASSERT_EQ(edit->text(), throughDots) << "the keys reach the field";
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(prompter.Messages.size(), 1) << prompter.Texts().join(u'|').toStdString();
    EXPECT_EQ(prompter.Messages[0].Text, LogRefusal(throughDots, QStringLiteral("the workbook ") + book));
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(CurrentPage(*wizard), summary) << "Return took the name and nothing more";

    // Before the run: a name the field holds unchecked (a hard link to the workbook).
    prompter.Messages.clear();
    // Set from code, the name does not pass the check made when a typed name is taken. The refusal
    // after Next must therefore come from the check before the run.
    summary->edtLogFile->SetFileName(hard);
    Next(summary);
    ASSERT_EQ(prompter.Messages.size(), 1) << prompter.Texts().join(u'|').toStdString();
    EXPECT_EQ(prompter.Messages[0].Text, LogRefusal(hard, QStringLiteral("the workbook ") + book));
    EXPECT_EQ(CurrentPage(*wizard), summary) << "nothing ran";
    EXPECT_EQ(Rows(), QStringLiteral("0"));
    EXPECT_EQ(bytesOf(book), bookBytes);

    // A log typed and taken with Tab: the run writes it, and the session keeps it.
    prompter.Messages.clear();
    edit->setFocus();
    // The field can still hold the refused name, and selecting it lets the typed path replace it
    // instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, good);
    // Tab moves the focus out of the field, the other way besides Return in which a typed name is
    // taken.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
    Next(summary);
    ASSERT_EQ(CurrentPage(*wizard), ConvertPage(*wizard));
    EXPECT_EQ(Rows(), QStringLiteral("3"));
    EXPECT_TRUE(QString::fromUtf8(bytesOf(good)).contains(QStringLiteral("End Convert")));
    EXPECT_EQ(bytesOf(book), bookBytes);
    const QString saved = dir.filePath(QStringLiteral("typed.xlf"));
    {
        ModalDriver driver;
        driver.Then(saveAs(saved, "btnSave"));
        click(ConvertPage(*wizard), "btnSaveConfig");
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_EQ(TMyIniFile(saved).ReadString(QStringLiteral("Load"), QStringLiteral("LogFile"), QString()), good);
    click(ConvertPage(*wizard), "btnClose");
}

// A session whose LogFile is its own file or its workbook once got the run's log lines.
TEST_F(Sessions, ASessionWhoseLogFileItReadsOpensWithTheFieldEmptiedAndRunsWithoutWritingThere)
{
    const QString book = OrdersBook(QStringLiteral("orders.xlsx"), 3);
    const QString folder = QFileInfo(book).absolutePath();
    QDir().mkpath(folder + QStringLiteral("/sub"));
    const QString file = dir.filePath(QStringLiteral("own.xlf"));
    {
        auto wizard = NewWizard();
        ChooseWorkbook(*wizard, book);
        Next(SourcePage(*wizard));
        Next(DestPage(*wizard));
        // The session is saved from the summary without a run. The table is still empty when the
        // cases begin, so the row count at the end of each is simply 3 for each run so far.
        wizard->ViewConfiguration()->SaveSessionOptions();
        wizard->Session()->SaveToFile(file);
        click(SummaryPage(*wizard), "btnCancel");
    }
    const struct {
        const char* trap;
        QString log;
        QString what;
    } cases[] = {
        {"its own file", file, QStringLiteral("the session file ") + file},
        {"its workbook through \"..\"", folder + QStringLiteral("/sub/../orders.xlsx"), QStringLiteral("the workbook ") + book},
    };
    TMainForm main(dbFactory.get());
    main.LoggedOn();
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        // Only the LogFile entry of the saved session is replaced, so the second case overwrites
        // the path of the first and both share one file.
        TIniFile(file).WriteString(QStringLiteral("Load"), QStringLiteral("LogFile"), c.log);
        // Taken after the entry above was written and before the session is opened, so any
        // difference found later was made by opening or running it.
        const QByteArray sessionBytes = bytesOf(file), bookBytes = bytesOf(book);
        prompter.Messages.clear();
        prompter.Answers = {TPrompter::Answer::Ok, TPrompter::Answer::No};  // the refusal; "Save changed session now?"
        // A name the field could not hold, so that the empty text expected below must really have
        // been read from the page.
        QString shown = QStringLiteral("?");
        ModalDriver driver(60000);
        driver.Then([&](QWidget* modal) {
            auto* frame = qobject_cast<TWizardFrame*>(modal);
            ASSERT_NE(frame, nullptr);
            auto* page = frame->findChild<TPreviewSummaryDlg*>();
            ASSERT_EQ(frame->CurrentPage(), page);
            shown = page->edtLogFile->FileName();
            click(page, "btnNext");
            auto* convert = frame->findChild<TOutputDlg*>();
            ASSERT_EQ(frame->CurrentPage(), convert);
            // The field was emptied on opening, so the session no longer matches its file and
            // Close asks to save it. The second answer, No, leaves the file as it was, which the
            // byte comparison below depends on.
            click(convert, "btnClose");
        });
        main.OpenSession1To1(file);
        EXPECT_TRUE(driver.Done());
        ++runs;
        EXPECT_EQ(prompter.Messages.value(0).Text, LogRefusal(c.log, c.what));
        EXPECT_EQ(shown, QString()) << "the field emptied";
        EXPECT_EQ(bytesOf(file), sessionBytes) << "no log lines in the session file";
        EXPECT_EQ(bytesOf(book), bookBytes) << "no log lines in the workbook";
        EXPECT_EQ(Rows(), QString::number(3 * runs));
    }
}

// Save Session under a new name once also wrote "<name>.xlf.bak" of 2 bytes: the empty file
// the dialog makes to see that the name can be written.
TEST_F(Sessions, ASaveUnderANewNameKeepsNoBackupAndASaveOverAFileKeepsTheFileBefore)
{
    auto wizard = RunOnce(OrdersBook(QStringLiteral("orders.xlsx"), 2));
    const QString file = dir.filePath(QStringLiteral("new.xlf"));
    QString first;
    for (int save = 0; save < 2; ++save) {
        // One option is changed before the second save, so that the new file differs from the
        // first and the .bak can be told apart from it.
        if (save == 1)
            QTest::keyClick(FindComponentOrRaise<QComboBox>(wizard->Frame(), QStringLiteral("cbbConvertRows")), Qt::Key_Down);
        ModalDriver driver;
        driver.Then(saveAs(file, "btnSave"));
        click(ConvertPage(*wizard), "btnSaveConfig");
        EXPECT_TRUE(driver.Done());
        if (save == 0) {
            EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bak"))) << "no backup of a file that was not there before";
            // Kept for the comparison after the loop: the .bak made by the second save must equal
            // the file as the first save left it.
            first = QString::fromUtf8(bytesOf(file));
            EXPECT_TRUE(first.contains(QStringLiteral("ConvertType=ExcelToTable")));
        }
    }
    EXPECT_EQ(QString::fromUtf8(bytesOf(file + QStringLiteral(".bak"))), first) << "saved over: the file before it kept";
    EXPECT_NE(QString::fromUtf8(bytesOf(file)), first);
}

// Saving over another session's file (the one a batch script and a scheduled task run) once
// replaced it without a word, and the next save overwrote its one ".bak": two clicks lost it.
// A symbolic link at the name was written through, and one leading nowhere had its target made.
TEST_F(Sessions, SavingOverAFileOrALinkAsksFirstAndTheBakHoldsTheVersionBeforeEachSave)
{
    // The sheet is named Daily here, while the wizard's session has Orders, so a look at that
    // entry tells which of the two a file holds.
    const QByteArray original("[Load]\r\nConvertType=ExcelToTable\r\nSheet=Daily\r\n");
    const QString daily = testenv::writeFile(dir, QStringLiteral("orders daily.xlf"), original);
    const QString victim = testenv::writeFile(dir, QStringLiteral("victim.txt"), QByteArray("victim content\n"));
    const QString linked = dir.filePath(QStringLiteral("linked.xlf"));
    const QString nowhere = dir.filePath(QStringLiteral("nowhere.xlf"));
    auto wizard = RunOnce(OrdersBook(QStringLiteral("orders.xlsx"), 2));
    // Types the name, presses OK with the answer given; the dialog stays after Cancel.
    const auto save = [&](const QString& name, TPrompter::Answer answer) {
        prompter.Messages.clear();
        // The answer is queued even when no question is expected. Whether one was asked is told by
        // prompter.Messages, which was cleared just above.
        prompter.Answers = {answer};
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            saveAs(name, "btnSave")(modal);
            if (answer == TPrompter::Answer::Cancel) {
                EXPECT_TRUE(modal->isVisible()) << "the dialog stays on the name";
                // After a refused replacement the dialog is still open, and the click on Save
                // Session would not return until it has been closed.
                click(modal, "btnCancel");
            }
        });
        click(ConvertPage(*wizard), "btnSaveConfig");
        EXPECT_TRUE(driver.Done());
    };
    const QString fileQuestion = QStringLiteral("Session file \"%1\" already exists.\r\nReplace it?").arg(daily);
    save(daily, TPrompter::Answer::Cancel);
    EXPECT_EQ(prompter.Texts(), QStringList{fileQuestion});
    // Cancel is the default button, so pressing Enter without reading does not replace the file.
    EXPECT_EQ(prompter.Messages.value(0).Offered, TPrompter::Buttons::OkCancelDefaultCancel);
    EXPECT_EQ(bytesOf(daily), original);
    EXPECT_FALSE(QFile::exists(daily + QStringLiteral(".bak")));

    save(daily, TPrompter::Answer::Ok);
    EXPECT_EQ(prompter.Texts(), QStringList{fileQuestion});
    EXPECT_EQ(bytesOf(daily + QStringLiteral(".bak")), original) << "the file before this save";
    // The session as this save wrote it, which the next save must move to the .bak in place of the
    // original.
    const QByteArray first = bytesOf(daily);
    EXPECT_TRUE(first.contains("Sheet=Orders\r\n")) << first.toStdString();

    // Now the session's own file: saved again without a question, its .bak the save before.
    QTest::keyClick(FindComponentOrRaise<QComboBox>(wizard->Frame(), QStringLiteral("cbbConvertRows")), Qt::Key_Down);
    save(daily, TPrompter::Answer::Ok);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
    EXPECT_EQ(bytesOf(daily + QStringLiteral(".bak")), first);
    EXPECT_NE(bytesOf(daily), first);

    // A link, to a file and to nowhere: asked; OK puts the session in the link's place.
    for (const QString& target : {victim, dir.filePath(QStringLiteral("gone.xlf"))}) {
        SCOPED_TRACE(target.toStdString());
        const QString link = target == victim ? linked : nowhere;
        // On Unix this makes a symbolic link, and it works even when the target does not exist,
        // which the second round needs.
        ASSERT_TRUE(QFile::link(target, link));
        const QString question = QStringLiteral("Session file \"%1\"\r\nis a symbolic link to \"%2\".\r\nReplace the link "
                                                "with a new file? The file it points to is not changed.")
                                     .arg(link, target);
        save(link, TPrompter::Answer::Cancel);
        EXPECT_EQ(prompter.Texts(), QStringList{question});
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        save(link, TPrompter::Answer::Ok);
        EXPECT_EQ(prompter.Texts(), QStringList{question});
        // Checked apart from the contents below, because reading through a link that was still
        // there would show the same text if the session had been written to the link's target.
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(bytesOf(link).contains("Sheet=Orders\r\n"));
    }
    EXPECT_EQ(bytesOf(victim), QByteArray("victim content\n"));
    // The name `gone.xlf` was given only as the target of a link, so a file there would mean that
    // the save had followed the link instead of replacing it.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("gone.xlf")))) << "nothing made where a link led";
}
