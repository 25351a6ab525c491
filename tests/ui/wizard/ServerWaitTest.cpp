// The windows never wait for the server on their own thread. Another session holds an ACCESS
// EXCLUSIVE lock on a table in an open transaction (as "begin; lock table ... in access exclusive
// mode" in psql, or a forgotten "begin" after a truncate): choosing that table on the Target
// page, and opening a session into it from the main window, wait for the table's columns off the
// window thread. Meanwhile the window's events come (a timer fires), a click on the waiting
// window goes nowhere (it is not carried out once the lock goes), the wait box says what the
// program reads and who holds the lock, and its Cancel ends the wait within a second: the page
// is as it was (the session is not opened), with a message that says what was cancelled. Once
// the lock is gone the same actions go through.
#include "ImportWizardFixture.h"
#include "support/PgLockHolder.h"
#include "support/ui/ServerWaitDriver.h"

#include "engine/options/UDestSetOptions.h"
#include "engine/options/UTableDestOptions.h"
#include "engine/session/UConvertSession.h"
#include "ui/UComponentLookup.h"
#include "ui/UServerWaitDlg.h"
#include "ui/main/UMainForm.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UConvertSessionViewConfiguration.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UPreviewSummaryDlg.h"
#include "ui/wizard/USetTableDlg.h"
#include "ui/wizard/UWizardFrame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// The sessions of the test's database that wait for a lock.
int lockWaits(const testenv::PgParams& p)
{
    TUniConnection watcher;
    testenv::configure(watcher, p);
    watcher.Connect();
    return watcher
        .ExecScalar(QStringLiteral("select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                                   "and datname = current_database()"))
        .toInt();
}

TTableDestOptions* destOptions(TConvertWizard& wizard)
{
    return static_cast<TTableDestOptions*>(wizard.Session()->DestSetOptions()->DestOptions());
}

}  // namespace

class ServerWait : public ImportWizard {
protected:
    void SetUp() override
    {
        ImportWizard::SetUp();
        Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
        Sql(QStringLiteral("create table public.slow_orders (order_id int, customer text, note text)"));
    }
    // The one-workbook wizard of the orders workbook on its Target page (the sheet chose "orders").
    std::unique_ptr<T1To1Wizard> OnTargetPage()
    {
        auto wizard = NewWizard();
        ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("orders.xlsx"), 3));
        Next(SourcePage(*wizard));
        EXPECT_EQ(CurrentPage(*wizard), DestPage(*wizard));
        return wizard;
    }
    const QString columns = QStringLiteral("Reading the columns of table \"public\".\"slow_orders\"");
};

TEST_F(ServerWait, ChoosingALockedTableWaitsWithTheWindowLiveAndCancelPutsThePageBack)
{
    auto wizard = OnTargetPage();
    TSetTableDlg* dest = DestPage(*wizard);
    ASSERT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("orders"));
    const QString mapped = Mapped(*wizard);
    auto* frameCancel = FindComponentOrRaise<QPushButton>(dest, QStringLiteral("btnCancel"));

    PgLockHolder holder(db->params(), QStringLiteral("public.slow_orders"), QStringLiteral("access exclusive"));
    ServerWaitDriver::Seen seen;
    qint64 cancelTook = -1;
    {
        ServerWaitDriver driver(seen, frameCancel, holder.Pid);
        Choose(dest->cbbDestTable, QStringLiteral("slow_orders"));  // returns once the wait has ended
        cancelTook = seen.SinceCancel.isValid() ? seen.SinceCancel.elapsed() : -1;
    }
    EXPECT_EQ(seen.Doing, columns);
    EXPECT_EQ(seen.Waiting, QStringLiteral("Waiting for a lock held by another session (server process %1)").arg(holder.Pid));
    EXPECT_GT(seen.Ticks, TServerWaitDlg::ShowAfterMs / 20 / 2) << "the window thread handled no events while it waited";
    ASSERT_GE(cancelTook, 0) << "the box never named the lock's holder";
    EXPECT_LT(cancelTook, 1000) << "Cancel did not end the wait at once";
    EXPECT_TRUE(holder.Held()) << "the wait ended only because the lock went";
    EXPECT_EQ(lockWaits(db->params()), 0) << "the statement still waits on the server";

    // The page as it was, and the options with it; the clicks on the wizard's Cancel went nowhere.
    EXPECT_TRUE(seen.ClickedBehind);
    EXPECT_TRUE(wizard->Frame()->isVisible());
    EXPECT_EQ(CurrentPage(*wizard), dest);
    EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("orders"));
    EXPECT_EQ(destOptions(*wizard)->DestTable, QStringLiteral("orders"));
    EXPECT_EQ(Mapped(*wizard), mapped);
    ASSERT_EQ(prompter.Messages.size(), 1) << prompter.Texts().join(u'|').toStdString();
    EXPECT_EQ(prompter.Messages[0].Text, columns + QStringLiteral(" was cancelled."));
    EXPECT_EQ(prompter.Messages[0].Kind, TPrompter::Icon::Information);
    EXPECT_EQ(ServerWaitDriver::Box(), nullptr);

    // Once the lock is gone the same choice goes through, and Next goes on.
    holder.LetGo();
    prompter.Messages.clear();
    Choose(dest->cbbDestTable, QStringLiteral("slow_orders"));
    EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("slow_orders"));
    EXPECT_EQ(destOptions(*wizard)->DestTable, QStringLiteral("slow_orders"));
    EXPECT_EQ(destOptions(*wizard)->TableFieldNames(), QStringList({"order_id", "customer", "note"}));
    EXPECT_NE(Mapped(*wizard), mapped);
    Next(dest);
    EXPECT_EQ(CurrentPage(*wizard), SummaryPage(*wizard)) << prompter.Texts().join(u'|').toStdString();
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
}

// The other changes on the Target page that read the table again (the load type, the schema)
// are put back as a whole when their reading is cancelled: the schema, the table, the load type
// and what the options hold.
TEST_F(ServerWait, ACancelledLoadTypeOrSchemaChangePutsTheWholeDestinationBack)
{
    Sql(QStringLiteral("create table s2.orders (id int, name text, created date)"));
    const struct {
        const char* change;
        const char* locked;
    } cases[] = {
        {"load type", "public.orders"},
        {"schema", "s2.orders"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        prompter.Messages.clear();
        auto wizard = OnTargetPage();
        TSetTableDlg* dest = DestPage(*wizard);
        ChooseLoadType(dest, QStringLiteral("Append"));
        const QString mapped = Mapped(*wizard);
        PgLockHolder holder(db->params(), QLatin1String(c.locked), QStringLiteral("access exclusive"));
        ServerWaitDriver::Seen seen;
        {
            ServerWaitDriver driver(seen, nullptr, holder.Pid);
            if (QLatin1String(c.change) == QLatin1String("schema"))
                Choose(dest->cbbDestSchema, QStringLiteral("s2"));
            else
                ChooseLoadType(dest, QStringLiteral("Replace"));
        }
        EXPECT_TRUE(seen.SinceCancel.isValid()) << seen.Waiting.toStdString();
        EXPECT_EQ(dest->cbbDestSchema->currentText(), QStringLiteral("public"));
        EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("orders"));
        EXPECT_EQ(dest->cbbLoadType->currentText(), QStringLiteral("Append"));
        TTableDestOptions* options = destOptions(*wizard);
        EXPECT_EQ(options->DestSchema + u'.' + options->DestTable + u' ' + options->LoadType,
                  QStringLiteral("public.orders Append"));
        EXPECT_EQ(Mapped(*wizard), mapped);
        EXPECT_EQ(prompter.Texts().join(u'|'), seen.Doing + QStringLiteral(" was cancelled."));

        holder.LetGo();
        if (QLatin1String(c.change) == QLatin1String("schema")) {
            Choose(dest->cbbDestSchema, QStringLiteral("s2"));
            EXPECT_EQ(options->DestSchema + u'.' + options->DestTable, QStringLiteral("s2.orders"));
        } else {
            ChooseLoadType(dest, QStringLiteral("Replace"));
            EXPECT_EQ(options->LoadType, QStringLiteral("Replace"));
        }
    }
}

// Refresh Tables while another session holds the catalogue of schemas (pg_namespace) locked: the
// list is read off the window thread too, and a cancelled reading leaves it, and the table
// chosen, as they were.
TEST_F(ServerWait, ACancelledRefreshOfTheTablesKeepsTheListAndTheChoice)
{
    auto wizard = OnTargetPage();
    TSetTableDlg* dest = DestPage(*wizard);
    const int tables = dest->cbbDestTable->count();
    ServerWaitDriver::Seen seen;
    {
        PgLockHolder holder(db->params(), QStringLiteral("pg_catalog.pg_namespace"), QStringLiteral("access exclusive"));
        ServerWaitDriver driver(seen, nullptr, 0);
        QTest::mouseClick(dest->btnRefreshTables, Qt::LeftButton);
    }
    EXPECT_EQ(seen.Doing, QStringLiteral("Reading the tables of schema \"public\""));
    ASSERT_TRUE(seen.SinceCancel.isValid());
    EXPECT_EQ(dest->cbbDestTable->count(), tables);
    EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("orders"));
    EXPECT_EQ(prompter.Texts().join(u'|'), seen.Doing + QStringLiteral(" was cancelled."));
}

// A saved session into the locked table, opened from the main window (Open 1 To 1 Session):
// the main window stays live and the box says it waits for the table's columns; Cancel ends the
// wait, the session is not opened and the message says so. Once the lock is gone the session
// opens on its summary page.
TEST_F(ServerWait, OpeningASessionWhoseTableIsLockedWaitsWithTheWindowLiveAndCancelDoesNotOpenIt)
{
    const QString file = dir.filePath(QStringLiteral("slow_replace.xlf"));
    {
        auto wizard = OnTargetPage();
        Choose(DestPage(*wizard)->cbbDestTable, QStringLiteral("slow_orders"));
        ChooseLoadType(DestPage(*wizard), QStringLiteral("Replace"));
        wizard->ViewConfiguration()->SaveSessionOptions();
        wizard->Session()->SaveToFile(file);
    }
    TMainForm main(dbFactory.get());
    main.LoggedOn();
    main.show();
    QApplication::setActiveWindow(&main);
    auto* open = main.findChild<QAction*>(QStringLiteral("actOpen1To1Session"));

    PgLockHolder holder(db->params(), QStringLiteral("public.slow_orders"), QStringLiteral("access exclusive"));
    ServerWaitDriver::Seen seen;
    prompter.Files = QStringList{file};
    {
        ModalDriver none;  // no wizard opens
        // Logoff's button, clicked while the session waits: carried out later it would log off.
        ServerWaitDriver driver(seen, main.findChild<QWidget*>(QStringLiteral("btnLogoff")), holder.Pid);
        open->trigger();
    }
    EXPECT_TRUE(seen.ClickedBehind);
    EXPECT_TRUE(main.Connected());
    EXPECT_EQ(seen.Doing, columns);
    EXPECT_EQ(seen.Waiting, QStringLiteral("Waiting for a lock held by another session (server process %1)").arg(holder.Pid));
    EXPECT_GT(seen.Ticks, TServerWaitDlg::ShowAfterMs / 20 / 2);
    ASSERT_TRUE(seen.SinceCancel.isValid());
    EXPECT_TRUE(holder.Held());
    EXPECT_EQ(lockWaits(db->params()), 0);
    EXPECT_EQ(prompter.Texts().join(u'|'),
              QStringLiteral("The session %1 was not opened: reading the columns of table \"public\".\"slow_orders\" was "
                             "cancelled.")
                  .arg(file));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    holder.LetGo();
    prompter.Messages.clear();
    prompter.Files = QStringList{file};
    bool onSummary = false;
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        auto* frame = qobject_cast<TWizardFrame*>(modal);
        ASSERT_NE(frame, nullptr) << modal->windowTitle().toStdString();
        onSummary = frame->CurrentPage() == frame->findChild<TPreviewSummaryDlg*>();
        frame->CloseFrame();
    });
    open->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(onSummary);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
}
