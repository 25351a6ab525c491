// The object tree over a database of the test's own (schemas public and s2): the schema
// list, the folders and their nodes, the popup items and when they are enabled, a schema
// change, dropping a table (cancelled, exactly the quoted one, failed, held by another
// session), the structure view, a new table, and the information dialog's copy.
#include "support/PgTestSchema.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/ScriptedPrompter.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "engine/app/UApp.h"
#include "foundation/UExceptionStat.h"
#include "platform/SqlLexer.h"
#include "platform/UniQuery.h"
#include "ui/UComponentLookup.h"
#include "ui/sql/UCreateTableDlg.h"
#include "ui/sql/UDBInfoDlg.h"
#include "ui/sql/UDBObjectView.h"
#include "ui/service/UExceptionReport.h"
#include "ui/sql/USqlForm.h"
#include "ui/sql/USqlMessageForm.h"
#include "ui/sql/UTableDesignModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace {

class ObjectTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PG_IN(pg)
        RegisterPostgresDBClasses();
        InstallExceptionReport();
        db = std::make_unique<ScopedPgDatabase>(pg, QStringLiteral("tree"));
        factory = std::make_unique<TDBObjectFactory>(QStringLiteral("Postgres"));
        testenv::configure(*factory->GetConnection(), db->params());
        factory->GetConnection()->Connect();
        for (const char* sql : {
                 "create schema s2",
                 "create table public.\"Mixed Case\" (id int primary key)",
                 "create table public.orders (id int primary key, name varchar(40) not null)",
                 "create view public.order_names as select name from public.orders",
                 "create table s2.\"Mixed Case\" (id int)",
                 "create table s2.mixed_case (id int)",
                 "create table s2.held (id int)",
                 "insert into s2.held select generate_series(1, 100)",
             })
            exec(QString::fromLatin1(sql));

        auto* layout = new QVBoxLayout(&host);
        label = new QLabel(QStringLiteral("Schema"), &host);
        combo = new QComboBox(&host);
        tree = new QTreeWidget(&host);
        popup = new QMenu(&host);
        viewData = popup->addAction(QStringLiteral("View Table Data"));
        layout->addWidget(label);
        layout->addWidget(combo);
        layout->addWidget(tree);
        view = std::make_unique<TDBObjectView>(tree, label, combo, popup);
        host.resize(260, 400);
        host.show();
    }
    void TearDown() override
    {
        view.reset();
        TApp::SetExceptionReporter(nullptr);
        TExceptionStat::SetReporter(nullptr);
    }

    void exec(const QString& sql) { factory->GetConnection()->ExecSQL(sql); }
    bool exists(const QString& qualified) { return testenv::relationExists(*factory->GetConnection(), qualified); }
    QStringList children(const QString& folder) const
    {
        QStringList out;
        if (QTreeWidgetItem* f = view->FindChild(folder))
            for (int i = 0; i < f->childCount(); ++i)
                out << f->child(i)->text(0);
        out.sort();
        return out;
    }
    // Selects the node of that text under the folder, as a click would.
    void select(const QString& folder, const QString& name)
    {
        QTreeWidgetItem* f = view->FindChild(folder);
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < f->childCount(); ++i)
            if (f->child(i)->text(0) == name) {
                tree->setCurrentItem(f->child(i));
                return;
            }
        FAIL() << "no node " << name.toStdString();
    }
    void chooseSchema(const QString& schema)
    {
        const int at = combo->findText(schema);
        ASSERT_GE(at, 0);
        combo->setCurrentIndex(at);
        emit combo->activated(at);
    }

    testenv::PgParams pg;
    ScopedTestHome home;
    TScriptedPrompter prompter;
    TScopedPrompter use{&prompter};
    std::unique_ptr<ScopedPgDatabase> db;
    std::unique_ptr<TDBObjectFactory> factory;
    QWidget host;
    QLabel* label = nullptr;
    QComboBox* combo = nullptr;
    QTreeWidget* tree = nullptr;
    QMenu* popup = nullptr;
    QAction* viewData = nullptr;
    std::unique_ptr<TDBObjectView> view;
};

}  // namespace

TEST_F(ObjectTree, DisconnectedUntilBoundThenFilledAndClearedAgain)
{
    // The items stand at the top of the main window's popup, disabled before a logon.
    QStringList captions;
    for (QAction* a : popup->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions.join(u'|'), QStringLiteral("Refresh|Create Table|Drop Table|View Table Struct|-|View Table Data"));
    EXPECT_FALSE(view->RefreshItem()->isEnabled());
    EXPECT_FALSE(view->DropTableItem()->isEnabled());
    EXPECT_EQ(view->RefreshItem()->toolTip(), QStringLiteral("Refresh Object Tree"));
    EXPECT_EQ(view->CreateTableItem()->toolTip(), QStringLiteral("Create New Table"));

    view->SetDBObjectFactory(factory.get());
    EXPECT_TRUE(combo->isVisible());
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(combo->findText(QStringLiteral("s2")) >= 0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("public"));
    EXPECT_EQ(factory->GetDBDictionary()->CurrentSchema, QStringLiteral("public"));
    ASSERT_NE(view->RootNode(), nullptr);
    EXPECT_EQ(view->RootNode()->text(0), db->name());
    EXPECT_EQ(children(QStringLiteral("Tables")), QStringList({"Mixed Case", "orders"}));
    EXPECT_EQ(children(QStringLiteral("Views")), QStringList({"order_names"}));
    for (QAction* a : {view->RefreshItem(), view->CreateTableItem(), view->DropTableItem(), view->ViewStructItem()})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();

    // A later logon builds everything again without adding the items twice.
    view->Clear();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(combo->count(), 0);
    EXPECT_FALSE(view->CreateTableItem()->isEnabled());
    view->SetDBObjectFactory(factory.get());
    EXPECT_EQ(popup->actions().size(), 6);
    EXPECT_EQ(children(QStringLiteral("Tables")), QStringList({"Mixed Case", "orders"}));
}

// A view node: "Drop Table" and "View Table Struct" are off, while the object's name (what
// "View Table Data" uses) is there; a folder or the root names nothing.
TEST_F(ObjectTree, SelectionDecidesTheTableItems)
{
    view->SetDBObjectFactory(factory.get());
    int doubleClicks = 0;
    view->OnTreeDblClick = [&] { ++doubleClicks; };
    select(QStringLiteral("Views"), QStringLiteral("order_names"));
    EXPECT_FALSE(view->DropTableItem()->isEnabled());
    EXPECT_FALSE(view->ViewStructItem()->isEnabled());
    EXPECT_EQ(view->SelectedObjectName(), QStringLiteral("order_names"));
    EXPECT_EQ(view->SelectedTableName(), QString());
    select(QStringLiteral("Tables"), QStringLiteral("orders"));
    EXPECT_TRUE(view->DropTableItem()->isEnabled());
    EXPECT_EQ(view->SelectedTableName(), QStringLiteral("orders"));
    EXPECT_EQ(factory->GetDBDictionary()->CurrentTable, QStringLiteral("orders"));
    tree->setCurrentItem(view->FindChild(QStringLiteral("Tables")));
    EXPECT_FALSE(view->DropTableItem()->isEnabled());
    EXPECT_EQ(view->SelectedObjectName(), QString());
    // Without a table node both commands ask for one.
    view->DropTable();
    view->ViewTableStruct();
    EXPECT_EQ(prompter.Texts(), QStringList({"Please select a table.", "Please select a table."}));
    // A double click is handed on.
    const QRect rect = tree->visualItemRect(view->RootNode());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());  // a double click's first press
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(doubleClicks, 1);
}

TEST_F(ObjectTree, SchemaChangeRenamesTheRootAndRefills)
{
    view->SetDBObjectFactory(factory.get());
    chooseSchema(QStringLiteral("s2"));
    EXPECT_EQ(view->RootNode()->text(0), QStringLiteral("s2"));
    EXPECT_EQ(children(QStringLiteral("Tables")), QStringList({"Mixed Case", "held", "mixed_case"}));
    EXPECT_EQ(children(QStringLiteral("Views")), QStringList());
    EXPECT_EQ(factory->GetDBDictionary()->CurrentSchema, QStringLiteral("s2"));
    // Refresh picks up what changed since.
    exec(QStringLiteral("create table s2.later (id int)"));
    view->RefreshItem()->trigger();
    EXPECT_TRUE(children(QStringLiteral("Tables")).contains(QStringLiteral("later")));
}

// A schema dropped since the list was read and chosen then: the tree lists the default schema,
// and its root and the list name that one, not the schema that is gone.
TEST_F(ObjectTree, ChoosingASchemaDroppedSinceListsTheDefaultOneUnderItsName)
{
    view->SetDBObjectFactory(factory.get());
    exec(QStringLiteral("create schema gone"));
    view->RefreshItem()->trigger();
    chooseSchema(QStringLiteral("s2"));
    exec(QStringLiteral("drop schema gone"));
    chooseSchema(QStringLiteral("gone"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("public"));
    EXPECT_EQ(view->RootNode()->text(0), QStringLiteral("public"));
    EXPECT_TRUE(children(QStringLiteral("Tables")).contains(QStringLiteral("orders")));
}

// Dropping asks first and then drops exactly the quoted table of the chosen schema (the
// traps: a name with a blank and capitals, the same name in public, a name that differs
// only in case).
TEST_F(ObjectTree, DropTableAsksAndDropsExactlyThatTable)
{
    view->SetDBObjectFactory(factory.get());
    chooseSchema(QStringLiteral("s2"));
    select(QStringLiteral("Tables"), QStringLiteral("Mixed Case"));
    prompter.Answers << TPrompter::Answer::Cancel;
    view->DropTableItem()->trigger();
    EXPECT_EQ(prompter.Texts(), QStringList{QStringLiteral("Drop table \"s2\".\"Mixed Case\"?")});
    EXPECT_EQ(prompter.Messages[0].Offered, TPrompter::Buttons::OkCancelDefaultCancel) << "Cancel is the default";
    EXPECT_TRUE(exists(QStringLiteral("s2.\"Mixed Case\"")));

    select(QStringLiteral("Tables"), QStringLiteral("Mixed Case"));
    view->DropTableItem()->trigger();
    EXPECT_FALSE(exists(QStringLiteral("s2.\"Mixed Case\"")));
    EXPECT_TRUE(exists(QStringLiteral("public.\"Mixed Case\"")));
    EXPECT_TRUE(exists(QStringLiteral("s2.mixed_case")));
    EXPECT_EQ(children(QStringLiteral("Tables")), QStringList({"held", "mixed_case"}));
    EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")), QStringList());
    // The session's lock time-out is what it was.
    EXPECT_EQ(factory->GetConnection()->ExecScalar(QStringLiteral("show lock_timeout")), QStringLiteral("0"));
}

// A drop the server refuses reports its message and leaves the tree as it was (no refresh).
TEST_F(ObjectTree, FailedDropKeepsTheTree)
{
    view->SetDBObjectFactory(factory.get());
    exec(QStringLiteral("create table public.unseen (id int)"));
    select(QStringLiteral("Tables"), QStringLiteral("orders"));
    view->DropTableItem()->trigger();  // the view order_names depends on it
    const QStringList errors = prompter.Texts(QStringLiteral("Error Message"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("depend"))) << errors[0].toStdString();
    EXPECT_TRUE(exists(QStringLiteral("public.orders")));
    EXPECT_EQ(children(QStringLiteral("Tables")), QStringList({"Mixed Case", "orders"}));
}

// A table another session is reading (a cursor in its open transaction, as a SQL window
// holds it) gives the server's lock message within the time-out, not a frozen window.
TEST_F(ObjectTree, DropOfATableBeingReadEndsWithTheLockMessage)
{
    view->SetDBObjectFactory(factory.get());
    view->LockTimeoutMs = 1000;
    TUniConnection reader;
    testenv::configure(reader, db->params());
    reader.ApplicationName = TSqlForm::SessionApplicationName();
    reader.Connect();
    TUniQuery q(&reader);
    q.SpecificOptions.SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
    q.FetchRows = 10;
    q.SetSQL(QStringLiteral("select * from s2.held"));
    q.Open();
    ASSERT_TRUE(reader.InTransaction());
    chooseSchema(QStringLiteral("s2"));
    select(QStringLiteral("Tables"), QStringLiteral("held"));
    QElapsedTimer t;
    t.start();
    view->DropTableItem()->trigger();
    EXPECT_LT(t.elapsed(), 4000);
    const QStringList errors = prompter.Texts(QStringLiteral("Error Message"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("The table \"s2\".\"held\" was not dropped: an open SQL window reads it (not all "
                                        "of its rows are fetched yet). Close that window, or scroll it to its last row, "
                                        "and drop the table again."));
    EXPECT_TRUE(children(QStringLiteral("Tables")).contains(QStringLiteral("held")));
    EXPECT_EQ(factory->GetConnection()->ExecScalar(QStringLiteral("show lock_timeout")), QStringLiteral("0"));
    // The reader reads on.
    int rows = 0;
    for (; !q.Eof(); q.Next())
        ++rows;
    EXPECT_EQ(rows, 100);
}

// The structure view is read only and its caption says whose structure it shows (not
// "Create Table": nothing is created there).
TEST_F(ObjectTree, ViewTableStructShowsTheTableViewOnly)
{
    view->SetDBObjectFactory(factory.get());
    select(QStringLiteral("Tables"), QStringLiteral("orders"));
    ModalDriver driver;
    QStringList names;
    driver.Then([&](QWidget* modal) {
        auto* d = qobject_cast<TCreateTableDlg*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->ViewOnly());
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Table Structure - public.orders"));
        EXPECT_EQ(d->GetTableName(), QStringLiteral("orders"));
        for (const TColumnDesign& c : d->Design().Columns)
            names << c.Name;
        FindComponentOrRaise<QPushButton>(d, QStringLiteral("OKBtn"))->click();
    });
    view->ViewStructItem()->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(names, QStringList({"id", "name"}));
    EXPECT_EQ(view->StructDialog(), view->StructDialog());
    EXPECT_TRUE(exists(QStringLiteral("public.orders")));
}

// "View Table Struct" of a table with every feature a column or a key can have: the
// statements its SQL view shows, run into an empty database, make a table whose catalogue rows
// are the original's. The one dialog shows the table asked for at every showing, in either
// view (the trap: it kept the previous table's statements).
TEST_F(ObjectTree, TheStructureShownCreatesTheTableAgainExactly)
{
    for (const char* sql : {
             "create table public.\"Order Lines\" ("
             " id serial, \"Order No\" integer not null, \"Who\" varchar(40) not null default 'n/a',"
             " who text collate \"C\", \"Unit Price\" numeric(10,2) default 0 check (\"Unit Price\" >= 0),"
             " qty smallint default 1, code char(4), big bigserial,"
             " ident bigint generated always as identity, ident2 integer generated by default as identity,"
             " total numeric generated always as (\"Unit Price\" * qty) stored,"
             " created timestamp(3) with time zone default now(), day date default '2024-01-31', note varchar,"
             " tags text[], flag boolean not null default false,"
             " constraint \"Order Lines Key\" primary key (\"Order No\", id),"
             " constraint code_once unique (code),"
             " constraint parent foreign key (code) references public.\"Order Lines\" (code))",
             "create index \"ix Who\" on public.\"Order Lines\" (\"Who\" desc, lower(who)) where qty > 0",
             "create unique index ux_note on public.\"Order Lines\" using btree (note) include (qty)",
         })
        exec(QString::fromLatin1(sql));
    view->SetDBObjectFactory(factory.get());
    auto viewStructure = [&](const QString& table, const std::function<void(TCreateTableDlg*)>& step) {
        select(QStringLiteral("Tables"), table);
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            auto* d = qobject_cast<TCreateTableDlg*>(modal);
            ASSERT_NE(d, nullptr);
            step(d);
            FindComponentOrRaise<QPushButton>(d, QStringLiteral("OKBtn"))->click();
        });
        view->ViewStructItem()->trigger();
        EXPECT_TRUE(driver.Done());
    };
    QString ddl;
    QStringList shown;
    viewStructure(QStringLiteral("Order Lines"), [&](TCreateTableDlg* d) {
        EXPECT_EQ(d->GetTableName(), QStringLiteral("Order Lines"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Table Structure - public.Order Lines"));
        for (const TColumnDesign& c : d->Design().Columns)
            shown << c.Name + u':' + c.Type;
        d->pmiViewSQLClick();
        ddl = d->SqlText();
    });
    EXPECT_EQ(shown.mid(0, 4), QStringList({"id:serial", "Order No:integer", "Who:character varying(40)", "who:text collate \"C\""}));
    EXPECT_TRUE(ddl.contains(QStringLiteral("CONSTRAINT \"Order Lines Key\" PRIMARY KEY(\"Order No\",\"id\")"))) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("\"Who\" character varying(40) DEFAULT 'n/a'::character varying  not null")))
        << ddl.toStdString();

    // The statements, as a user would paste them, into an empty database.
    ScopedPgDatabase copy(pg, QStringLiteral("treecopy"));
    TUniConnection target;
    testenv::configure(target, copy.params());
    target.Connect();
    for (const QString& statement : TSqlLexer::SplitStatements(ddl))
        target.ExecSQL(statement);
    // The catalogue's rows of both tables: columns, defaults, constraints, indexes, sequences.
    const QStringList catalogue = {
        "select string_agg(concat_ws('|', a.attnum, a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull,"
        " a.attidentity, a.attgenerated, a.attcollation::regcollation, pg_get_expr(d.adbin, d.adrelid)), E'\\n'"
        " order by a.attnum) from pg_attribute a left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum"
        " where a.attrelid = 'public.\"Order Lines\"'::regclass and a.attnum > 0 and not a.attisdropped",
        "select string_agg(concat_ws('|', conname, contype, pg_get_constraintdef(oid)), E'\\n' order by conname)"
        " from pg_constraint where conrelid = 'public.\"Order Lines\"'::regclass",
        "select string_agg(pg_get_indexdef(indexrelid), E'\\n' order by indexrelid::regclass::text)"
        " from pg_index where indrelid = 'public.\"Order Lines\"'::regclass",
        "select string_agg(concat_ws('|', attname, pg_get_serial_sequence('public.\"Order Lines\"', attname)), E'\\n'"
        " order by attnum) from pg_attribute where attrelid = 'public.\"Order Lines\"'::regclass and attnum > 0",
    };
    for (const QString& query : catalogue) {
        const QString original = factory->GetConnection()->ExecScalar(query);
        EXPECT_FALSE(original.isEmpty());
        EXPECT_EQ(target.ExecScalar(query), original) << query.toStdString();
    }

    // The same dialog, still in its SQL view, shows the next table asked for.
    viewStructure(QStringLiteral("orders"), [&](TCreateTableDlg* d) {
        EXPECT_TRUE(d->SqlViewShown());
        EXPECT_EQ(d->GetTableName(), QStringLiteral("orders"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Table Structure - public.orders"));
        EXPECT_TRUE(d->SqlText().startsWith(QStringLiteral("create table \"public\".\"orders\" ("))) << d->SqlText().toStdString();
    });
}

// A table the user may not read is listed all the same, greyed with a tip that says so.
TEST_F(ObjectTree, TablesTheUserMayNotReadAreListedAndMarked)
{
    const QString role = QStringLiteral("reader_%1").arg(QCoreApplication::applicationPid());
    exec(QStringLiteral("drop role if exists %1").arg(role));
    exec(QStringLiteral("create role %1 login password 'reader-pw'").arg(role));
    exec(QStringLiteral("grant select on public.orders to %1").arg(role));
    TDBObjectFactory readerFactory(QStringLiteral("Postgres"));
    TUniConnection* c = readerFactory.GetConnection();
    testenv::configure(*c, db->params());
    c->Username = role;
    c->Password = QStringLiteral("reader-pw");
    c->Connect();
    view->SetDBObjectFactory(&readerFactory);
    EXPECT_EQ(children(QStringLiteral("Tables")), QStringList({"Mixed Case", "orders"}));
    auto marked = [&](const QString& folder, const QString& name) {
        QTreeWidgetItem* f = view->FindChild(folder);
        for (int i = 0; f && i < f->childCount(); ++i)
            if (f->child(i)->text(0) == name)
                return f->child(i)->data(0, TDBObjectView::UnreadableRole).toBool();
        ADD_FAILURE() << "no node " << name.toStdString();
        return false;
    };
    EXPECT_TRUE(marked(QStringLiteral("Tables"), QStringLiteral("Mixed Case")));
    EXPECT_FALSE(marked(QStringLiteral("Tables"), QStringLiteral("orders")));
    EXPECT_TRUE(marked(QStringLiteral("Views"), QStringLiteral("order_names")));
    view.reset();
    c->Disconnect();
    exec(QStringLiteral("revoke all on public.orders from %1").arg(role));
    exec(QStringLiteral("drop role %1").arg(role));
}

TEST_F(ObjectTree, CreateTableOpensAnEmptyDialogAndRefreshes)
{
    view->SetDBObjectFactory(factory.get());
    ModalDriver driver;
    driver.Then([](QWidget* modal) {
        auto* d = qobject_cast<TCreateTableDlg*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetTableName(), QString());
        EXPECT_EQ(d->ColumnsModel()->rowCount(), 0);
        EXPECT_EQ(d->SchemaName(), QStringLiteral("public"));
        FindComponentOrRaise<QLineEdit>(d, QStringLiteral("edtTableName"))->setText(QStringLiteral("fresh"));
        d->btnInsertColumnClick();
        TTableDesignModel* m = d->ColumnsModel();
        m->setData(m->index(0, TCreateTableDlg::clmFieldName), QStringLiteral("id"), Qt::EditRole);
        m->setData(m->index(0, TCreateTableDlg::clmDataType), QStringLiteral("integer"), Qt::EditRole);
        QTimer::singleShot(0, d, [d] { FindComponentOrRaise<QPushButton>(d, QStringLiteral("OKBtn"))->click(); });
    });
    driver.Then([](QWidget* modal) {
        auto* result = qobject_cast<TSqlMessageForm*>(modal);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->Message(), QStringLiteral("Table created."));
        result->close();
    });
    view->CreateTableItem()->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(exists(QStringLiteral("public.fresh")));
    EXPECT_EQ(children(QStringLiteral("Tables")), QStringList({"Mixed Case", "fresh", "orders"}));
}

// "Copy" puts the shown text on the clipboard with its CR LF line ends.
TEST(DBInfoDlg, ShowsTheTargetDatabaseAndCopiesItsText)
{
    EXPECT_EQ(TDBInfoDlg::InfoLines(QString(), QString()), QStringList());
    EXPECT_EQ(TDBInfoDlg::InfoLines(QStringLiteral("DB Type: A"), QStringLiteral("DB Type: Postgres\r\nVersion: 15.4")),
              QStringList({"[Source DB]", "DB Type: A", "", "[Target DB]", "DB Type: Postgres", "Version: 15.4", ""}));
    TDBInfoDlg dlg;
    dlg.SetDBInfo(QString(), QStringLiteral("DB Type: Postgres\r\nVersion: 15.4"));
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Database Information"));
    EXPECT_EQ(dlg.size(), QSize(TDBInfoDlg::ClientWidth, TDBInfoDlg::ClientHeight));
    QApplication::clipboard()->clear();
    FindComponentOrRaise<QPushButton>(&dlg, QStringLiteral("btnCopy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("[Target DB]\r\nDB Type: Postgres\r\nVersion: 15.4\r\n\r\n"));
    FindComponentOrRaise<QPushButton>(&dlg, QStringLiteral("btnClose"))->click();
    EXPECT_FALSE(dlg.isVisible());
}
