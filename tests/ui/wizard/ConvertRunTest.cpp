// The run from the summary page's Next on the real convert page: Stop pressed while the run
// lets the window handle its events, a connection that cannot be reopened, and a run that
// rejects a row.
#include "ImportWizardFixture.h"

#include "dataaccess/logon/UDBLogon.h"
#include "engine/options/UConvertMiscOptions.h"
#include "engine/session/UConvertSession.h"
#include "foundation/UFileUtil.h"
#include "foundation/ULog.h"
#include "platform/UniConnection.h"
#include "ui/UComponentLookup.h"
#include "ui/UFilenameEdit.h"
#include "ui/UServerWaitDlg.h"
#include "ui/main/UMainForm.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UConvertSessionExecuteController.h"
#include "ui/wizard/UOutputDlg.h"
#include "ui/wizard/UPreviewSummaryDlg.h"
#include "ui/wizard/USetTableDlg.h"
#include "ui/wizard/UWizardFrame.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

namespace {

// Enabled buttons of the convert page, in the order of its bottom panel.
QStringList enabledButtons(TOutputDlg* page)
{
    QStringList on;
    for (QPushButton* b : {page->btnBack, page->btnStop, page->btnClose, page->btnSaveConfig, page->btnView})
        if (b->isEnabled())
            on << b->text();
    return on;
}

// The title a window shows in its title bar. Once the application has a display name of its
// own, the window system adds it to every title that does not end with it ("Open Source —
// morvane"); while it has none, the display name is the application's name and nothing is added.
QString shownTitle(const QWidget* window)
{
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    const QString display = QGuiApplication::applicationDisplayName();
    QCoreApplication::setApplicationName(name);
    const QString title = window->windowTitle();
    if (display == QLatin1String("probe") || title.endsWith(display))
        return title;
    return title + QStringLiteral(" \u2014 ") + display;
}

// Notes what `note` says at each message box, then answers as the scripted prompter does.
struct TNotingPrompter : TScriptedPrompter {
    std::function<QString()> note;
    QStringList notes;
    Answer Message(const QString& title, const QString& text, Icon icon, Buttons buttons) override
    {
        notes << note();
        return TScriptedPrompter::Message(title, text, icon, buttons);
    }
};

// The run itself goes on, past the probe of its connection before it (a wait for the server
// in the wait box's way, which drops the clicks made meanwhile).
bool RunUnderWay(TOutputDlg* convert)
{
    return convert->Running() && !TServerWaitDlg::Waiting();
}

}  // namespace

// Stop also captions the wizard "MorvaneConvert Stop" while the run winds down; no title of
// any window shown afterwards carries a second name.
TEST_F(ImportWizard, StopInsideTheRunEndsItAndCloseWaitsUntilTheRunHasReturned)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    const int rows = 20000;
    auto wizard = NewWizard();
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("orders.xlsx"), rows));
    Next(SourcePage(*wizard));
    Next(DestPage(*wizard));
    TOutputDlg* convert = ConvertPage(*wizard);
    EXPECT_EQ(enabledButtons(convert), QStringList({"Back", "Close", "Save Session"})) << "ready";

    // Once the run lets the window handle its events: what the page offers, then Stop, the
    // close box and Close, all while the run is still on the stack.
    QStringList whileRunning, afterStop;
    QString lastLine, stoppedTitle;
    bool closeBoxRefused = false, stillRunningAfterClose = false;
    QTimer inside;
    inside.setInterval(0);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        if (!RunUnderWay(convert))
            return;
        inside.stop();
        whileRunning = enabledButtons(convert);
        QTest::mouseClick(convert->btnStop, Qt::LeftButton);
        afterStop = enabledButtons(convert);
        lastLine = convert->memOutput->document()->lastBlock().text();
        stoppedTitle = shownTitle(wizard->Frame());
        wizard->Frame()->close();
        closeBoxRefused = wizard->Frame()->isVisible() && wizard->Frame()->CurrentPage() == convert;
        QTest::mouseClick(convert->btnClose, Qt::LeftButton);
        stillRunningAfterClose = convert->Running() && wizard->Frame()->isVisible();
    });
    inside.start();
    TNotingPrompter asked;
    asked.note = [&] { return shownTitle(wizard->Frame()); };
    asked.Answers = {TPrompter::Answer::No};  // Close: the session is not saved
    TScopedPrompter useAsked(&asked);
    Next(SummaryPage(*wizard));  // the run, until it has stopped
    EXPECT_EQ(whileRunning, QStringList({"Stop"}));
    EXPECT_EQ(afterStop, QStringList({"Close"})) << "Close at once, before the run has wound down";
    EXPECT_EQ(lastLine, QStringLiteral("Stopped"));
    EXPECT_EQ(stoppedTitle, QStringLiteral("MorvaneConvert Stop"));
    EXPECT_TRUE(closeBoxRefused);
    EXPECT_TRUE(stillRunningAfterClose) << "Close waits for the run";
    EXPECT_FALSE(convert->Running());
    EXPECT_EQ(convert->memOutput->toPlainText().count(QStringLiteral("Stopped")), 1);
    // Stopped early: an append keeps the rows it committed before the stop, which the output
    // counts (the rows still on their way were dropped).
    const int stored = Scalar(QStringLiteral("select count(*) from public.orders")).toInt();
    EXPECT_LT(stored, rows);
    EXPECT_TRUE(convert->memOutput->toPlainText().contains(QStringLiteral("Total Convert Records: %1\n").arg(stored)))
        << stored << " rows stored; " << convert->memOutput->toPlainText().toStdString();
    EXPECT_TRUE(wizard->Frame()->isVisible()) << "not closed under the run's feet";
    QTest::qWait(50);
    EXPECT_FALSE(wizard->Frame()->isVisible()) << "closed once the run has returned";
    ASSERT_EQ(asked.Messages.size(), 1) << "asked once the run had returned";
    EXPECT_EQ(asked.notes, QStringList{"Convert"}) << "the title back once the run has returned, before the question";
    EXPECT_TRUE(asked.Messages[0].Text.startsWith(QStringLiteral("Save changed session now?")));
    TMainForm main(dbFactory.get());
    EXPECT_EQ(shownTitle(&main), QStringLiteral("Morvane")) << "a window made after the run keeps its own title";
}

TEST_F(ImportWizard, AConnectionThatCannotBeReopenedStartsNoRun)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    auto wizard = NewWizard();
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("orders.xlsx")));
    Next(SourcePage(*wizard));
    Next(DestPage(*wizard));
    // The server ends the session, and its address no longer answers.
    const QString pid = Scalar(QStringLiteral("select pg_backend_pid()"));
    {
        TUniConnection admin;
        testenv::configure(admin, db->params());
        admin.Connect();
        admin.ExecSQL(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    }
    TUniConnection* conn = dbFactory->GetConnection();
    const int port = conn->Port;
    conn->Port = 1;
    prompter.Messages.clear();
    Next(SummaryPage(*wizard));
    conn->Port = port;
    EXPECT_EQ(prompter.Messages.size(), 1) << "why the reopen failed";
    TOutputDlg* convert = ConvertPage(*wizard);
    EXPECT_FALSE(convert->Running());
    EXPECT_EQ(enabledButtons(convert), QStringList({"Back", "Close", "Save Session", "View"})) << "finished";
    EXPECT_TRUE(convert->memOutput->toPlainText().isEmpty()) << "no run, no output";
    conn->Connect();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.orders")), QStringLiteral("0"));
}

TEST_F(ImportWizard, ARunThatRejectsARowSaysSoAndReportsOnce)
{
    Sql(QStringLiteral("create table public.orders (id int primary key, name text, created date)"));
    Sql(QStringLiteral("insert into public.orders values (2, 'there already', null)"));
    auto wizard = NewWizard();
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("orders.xlsx"), 4));
    Next(SourcePage(*wizard));
    Next(DestPage(*wizard));
    const QString log = dir.filePath(QStringLiteral("run.log"));
    prompter.Files = QStringList{log};
    QTest::mouseClick(SummaryPage(*wizard)->edtLogFile->BrowseButton(), Qt::LeftButton);
    Next(SummaryPage(*wizard));
    TOutputDlg* convert = ConvertPage(*wizard);
    EXPECT_EQ(convert->lblNotify->text(), QStringLiteral("Error, please see log.    "));
    EXPECT_TRUE(convert->lblMessage->toolTip().startsWith(QStringLiteral("3 records,    Elapsed: "))) << convert->lblMessage->toolTip().toStdString();
    EXPECT_TRUE(convert->lblMessage->text().endsWith(QStringLiteral(".    1 rows can not convert.")));
    EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")), QStringList{QStringLiteral("Convert Has Exception.")});
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.orders")), QStringLiteral("4"));
    const QStringList lines = LoadTextFile(log).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] Converting..."))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] Start Convert"))) << lines[1].toStdString();
    EXPECT_TRUE(LoadTextFile(log).contains(QStringLiteral("1 rows can not convert.")));
    EXPECT_EQ(convert->memOutput->toPlainText().split(u'\n').first(), QStringLiteral("Converting..."));
}

TEST_F(ImportWizard, AStoppedReplaceSaysWhyInPlainWordsAndALaterCleanRunReportsNothing)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    Sql(QStringLiteral("insert into public.orders select i, 'old', null from generate_series(-5, -1) i"));
    const int rows = 20000;
    auto wizard = NewWizard();
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("orders.xlsx"), rows));
    Next(SourcePage(*wizard));
    TSetTableDlg* dest = DestPage(*wizard);
    auto choose = [&](const QString& loadType) {
        const int i = dest->cbbLoadType->findText(loadType);
        ASSERT_GE(i, 0);
        dest->cbbLoadType->setCurrentIndex(i);
        emit dest->cbbLoadType->activated(i);
    };
    choose(QStringLiteral("Replace"));
    Next(dest);
    TOutputDlg* convert = ConvertPage(*wizard);
    QTimer inside;
    inside.setInterval(0);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        if (!RunUnderWay(convert))
            return;
        inside.stop();
        QTest::mouseClick(convert->btnStop, Qt::LeftButton);
    });
    inside.start();
    Next(SummaryPage(*wizard));  // the replace, until it has stopped
    ASSERT_FALSE(convert->Running());
    const QString shown = convert->memOutput->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Stopped\nConvert Failed\nThe run was stopped. The replace was rolled back: "))) << shown.toStdString();
    for (const char* internal : {"ConvertSessionExecutor", "GridDataConverter", "Exception"})
        EXPECT_FALSE(shown.contains(QLatin1String(internal))) << internal << " in " << shown.toStdString();
    EXPECT_TRUE(prompter.Texts(QStringLiteral("Error Message")).isEmpty()) << "the stop was asked for";
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.orders")), QStringLiteral("5"));

    // A page shows a workbook it cannot read in its own box and logs the error, as the folder
    // page does; then the same workbook is appended, with nothing rejected.
    TLog::Global()->Error(QStringLiteral("Can not read file \"%1\" as Excel file. The ZIP archive is cut.").arg(dir.filePath("damaged.xlsx")));
    QTest::mouseClick(convert->btnBack, Qt::LeftButton);
    QTest::mouseClick(FindComponentOrRaise<QPushButton>(SummaryPage(*wizard), QStringLiteral("btnBack")), Qt::LeftButton);
    ASSERT_EQ(CurrentPage(*wizard), dest);
    choose(QStringLiteral("Append"));
    Next(dest);
    Next(SummaryPage(*wizard));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.orders")), QString::number(rows + 5));
    EXPECT_FALSE(convert->memOutput->toPlainText().contains(QStringLiteral("Convert Failed")));
    EXPECT_TRUE(prompter.Texts(QStringLiteral("Error Message")).isEmpty()) << "no error of the run's own";
}
