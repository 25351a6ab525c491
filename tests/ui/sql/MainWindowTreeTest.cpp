// The object tree in the main window, logged on through the real logon form to a database of
// the test's own: the tree bound at logon and emptied at logoff, "View Table Data" and the
// double click, "Database Information", a drop of a table an open SQL window reads, a drop that
// waits for a lock and is cancelled, Refresh following the server's schemas, a logoff that
// every window is asked about first, and sessions the server ended.
#include "support/PgLockHolder.h"
#include "support/PgTestSchema.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/ServerWaitDriver.h"
#include "support/ui/ScriptedPrompter.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "engine/app/UApp.h"
#include "foundation/UExceptionStat.h"
#include "foundation/URegUtil.h"
#include "platform/UniConnection.h"
#include "ui/main/UAppSettings.h"
#include "ui/UComponentLookup.h"
#include "ui/main/UDBConvertFormManager.h"
#include "ui/sql/UDBInfoDlg.h"
#include "ui/sql/UDBObjectView.h"
#include "ui/service/UExceptionReport.h"
#include "ui/main/UMainForm.h"
#include "ui/sql/UPanDBGrid.h"
#include "ui/URegisterUiClasses.h"
#include "ui/sql/USqlEditModel.h"
#include "ui/sql/USqlQueryModel.h"
#include "ui/sql/USqlForm.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class MainWindowTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PG_IN(pg)
        RegisterPostgresDBClasses();
        registerUiClasses();
        InstallExceptionReport();
        TAppSettings::SetShowLaunch(false);
        RegWriteString(TAppSettings::Key(), QStringLiteral("NotShowLaunch"), QStringLiteral("-1"));
        db = std::make_unique<ScopedPgDatabase>(pg, QStringLiteral("mwtree"));
        TUniConnection setup;
        testenv::configure(setup, db->params());
        setup.Connect();
        for (const char* sql : {"create table public.orders (id int primary key, name text)",
                                "insert into public.orders select g, 'n' || g from generate_series(1, 2000) g",
                                "create view public.order_names as select name from public.orders"})
            setup.ExecSQL(QString::fromLatin1(sql));
        factory = std::make_unique<TDBObjectFactory>(QStringLiteral("Postgres"));
        form = std::make_unique<TMainForm>(factory.get());
        form->show();
        ModalDriver driver;
        driver.Then([this](QWidget* modal) {
            FindComponentOrRaise<QLineEdit>(modal, QStringLiteral("edServer"))->setText(pg.host);
            FindComponentOrRaise<QLineEdit>(modal, QStringLiteral("edtPort"))->setText(pg.port);
            FindComponentOrRaise<QLineEdit>(modal, QStringLiteral("edUsername"))->setText(pg.user);
            FindComponentOrRaise<QComboBox>(modal, QStringLiteral("cbbDatabase"))->setEditText(db->name());
            auto* password = FindComponentOrRaise<QLineEdit>(modal, QStringLiteral("edPassword"));
            password->setText(pg.password);
            QTest::keyClick(password, Qt::Key_Return);
        });
        control("actLogon")->trigger();
        ASSERT_TRUE(driver.Done());
        ASSERT_TRUE(form->Connected());
    }
    void TearDown() override
    {
        form.reset();
        factory.reset();
        TAppSettings::SetShowLaunch(true);
        TApp::SetExceptionReporter(nullptr);
        TExceptionStat::SetReporter(nullptr);
    }

    // The window's control of this object name.
    template <class T = QAction>
    T* control(const char* name) const
    {
        return FindComponentOrRaise<T>(form.get(), QString::fromLatin1(name));
    }
    TDBObjectView* view() const { return form->ObjectView(); }
    QTreeWidgetItem* node(const QString& folder, const QString& name) const
    {
        QTreeWidgetItem* f = view()->FindChild(folder);
        for (int i = 0; f && i < f->childCount(); ++i)
            if (f->child(i)->text(0) == name)
                return f->child(i);
        return nullptr;
    }
    void doubleClick(QTreeWidgetItem* item)
    {
        QTreeWidget* tree = control<QTreeWidget>("tvDB");
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    // Ends the session as a server restart does, and waits until its process is gone and the
    // server's last message has reached the session (the next statement can only see an end
    // that has come).
    void endSession(TUniConnection& session)
    {
        const QString pid = session.ExecScalar(QStringLiteral("select pg_backend_pid()"));
        TUniConnection admin;
        testenv::configure(admin, pg);
        admin.Connect();
        admin.ExecScalar(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
        QElapsedTimer t;
        t.start();
        while ((admin.ExecScalar(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid))
                    != QLatin1String("0")
                || !session.InputWaiting())
               && t.elapsed() < 10000)
            QThread::msleep(20);
        EXPECT_TRUE(session.InputWaiting()) << "the end of the session did not reach it";
    }
    void exec(const QString& sql)
    {
        TUniConnection c;
        testenv::configure(c, db->params());
        c.Connect();
        c.ExecSQL(sql);
    }
    void allowConnections(bool on)
    {
        TUniConnection admin;
        testenv::configure(admin, pg);
        admin.Connect();
        admin.ExecSQL(QStringLiteral("alter database \"%1\" allow_connections %2").arg(db->name(), on ? "true" : "false"));
    }
    // The active SQL window once its run has ended.
    TSqlForm* activeSqlWindow() const
    {
        QMdiSubWindow* w = form->MdiArea()->activeSubWindow();
        auto* sql = w ? qobject_cast<TSqlForm*>(w->widget()) : nullptr;
        if (sql)
            EXPECT_TRUE(QTest::qWaitFor([sql] { return !sql->IsRunning(); }, 30000));
        return sql;
    }

    testenv::PgParams pg;
    ScopedTestHome home;
    TScriptedPrompter prompter;
    TScopedPrompter use{&prompter};
    std::unique_ptr<ScopedPgDatabase> db;
    std::unique_ptr<TDBObjectFactory> factory;
    std::unique_ptr<TMainForm> form;
};

}  // namespace

TEST_F(MainWindowTree, LogonBindsTheTreeAndLogoffEmptiesIt)
{
    EXPECT_EQ(control<QTreeWidget>("tvDB")->topLevelItem(0)->text(0), db->name());
    EXPECT_EQ(control<QComboBox>("cbbSchema")->currentText(), QStringLiteral("public"));
    EXPECT_TRUE(control<QComboBox>("cbbSchema")->isEnabled());
    ASSERT_NE(node(QStringLiteral("Tables"), QStringLiteral("orders")), nullptr);
    ASSERT_NE(node(QStringLiteral("Views"), QStringLiteral("order_names")), nullptr);
    QStringList popup;
    for (QAction* a : control<QMenu>("pmTree")->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(popup.join(u'|'), QStringLiteral("Refresh|Create Table|Drop Table|View Table Struct|-|View Table Data|"
                                               "Import From 1 File To 1 Table"));
    control("actLogoff")->trigger();
    EXPECT_EQ(control<QTreeWidget>("tvDB")->topLevelItemCount(), 0);
    EXPECT_EQ(control<QComboBox>("cbbSchema")->count(), 0);
    EXPECT_FALSE(view()->RefreshItem()->isEnabled());
    EXPECT_FALSE(view()->DropTableItem()->isEnabled());
}

// "View Table Data" works on a view node too; a double click opens the data of a table or
// view node and does nothing on the root or a folder.
TEST_F(MainWindowTree, ViewTableDataAndTheDoubleClick)
{
    control<QTreeWidget>("tvDB")->setCurrentItem(node(QStringLiteral("Views"), QStringLiteral("order_names")));
    EXPECT_FALSE(view()->DropTableItem()->isEnabled());
    EXPECT_TRUE(control("actViewTableData")->isEnabled());
    control("actViewTableData")->trigger();
    ASSERT_EQ(form->FormManager()->PageCount(), 1);
    TSqlForm* sql = activeSqlWindow();
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(sql->SqlText(), QStringLiteral("select * from \"public\".\"order_names\""));
    EXPECT_TRUE(sql->GridShown());

    doubleClick(control<QTreeWidget>("tvDB")->topLevelItem(0));
    doubleClick(view()->FindChild(QStringLiteral("Tables")));
    EXPECT_EQ(form->FormManager()->PageCount(), 1) << "the root and a folder open nothing";
    doubleClick(node(QStringLiteral("Tables"), QStringLiteral("orders")));
    EXPECT_EQ(form->FormManager()->PageCount(), 2);
    ASSERT_NE(activeSqlWindow(), nullptr);
    EXPECT_EQ(activeSqlWindow()->SqlText(), QStringLiteral("select * from \"public\".\"orders\""));
    EXPECT_TRUE(prompter.Messages.isEmpty());
}

TEST_F(MainWindowTree, DatabaseInformationShowsTheTargetDatabase)
{
    ModalDriver driver;
    QString shown;
    driver.Then([&](QWidget* modal) {
        auto* dlg = qobject_cast<TDBInfoDlg*>(modal);
        ASSERT_NE(dlg, nullptr);
        shown = dlg->InfoText();
        FindComponentOrRaise<QPushButton>(dlg, QStringLiteral("btnClose"))->click();
    });
    control("DatabaseInformation1")->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(shown, QStringLiteral("[Target DB]\r\nDB Type: Postgres\r\nVersion: %1\r\nHost: %2\r\nPort: %3\r\n"
                                    "Database: %4\r\nUser: %5\r\nServer Encoding: UTF8\r\n\r\n")
                         .arg(factory->GetConnection()->ServerVersion(), pg.host, pg.port, db->name(), pg.user));
}

// A SQL window still reading the table (its cursor holds the table in its session's open
// transaction): the drop ends with the server's lock message within the time-out, the table
// and the tree stay, and the window reads on.
TEST_F(MainWindowTree, DroppingATableAnOpenSqlWindowReadsGivesTheLockMessage)
{
    view()->LockTimeoutMs = 1000;
    control<QTreeWidget>("tvDB")->setCurrentItem(node(QStringLiteral("Tables"), QStringLiteral("orders")));
    control("actViewTableData")->trigger();
    TSqlForm* sql = activeSqlWindow();
    ASSERT_NE(sql, nullptr);
    ASSERT_TRUE(sql->Connection()->InTransaction()) << "rows 501 and on are still to read";
    control<QTreeWidget>("tvDB")->setCurrentItem(node(QStringLiteral("Tables"), QStringLiteral("orders")));
    QElapsedTimer t;
    t.start();
    view()->DropTableItem()->trigger();
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_EQ(prompter.Texts(QStringLiteral("Confirm")), QStringList{"Drop table \"public\".\"orders\"?"});
    const QStringList errors = prompter.Texts(QStringLiteral("Error Message"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("The table \"public\".\"orders\" was not dropped: an open SQL window "
                                                    "reads it")))
        << errors[0].toStdString();
    EXPECT_NE(node(QStringLiteral("Tables"), QStringLiteral("orders")), nullptr);
    sql->Grid()->FetchAll();
    EXPECT_TRUE(QTest::qWaitFor([sql] { return sql->Grid()->RowCount() == 2000; }, 30000));
}

// A drop that waits for a lock another session holds (a forgotten "begin; lock table" in psql)
// waits off the window thread: the window stays live, the wait box says who holds the lock, a
// click on the tree goes nowhere, and its Cancel ends the wait at once: the table stays, the
// session's lock time-out is what it was, and the message says what was cancelled. Once the
// lock is gone the drop goes through.
TEST_F(MainWindowTree, ADropThatWaitsForALockLeavesTheWindowLiveAndCancelEndsIt)
{
    exec(QStringLiteral("create table public.held (id int)"));
    view()->RefreshItem()->trigger();
    view()->LockTimeoutMs = 60000;
    auto* tree = control<QTreeWidget>("tvDB");
    PgLockHolder holder(db->params(), QStringLiteral("public.held"), QStringLiteral("access exclusive"));
    ServerWaitDriver::Seen seen;
    {
        ServerWaitDriver driver(seen, tree->viewport(), holder.Pid);
        tree->setCurrentItem(node(QStringLiteral("Tables"), QStringLiteral("held")));
        view()->DropTableItem()->trigger();
    }
    EXPECT_EQ(seen.Doing, QStringLiteral("Dropping table \"public\".\"held\""));
    EXPECT_EQ(seen.Waiting, QStringLiteral("Waiting for a lock held by another session (server process %1)").arg(holder.Pid));
    EXPECT_GT(seen.Ticks, 10);
    ASSERT_TRUE(seen.SinceCancel.isValid());
    EXPECT_LT(seen.SinceCancel.elapsed(), 1000);
    EXPECT_TRUE(seen.ClickedBehind);
    EXPECT_TRUE(holder.Held());
    EXPECT_EQ(prompter.Texts().join(u'|'), QStringLiteral("Drop table \"public\".\"held\"?|Dropping table \"public\".\"held\" was cancelled."));
    EXPECT_NE(node(QStringLiteral("Tables"), QStringLiteral("held")), nullptr);
    EXPECT_EQ(factory->GetConnection()->ExecScalar(QStringLiteral("show lock_timeout")), QStringLiteral("0"));

    holder.LetGo();
    prompter.Messages.clear();
    tree->setCurrentItem(node(QStringLiteral("Tables"), QStringLiteral("held")));
    view()->DropTableItem()->trigger();
    EXPECT_EQ(node(QStringLiteral("Tables"), QStringLiteral("held")), nullptr);
    EXPECT_EQ(prompter.Texts().join(u'|'), QStringLiteral("Drop table \"public\".\"held\"?"));
}

// The catalogue readings of the tree wait off the window thread as well: while another session
// holds the catalogue of schemas (pg_namespace) locked, Refresh, a schema change and View Table
// Struct each show the wait box, whose Cancel ends the wait at once and leaves the list and the
// tree as they were, with a message that says what was cancelled.
TEST_F(MainWindowTree, TheTreesCatalogueReadingsWaitOffTheWindowThreadAndCancelLeavesTheTree)
{
    exec(QStringLiteral("create schema s2"));
    view()->RefreshItem()->trigger();
    auto* schemas = control<QComboBox>("cbbSchema");
    auto* tree = control<QTreeWidget>("tvDB");
    const struct {
        const char* action;
        const char* doing;
    } cases[] = {
        {"Refresh", "Reading the schemas and the tables and views of schema \"public\""},
        {"schema", "Reading the schemas and the tables and views of schema \"s2\""},
        {"View Table Struct", "Reading the structure of table \"public\".\"orders\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        prompter.Messages.clear();
        tree->setCurrentItem(node(QStringLiteral("Tables"), QStringLiteral("orders")));
        ServerWaitDriver::Seen seen;
        {
            PgLockHolder holder(db->params(), QStringLiteral("pg_catalog.pg_namespace"), QStringLiteral("access exclusive"));
            ServerWaitDriver driver(seen, nullptr, 0);
            if (QLatin1String(c.action) == QLatin1String("Refresh")) {
                view()->RefreshItem()->trigger();
            } else if (QLatin1String(c.action) == QLatin1String("schema")) {
                const int at = schemas->findText(QStringLiteral("s2"));
                schemas->setCurrentIndex(at);
                emit schemas->activated(at);
            } else {
                view()->ViewStructItem()->trigger();
            }
            EXPECT_TRUE(holder.Held());
        }
        EXPECT_EQ(seen.Doing, QLatin1String(c.doing));
        ASSERT_TRUE(seen.SinceCancel.isValid());
        EXPECT_EQ(prompter.Texts().join(u'|'), QLatin1String(c.doing) + QStringLiteral(" was cancelled."));
        EXPECT_NE(node(QStringLiteral("Tables"), QStringLiteral("orders")), nullptr) << "the tree as it was";
        EXPECT_GE(schemas->findText(QStringLiteral("s2")), 0);
        EXPECT_EQ(schemas->currentText(), QStringLiteral("public")) << "the schema the tree lists";
        EXPECT_EQ(view()->RootNode()->text(0), db->name());
    }
}

// Refresh follows the server's schemas: one created by another session after the logon is
// listed (the schema shown stays chosen), and one dropped since goes, the default schema shown
// in its place with its tables.
TEST_F(MainWindowTree, RefreshListsTheSchemasTheServerHasNow)
{
    auto* schemas = control<QComboBox>("cbbSchema");
    ASSERT_EQ(schemas->findText(QStringLiteral("later")), -1);
    exec(QStringLiteral("create schema later"));
    exec(QStringLiteral("create table later.lines (id int)"));
    view()->RefreshItem()->trigger();
    EXPECT_GE(schemas->findText(QStringLiteral("later")), 0);
    EXPECT_EQ(schemas->currentText(), QStringLiteral("public"));
    EXPECT_NE(node(QStringLiteral("Tables"), QStringLiteral("orders")), nullptr);

    const int at = schemas->findText(QStringLiteral("later"));
    schemas->setCurrentIndex(at);
    emit schemas->activated(at);
    EXPECT_NE(node(QStringLiteral("Tables"), QStringLiteral("lines")), nullptr);
    exec(QStringLiteral("drop schema later cascade"));
    view()->RefreshItem()->trigger();
    EXPECT_EQ(schemas->findText(QStringLiteral("later")), -1);
    EXPECT_EQ(schemas->currentText(), QStringLiteral("public"));
    EXPECT_EQ(factory->GetDBDictionary()->CurrentSchema, QStringLiteral("public"));
    EXPECT_NE(node(QStringLiteral("Tables"), QStringLiteral("orders")), nullptr);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
}

// Logoff asks every window before it changes anything: Cancel to "Discard them?" leaves the
// windows, the tree, the caption and the connection as they were, and the window with the
// changes still posts them; the next logoff closes everything.
TEST_F(MainWindowTree, LogoffAsksEveryWindowFirstAndCancelLeavesEverythingAsItWas)
{
    control<QTreeWidget>("tvDB")->setCurrentItem(node(QStringLiteral("Tables"), QStringLiteral("orders")));
    control("actViewTableData")->trigger();
    TSqlForm* edited = activeSqlWindow();
    ASSERT_NE(edited, nullptr);
    edited->Grid()->FetchAll();
    ASSERT_TRUE(QTest::qWaitFor([edited] { return edited->Model()->AllFetched() && !edited->IsRunning(); }, 30000));
    control("actQuery")->trigger();
    ASSERT_EQ(form->FormManager()->PageCount(), 2);
    ASSERT_TRUE(edited->EditModel()->SetText(0, 1, QStringLiteral("changed")));

    const QString title = form->windowTitle();
    prompter.Answers << TPrompter::Answer::Cancel;
    control("actLogoff")->trigger();
    EXPECT_EQ(prompter.Texts(QStringLiteral("Confirm")),
              QStringList{"The grid has 1 change(s) that were not posted. Discard them?"});
    EXPECT_EQ(form->FormManager()->PageCount(), 2);
    EXPECT_TRUE(form->Connected());
    EXPECT_TRUE(factory->GetConnection()->Connected());
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_NE(node(QStringLiteral("Tables"), QStringLiteral("orders")), nullptr);
    EXPECT_TRUE(control("actLogoff")->isEnabled());
    ASSERT_TRUE(edited->PostEdits()) << edited->StatusText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([edited] { return !edited->IsRunning(); }, 30000));
    EXPECT_FALSE(edited->StatusIsError()) << edited->StatusText().toStdString();
    EXPECT_EQ(factory->GetConnection()->ExecScalar(QStringLiteral("select name from public.orders where id = 1")),
              QStringLiteral("changed"));

    control("actLogoff")->trigger();  // nothing left to lose: no question
    EXPECT_EQ(prompter.Texts(QStringLiteral("Confirm")).size(), 1);
    EXPECT_EQ(form->FormManager()->PageCount(), 0);
    EXPECT_FALSE(factory->GetConnection()->Connected());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Morvane -- Not Logged On"));
}

// A session the server ended (as a restart ends every session) is opened again by the next
// request, once: the tree refreshes and a SQL window runs on the first try. While the server
// lets nobody in, a refresh gives one message and keeps the tree; the try after works.
TEST_F(MainWindowTree, ASessionTheServerEndedIsOpenedAgainForTheTreeAndTheSqlWindows)
{
    exec(QStringLiteral("create table public.later (id int)"));
    endSession(*factory->GetConnection());
    view()->RefreshItem()->trigger();
    EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")), QStringList());
    EXPECT_NE(node(QStringLiteral("Tables"), QStringLiteral("later")), nullptr);

    control<QTreeWidget>("tvDB")->setCurrentItem(node(QStringLiteral("Tables"), QStringLiteral("later")));
    control("actViewTableData")->trigger();
    TSqlForm* sql = activeSqlWindow();
    ASSERT_NE(sql, nullptr);
    ASSERT_TRUE(sql->GridShown());
    endSession(*sql->Connection());
    sql->SetSqlText(QStringLiteral("select count(*) from public.orders"));
    sql->Execute();
    ASSERT_TRUE(QTest::qWaitFor([sql] { return !sql->IsRunning(); }, 30000));
    ASSERT_TRUE(sql->GridShown()) << sql->InfoText().toStdString();
    EXPECT_EQ(sql->Model()->Text(0, 0), QStringLiteral("2000"));

    exec(QStringLiteral("create table public.latest (id int)"));
    allowConnections(false);
    endSession(*factory->GetConnection());
    view()->RefreshItem()->trigger();
    const QStringList errors = prompter.Texts(QStringLiteral("Error Message"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("The connection to the server was lost and could not be opened again: ")))
        << errors[0].toStdString();
    EXPECT_NE(node(QStringLiteral("Tables"), QStringLiteral("later")), nullptr);
    EXPECT_EQ(node(QStringLiteral("Tables"), QStringLiteral("latest")), nullptr);
    allowConnections(true);
    view()->RefreshItem()->trigger();
    EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")).size(), 1);
    EXPECT_NE(node(QStringLiteral("Tables"), QStringLiteral("latest")), nullptr);
}
