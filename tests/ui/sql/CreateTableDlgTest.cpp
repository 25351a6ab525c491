// The create-table dialog and command on the test PostgreSQL: the checks of a design in
// their order and texts, the proposal of a workbook's columns, the SQL view, view-only
// mode, a table created and read back through the dictionary, a statement the server
// refuses, the result flag of a reused dialog, and the destination-table creator driving
// the real dialog.
#include "support/PgTestSchema.h"
#include "support/ui/ModalDriver.h"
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

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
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
    QTableWidget* columns() const { return dlg->ColumnsGrid(); }
    QTableWidget* indexes() const { return dlg->IndexesGrid(); }

    // Fills the design as a user would through the insert buttons; cells set in code.
    void design(const QString& table, const QList<Col>& cols, const QList<Idx>& idx = {})
    {
        control<QLineEdit>("edtTableName")->setText(table);
        for (const Col& c : cols) {
            dlg->btnInsertColumnClick();
            const int r = columns()->currentRow();
            columns()->item(r, TCreateTableDlg::clmFieldName)->setText(c.name);
            columns()->item(r, TCreateTableDlg::clmDataType)->setText(c.type);
            columns()->item(r, TCreateTableDlg::clmDefaultValue)->setText(c.def);
            auto set = [&](int column, const char* flag) {
                columns()->item(r, column)->setCheckState(c.flags.contains(QLatin1String(flag)) ? Qt::Checked
                                                                                                 : Qt::Unchecked);
            };
            set(TCreateTableDlg::clmNotNull, "nn");
            set(TCreateTableDlg::clmPK, "pk");
            set(TCreateTableDlg::clmAutoInc, "ai");
        }
        for (const Idx& i : idx) {
            dlg->btnInsertIndexClick();
            const int r = indexes()->currentRow();
            indexes()->item(r, TCreateTableDlg::clmIndexName)->setText(i.name);
            indexes()->item(r, TCreateTableDlg::clmColumns)->setText(i.columns);
            indexes()->item(r, TCreateTableDlg::clmIndexType)->setText(i.type);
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
        headers << columns()->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers.join(u'|'), QStringLiteral("Field Name|Data Type|Default |Not Null|Primary Key|Auto Increament"));
    // PostgreSQL offers defaults but no auto increment.
    EXPECT_FALSE(columns()->isColumnHidden(TCreateTableDlg::clmDefaultValue));
    EXPECT_TRUE(columns()->isColumnHidden(TCreateTableDlg::clmAutoInc));
    EXPECT_TRUE(control<QComboBox>("cbbSchema")->isVisible());
    EXPECT_EQ(control<QComboBox>("cbbSchema")->currentText(), schema->name());
    EXPECT_EQ(control<QToolButton>("btnChangeView")->text(), QStringLiteral("View Form"));
    EXPECT_EQ(control<QTabWidget>("pcTable")->tabText(0), QStringLiteral("Columns"));
    EXPECT_EQ(control<QTabWidget>("pcTable")->tabText(1), QStringLiteral("Indexes"));
    // The data-type list is the creator's.
    dlg->btnInsertColumnClick();
    columns()->setCurrentCell(0, TCreateTableDlg::clmDataType);
    columns()->edit(columns()->currentIndex());
    auto* types = columns()->viewport()->findChild<QComboBox*>();
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->count(), creator->DataTypes.size());
    EXPECT_TRUE(types->isEditable());
}

// The checks run in their order; the first failure is the one message. The traps: names are
// compared trimmed but case-sensitively, and a type with a length in place of "(n)" is still
// a type that takes no length.
TEST_F(CreateTable, ValidateReportsTheFirstFailure)
{
    const QString blankInName = creator->CheckFieldName(QStringLiteral("a b")) + QStringLiteral(" Row: 2");
    struct Case {
        const char* trap;
        QString table;
        QList<Col> cols;
        QList<Idx> idx;
        QString message;  // '' = passes
        int page;         // the page in front after the check
    };
    const QList<Case> cases = {
        {"blank table name", QStringLiteral("  "), {{"id", "integer"}}, {}, QStringLiteral("Please input Table Name"), 0},
        {"forbidden char in table name", QStringLiteral("t(1)"), {{"id", "integer"}}, {},
         creator->CheckTableName(QStringLiteral("t(1)")), 0},
        {"no columns", QStringLiteral("t"), {}, {}, QStringLiteral("No Field, Please add"), 0},
        {"empty field name", QStringLiteral("t"), {{"id", "integer"}, {"  ", "integer"}}, {},
         QStringLiteral("Please input Field Name, Row: 2"), 0},
        {"separator in field name", QStringLiteral("t"), {{"id", "integer"}, {"a b", "integer"}}, {}, blankInName, 0},
        {"empty type", QStringLiteral("t"), {{"id", ""}}, {}, QStringLiteral("Please select Data Type, Row: 1"), 0},
        {"text key", QStringLiteral("t"), {{"id", "text", "pk"}}, {},
         QStringLiteral("can not set primary key to data type text"), 0},
        {"bytea key", QStringLiteral("t"), {{"id", "bytea", "pk"}}, {},
         QStringLiteral("can not set primary key to data type bytea"), 0},
        {"bit varying with a length as key", QStringLiteral("t"), {{"id", "bit varying(8)", "pk"}}, {},
         QStringLiteral("can not set primary key to data type bit varying(8)"), 0},
        {"text that is no key passes", QStringLiteral("t"), {{"id", "text"}}, {}, QString(), 0},
        {"names differ only in case", QStringLiteral("t"), {{"id", "integer"}, {"ID", "integer"}}, {}, QString(), 0},
        {"names equal once trimmed", QStringLiteral("t"), {{"id", "integer"}, {"id ", "integer"}}, {},
         QStringLiteral("Duplicate column name \"id\" at row 1 and row 2"), 0},
        {"the first earlier row is named", QStringLiteral("t"),
         {{"id", "integer"}, {"x", "integer"}, {"id", "integer"}, {"id", "integer"}}, {},
         QStringLiteral("Duplicate column name \"id\" at row 1 and row 3"), 0},
        {"empty index name", QStringLiteral("t"), {{"id", "integer"}}, {{"", "id", "UNIQUE"}},
         QStringLiteral("Please input Index Name, Row: 1"), 1},
        {"forbidden char in index name", QStringLiteral("t"), {{"id", "integer"}}, {{"ix$", "id", "UNIQUE"}},
         creator->CheckIndexName(QStringLiteral("ix$")) + QStringLiteral(" Row: 1"), 1},
        {"index without columns", QStringLiteral("t"), {{"id", "integer"}}, {{"ix", " ", "UNIQUE"}},
         QStringLiteral("Please input Columns, Row: 1"), 1},
        {"duplicate index", QStringLiteral("t"), {{"id", "integer"}}, {{"ix", "id", "UNIQUE"}, {"ix ", "id", "UNIQUE"}},
         QStringLiteral("Duplicate index name \"ix\" at row 1 and row 2"), 1},
    };
    dlg->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        control<QLineEdit>("edtTableName")->clear();
        columns()->setRowCount(0);
        indexes()->setRowCount(0);
        design(c.table, c.cols, c.idx);
        control<QTabWidget>("pcTable")->setCurrentIndex(c.page == 0 ? 1 : 0);
        prompter.Messages.clear();
        const bool ok = dlg->Validate();
        EXPECT_EQ(ok, c.message.isEmpty());
        EXPECT_EQ(prompter.Texts().join(u'\n'), c.message);
        const bool aboutTheName = c.message == QLatin1String("Please input Table Name")
                                  || c.message.startsWith(QLatin1String("Table Name"));
        if (!c.message.isEmpty() && !aboutTheName) {
            EXPECT_EQ(control<QTabWidget>("pcTable")->currentIndex(), c.page);
        }
    }
    // The offending cell is the one selected.
    columns()->setRowCount(0);
    design(QStringLiteral("t"), {{"id", "integer"}, {"n", "integer"}, {"k", "text", "pk"}});
    EXPECT_FALSE(dlg->Validate());
    EXPECT_EQ(columns()->currentRow(), 2);
    EXPECT_EQ(columns()->currentColumn(), int(TCreateTableDlg::clmPK));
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
                        << QStringLiteral("note=");
    command.SetTableCreateHelper(&proposal);
    ModalDriver driver;
    driver.Then([](QWidget* modal) { QTimer::singleShot(0, modal, [modal] { static_cast<QDialog*>(modal)->reject(); }); });
    EXPECT_FALSE(command.Execute());
    TCreateTableDlg* d = command.Dialog();
    EXPECT_EQ(d->GetTableName(), QStringLiteral("sales_2017"));
    ASSERT_EQ(d->ColumnsGrid()->rowCount(), 3);
    auto cell = [d](int r, int c) { return d->ColumnsGrid()->item(r, c)->text(); };
    EXPECT_EQ(cell(0, TCreateTableDlg::clmFieldName), QStringLiteral("id"));
    EXPECT_EQ(cell(0, TCreateTableDlg::clmDataType), QStringLiteral("integer"));
    EXPECT_EQ(cell(1, TCreateTableDlg::clmFieldName), QStringLiteral("name"));
    EXPECT_EQ(cell(1, TCreateTableDlg::clmDataType), QStringLiteral("text"));
    EXPECT_EQ(cell(2, TCreateTableDlg::clmDataType), QStringLiteral("text"));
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

// An index row takes UNIQUE unless NON_UNIQUE is chosen; flags are "-1" / "0"; empty values
// leave no line.
TEST_F(CreateTable, BuildTableInfoFromTheGrids)
{
    design(QStringLiteral(" orders "), {{" id ", "integer", "pk"}, {"note", "", "", ""}});
    dlg->btnInsertIndexClick();
    indexes()->item(0, TCreateTableDlg::clmIndexName)->setText(QStringLiteral("ix_a"));
    indexes()->item(0, TCreateTableDlg::clmColumns)->setText(QStringLiteral("id"));
    dlg->btnInsertIndexClick();
    indexes()->item(1, TCreateTableDlg::clmIndexName)->setText(QStringLiteral("ix_b"));
    indexes()->item(1, TCreateTableDlg::clmColumns)->setText(QStringLiteral("note"));
    indexes()->item(1, TCreateTableDlg::clmIndexType)->setText(QString());
    dlg->btnInsertIndexClick();
    indexes()->item(2, TCreateTableDlg::clmIndexName)->setText(QStringLiteral("ix_c"));
    indexes()->item(2, TCreateTableDlg::clmColumns)->setText(QStringLiteral("note,id"));
    indexes()->item(2, TCreateTableDlg::clmIndexType)->setText(QStringLiteral("NON_UNIQUE"));
    auto info = dlg->BuildTableInfo();
    EXPECT_EQ(info->Schema, schema->name());
    EXPECT_EQ(info->TableName, QStringLiteral("orders"));
    EXPECT_EQ(info->FieldNames, QStringList({"id", "note"}));
    EXPECT_EQ(info->FieldTypes, QStringList({"id=integer"}));
    EXPECT_EQ(info->PrimaryKeys, QStringList({"id=-1", "note=0"}));
    EXPECT_EQ(info->NotNulls, QStringList({"id=0", "note=0"}));
    EXPECT_TRUE(info->DefaultValues.isEmpty());
    EXPECT_EQ(info->IndexKinds, QStringList({"ix_a=UNIQUE", "ix_b=UNIQUE", "ix_c=NON_UNIQUE"}));
    EXPECT_EQ(info->IndexColumns.Value(QStringLiteral("ix_c")), QStringLiteral("note,id"));
}

// Unchecking "Not Null" clears the key and auto increment, but only when the user does it.
TEST_F(CreateTable, UncheckingNotNullClearsTheKey)
{
    design(QStringLiteral("t"), {{"id", "integer", "nn pk ai"}});
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    auto click = [&](int column) {
        const QRect cell = columns()->visualRect(columns()->model()->index(0, column));
        QStyleOptionViewItem option;
        option.initFrom(columns());
        option.rect = cell;
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = columns()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, columns());
        QTest::mouseClick(columns()->viewport(), Qt::LeftButton, {}, box.center());
    };
    auto checked = [&](int column) { return columns()->item(0, column)->checkState() == Qt::Checked; };
    // In code: nothing else changes.
    columns()->item(0, TCreateTableDlg::clmNotNull)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(checked(TCreateTableDlg::clmPK));
    columns()->item(0, TCreateTableDlg::clmNotNull)->setCheckState(Qt::Checked);
    // By the user: off clears the key.
    click(TCreateTableDlg::clmNotNull);
    EXPECT_FALSE(checked(TCreateTableDlg::clmNotNull));
    EXPECT_FALSE(checked(TCreateTableDlg::clmPK));
    EXPECT_FALSE(checked(TCreateTableDlg::clmAutoInc));
    // Checking the key does not check "Not Null".
    click(TCreateTableDlg::clmPK);
    EXPECT_TRUE(checked(TCreateTableDlg::clmPK));
    EXPECT_FALSE(checked(TCreateTableDlg::clmNotNull));
}

TEST_F(CreateTable, InsertAndDeleteRows)
{
    dlg->show();
    // Delete on an empty grid does nothing; without a selected row it asks for one.
    dlg->btnDeleteColumnClick();
    EXPECT_TRUE(prompter.Messages.isEmpty());
    design(QStringLiteral("t"), {{"a", "integer"}, {"c", "integer"}});
    columns()->setCurrentCell(0, 0);
    dlg->btnInsertColumnClick();  // after the selected row
    columns()->item(1, TCreateTableDlg::clmFieldName)->setText(QStringLiteral("b"));
    QStringList names;
    for (int r = 0; r < columns()->rowCount(); ++r)
        names << columns()->item(r, 0)->text();
    EXPECT_EQ(names.join(u','), QStringLiteral("a,b,c"));
    columns()->setCurrentCell(-1, -1);
    dlg->btnDeleteColumnClick();
    EXPECT_EQ(prompter.Texts(), QStringList{QStringLiteral("Please select the COLUMN you want to delete.")});
    dlg->btnDeleteIndexClick();  // empty: nothing
    dlg->btnInsertIndexClick();
    indexes()->setCurrentCell(-1, -1);
    dlg->btnDeleteIndexClick();
    EXPECT_EQ(prompter.Texts().last(), QStringLiteral("Please select the INDEX you want to delete."));
    columns()->setCurrentCell(1, 0);
    dlg->btnDeleteColumnClick();
    EXPECT_EQ(columns()->rowCount(), 2);
    EXPECT_EQ(columns()->item(1, 0)->text(), QStringLiteral("c"));
}

// A table with a two-column key, a not-null column with a default holding a quote, a unique
// and a non-unique index: created, reported with its statements, and read back as designed.
TEST_F(CreateTable, CreatesTheTableAndTheDictionaryReadsItBack)
{
    design(QStringLiteral("orders"),
           {{"region", "varchar(20)", "pk"},
            {"no", "integer", "pk"},
            {"note", "varchar(40)", "nn", "it's new"},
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
    EXPECT_EQ(view.ColumnsGrid()->rowCount(), 5);
    EXPECT_EQ(view.IndexesGrid()->rowCount(), 2);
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
        d->ColumnsGrid()->item(0, TCreateTableDlg::clmDataType)->setText(QStringLiteral("integer"));
        d->ColumnsGrid()->item(0, TCreateTableDlg::clmPK)->setCheckState(Qt::Checked);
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
    driver.Then([](QWidget* modal) {
        auto* d = qobject_cast<TCreateTableDlg*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ColumnsGrid()->rowCount(), 2);
        EXPECT_EQ(d->IndexesGrid()->item(0, TCreateTableDlg::clmIndexType)->text(), QStringLiteral("NON_UNIQUE"));
        QTimer::singleShot(0, d, [d] { FindComponentOrRaise<QPushButton>(d, QStringLiteral("OKBtn"))->click(); });
    });
    expectResultWindow(driver);
    EXPECT_TRUE(command.ExecuteWithTableInfo(info));
    EXPECT_EQ(command.GetSchemaName(), schema->name());
    auto back = dictionary()->GetTableInfo(schema->name(), QStringLiteral("copied"));
    EXPECT_EQ(back->FieldTypes, QStringList({"code=character(4)", "label=character varying(30)"}));
    EXPECT_EQ(back->IndexKinds.Value(QStringLiteral("ix_label_copied")), QStringLiteral("NON_UNIQUE"));
}
