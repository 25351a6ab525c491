// The one-workbook import from the main window, by clicks and typing on the real windows,
// into the test's own database: a workbook file updated into a table by its key, a workbook
// fetched from the loopback HTTP server under a name that says ".xls", a double click on
// Next that shows the summary and runs nothing, and Next past a workbook that cannot be read.
#include "ImportWizardFixture.h"

#include "support/HttpTestServer.h"
#include "support/TestEnv.h"
#include "support/TestWorkbook.h"

#include "dataaccess/logon/UDBLogon.h"
#include "ui/UComponentLookup.h"
#include "ui/UFilenameComboEdit.h"
#include "ui/main/UMainForm.h"
#include "ui/sql/USqlForm.h"
#include "ui/sql/USqlQueryModel.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UColumnMapModel.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UOpenUrlDlg.h"
#include "ui/wizard/UOutputDlg.h"
#include "ui/wizard/UPreviewSummaryDlg.h"
#include "ui/wizard/USetTableDlg.h"
#include "ui/wizard/UWizardFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

namespace {

void click(QWidget* page, const char* button)
{
    QTest::mouseClick(FindComponentOrRaise<QPushButton>(page, QLatin1String(button)), Qt::LeftButton);
}

void choose(QComboBox* combo, const QString& text)
{
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

// "Select Convert Type": the source kind, then OK.
ModalDriver::Step selectSource(const char* from)
{
    return [from](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Select Convert Type"));
        choose(FindComponentOrRaise<QComboBox>(modal, QStringLiteral("cbbFrom")), QLatin1String(from));
        click(modal, "btnNext");
    };
}

// The column map's cells of a column, row by row.
QStringList column(QTableView* grid, int c)
{
    QStringList cells;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        cells << grid->model()->index(r, c).data().toString();
    return cells;
}

}  // namespace

TEST_F(ImportWizard, AWorkbookUpdatesItsTableByKeyThroughTheMainWindowsImport)
{
    Sql(QStringLiteral("create table public.orders (id int primary key, name text, created date)"));
    Sql(QStringLiteral("insert into public.orders select g, 'old', null from generate_series(1, 3) g"));
    const QString book = OrdersBook(QStringLiteral("orders.xlsx"), 3);
    TMainForm main(dbFactory.get());
    main.LoggedOn();
    main.show();

    QStringList viewed;
    ModalDriver driver(60000);
    driver.Then(selectSource("File"));
    driver.Then([&](QWidget* modal) {
        auto* frame = qobject_cast<TWizardFrame*>(modal);
        ASSERT_NE(frame, nullptr);
        auto* source = frame->findChild<TOpenExcelDlg*>();
        EXPECT_EQ(frame->CurrentPage(), source);
        QTest::keyClicks(source->edtDataFile->LineEdit(), book);
        EXPECT_EQ(source->cbbSheet->currentText(), QStringLiteral("Orders"));
        EXPECT_TRUE(source->chkHeader->isChecked()) << "\"ID\" makes the header guess";
        click(source, "btnNext");

        auto* dest = frame->findChild<TSetTableDlg*>();
        ASSERT_EQ(frame->CurrentPage(), dest);
        EXPECT_EQ(dest->cbbDestSchema->currentText(), QStringLiteral("public"));
        EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("orders"));
        EXPECT_EQ(column(dest->grdFields, TColumnMapModel::clmFieldName), QStringList({"id", "name", "created"}));
        EXPECT_EQ(column(dest->grdFields, TColumnMapModel::clmDataFormat), QStringList({"", "", "YYYY-MM-DD"}));
        choose(dest->cbbLoadType, QStringLiteral("Update"));
        choose(dest->cbbUpdateKey, QStringLiteral("id"));
        click(dest, "btnNext");

        auto* summary = frame->findChild<TPreviewSummaryDlg*>();
        ASSERT_EQ(frame->CurrentPage(), summary);
        EXPECT_EQ(summary->memSummary->toPlainText(),
                  QStringLiteral("From : %1 sheet: Orders\nTo : DB: %2, Table: public.orders")
                      .arg(book, dbFactory->GetDBLogon()->GetEntryName()));
        EXPECT_EQ(summary->grdPreview->item(0, 3)->text(), QStringLiteral("created"));
        EXPECT_EQ(summary->grdPreview->item(1, 3)->text(), QStringLiteral("2024-03-02"));
        click(summary, "btnNext");  // the run

        auto* convert = frame->findChild<TOutputDlg*>();
        ASSERT_EQ(frame->CurrentPage(), convert);
        EXPECT_FALSE(convert->Running());
        EXPECT_TRUE(convert->lblMessage->toolTip().startsWith(QStringLiteral("3 records,    Elapsed: ")))
            << convert->lblMessage->text().toStdString();
        EXPECT_TRUE(convert->lblNotify->text().isEmpty()) << convert->lblNotify->text().toStdString();
        EXPECT_EQ(convert->lblPercent->text(), QStringLiteral("100 %"));
        EXPECT_TRUE(convert->memOutput->toPlainText().contains(QStringLiteral("End Convert")));
        // View: the rows open in a tab of the main window, as from the object tree; no window
        // of their own stands over the wizard, which takes the next click.
        click(convert, "btnView");
        EXPECT_EQ(QApplication::activeModalWidget(), frame);
        const QList<QMdiSubWindow*> children = main.MdiArea()->subWindowList();
        auto* rows = children.size() == 1 ? qobject_cast<TSqlForm*>(children[0]->widget()) : nullptr;
        ASSERT_NE(rows, nullptr) << "no SQL window in the main window";
        const auto* tabs = main.findChild<QTabBar*>(QStringLiteral("pgcChild"));
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral(" orders"));
        // The rows come from the window's own thread.
        EXPECT_TRUE(QTest::qWaitFor([rows] { return !rows->IsRunning(); }, 30000));
        for (int r = 0; r < 3; ++r)
            viewed << rows->Model()->Text(r, 1);
        click(convert, "btnBack");
        EXPECT_EQ(frame->CurrentPage(), summary) << "the wizard took the click";
        click(summary, "btnNext");  // the same update once more
        click(frame->findChild<TOutputDlg*>(), "btnClose");
    });
    prompter.Answers = {TPrompter::Answer::No};  // Close: the session is not saved
    main.findChild<QAction*>(QStringLiteral("act1To1"))->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(viewed, QStringList({"Customer 1", "Customer 2", "Customer 3"})) << "View shows the table's rows";
    EXPECT_EQ(Scalar(QStringLiteral("select string_agg(id || ':' || name || ':' || created, ',' order by id) "
                                    "from public.orders")),
              QStringLiteral("1:Customer 1:2024-03-02,2:Customer 2:2024-03-03,3:Customer 3:2024-03-04"));
    ASSERT_EQ(prompter.Messages.size(), 1) << prompter.Texts().join(u'|').toStdString();
    EXPECT_TRUE(prompter.Messages[0].Text.startsWith(QStringLiteral("Save changed session now?\r\n"))) << "a never-saved session";
}

TEST_F(ImportWizard, AWorkbookServedUnderAnXlsNameImportsFromItsAddress)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    HttpServer server(OrdersBook(QStringLiteral("served.xlsx"), 5));
    TMainForm main(dbFactory.get());
    main.LoggedOn();
    main.show();
    ModalDriver driver(60000);
    driver.Then(selectSource("Url"));
    driver.Then([&](QWidget* modal) {
        auto* frame = qobject_cast<TWizardFrame*>(modal);
        ASSERT_NE(frame, nullptr);
        auto* url = frame->findChild<TOpenUrlDlg*>();
        ASSERT_EQ(frame->CurrentPage(), url);
        QTest::keyClicks(url->edtUrl, server.url("/get.php?id=3"));
        EXPECT_TRUE(url->GetSaveToFileName().endsWith(QStringLiteral("/get.xls")));
        QTest::mouseClick(url->btnSaveFile, Qt::LeftButton);
        EXPECT_TRUE(url->GetSaveToFileName().endsWith(QStringLiteral("/get.xls"))) << "saved under the name shown, read by its content";
        click(url, "btnNext");
        auto* source = frame->findChild<TOpenExcelDlg*>();
        ASSERT_EQ(frame->CurrentPage(), source);
        EXPECT_EQ(source->cbbSheet->currentText(), QStringLiteral("Orders"));
        click(source, "btnNext");
        auto* dest = frame->findChild<TSetTableDlg*>();
        ASSERT_EQ(frame->CurrentPage(), dest);
        EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("orders"));
        EXPECT_EQ(dest->cbbLoadType->currentText(), QStringLiteral("Append"));
        click(dest, "btnNext");
        click(frame->findChild<TPreviewSummaryDlg*>(), "btnNext");
        auto* convert = frame->findChild<TOutputDlg*>();
        EXPECT_TRUE(convert->lblMessage->toolTip().startsWith(QStringLiteral("5 records,    Elapsed: ")))
            << convert->lblMessage->text().toStdString();
        click(convert, "btnClose");
    });
    prompter.Answers = {TPrompter::Answer::No};  // Close: the session is not saved
    main.findChild<QAction*>(QStringLiteral("act1To1"))->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) || '/' || max(created) from public.orders")),
              QStringLiteral("5/2024-03-06"));
    EXPECT_EQ(server.Requests(), QStringList{"GET /get.php?id=3"});
    ASSERT_EQ(prompter.Messages.size(), 1) << prompter.Texts().join(u'|').toStdString();
    EXPECT_TRUE(prompter.Messages[0].Text.startsWith(QStringLiteral("Save changed session now?\r\n"))) << "a never-saved session";
}

// A double click on the destination page's Next: its first click shows the summary, whose Next
// lies at the same place; the second click (and a held Return) never acts on the page it did not
// see. A click of its own on the summary's Next then runs the import.
TEST_F(ImportWizard, ADoubleClickOnNextShowsTheSummaryAndRunsNothing)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    auto wizard = NewWizard();
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("orders.xlsx"), 3));
    Next(SourcePage(*wizard));
    TSetTableDlg* dest = DestPage(*wizard);
    ASSERT_EQ(CurrentPage(*wizard), dest);
    QWindow* window = wizard->Frame()->windowHandle();
    ASSERT_NE(window, nullptr);
    // Through the window, as the mouse does: each press goes to the control under it.
    auto* destNext = FindComponentOrRaise<QPushButton>(dest, QStringLiteral("btnNext"));
    const QPoint at = destNext->mapTo(wizard->Frame(), destNext->rect().center());
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    auto* summaryNext = FindComponentOrRaise<QPushButton>(SummaryPage(*wizard), QStringLiteral("btnNext"));
    EXPECT_EQ(summaryNext->mapTo(wizard->Frame(), summaryNext->rect().center()), at) << "the trap: the same place";
    // (Asserted: the last click below would land on a page the run showed.)
    ASSERT_EQ(CurrentPage(*wizard), SummaryPage(*wizard)) << "the summary is shown";
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.orders")), QStringLiteral("0")) << "and nothing ran";
    EXPECT_TRUE(ConvertPage(*wizard)->memOutput->toPlainText().isEmpty());

    // A held Return repeats: the repeats do not run it either.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QCoreApplication::sendEvent(window, &repeat);
    ASSERT_EQ(CurrentPage(*wizard), SummaryPage(*wizard));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.orders")), QStringLiteral("0"));

    // The summary's own Next, clicked once it is shown, runs the import.
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(CurrentPage(*wizard), ConvertPage(*wizard));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.orders")), QStringLiteral("3"));
}

// A workbook that cannot be read, typed on the Source page: the error box named it, and Next
// then went on to the Target page with an empty column map, where "please select table fields."
// pointed at the wrong page. Next stays and names the workbook and why once more; the same
// name written whole since is read again at Next, which goes on.
TEST_F(ImportWizard, NextPastAWorkbookThatCannotBeReadStaysOnTheSourcePageAndSaysWhy)
{
    using testbook::Cell;
    testbook::Sheet orders{QStringLiteral("Orders"), {{Cell::Text(QStringLiteral("ID")), Cell::Text(QStringLiteral("Name"))}}};
    for (int i = 1; i <= 400; ++i)
        orders.rows.push_back({Cell::Number(i), Cell::Text(QStringLiteral("Customer %1").arg(i))});
    const QByteArray xls = testbook::XlsFile({{orders}});
    const QString unreadable = QStringLiteral("Can not read file \"%1\" as Excel file.");
    const struct {
        const char* name;
        QByteArray bytes;
        QString head;   // of the message at Next; %1 the workbook
        bool reason;    // the reader's reason follows the head
        bool errorBox;  // the reader's error is shown when the name is typed
        const char* trap;
    } cases[] = {
        {"cut.xls", xls.left(xls.size() * 6 / 10), unreadable, true, true, "an .xls cut short, as a copy broken off"},
        {"notes.xlsx", "these are notes, not a workbook\n", unreadable, true, true, "a text under a workbook's name"},
        {"empty.xlsx", testbook::XlsxFile({{testbook::Sheet{QStringLiteral("Empty"), {}}}}),
         QStringLiteral("Sheet \"Empty\" of %1 holds no rows"), false, false, "only a sheet without rows: said nowhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        prompter.Messages.clear();
        const QString file = testenv::writeFile(dir, QLatin1String(c.name), c.bytes);
        auto wizard = NewWizard();
        TOpenExcelDlg* source = SourcePage(*wizard);
        QTest::keyClicks(source->edtDataFile->LineEdit(), file);
        EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")).size(), c.errorBox ? 1 : 0)
            << prompter.Texts().join(u'|').toStdString();
        EXPECT_EQ(source->cbbSheet->count(), 0);
        prompter.Messages.clear();
        Next(source);
        EXPECT_EQ(CurrentPage(*wizard), source) << "Next stays on the Source page";
        ASSERT_EQ(prompter.Messages.size(), 1) << prompter.Texts().join(u'|').toStdString();
        const QString said = prompter.Messages[0].Text;
        const QString head = c.head.arg(file);
        EXPECT_TRUE(said.startsWith(head)) << said.toStdString();
        EXPECT_EQ(said.size() > head.size(), c.reason) << said.toStdString();
        EXPECT_TRUE(source->edtDataFile->isAncestorOf(QApplication::focusWidget())) << "the focus on the workbook";
    }

    // Written whole since it was named: Next reads it and goes on with its sheet.
    const QString cut = dir.filePath(QStringLiteral("cut.xls"));
    auto wizard = NewWizard();
    QTest::keyClicks(SourcePage(*wizard)->edtDataFile->LineEdit(), cut);
    testenv::writeFile(dir, QStringLiteral("cut.xls"), xls);
    prompter.Messages.clear();
    Next(SourcePage(*wizard));
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
    ASSERT_EQ(CurrentPage(*wizard), DestPage(*wizard));
    EXPECT_EQ(SourcePage(*wizard)->cbbSheet->currentText(), QStringLiteral("Orders"));
    EXPECT_EQ(Mapped(*wizard).count(u','), 1) << "a row of the column map for each of the two columns";
}
