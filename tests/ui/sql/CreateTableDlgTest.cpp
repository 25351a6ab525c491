// The create-table dialog and command on the test PostgreSQL: the grids as faces of the
// design (columns, list of types, the editing rules), a fault shown in its cell, the proposal
// of a workbook's columns, the SQL view, view-only mode, defaults typed as SQL expressions, a
// table created and read back through the dictionary, a statement the server refuses, a
// creation that waits for a lock (cancelled) or whose index is refused (nothing left), the
// result flag of a reused dialog, and the destination-table creator driving the real dialog.
#include "support/PgLockHolder.h"
#include "support/PgTestSchema.h"
#include "support/ui/GridTyping.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/ServerWaitDriver.h"
#include "support/ui/ScriptedPrompter.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBImportSettings.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UTableCreateHelper.h"
#include "dataaccess/db/UTableCreator.h"
#include "dataaccess/db/UUniSqlExecutor.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "engine/app/UApp.h"
#include "engine/options/UDestTableCreator.h"
#include "engine/options/UExcelSourceOptions.h"
#include "foundation/UExceptionStat.h"
#include "ui/UComponentLookup.h"
#include "ui/sql/UCreateTableCommand.h"
#include "ui/sql/UCreateTableDlg.h"
#include "ui/service/UExceptionReport.h"
#include "ui/sql/USqlMessageForm.h"
#include "ui/sql/UTableDesignModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QAbstractItemView>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A column row: name, type, then "nn", "pk", "ai" flags, then the default.
struct Col {
    QString name, type, flags = {}, def = {};
};
struct Idx {
    QString name, columns, type = {};
};

class CreateTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PG_IN(pg)
        RegisterPostgresDBClasses();
        InstallExceptionReport();
        factory = std::make_unique<TDBObjectFactory>(QStringLiteral("Postgres"));
        testenv::configure(*factory->GetConnection(), pg);
        factory->GetConnection()->Connect();
        schema = std::make_unique<ScopedPgSchema>(pg, QStringLiteral("ctd"));
        dictionary()->CurrentSchema = schema->name();
        creator = TDBObjectFactory::NewTableCreator(QStringLiteral("Postgres"));
        creator->SetSqlExecutor(factory->GetSqlExecutor());
        dlg = std::make_unique<TCreateTableDlg>();
        dlg->SetTableCreator(creator.get());
        dlg->SetDBDictionary(dictionary());
    }
    void TearDown() override
    {
        TApp::SetExceptionReporter(nullptr);
        TExceptionStat::SetReporter(nullptr);
    }

    TDBDictionary* dictionary() const { return factory->GetDBDictionary(); }
    template <class T>
    T* control(const char* name) const
    {
        return FindComponentOrRaise<T>(dlg.get(), QString::fromLatin1(name));
    }
    TTableDesignModel* columns() const { return dlg->ColumnsModel(); }
    TTableDesignModel* indexes() const { return dlg->IndexesModel(); }
    static void set(TTableDesignModel* m, int row, int column, const QString& text)
    {
        EXPECT_TRUE(m->setData(m->index(row, column), text, Qt::EditRole));
    }
    static void tick(TTableDesignModel* m, int row, int column, bool on)
    {
        EXPECT_TRUE(m->setData(m->index(row, column), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }
    static QString cell(TTableDesignModel* m, int row, int column)
    {
        return m->data(m->index(row, column), Qt::DisplayRole).toString();
    }
    static bool checked(TTableDesignModel* m, int row, int column)
    {
        return m->data(m->index(row, column), Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    // Fills the design as a user would through the insert buttons; cells set through the grid's
    // model.
    void design(const QString& table, const QList<Col>& cols, const QList<Idx>& idx = {})
    {
        control<QLineEdit>("edtTableName")->setText(table);
        for (const Col& c : cols) {
            dlg->btnInsertColumnClick();
            const int r = dlg->ColumnsGrid()->currentIndex().row();
            set(columns(), r, TCreateTableDlg::clmFieldName, c.name);
            set(columns(), r, TCreateTableDlg::clmDataType, c.type);
            set(columns(), r, TCreateTableDlg::clmDefaultValue, c.def);
            tick(columns(), r, TCreateTableDlg::clmNotNull, c.flags.contains(QLatin1String("nn")));
            tick(columns(), r, TCreateTableDlg::clmPK, c.flags.contains(QLatin1String("pk")));
            tick(columns(), r, TCreateTableDlg::clmAutoInc, c.flags.contains(QLatin1String("ai")));
        }
        for (const Idx& i : idx) {
            dlg->btnInsertIndexClick();
            const int r = dlg->IndexesGrid()->currentIndex().row();
            set(indexes(), r, TCreateTableDlg::clmIndexName, i.name);
            set(indexes(), r, TCreateTableDlg::clmColumns, i.columns);
            if (!i.type.isEmpty())
                set(indexes(), r, TCreateTableDlg::clmIndexType, i.type);
        }
    }
    bool tableExists(const QString& table) const
    {
        return testenv::relationExists(*factory->GetConnection(), dictionary()->GetQualifiedName(schema->name(), table));
    }
    // Closes the "Sql Message" window that reports a creation, keeping its texts.
    void expectResultWindow(ModalDriver& driver)
    {
        driver.Then([this](QWidget* modal) {
            auto* form = qobject_cast<TSqlMessageForm*>(modal);
            ASSERT_NE(form, nullptr) << modal->windowTitle().toStdString();
            resultMessage = form->Message();
            resultSql = form->SqlText();
            resultIsError = form->MessageIsError();
            form->close();
        });
    }

    testenv::PgParams pg;
    ScopedTestHome home;
    TScriptedPrompter prompter;
    TScopedPrompter use{&prompter};
    std::unique_ptr<TDBObjectFactory> factory;
    std::unique_ptr<ScopedPgSchema> schema;
    std::unique_ptr<TTableCreator> creator;
    std::unique_ptr<TCreateTableDlg> dlg;
    QString resultMessage, resultSql;
    bool resultIsError = true;
};

}  // namespace

TEST_F(CreateTable, FormAndColumnsFollowTheCreator)
{
    dlg->show();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Create Table"));
    EXPECT_EQ(dlg->size(), QSize(TCreateTableDlg::ClientWidth, TCreateTableDlg::ClientHeight));
    QStringList headers;
    for (int c = 0; c < columns()->columnCount(); ++c)
        headers << columns()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers.join(u'|'), QStringLiteral("Field Name|Data Type|Default |Not Null|Primary Key|Auto Increament"));
    // PostgreSQL offers defaults (as SQL expressions, the line under the grid says) but no
    // auto increment.
    EXPECT_FALSE(dlg->ColumnsGrid()->isColumnHidden(TCreateTableDlg::clmDefaultValue));
    EXPECT_TRUE(dlg->ColumnsGrid()->isColumnHidden(TCreateTableDlg::clmAutoInc));
    EXPECT_TRUE(control<QLabel>("lblDefaultHint")->isVisible());
    EXPECT_TRUE(control<QLabel>("lblDefaultHint")->text().startsWith(QStringLiteral("Default: an SQL expression")));
    EXPECT_TRUE(control<QComboBox>("cbbSchema")->isVisible());
    EXPECT_EQ(control<QComboBox>("cbbSchema")->currentText(), schema->name());
    EXPECT_EQ(control<QToolButton>("btnChangeView")->text(), QStringLiteral("View Form"));
    auto* pages = control<QTabWidget>("pcTable");
    EXPECT_EQ(QStringList({pages->tabText(0), pages->tabText(1), pages->tabText(2)}),
              QStringList({"Columns", "Indexes", "Constraints"}));
    // The data-type list is the creator's, and it opens wide enough to read every type.
    dlg->btnInsertColumnClick();
    dlg->ColumnsGrid()->setCurrentIndex(columns()->index(0, TCreateTableDlg::clmDataType));
    dlg->ColumnsGrid()->edit(dlg->ColumnsGrid()->currentIndex());
    auto* types = dlg->ColumnsGrid()->viewport()->findChild<QComboBox*>();
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->count(), creator->DataTypes.size());
    EXPECT_TRUE(types->isEditable());
    EXPECT_GT(types->view()->minimumWidth(), types->fontMetrics().horizontalAdvance(QStringLiteral("double precision")));
}

// The dialog shows the design's first fault and puts the cursor where it is: the name edit,
// or the cell on its page (the faults themselves are the design's, tested without a widget).
TEST_F(CreateTable, ValidateShowsTheFirstFaultInItsCell)
{
    struct Case {
        const char* trap;
        QString table;
        QList<Col> cols;
        QList<Idx> idx;
        int page;    // -1: the name edit has the focus
        int row, column;
    };
    const QList<Case> cases = {
        {"blank table name", QStringLiteral("  "), {{"id", "integer"}}, {}, -1, 0, 0},
        {"no columns", QStringLiteral("t"), {}, {}, 0, -1, -1},
        {"a text key", QStringLiteral("t"), {{"id", "integer"}, {"n", "integer"}, {"k", "text", "pk"}}, {}, 0, 2,
         TCreateTableDlg::clmPK},
        {"an unclosed default", QStringLiteral("t"), {{"id", "integer", "", "'n/a"}}, {}, 0, 0,
         TCreateTableDlg::clmDefaultValue},
        {"a duplicate index", QStringLiteral("t"), {{"id", "integer"}}, {{"ix", "id"}, {"ix ", "id"}}, 1, 1,
         TCreateTableDlg::clmIndexName},
    };
    dlg->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        dlg->LoadTableDesign(TTableDesign{});
        design(c.table, c.cols, c.idx);
        control<QTabWidget>("pcTable")->setCurrentIndex(2);
        prompter.Messages.clear();
        EXPECT_FALSE(dlg->Validate());
        EXPECT_EQ(prompter.Texts(), QStringList{dlg->Design().CheckDesign(*creator).Message});
        if (c.page < 0) {
            EXPECT_EQ(dlg->focusWidget(), control<QLineEdit>("edtTableName"));
            continue;
        }
        EXPECT_EQ(control<QTabWidget>("pcTable")->currentIndex(), c.page);
        QTableView* grid = c.page == 0 ? dlg->ColumnsGrid() : dlg->IndexesGrid();
        EXPECT_EQ(grid->currentIndex().row(), c.row);
        if (c.row >= 0)
            EXPECT_EQ(grid->currentIndex().column(), c.column);
    }
    EXPECT_FALSE(tableExists(QStringLiteral("t")));
}

// The proposal of a workbook's columns: empty names get their position, repeats the first
// free suffix (the trap: every further repeat once became the same "_2" and a column was
// lost), and every column the default type; a name the creator cleans loses its proposed type.
TEST_F(CreateTable, ProposalNamesEveryColumnWithTheDefaultType)
{
    struct Case {
        const char* trap;
        QStringList names;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"empty name and a repeat", {"a", "", "a", "b"}, {"a", "Field_1", "a_2", "b"}},
        {"a third occurrence", {"a", "a", "a"}, {"a", "a_2", "a_3"}},
        {"a suffix already taken", {"a", "a_2", "a"}, {"a", "a_2", "a_3"}},
        {"names equal but for case", {"Amount", "amount"}, {"Amount", "amount_2"}},
    };
    const QString saved = TDBImportSettings::DefaultFieldType();
    TDBImportSettings::SetDefaultFieldType(QStringLiteral("text"));
    auto restore = qScopeGuard([&] { TDBImportSettings::SetDefaultFieldType(saved); });
    auto textCreator = TDBObjectFactory::NewTableCreator(QStringLiteral("Postgres"));
    ASSERT_EQ(textCreator->DefaultType, QStringLiteral("text"));
    TCreateTableCommand command;
    command.SetTableCreator(textCreator.get());
    command.SetDBDictionary(dictionary());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        TTableCreateHelper proposal;
        proposal.FieldNames = c.names;
        command.SetTableCreateHelper(&proposal);
        command.FillDefaultTypes();
        QStringList names;
        for (qsizetype i = 0; i < command.FieldTypes().size(); ++i) {
            names << command.FieldTypes().NameAt(i);
            EXPECT_EQ(command.FieldTypes().ValueAt(i), QStringLiteral("text"));
        }
        EXPECT_EQ(names, c.expected);
    }
    // Through the dialog: names cleaned, a proposed type kept only for a name the cleaning
    // left alone.
    TTableCreateHelper proposal;
    proposal.TableName = QStringLiteral("Sales 2017");
    proposal.FieldTypes << QStringLiteral("id=integer") << QStringLiteral("Name=integer")
                        << QStringLiteral("note=") << QStringLiteral("order_reference_number=");
    command.SetTableCreateHelper(&proposal);
    ModalDriver driver;
    driver.Then([](QWidget* modal) { QTimer::singleShot(0, modal, [modal] { static_cast<QDialog*>(modal)->reject(); }); });
    EXPECT_FALSE(command.Execute());
    TCreateTableDlg* d = command.Dialog();
    EXPECT_EQ(d->GetTableName(), QStringLiteral("sales_2017"));
    ASSERT_EQ(d->ColumnsModel()->rowCount(), 4);
    auto cell = [d](int r, int c) { return CreateTable::cell(d->ColumnsModel(), r, c); };
    EXPECT_EQ(cell(0, TCreateTableDlg::clmFieldName), QStringLiteral("id"));
    EXPECT_EQ(cell(0, TCreateTableDlg::clmDataType), QStringLiteral("integer"));
    EXPECT_EQ(cell(1, TCreateTableDlg::clmFieldName), QStringLiteral("name"));
    EXPECT_EQ(cell(1, TCreateTableDlg::clmDataType), QStringLiteral("text"));
    EXPECT_EQ(cell(2, TCreateTableDlg::clmDataType), QStringLiteral("text"));
    // A long name is shown whole: the style's text margin on either side and the grid line.
    const QTableView* grid = d->ColumnsGrid();
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 1;
    EXPECT_GE(grid->columnWidth(TCreateTableDlg::clmFieldName),
              grid->fontMetrics().horizontalAdvance(cell(3, TCreateTableDlg::clmFieldName)) + margins);
}

TEST_F(CreateTable, ViewSqlShowsTheStatementsWithoutChecking)
{
    dlg->show();
    dlg->pmiViewSQLClick();
    EXPECT_TRUE(dlg->SqlViewShown());
    EXPECT_EQ(control<QToolButton>("btnChangeView")->text(), QStringLiteral("View SQL"));
    EXPECT_TRUE(prompter.Messages.isEmpty()) << "an empty design is shown, not checked";
    EXPECT_TRUE(control<QPlainTextEdit>("synSql")->toPlainText().startsWith(
        QStringLiteral("create table \"%1\".\"\" (").arg(schema->name())));
    dlg->pmiViewFormClick();
    EXPECT_FALSE(dlg->SqlViewShown());
    EXPECT_EQ(control<QToolButton>("btnChangeView")->text(), QStringLiteral("View Form"));
    // The split button's own part switches too.
    control<QToolButton>("btnChangeView")->click();
    EXPECT_TRUE(dlg->SqlViewShown());
}

// A new index row is NON_UNIQUE until UNIQUE is chosen; a key column is NOT NULL; flags
// are "-1" / "0" and only key columns have a key line; empty values leave no line.
TEST_F(CreateTable, BuildTableInfoFromTheGrids)
{
    design(QStringLiteral(" orders "), {{" id ", "integer", "pk"}, {"note", "", "", ""}},
           {{"ix_a", "id", "UNIQUE"}, {"ix_b", "note"}, {"ix_c", "note,id", "NON_UNIQUE"}});
    auto info = dlg->BuildTableInfo();
    EXPECT_EQ(info->Schema, schema->name());
    EXPECT_EQ(info->TableName, QStringLiteral("orders"));
    EXPECT_EQ(info->FieldNames, QStringList({"id", "note"}));
    EXPECT_EQ(info->FieldTypes, QStringList({"id=integer"}));
    EXPECT_EQ(info->PrimaryKeys, QStringList({"id=-1"}));
    EXPECT_EQ(info->NotNulls, QStringList({"id=-1", "note=0"}));
    EXPECT_TRUE(info->DefaultValues.isEmpty());
    EXPECT_EQ(info->IndexKinds, QStringList({"ix_a=UNIQUE", "ix_b=NON_UNIQUE", "ix_c=NON_UNIQUE"}));
    EXPECT_EQ(info->IndexColumns.Value(QStringLiteral("ix_c")), QStringLiteral("note,id"));
}

// A click on "Primary Key" ticks "Not Null"; a click that clears "Not Null" clears the key.
TEST_F(CreateTable, TickingTheKeyTicksNotNullAndClearingNotNullClearsTheKey)
{
    design(QStringLiteral("t"), {{"id", "integer"}});
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QTableView* grid = dlg->ColumnsGrid();
    auto click = [&](int column) {
        const QRect cellRect = grid->visualRect(columns()->index(0, column));
        QStyleOptionViewItem option;
        option.initFrom(grid);
        option.rect = cellRect;
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
    };
    click(TCreateTableDlg::clmPK);
    EXPECT_TRUE(checked(columns(), 0, TCreateTableDlg::clmPK));
    EXPECT_TRUE(checked(columns(), 0, TCreateTableDlg::clmNotNull));
    click(TCreateTableDlg::clmNotNull);
    EXPECT_FALSE(checked(columns(), 0, TCreateTableDlg::clmNotNull));
    EXPECT_FALSE(checked(columns(), 0, TCreateTableDlg::clmPK));
}

TEST_F(CreateTable, InsertAndDeleteRows)
{
    dlg->show();
    // Delete on an empty grid does nothing; without a selected row it asks for one.
    dlg->btnDeleteColumnClick();
    EXPECT_TRUE(prompter.Messages.isEmpty());
    design(QStringLiteral("t"), {{"a", "integer"}, {"c", "integer"}});
    dlg->ColumnsGrid()->setCurrentIndex(columns()->index(0, 0));
    dlg->btnInsertColumnClick();  // after the selected row
    set(columns(), 1, TCreateTableDlg::clmFieldName, QStringLiteral("b"));
    QStringList names;
    for (int r = 0; r < columns()->rowCount(); ++r)
        names << cell(columns(), r, 0);
    EXPECT_EQ(names.join(u','), QStringLiteral("a,b,c"));
    dlg->ColumnsGrid()->setCurrentIndex(QModelIndex());
    dlg->btnDeleteColumnClick();
    EXPECT_EQ(prompter.Texts(), QStringList{QStringLiteral("Please select the COLUMN you want to delete.")});
    dlg->btnDeleteIndexClick();  // empty: nothing
    dlg->btnInsertIndexClick();
    EXPECT_EQ(cell(indexes(), 0, TCreateTableDlg::clmIndexType), QStringLiteral("NON_UNIQUE"));
    dlg->IndexesGrid()->setCurrentIndex(QModelIndex());
    dlg->btnDeleteIndexClick();
    EXPECT_EQ(prompter.Texts().last(), QStringLiteral("Please select the INDEX you want to delete."));
    dlg->ColumnsGrid()->setCurrentIndex(columns()->index(1, 0));
    dlg->btnDeleteColumnClick();
    EXPECT_EQ(columns()->rowCount(), 2);
    EXPECT_EQ(cell(columns(), 1, 0), QStringLiteral("c"));
}

// A table with a two-column key, a not-null column with a default holding a quote, a unique
// and a non-unique index: created, reported with its statements, and read back as designed.
TEST_F(CreateTable, CreatesTheTableAndTheDictionaryReadsItBack)
{
    design(QStringLiteral("orders"),
           {{"region", "varchar(20)", "pk"},
            {"no", "integer", "pk"},
            {"note", "varchar(40)", "nn", "'it''s new'"},
            {"amount", "numeric(10,2)"},
            {"day", "date"}},
           {{"ix_amount", "amount", "UNIQUE"}, {"ix_day", "day,amount", "NON_UNIQUE"}});
    dlg->show();
    ModalDriver driver;
    expectResultWindow(driver);
    control<QPushButton>("OKBtn")->click();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(dlg->Created());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(resultMessage, QStringLiteral("Table created."));
    EXPECT_FALSE(resultIsError);
    EXPECT_TRUE(resultSql.startsWith(QStringLiteral("create table \"%1\".\"orders\"").arg(schema->name())));
    EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")), QStringList());

    auto info = dictionary()->GetTableInfo(schema->name(), QStringLiteral("orders"));
    EXPECT_EQ(info->FieldNames, QStringList({"region", "no", "note", "amount", "day"}));
    EXPECT_EQ(info->FieldTypes.Value(QStringLiteral("region")), QStringLiteral("character varying(20)"));
    EXPECT_EQ(info->FieldTypes.Value(QStringLiteral("amount")), QStringLiteral("numeric(10,2)"));
    EXPECT_TRUE(TTableInfo::FlagOf(info->PrimaryKeys, QStringLiteral("region")));
    EXPECT_TRUE(TTableInfo::FlagOf(info->PrimaryKeys, QStringLiteral("no")));
    EXPECT_FALSE(TTableInfo::FlagOf(info->PrimaryKeys, QStringLiteral("note")));
    EXPECT_TRUE(TTableInfo::FlagOf(info->NotNulls, QStringLiteral("note")));
    EXPECT_TRUE(TTableInfo::FlagOf(info->NotNulls, QStringLiteral("amount"))) << "a one-column unique index";
    EXPECT_FALSE(TTableInfo::FlagOf(info->NotNulls, QStringLiteral("day")));
    EXPECT_EQ(info->DefaultValues.Value(QStringLiteral("note")), QStringLiteral("'it''s new'::character varying"));
    EXPECT_EQ(info->IndexKinds.Value(QStringLiteral("ix_amount_orders")), QStringLiteral("UNIQUE"));
    EXPECT_EQ(info->IndexKinds.Value(QStringLiteral("ix_day_orders")), QStringLiteral("NON_UNIQUE"));
    EXPECT_EQ(info->IndexColumns.Value(QStringLiteral("ix_day_orders")), QStringLiteral("day,amount"));

    // The same description in the dialog again, in view-only mode: OK creates nothing,
    // "View SQL" still shows the statements.
    TCreateTableDlg view;
    view.SetViewOnly();
    view.SetTableCreator(creator.get());
    view.SetDBDictionary(dictionary());
    view.LoadTableInfo(*info);
    view.show();
    EXPECT_EQ(view.ColumnsModel()->rowCount(), 5);
    EXPECT_EQ(view.IndexesModel()->rowCount(), 2);
    EXPECT_FALSE(FindComponentOrRaise<QToolButton>(&view, QStringLiteral("btnInsertColumn"))->isVisible());
    EXPECT_FALSE(FindComponentOrRaise<QToolButton>(&view, QStringLiteral("btnDeleteIndex"))->isVisible());
    view.pmiViewSQLClick();
    EXPECT_TRUE(FindComponentOrRaise<QPlainTextEdit>(&view, QStringLiteral("synSql"))
                    ->toPlainText()
                    .contains(QStringLiteral("\"no\" integer not null")));
    factory->GetConnection()->ExecSQL(QStringLiteral("drop table %1.orders").arg(schema->quoted()));
    FindComponentOrRaise<QPushButton>(&view, QStringLiteral("OKBtn"))->click();
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(view.Created());
    EXPECT_FALSE(tableExists(QStringLiteral("orders")));
}

// A statement the server refuses reaches the error report; the dialog stays open for
// corrections with Created false. A reused dialog closed by its close box never reports an
// earlier creation (the trap: Created kept its old true).
TEST_F(CreateTable, RefusedStatementKeepsTheDialogOpenAndCreatedIsResetAtEveryShow)
{
    factory->GetConnection()->ExecSQL(QStringLiteral("create table %1.taken (id int)").arg(schema->quoted()));
    design(QStringLiteral("taken"), {{"id", "integer"}});
    dlg->show();
    control<QPushButton>("OKBtn")->click();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->Created());
    const QStringList errors = prompter.Texts(QStringLiteral("Error Message"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("already exists"))) << errors[0].toStdString();

    // Corrected, it is created.
    control<QLineEdit>("edtTableName")->setText(QStringLiteral("fresh"));
    ModalDriver driver;
    expectResultWindow(driver);
    control<QPushButton>("OKBtn")->click();
    EXPECT_TRUE(dlg->Created());
    EXPECT_TRUE(tableExists(QStringLiteral("fresh")));

    dlg->show();
    EXPECT_FALSE(dlg->Created());
    dlg->close();
    EXPECT_FALSE(dlg->Created());
}

// A creation that waits for a lock another session holds (the new table's foreign key names a
// table locked in access exclusive mode) waits off the window thread: the wait box names who
// holds the lock, a click on the dialog's Cancel goes nowhere, the box's Cancel ends the wait at
// once, nothing is created and the dialog stays open; once the lock is gone OK creates the
// table. The statements run in one transaction: an index the server refuses leaves no table.
TEST_F(CreateTable, ACreationThatWaitsForALockIsCancelledAndAFailedIndexLeavesNoTable)
{
    auto* connection = factory->GetConnection();
    connection->ExecSQL(QStringLiteral("create table %1.parent (id int primary key)").arg(schema->quoted()));
    design(QStringLiteral("lines"), {{"id", "integer", "pk"}, {"parent_id", "integer"}});
    dlg->btnInsertConstraintClick();
    const int r = dlg->ConstraintsGrid()->currentIndex().row();
    set(dlg->ConstraintsModel(), r, TCreateTableDlg::clmConstraintName, QStringLiteral("lines_parent"));
    set(dlg->ConstraintsModel(), r, TCreateTableDlg::clmConstraintDefinition,
        QStringLiteral("FOREIGN KEY (parent_id) REFERENCES %1.parent(id)").arg(schema->quoted()));
    dlg->show();
    const QString creating = QStringLiteral("Creating table ") + dictionary()->GetQualifiedName(schema->name(), QStringLiteral("lines"));
    {
        PgLockHolder holder(pg, schema->quoted() + QStringLiteral(".parent"), QStringLiteral("access exclusive"));
        ServerWaitDriver::Seen seen;
        {
            ServerWaitDriver driver(seen, control<QPushButton>("CancelBtn"), holder.Pid);
            control<QPushButton>("OKBtn")->click();
        }
        EXPECT_EQ(seen.Doing, creating);
        EXPECT_EQ(seen.Waiting, QStringLiteral("Waiting for a lock held by another session (server process %1)").arg(holder.Pid));
        ASSERT_TRUE(seen.SinceCancel.isValid());
        EXPECT_LT(seen.SinceCancel.elapsed(), 1000);
        EXPECT_TRUE(holder.Held());
    }
    EXPECT_TRUE(dlg->isVisible()) << "the click on the dialog's Cancel was carried out";
    EXPECT_FALSE(dlg->Created());
    EXPECT_FALSE(tableExists(QStringLiteral("lines")));
    EXPECT_EQ(prompter.Texts().join(u'|'), creating + QStringLiteral(" was cancelled."));
    EXPECT_FALSE(connection->InTransaction());

    // An index whose name is taken: the server refuses it after the table, which goes with it.
    connection->ExecSQL(QStringLiteral("create table %1.ix_lines (id int)").arg(schema->quoted()));
    prompter.Messages.clear();
    dlg->btnInsertIndexClick();
    set(indexes(), 0, TCreateTableDlg::clmIndexName, QStringLiteral("ix"));
    set(indexes(), 0, TCreateTableDlg::clmColumns, QStringLiteral("parent_id"));
    control<QPushButton>("OKBtn")->click();
    const QStringList errors = prompter.Texts(QStringLiteral("Error Message"));
    ASSERT_EQ(errors.size(), 1) << prompter.Texts().join(u'|').toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("already exists"))) << errors[0].toStdString();
    EXPECT_FALSE(tableExists(QStringLiteral("lines")));
    EXPECT_FALSE(connection->InTransaction());

    connection->ExecSQL(QStringLiteral("drop table %1.ix_lines").arg(schema->quoted()));
    ModalDriver driver;
    expectResultWindow(driver);
    control<QPushButton>("OKBtn")->click();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(dlg->Created());
    EXPECT_TRUE(tableExists(QStringLiteral("lines")));
}

// The destination page's road: the destination-table creator over a workbook hands its
// proposal to this command, whose real dialog creates the table the user ends with.
TEST_F(CreateTable, DestinationTableCreatorCreatesTheTableOfTheDialog)
{
    TExcelSourceOptions source;
    source.SetDataFile(testenv::dataFile(QStringLiteral("engine/items.xlsx")));
    source.SetHeader(true);
    source.ReadSample();
    TDestTableCreator destCreator;
    destCreator.SetSource(&source).SetSchema(schema->name());
    TCreateTableCommand command;
    command.SetDBObjectFactory(*factory);
    destCreator.SetCreateTableCommand(command.AsDestTableCommand());

    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        auto* d = qobject_cast<TCreateTableDlg*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->SchemaName(), schema->name());
        EXPECT_EQ(d->GetTableName(), QStringLiteral("items"));
        // The user renames the table and makes id a key of type integer.
        FindComponentOrRaise<QLineEdit>(d, QStringLiteral("edtTableName"))->setText(QStringLiteral("items_in "));
        set(d->ColumnsModel(), 0, TCreateTableDlg::clmDataType, QStringLiteral("integer"));
        tick(d->ColumnsModel(), 0, TCreateTableDlg::clmPK, true);
        QTimer::singleShot(0, d, [d] { FindComponentOrRaise<QPushButton>(d, QStringLiteral("OKBtn"))->click(); });
    });
    expectResultWindow(driver);
    EXPECT_TRUE(destCreator.Execute());
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(destCreator.TableName(), QStringLiteral("items_in"));
    auto info = dictionary()->GetTableInfo(schema->name(), QStringLiteral("items_in"));
    EXPECT_EQ(info->FieldNames, QStringList({"id", "name", "amount", "day"}));
    EXPECT_EQ(info->FieldTypes.Value(QStringLiteral("id")), QStringLiteral("integer"));
    EXPECT_EQ(info->FieldTypes.Value(QStringLiteral("name")), QStringLiteral("character varying(255)"));
    EXPECT_TRUE(TTableInfo::FlagOf(info->PrimaryKeys, QStringLiteral("id")));
}

// A whole description (as a database source's table maps it) goes into the dialog as it is
// and is created from there.
TEST_F(CreateTable, ExecuteWithTableInfoCreatesTheDescribedTable)
{
    TTableInfo info;
    info.Schema = schema->name();
    info.TableName = QStringLiteral("copied");
    info.FieldNames << QStringLiteral("code") << QStringLiteral("label");
    info.FieldTypes << QStringLiteral("code=char(4)") << QStringLiteral("label=varchar(30)");
    info.PrimaryKeys << QStringLiteral("code=-1");
    info.IndexColumns << QStringLiteral("ix_label=label");
    info.IndexKinds << QStringLiteral("ix_label=NON_UNIQUE");
    TCreateTableCommand command;
    command.SetDBObjectFactory(*factory);
    ModalDriver driver;
    driver.Then([this](QWidget* modal) {
        auto* d = qobject_cast<TCreateTableDlg*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ColumnsModel()->rowCount(), 2);
        EXPECT_EQ(cell(d->IndexesModel(), 0, TCreateTableDlg::clmIndexType), QStringLiteral("NON_UNIQUE"));
        QTimer::singleShot(0, d, [d] { FindComponentOrRaise<QPushButton>(d, QStringLiteral("OKBtn"))->click(); });
    });
    expectResultWindow(driver);
    EXPECT_TRUE(command.ExecuteWithTableInfo(info));
    EXPECT_EQ(command.GetSchemaName(), schema->name());
    auto back = dictionary()->GetTableInfo(schema->name(), QStringLiteral("copied"));
    EXPECT_EQ(back->FieldTypes, QStringList({"code=character(4)", "label=character varying(30)"}));
    EXPECT_EQ(back->IndexKinds.Value(QStringLiteral("ix_label_copied")), QStringLiteral("NON_UNIQUE"));
}

// A Default is the SQL expression typed, as psql takes it: the table created has exactly
// those defaults, and a row written without the columns gets their values (the traps: a
// quoted text became a text holding its quotes, 0 became '0', a date default became now()).
TEST_F(CreateTable, DefaultsAreTheExpressionsTyped)
{
    factory->GetConnection()->ExecSQL(QStringLiteral("create sequence %1.tickets").arg(schema->quoted()));
    struct Case {
        const char* trap;
        QString type, typed, stored, value;
    };
    const QList<Case> cases = {
        {"a quoted text", "varchar(10)", "'n/a'", "'n/a'::character varying", "n/a"},
        {"a quote inside", "text", "'it''s'", "'it''s'::text", "it's"},
        {"a number", "integer", "0", "0", "0"},
        {"a fixed date", "date", "'2020-01-31'", "'2020-01-31'::date", "2020-01-31"},
        {"a function", "timestamp with time zone", "now()", "now()", ""},
        {"the next value of a sequence", "bigint", QStringLiteral("nextval('%1.tickets')").arg(schema->quoted()),
         QStringLiteral("nextval('%1.tickets'::regclass)").arg(schema->name()), "1"},
        {"none", "text", "", "", ""},
    };
    control<QLineEdit>("edtTableName")->setText(QStringLiteral("defaults"));
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    for (int i = 0; i < cases.size(); ++i) {
        dlg->btnInsertColumnClick();
        set(columns(), i, TCreateTableDlg::clmFieldName, QStringLiteral("c%1").arg(i));
        set(columns(), i, TCreateTableDlg::clmDataType, cases[i].type);
        if (!cases[i].typed.isEmpty())
            ASSERT_TRUE(TypeIntoCell(dlg->ColumnsGrid(), i, TCreateTableDlg::clmDefaultValue, cases[i].typed));
    }
    ModalDriver driver;
    expectResultWindow(driver);
    control<QPushButton>("OKBtn")->click();
    ASSERT_TRUE(driver.Done());
    ASSERT_TRUE(dlg->Created()) << prompter.Texts().join(u'\n').toStdString();
    TUniConnection* c = factory->GetConnection();
    const QString table = schema->quoted() + QStringLiteral(".defaults");
    c->ExecSQL(QStringLiteral("insert into %1 default values").arg(table));
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].trap);
        EXPECT_EQ(cell(columns(), i, TCreateTableDlg::clmDefaultValue), cases[i].typed);
        EXPECT_EQ(c->ExecScalar(QStringLiteral("select pg_get_expr(d.adbin, d.adrelid) from pg_attrdef d join pg_attribute a "
                                               "on a.attrelid = d.adrelid and a.attnum = d.adnum where d.adrelid = '%1'::regclass "
                                               "and a.attname = 'c%2'")
                                    .arg(table)
                                    .arg(i)),
                  cases[i].stored);
        if (!cases[i].value.isEmpty())
            EXPECT_EQ(c->ExecScalar(QStringLiteral("select c%1::text from %2").arg(i).arg(table)), cases[i].value);
    }
    EXPECT_EQ(c->ExecScalar(QStringLiteral("select c4 is not null from %1").arg(table)), QStringLiteral("t"));
}
