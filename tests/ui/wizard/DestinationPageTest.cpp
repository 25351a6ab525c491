// The destination page with its real controllers, on a database of the test's own with the
// schemas public and s2: the table chosen from the sheet's name, the automatic column map,
// the checks of Next, a schema change, a table made through the real create-table dialog,
// and what a stored session or a change of load type does to the column map.
#include "ImportWizardFixture.h"

#include "engine/options/UDestSetOptions.h"
#include "engine/options/USourceSetOptions.h"
#include "engine/options/UTableDestOptions.h"
#include "engine/session/UConvertSession.h"
#include "ui/UComponentLookup.h"
#include "ui/main/UMainForm.h"
#include "ui/sql/UCreateTableDlg.h"
#include "ui/sql/USqlMessageForm.h"
#include "ui/wizard/U1ItemDestSetController.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UConvertSessionUIFactory.h"
#include "ui/wizard/UConvertSessionViewConfiguration.h"
#include "ui/wizard/UGridPreviewController.h"
#include "ui/wizard/UNullItemMapController.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UOutputDlg.h"
#include "ui/wizard/UPreviewSummaryDlg.h"
#include "ui/wizard/USetTableDlg.h"
#include "ui/wizard/UTableFieldMapController.h"
#include "ui/wizard/UTableFieldMapView.h"
#include "ui/wizard/UWizardFrame.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// A choice of the user in a combo box.
void choose(QComboBox* combo, const QString& text)
{
    // findText gives -1 for a text the list lacks. The assertion then leaves this helper alone,
    // not the calling test, so a failed choice is reported here and the test goes on with the old
    // choice.
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    // Qt sends activated when the user picks an entry, not when code sets the index, so the signal
    // is sent by hand. Without it, a page that listens to activated would not hear of the choice.
    emit combo->activated(i);
}

TTableFieldMapController* fieldMap(T1To1Wizard& wizard)
{
    // The cast is unchecked. It holds while the configuration's field map controller is a
    // TTableFieldMapController or derives from it, as TNotingFieldMap does further down; a factory
    // that made another kind would give undefined behaviour here.
    return static_cast<TTableFieldMapController*>(wizard.ViewConfiguration()->FieldMapController());
}

TColumnMapModel* grid(T1To1Wizard& wizard)
{
    // Writing through this model with SetCell changes a cell without opening an editor. The tests
    // use it where the value matters and not the way the user enters it.
    return fieldMap(wizard)->TableView()->Model();
}

// The user ticks or clears a row's Include box with the space key.
void toggleInclude(QTableView* view, int row)
{
    // The space key acts on the view's current cell, so the Include cell has to be made current
    // first. The key flips the box: a second call for the same row puts it back.
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, TColumnMapModel::clmInclude));
    QTest::keyClick(view, Qt::Key_Space);
}

// The user picks a field in a row's "Table Field" list.
void pickField(QTableView* view, int row, const QString& field)
{
    // An item view gets rid of a closed editor with deleteLater, so it stays a child of the
    // viewport until the deferred delete is handled. Without this flush findChild could return the
    // editor of an earlier pick, and the choice would go to the wrong row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // earlier editors
    view->edit(view->model()->index(row, TColumnMapModel::clmFieldName));
    auto* editor = view->viewport()->findChild<QComboBox*>();
    ASSERT_NE(editor, nullptr);
    choose(editor, field);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TTableDestOptions* destOptions(T1To1Wizard& wizard)
{
    // Unchecked as well: it is valid for sessions whose destination is a table, which is the kind
    // the tests here set up.
    return static_cast<TTableDestOptions*>(wizard.Session()->DestSetOptions()->DestOptions());
}

}  // namespace

TEST_F(ImportWizard, TheSheetChoosesItsTableAndTheColumnsMapByNameWithTheirDateFormat)
{
    // A second table beside orders, so that finding orders chosen shows a choice by the sheet's
    // name and not just the one table there is.
    Sql(QStringLiteral("create table public.customers (id int)"));
    Sql(QStringLiteral("create table public.orders (id int primary key, name text, created date)"));
    auto wizard = NewWizard();
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("orders.xlsx")));
    // The page is read before Next on the source page: choosing the workbook is enough to choose
    // the table, and Next then has to keep that choice.
    TSetTableDlg* dest = DestPage(*wizard);
    EXPECT_EQ(dest->cbbDestSchema->currentText(), QStringLiteral("public")) << "the default schema";
    EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("orders")) << "sheet \"Orders\"";
    Next(SourcePage(*wizard));
    ASSERT_EQ(CurrentPage(*wizard), dest);
    EXPECT_EQ(Mapped(*wizard), QStringLiteral("id,name,created/YYYY-MM-DD"));
    EXPECT_TRUE(fieldMap(*wizard)->TableView()->FormatColumnShown());
    // Each of the three rows starts with the text NULL as its null marker, whatever the type of
    // its field.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(fieldMap(*wizard)->TableView()->Map().Row(row).NullIf, QStringLiteral("NULL"));

    // The format list opens as wide as its longest format, however narrow its column.
    {
        // The column is made narrower than the format texts on purpose. The list that drops down
        // must take its width from its items and not from the cell it opens over.
        QTableView* grid = dest->grdFields;
        grid->setColumnWidth(TColumnMapModel::clmDataFormat, 60);
        grid->edit(grid->model()->index(2, TColumnMapModel::clmDataFormat));
        auto* formats = grid->viewport()->findChild<QComboBox*>();
        ASSERT_NE(formats, nullptr);
        int widest = 0;
        // Measured in the font of the list itself, since that is where the texts are drawn.
        for (int i = 0; i < formats->count(); ++i)
            widest = std::max(widest, formats->view()->fontMetrics().horizontalAdvance(formats->itemText(i)));
        // Guards the next check: if the longest format fitted into 60 pixels, a list as narrow as
        // the column would pass too.
        EXPECT_GT(widest, 60);
        EXPECT_GE(formats->view()->minimumWidth(), widest);
        QTest::keyClick(formats, Qt::Key_Escape);  // closed unchanged
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The editor must be gone here, because pickField below takes the first combo box it finds
        // in the viewport.
        EXPECT_EQ(grid->viewport()->findChild<QComboBox*>(), nullptr);
    }

    // A field the user picks gets its detected format; another field none.
    pickField(dest->grdFields, 2, QStringLiteral("name"));
    // The text field has no format, so nothing follows its name. The field now stands in rows 1
    // and 2: the grid takes a duplicate, and it is Next that refuses one.
    EXPECT_EQ(Mapped(*wizard), QStringLiteral("id,name,name"));
    pickField(dest->grdFields, 2, QStringLiteral("created"));
    EXPECT_EQ(Mapped(*wizard), QStringLiteral("id,name,created/YYYY-MM-DD"));

    // Rows 0 and 2 of 3: the selection {0, 2} and two fields; the preview hides the rest.
    toggleInclude(dest->grdFields, 1);
    // Mapped writes a minus for a row that is not included. An included row without a field shows
    // as an empty entry instead, as in the cases of the automatic map below.
    EXPECT_EQ(Mapped(*wizard), QStringLiteral("id,-,created/YYYY-MM-DD"));
    Next(dest);
    ASSERT_EQ(CurrentPage(*wizard), SummaryPage(*wizard));
    // The selection counts the sheet's columns from zero, as text: columns 1 and 3 become 0 and 2.
    // The field names are a list of their own, with the row left out closed up.
    EXPECT_EQ(wizard->Session()->SourceSetOptions()->SourceOptions()->SelectedColumns, QStringList({"0", "2"}));
    EXPECT_EQ(destOptions(*wizard)->FieldNames, QStringList({"id", "created"}));
    // The index counts the chosen fields, not the rows of the grid: created is in grid row 2 but
    // is the second chosen field, so its format is at 1.
    EXPECT_EQ(destOptions(*wizard)->FieldFormat(1), QStringLiteral("YYYY-MM-DD"));
    QTableWidget* preview = SummaryPage(*wizard)->grdPreview;
    // Row 0 of the preview holds the field names and column 0 the row numbers, so sheet column n,
    // counted from one, is at grid column n. The column left out is hidden, not removed: created
    // stays at 3, and the hidden column 2 still has its samples.
    EXPECT_EQ(preview->item(0, 1)->text(), QStringLiteral("id"));
    EXPECT_EQ(preview->item(0, 3)->text(), QStringLiteral("created"));
    EXPECT_TRUE(preview->isColumnHidden(2));
    EXPECT_EQ(preview->item(1, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(preview->item(2, 2)->text(), QStringLiteral("Customer 2"));
    EXPECT_TRUE(SummaryPage(*wizard)->memSummary->toPlainText().startsWith(QStringLiteral("From : ")));
    EXPECT_TRUE(prompter.Messages.isEmpty());
}

TEST_F(ImportWizard, TheSummaryPreviewShowsEachFieldNameWhole)
{
    // The field names are drawn bold above plain sample values: a column measured in the
    // plain font showed "Customer ..." for "Customer Name".
    Sql(QStringLiteral("create table public.wide (\"Order Reference\" int, \"Customer Name\" int)"));
    auto wizard = NewWizard();
    // The sheet is named like the table and the headers like its fields, so the page maps
    // everything by itself and both Next calls pass without an edit.
    ChooseWorkbook(*wizard, HeaderBook(QStringLiteral("wide.xlsx"), QStringLiteral("wide"),
                                       {QStringLiteral("Order Reference"), QStringLiteral("Customer Name")}));
    Next(SourcePage(*wizard));
    Next(DestPage(*wizard));
    ASSERT_EQ(CurrentPage(*wizard), SummaryPage(*wizard));
    QTableWidget* preview = SummaryPage(*wizard)->grdPreview;
    for (int c = 1; c <= 2; ++c) {
        ASSERT_TRUE(preview->item(0, c));
        EXPECT_TRUE(preview->item(0, c)->font().bold());
        // QTableView makes sizeHintForColumn protected while the base class has it public, hence
        // the cast. The call is virtual, so the table's own measure is still the one used, and it
        // takes the bold font of the items into account.
        EXPECT_GE(preview->columnWidth(c), static_cast<QAbstractItemView*>(preview)->sizeHintForColumn(c))
            << preview->item(0, c)->text().toStdString();
    }
}

// The column map shows each name whole where the grid has room: "Customer Name" was cut to
// "Customer ..." in a column of fixed width.
TEST_F(ImportWizard, TheColumnMapShowsEachNameWhole)
{
    // A date field: the format column is shown and leaves the names their narrow widths.
    Sql(QStringLiteral("create table public.wide (\"Order Reference Number\" int, \"customer name\" int, created date)"));
    auto wizard = NewWizard();
    ChooseWorkbook(*wizard, HeaderBook(QStringLiteral("wide.xlsx"), QStringLiteral("wide"),
                                       {QStringLiteral("Order Reference Number"), QStringLiteral("Customer Name"),
                                        QStringLiteral("created")}));
    Next(SourcePage(*wizard));
    ASSERT_EQ(CurrentPage(*wizard), DestPage(*wizard));
    QTableView* view = DestPage(*wizard)->grdFields;
    // A precondition of the test: with the format column hidden the names would have more room,
    // and the widths checked below would prove less.
    ASSERT_FALSE(view->isColumnHidden(TColumnMapModel::clmDataFormat));
    // The first two entries of the map. The second pair differs in case, so the sheet's text and
    // the field's name are two different strings, each measured in its own column below.
    EXPECT_EQ(Mapped(*wizard).section(u',', 0, 1), QStringLiteral("Order Reference Number,customer name"));
    // The style's text margin on either side and the grid line.
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 1;
    for (int r = 0; r < 2; ++r)
        for (int c : {int(TColumnMapModel::clmFileData), int(TColumnMapModel::clmFieldName)}) {
            // Both the sheet's header and the field name are measured as the grid shows them. The
            // needed width is the text's advance plus the margins, so a column that fits the bare
            // text exactly still fails.
            const QString text = view->model()->index(r, c).data().toString();
            EXPECT_GE(view->columnWidth(c), view->fontMetrics().horizontalAdvance(text) + margins) << text.toStdString();
        }
    // Fitting the names may widen the field column but must not take it below its standard width.
    EXPECT_GE(view->columnWidth(TColumnMapModel::clmFieldName), TFieldMapView::ColumnWidths[TColumnMapModel::clmFieldName]);
}

TEST_F(ImportWizard, AutoMapByNameByPositionOrNotAtAll)
{
    // Two fields and no date among them: this table serves the case by position, the case where
    // nothing maps, and the check that the format column stays away.
    Sql(QStringLiteral("create table public.xy (x int, y int)"));
    // Quoted names keep their capitals in PostgreSQL, so ID and Name differ in case from the
    // headers " id" and "NAME ", which carry a blank besides.
    Sql(QStringLiteral("create table public.people (\"ID\" int, \"Name\" text, born date)"));
    const struct {
        const char* trap;
        const char* sheet;
        QStringList header;
        const char* mapped;
        bool formatColumn;
    } cases[] = {
        {"two columns, two fields, no name alike: by position", "xy", {"A", "B"}, "x,y", false},
        {"three columns, two fields: nothing", "xy", {"A", "B", "C"}, ",,", false},
        {"names alike ignoring case and blanks", "people", {" id", "NAME ", "Born"}, "ID,Name,born/EXCEL DATE", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        auto wizard = NewWizard();
        // The first nine characters of the case's text name its workbook, for example "two
        // colum.xlsx". They differ between the three cases, so no case writes over the file of
        // another; a new case has to keep that up.
        ChooseWorkbook(*wizard, HeaderBook(QStringLiteral("%1.xlsx").arg(QLatin1String(c.trap).left(9)),
                                           QLatin1String(c.sheet), c.header));
        EXPECT_EQ(DestPage(*wizard)->cbbDestTable->currentText(), QLatin1String(c.sheet));
        // One entry for each header: three headers that map to nothing give two commas with
        // nothing around them. Position is used when the counts agree, as for A and B on x and y,
        // and not for three columns on two fields.
        EXPECT_EQ(Mapped(*wizard), QLatin1String(c.mapped));
        EXPECT_EQ(fieldMap(*wizard)->TableView()->FormatColumnShown(), c.formatColumn) << "no date field, no formats";
    }
}

TEST_F(ImportWizard, NextNamesWhatIsMissingAndKeepsThePage)
{
    Sql(QStringLiteral("create table public.orders (id int primary key, name text, created date)"));
    auto wizard = NewWizard();
    TSetTableDlg* dest = DestPage(*wizard);
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("other.xlsx")));
    Next(SourcePage(*wizard));
    // The steps below build on one another: each repairs what the step before complained of and
    // breaks the next thing. Clearing the messages first makes the comparison exact, so Next must
    // give this one message and no second one. A null focus leaves the focus unchecked.
    const auto expectStays = [&](const QString& message, QWidget* focus) {
        prompter.Messages.clear();
        Next(dest);
        EXPECT_EQ(prompter.Texts(), QStringList{message});
        EXPECT_EQ(CurrentPage(*wizard), dest);
        if (focus) {
            EXPECT_EQ(QApplication::focusWidget(), focus) << message.toStdString();
        }
        EXPECT_TRUE(SummaryPage(*wizard)->memSummary->toPlainText().isEmpty()) << "no ShowSession";
    };

    // The sheet's name has already chosen orders, so the choice is taken away to reach the first
    // check.
    dest->cbbDestTable->setCurrentIndex(-1);
    expectStays(QStringLiteral("select table name"), dest->cbbDestTable);
    choose(dest->cbbDestTable, QStringLiteral("orders"));
    EXPECT_FALSE(dest->cbbUpdateKey->isVisible());
    choose(dest->cbbLoadType, QStringLiteral("Update"));
    EXPECT_TRUE(dest->cbbUpdateKey->isVisible());
    EXPECT_TRUE(dest->lblUpdateKey->isVisible());
    QStringList keys;
    for (int i = 0; i < dest->cbbUpdateKey->count(); ++i)
        keys << dest->cbbUpdateKey->itemText(i);
    EXPECT_EQ(keys, QStringList({"id", "name", "created"})) << "the table's columns";
    // The keys are listed but none is chosen for the user, even though id is the table's primary
    // key.
    expectStays(QStringLiteral("select update key"), dest->cbbUpdateKey);

    choose(dest->cbbUpdateKey, QStringLiteral("id"));
    // The key is chosen but its column is no longer included, so the rows could not be matched: an
    // update needs the key among the columns it loads.
    toggleInclude(dest->grdFields, 0);
    expectStays(QStringLiteral("Please check Update Key: id"), nullptr);

    toggleInclude(dest->grdFields, 0);
    // Messages count rows from one: rows 2 and 0 of the grid are #3 and #1. The duplicate is
    // reported at the later row, which also becomes the current one.
    grid(*wizard)->SetCell(2, TColumnMapModel::clmFieldName, QStringLiteral("id"));
    expectStays(QStringLiteral("field #3 should not same as field #1 please change it."), dest->grdFields);
    EXPECT_EQ(dest->grdFields->currentIndex().row(), 2) << "the later row";
    // An included row needs a field. Clearing the name ends the duplicate and leaves row 2 as the
    // one row without a field.
    grid(*wizard)->SetCell(2, TColumnMapModel::clmFieldName, QString());
    expectStays(QStringLiteral("please config field #3"), dest->grdFields);
    QTest::mouseClick(FindComponentOrRaise<QPushButton>(dest, QStringLiteral("btnSelectNone")), Qt::LeftButton);
    expectStays(QStringLiteral("please select table fields."), dest->grdFields);
    // Selecting none and then all changes the Include boxes and keeps the fields of rows 0 and 1.
    // Row 2 lost its field above and gets it back on the next line; otherwise the last Next would
    // still ask for field #3.
    QTest::mouseClick(FindComponentOrRaise<QPushButton>(dest, QStringLiteral("btnSelectAll")), Qt::LeftButton);
    grid(*wizard)->SetCell(2, TColumnMapModel::clmFieldName, QStringLiteral("created"));

    // "Append" needs no key, and a key kept from "Update" does not bind it.
    choose(dest->cbbLoadType, QStringLiteral("Append"));
    EXPECT_FALSE(dest->cbbUpdateKey->isVisible());
    toggleInclude(dest->grdFields, 0);
    toggleInclude(dest->grdFields, 0);
    prompter.Messages.clear();
    Next(dest);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
    EXPECT_EQ(CurrentPage(*wizard), SummaryPage(*wizard));
    EXPECT_EQ(destOptions(*wizard)->LoadType, QStringLiteral("Append"));
}

TEST_F(ImportWizard, ASchemaChangeKeepsATableOfTheSameNameAndRebuildsTheColumnMap)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    Sql(QStringLiteral("create table s2.\"ORDERS\" (id int, title text, created date)"));
    // Keeps s2 from being empty once ORDERS is dropped, so the empty choice after the refresh is
    // not merely the result of an empty list.
    Sql(QStringLiteral("create table s2.other (a int)"));
    auto wizard = NewWizard();
    TSetTableDlg* dest = DestPage(*wizard);
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("orders.xlsx")));
    EXPECT_EQ(Mapped(*wizard), QStringLiteral("id,name,created/YYYY-MM-DD"));
    // The table is looked up in the new schema ignoring case: orders becomes ORDERS. The options
    // must carry the spelling of the new schema, since a quoted name has to match exactly on the
    // server.
    choose(dest->cbbDestSchema, QStringLiteral("s2"));
    EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("ORDERS"));
    EXPECT_EQ(destOptions(*wizard)->DestSchema, QStringLiteral("s2"));
    EXPECT_EQ(destOptions(*wizard)->DestTable, QStringLiteral("ORDERS"));
    EXPECT_EQ(Mapped(*wizard), QStringLiteral("id,title,created/YYYY-MM-DD")) << "the fields of s2.ORDERS, by position";
    Sql(QStringLiteral("drop table s2.\"ORDERS\""));
    // The refresh finds the chosen table gone and clears the choice; it does not fall back to
    // s2.other.
    QTest::mouseClick(dest->btnRefreshTables, Qt::LeftButton);
    EXPECT_EQ(dest->cbbDestTable->currentText(), QString());
    choose(dest->cbbDestSchema, QStringLiteral("public"));
    // The sheet's name would fit public.orders, but a schema change carries over the table chosen
    // before and does not match the sheet again. With no table chosen there are no columns, so the
    // key list is empty too.
    EXPECT_EQ(dest->cbbDestTable->currentIndex(), -1) << "nothing of that name was chosen in s2 any more";
    EXPECT_EQ(dest->cbbUpdateKey->count(), 0);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
}

TEST_F(ImportWizard, ALoadTypeOrKeyChangeKeepsTheColumnMapATableChangeRebuildsIt)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    // The same columns as orders. The map of the new table therefore looks alike, and the two
    // cells edited below are what tells a kept map from a rebuilt one.
    Sql(QStringLiteral("create table public.archive (id int, name text, created date)"));
    auto wizard = NewWizard();
    TSetTableDlg* dest = DestPage(*wizard);
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("orders.xlsx")));
    // Two values the automatic map would not give: a null marker other than NULL and a format
    // other than YYYY-MM-DD. They must outlive the change of load type and key, and be back at
    // their defaults after the change of table.
    grid(*wizard)->SetCell(1, TColumnMapModel::clmNullIf, QStringLiteral("-"));
    grid(*wizard)->SetCell(2, TColumnMapModel::clmDataFormat, QStringLiteral("dd.mm.yyyy"));
    choose(dest->cbbLoadType, QStringLiteral("Update"));
    choose(dest->cbbUpdateKey, QStringLiteral("id"));
    EXPECT_EQ(Mapped(*wizard), QStringLiteral("id,name,created/dd.mm.yyyy"));
    EXPECT_EQ(fieldMap(*wizard)->TableView()->Map().Row(1).NullIf, QStringLiteral("-"));
    choose(dest->cbbDestTable, QStringLiteral("archive"));
    EXPECT_EQ(Mapped(*wizard), QStringLiteral("id,name,created/YYYY-MM-DD"));
    EXPECT_EQ(fieldMap(*wizard)->TableView()->Map().Row(1).NullIf, QStringLiteral("NULL"));
}

// The tables under the object tree's "Tables" folder.
static QStringList treeTables(const TMainForm& main)
{
    QStringList names;
    const auto* tree = main.findChild<QTreeWidget*>(QStringLiteral("tvDB"));
    const QList<QTreeWidgetItem*> folders = tree->findItems(QStringLiteral("Tables"), Qt::MatchExactly | Qt::MatchRecursive);
    // The names are read when the whole tree has exactly one folder called Tables. With none, or
    // with one in each of several schemas, the list comes back empty.
    if (folders.size() == 1)
        for (int i = 0; i < folders[0]->childCount(); ++i)
            names << folders[0]->child(i)->text(0);
    return names;
}

// The table made there is chosen on the page and shown in the main window's object tree at
// once, as after the tree's own "Create Table": the wizard says so through its frame, which
// the main window connects.
TEST_F(ImportWizard, CreateNewTableMakesTheTableInTheRealDialogAndChoosesIt)
{
    TMainForm main(dbFactory.get());
    main.LoggedOn();
    EXPECT_FALSE(treeTables(main).contains(QStringLiteral("fresh_orders")));
    auto wizard = NewWizard();
    // Has to come before the table is made, as the tree learns of it from the frame's signal. The
    // spy on the next line listens to the same signal by itself, so the test can tell a signal not
    // sent from one the tree did not act on.
    main.ConnectWizard(*wizard);
    QSignalSpy created(wizard->Frame(), &TWizardFrame::tableCreated);
    TSetTableDlg* dest = DestPage(*wizard);
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("fresh.xlsx")));
    Next(SourcePage(*wizard));
    // The schema has no table yet, so the name found in the list afterwards can only come from the
    // dialog.
    EXPECT_EQ(dest->cbbDestTable->count(), 0);
    QString proposed;
    {
        ModalDriver driver;
        // Both steps are queued before the click on the button, because that click returns only
        // when the create dialog and the message after it have closed.
        driver.Then([&](QWidget* modal) {
            auto* dialog = qobject_cast<TCreateTableDlg*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->windowTitle().toStdString();
            proposed = dialog->GetTableName();
            FindComponentOrRaise<QLineEdit>(dialog, QStringLiteral("edtTableName"))->setText(QStringLiteral("fresh_orders"));
            // OK is pressed from the event loop once this step has returned. Pressed directly, it
            // would open the result message while this step was still running, and the next step
            // would be nested inside it. With the dialog as context the call is dropped if the
            // dialog is gone by then.
            QTimer::singleShot(0, dialog,
                               [dialog] { FindComponentOrRaise<QPushButton>(dialog, QStringLiteral("OKBtn"))->click(); });
        });
        driver.Then([](QWidget* modal) {
            auto* result = qobject_cast<TSqlMessageForm*>(modal);
            ASSERT_NE(result, nullptr) << modal->windowTitle().toStdString();
            EXPECT_EQ(result->Message(), QStringLiteral("Table created."));
            result->close();
        });
        QTest::mouseClick(dest->btnNewTable, Qt::LeftButton);
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_EQ(proposed, QStringLiteral("orders")) << "named after the sheet";
    // Asked of the server and not of the page, so a name merely added to the list would not pass.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from information_schema.tables where table_name = 'fresh_orders'")),
              QStringLiteral("1"));
    EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("fresh_orders"));
    EXPECT_EQ(destOptions(*wizard)->DestTable, QStringLiteral("fresh_orders"));
    EXPECT_TRUE(treeTables(main).contains(QStringLiteral("fresh_orders"))) << treeTables(main).join(u',').toStdString();
    ASSERT_EQ(created.size(), 1);
    // The signal's arguments are the schema first and then the table, and it is sent once for one
    // table made.
    EXPECT_EQ(created[0], (QVariantList{QStringLiteral("public"), QStringLiteral("fresh_orders")}));
    EXPECT_EQ(Mapped(*wizard), QStringLiteral("id,name,created"))
        << "the proposed columns, by name (of the default type: no date format)";

    // Cancelled, nothing changes.
    ModalDriver cancel;
    cancel.Then([](QWidget* modal) { modal->close(); });
    QTest::mouseClick(dest->btnNewTable, Qt::LeftButton);
    EXPECT_TRUE(cancel.Done());
    EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("fresh_orders"));
}

TEST_F(ImportWizard, AStoredSessionLoadsItsMapEvenWithAShorterFieldList)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    const QString book = OrdersBook(QStringLiteral("orders.xlsx"));
    const struct {
        const char* trap;
        const char* keys;
        const char* mapped;
        const char* next;
    } cases[] = {
        {"no stored selection: every row takes the stored fields in order",
         "DestFields=id*integer**NULL|name*text**|created*date*dd.mm.yyyy*\r\n", "id,name,created/dd.mm.yyyy", ""},
        {"a stored selection", "Columns=1|3\r\nDestFields=id*integer**|created*date**\r\n", "id,-,created", ""},
        {"a field list shorter than the selection: the rest included without a field",
         "Columns=1|2|3\r\nDestFields=id*integer**\r\n", "id,,", "please config field #2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        // The keys of the case are appended after the book's path is filled in. In DestFields the
        // entries are parted by a bar and their parts by asterisks: name, type, format. Columns
        // counts from one, unlike SelectedColumns: 1|3 includes grid rows 0 and 2, and the two
        // stored fields go to those rows in order.
        const QString file = testenv::writeFile(
            dir, QStringLiteral("s.xlf"),
            (QStringLiteral("[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\n"
                            "SourceStoreType=File\r\nSourceFile=%1\r\nSheet=Orders\r\nHeader=-1\r\n"
                            "DestSchema=public\r\nDestTable=orders\r\nLoadType=0\r\n")
                 .arg(book) +
             QLatin1String(c.keys))
                .toUtf8());
        auto wizard = NewWizard();
        wizard->ViewConfiguration()->Load(file);
        // A stored field without a format stays without one: created shows no format in the second
        // case, although the automatic map would give it YYYY-MM-DD.
        EXPECT_EQ(Mapped(*wizard), QLatin1String(c.mapped));
        EXPECT_EQ(DestPage(*wizard)->cbbDestTable->currentText(), QStringLiteral("orders"));
        prompter.Messages.clear();
        // Called directly, since loading a session has not led through the source page to this
        // one. An empty expected text means that no message came. In the last case rows 1 and 2
        // both lack a field, and the first of them is named, as #2.
        wizard->DestNext();
        EXPECT_EQ(prompter.Texts().join(u'|'), QLatin1String(c.next));
        QFile::remove(file);
    }
}

namespace {

QStringList& reached()
{
    // One trace shared by the controllers below and the test. The factory creates the controllers
    // deep inside the wizard, so the test has no chance to hand them a list. It lives as long as
    // the program: whoever reads it clears it first.
    static QStringList trace;
    return trace;
}

// The real controllers, each noting when a change of the source reaches it.
class TNotingDestSet : public T1ItemDestSetController {
public:
    using T1ItemDestSetController::T1ItemDestSetController;
    void SourceSetChanged() override
    {
        // Noted before the base class runs. Should the base pass the change on to other
        // controllers, the trace still shows the order in which it reached them.
        reached() << QStringLiteral("destination set");
        T1ItemDestSetController::SourceSetChanged();
    }
};
class TNotingItemMap : public TNullItemMapController {
public:
    // This one notes the change and does not call its base class, unlike its three neighbours.
    void SourceSetChanged() override { reached() << QStringLiteral("item map"); }
};
class TNotingFieldMap : public TTableFieldMapController {
public:
    // The field map and the preview hear of a new source through SourceChanged, the destination
    // set and the item map through SourceSetChanged. An override of the wrong one would leave a
    // gap in the trace.
    void SourceChanged() override
    {
        reached() << QStringLiteral("field map");
        TTableFieldMapController::SourceChanged();
    }
};
class TNotingPreview : public TGridPreviewController {
public:
    void SourceChanged() override
    {
        reached() << QStringLiteral("preview");
        TGridPreviewController::SourceChanged();
    }
};
class TNotingFactory : public TConvertSessionUIFactory {
public:
    // Four of the controllers are replaced by noting ones. What is not overridden here comes from
    // the base factory, so the wizard is otherwise the real one.
    std::unique_ptr<TDestSetController> NewDestSetController(const TConvertTypeOptions& o) override
    {
        return std::make_unique<TNotingDestSet>(Engine(), o.DestType);
    }
    std::unique_ptr<TItemMapController> NewItemMapController(const TConvertTypeOptions&) override
    {
        return std::make_unique<TNotingItemMap>();
    }
    std::unique_ptr<TFieldMapController> NewFieldMapController(const TConvertTypeOptions&) override
    {
        return std::make_unique<TNotingFieldMap>();
    }
    std::unique_ptr<TPreviewController> NewPreviewController(const TConvertTypeOptions&) override
    {
        return std::make_unique<TNotingPreview>();
    }
};

}  // namespace

TEST_F(ImportWizard, EightRealControllersInOrderAndASourceChangeReachesThemInOrder)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    {
        // A block of its own, so this wizard, made with the standard factory, is gone before the
        // noting one takes over.
        auto wizard = NewWizard();
        QStringList classes;
        for (TDataConvertController* c : wizard->ViewConfiguration()->Controllers())
            classes << c->className();
        EXPECT_EQ(classes, QStringList({"T1ItemSourceSetController", "T1ItemDestSetController", "TNullItemMapController",
                                        "TConvertRowsSelectController", "TConvertSessionExecuteController",
                                        "TConvertMiscController", "TTableFieldMapController", "TGridPreviewController"}));
    }
    // The order of these three matters: the factory is handed on by its address, so it must
    // outlive the scope that uses it. Leaving the test destroys the wizard first, then the scope,
    // then the factory.
    TNotingFactory noting;
    TScopedSessionUIFactory use(&noting);
    auto wizard = NewWizard();
    // Drops whatever was noted while the wizard was being built. The list compared below is then
    // the effect of one workbook chosen, with each controller reached exactly once.
    reached().clear();
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("orders.xlsx")));
    EXPECT_EQ(reached(), QStringList({"destination set", "item map", "field map", "preview"}));
    EXPECT_EQ(DestPage(*wizard)->cbbDestTable->currentText(), QStringLiteral("orders"));
    EXPECT_EQ(Mapped(*wizard), QStringLiteral("id,name,created/YYYY-MM-DD"));
    // The noting classes must not change the outcome, so the results are checked as well. The
    // preview is filled by the change of source alone, before any Next: grid row 3 is the third
    // data row, column 2 its name.
    EXPECT_EQ(SummaryPage(*wizard)->grdPreview->item(3, 2)->text(), QStringLiteral("Customer 3"));
}

// The wizard asks its window for what lies outside it and never reaches for a main window: made
// without one, its frame's requests are all there is of a table it created and of View.
TEST_F(ImportWizard, WithoutAMainWindowTheWizardsRequestsGoThroughItsFrame)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    // A precondition: with a main window left over from elsewhere, a wizard that reached for it
    // could pass unnoticed.
    ASSERT_EQ(MainForm(), nullptr);
    auto wizard = NewWizard();
    QSignalSpy created(wizard->Frame(), &TWizardFrame::tableCreated);
    QStringList viewed;
    // Each request adds two entries, the statement and then the caption, so the size of 2 checked
    // below means one request.
    QObject::connect(wizard->Frame(), &TWizardFrame::viewTableRequested,
                     [&](const QString& sql, const QString& caption) { viewed << sql << caption; });
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("other.xlsx")));
    Next(SourcePage(*wizard));
    TSetTableDlg* dest = DestPage(*wizard);
    {
        ModalDriver driver;
        driver.Then([](QWidget* modal) {
            FindComponentOrRaise<QLineEdit>(modal, QStringLiteral("edtTableName"))->setText(QStringLiteral("made_here"));
            QTimer::singleShot(0, modal, [modal] { FindComponentOrRaise<QPushButton>(modal, QStringLiteral("OKBtn"))->click(); });
        });
        driver.Then([](QWidget* modal) { modal->close(); });  // "Table created."
        QTest::mouseClick(dest->btnNewTable, Qt::LeftButton);
        EXPECT_TRUE(driver.Done());
    }
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0], (QVariantList{QStringLiteral("public"), QStringLiteral("made_here")}));
    // The sheet had chosen public.orders before; the new table must take its place, or the run
    // below would fill the wrong one.
    EXPECT_EQ(dest->cbbDestTable->currentText(), QStringLiteral("made_here"));
    Next(dest);
    // Next on the summary page starts the run and comes back when it has ended, so View can be
    // pressed right after it.
    Next(SummaryPage(*wizard));
    TOutputDlg* convert = ConvertPage(*wizard);
    QTest::mouseClick(convert->btnView, Qt::LeftButton);
    ASSERT_EQ(viewed.size(), 2) << "the request, once";
    EXPECT_TRUE(viewed[0].startsWith(QStringLiteral("select * from "))) << viewed[0].toStdString();
    EXPECT_TRUE(viewed[0].contains(QStringLiteral("made_here"))) << viewed[0].toStdString();
    EXPECT_EQ(viewed[1], QStringLiteral("made_here"));
    // The three rows of the sample workbook have arrived in the new table, so View was asked for a
    // table the run had really filled.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.made_here")), QStringLiteral("3"));
}
