// Editing rows in the SQL window's grid on the test PostgreSQL: edits stay in the grid until
// the navigator's post writes them in one transaction keyed by the primary key; a failing row
// rolls the whole post back, shows its message in red and keeps the changes; results over
// several tables, without a key or without the key columns are read-only; a post while the
// rest of the rows is still unfetched keeps the cursor readable; "Paste" outside edit mode.
#include "ui/sql/SqlWindowFixture.h"

#include "support/ui/GridTyping.h"

#include "dataaccess/db/UCachedUpdates.h"
#include "ui/main/UDBConvertFormManager.h"
#include "ui/main/UMainForm.h"
#include "ui/sql/USqlEditModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

namespace {

class SqlGridEdit : public SqlWindowTest {
protected:
    void SetUp() override
    {
        SqlWindowTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        Exec(QStringLiteral("create table %1 (id integer primary key, name text, qty integer)").arg(T("items")));
        Exec(QStringLiteral("insert into %1 values (1, 'apple', 5), (2, 'pear', 7), (3, 'plum', null)").arg(T("items")));
    }
    // Types into the cell's editor and commits it with Return, as the user does.
    static void Type(TSqlForm* form, int row, int col, const QString& text)
    {
        ASSERT_TRUE(TypeIntoCell(form->Grid(), row, col, text)) << "no editor on " << row << "," << col;
    }
    static QString Shown(TSqlForm* form, int row, int col) { return form->EditModel()->Text(row, col); }
    QString Rows(const QString& columns = QStringLiteral("id, name, coalesce(qty::text, 'NULL')")) const
    {
        return Scalar(QStringLiteral("select string_agg(concat_ws(':', %1), ' ' order by id) from %2")
                          .arg(columns, T("items")));
    }
};

}  // namespace

TEST_F(SqlGridEdit, AnEditedCellIsPostedAsAnUpdate)
{
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select * from %1 order by id").arg(T("items")));
    ASSERT_TRUE(form->GridShown());
    EXPECT_EQ(form->EditStatusText(), QStringLiteral("Editable: ") + T("\"items\""));
    EXPECT_FALSE(form->PostAction()->isEnabled());
    Type(form, 0, 1, QStringLiteral("green apple"));
    Type(form, 1, 2, QString());  // an empty number is NULL
    Type(form, 2, 1, QStringLiteral("plum"));  // the same value: no change
    EXPECT_EQ(Shown(form, 0, 1), QStringLiteral("green apple"));
    EXPECT_TRUE(form->EditModel()->IsPending(0, 1));
    EXPECT_EQ(form->EditModel()->ChangeCount(), 2);
    EXPECT_TRUE(form->PostAction()->isEnabled());
    EXPECT_EQ(Rows(), QStringLiteral("1:apple:5 2:pear:7 3:plum:NULL")) << "nothing is written before the post";

    form->PostAction()->trigger();
    ASSERT_TRUE(Wait(form));
    EXPECT_EQ(Rows(), QStringLiteral("1:green apple:5 2:pear:NULL 3:plum:NULL"));
    EXPECT_EQ(form->StatusText(), QStringLiteral("2 change(s) posted"));
    EXPECT_FALSE(form->StatusIsError());
    EXPECT_FALSE(form->EditModel()->HasChanges());
    EXPECT_EQ(Shown(form, 0, 1), QStringLiteral("green apple"));
    // A second edit of the same row is keyed by what is stored now.
    Type(form, 0, 0, QStringLiteral("10"));
    Type(form, 0, 1, QStringLiteral("apple"));
    ASSERT_TRUE(Post(form));
    EXPECT_EQ(Rows(), QStringLiteral("2:pear:NULL 3:plum:NULL 10:apple:5"));
}

// A new row and a deleted row are written in one transaction; the new row comes back as the
// database stored it (its default), so it can be edited again.
TEST_F(SqlGridEdit, InsertedAndDeletedRowsArePostedInOneTransaction)
{
    Exec(QStringLiteral("alter table %1 alter column qty set default 42").arg(T("items")));
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select * from %1 order by id").arg(T("items")));
    form->Grid()->setCurrentIndex(form->EditModel()->index(0, 0));
    form->InsertAction()->trigger();
    EXPECT_EQ(form->Grid()->CurrentRow(), 1) << "after the current row";
    EXPECT_TRUE(form->EditModel()->IsInserted(1));
    Type(form, 1, 0, QStringLiteral("4"));
    Type(form, 1, 1, QStringLiteral("fig"));
    form->Grid()->setCurrentIndex(form->EditModel()->index(2, 0));  // pear
    form->DeleteAction()->trigger();
    Type(form, 0, 1, QStringLiteral("apple!"));
    EXPECT_EQ(form->EditModel()->rowCount(), 3);
    EXPECT_EQ(Rows(), QStringLiteral("1:apple:5 2:pear:7 3:plum:NULL"));
    ASSERT_TRUE(Post(form)) << form->StatusText().toStdString();
    EXPECT_EQ(Rows(), QStringLiteral("1:apple!:5 3:plum:NULL 4:fig:42"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(distinct xmin::text) from %1 where id in (1, 4)").arg(T("items"))),
              QStringLiteral("1"))
        << "the update and the insert are one transaction";
    EXPECT_EQ(Shown(form, 1, 2), QStringLiteral("42")) << "the new row as stored";
    Type(form, 1, 2, QStringLiteral("43"));
    ASSERT_TRUE(Post(form));
    EXPECT_EQ(Scalar(QStringLiteral("select qty from %1 where id = 4").arg(T("items"))), QStringLiteral("43"));
}

// A row the server refuses rolls back every change of the post, shows its message in red
// and keeps the changes, which post once corrected.
TEST_F(SqlGridEdit, ADuplicateKeyRollsTheWholePostBackAndKeepsTheChanges)
{
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select * from %1 order by id").arg(T("items")));
    Type(form, 0, 1, QStringLiteral("changed"));
    form->Grid()->setCurrentIndex(form->EditModel()->index(2, 0));
    form->InsertAction()->trigger();
    Type(form, 3, 0, QStringLiteral("2"));
    Type(form, 3, 1, QStringLiteral("twin"));
    EXPECT_FALSE(Post(form));
    EXPECT_TRUE(form->StatusIsError());
    EXPECT_TRUE(form->StatusText().contains(QStringLiteral("Insert of the new row id=2 failed")))
        << form->StatusText().toStdString();
    EXPECT_TRUE(form->StatusText().contains(QStringLiteral("duplicate key"))) << form->StatusText().toStdString();
    EXPECT_EQ(Rows(), QStringLiteral("1:apple:5 2:pear:7 3:plum:NULL")) << "the update went back too";
    EXPECT_EQ(form->EditModel()->ChangeCount(), 2);
    EXPECT_FALSE(form->Connection()->InTransaction());
    Type(form, 3, 0, QStringLiteral("9"));
    ASSERT_TRUE(Post(form));
    EXPECT_EQ(Rows(), QStringLiteral("1:changed:5 2:pear:7 3:plum:NULL 9:twin:NULL"));
    // A row deleted by another session meanwhile is named, not silently skipped.
    Exec(QStringLiteral("delete from %1 where id = 3").arg(T("items")));
    Type(form, 2, 1, QStringLiteral("gone"));
    EXPECT_FALSE(Post(form));
    EXPECT_TRUE(form->StatusText().contains(QStringLiteral("Update of the row id=3 failed: no such row")))
        << form->StatusText().toStdString();
}

// The traps: a join mixes two tables, a table without a key has no row identity, a result
// without the key columns cannot name its rows, a constant is no column. An expression in an
// editable result is a read-only cell.
TEST_F(SqlGridEdit, ResultsThatCannotBeWrittenBackAreReadOnly)
{
    Exec(QStringLiteral("create table %1 (id integer, note text)").arg(T("nokey")));
    Exec(QStringLiteral("insert into %1 values (1, 'x')").arg(T("nokey")));
    struct Case {
        const char* trap;
        QString sql;
        QString status;
    };
    const QList<Case> cases = {
        {"join", QStringLiteral("select i.id, i.name, n.note from %1 i join %2 n on n.id = i.id").arg(T("items"), T("nokey")),
         QStringLiteral("Read-only: The rows come from more than one table.")},
        {"no key", QStringLiteral("select * from %1").arg(T("nokey")),
         QStringLiteral("Read-only: The table %1 has no primary key.").arg(T("\"nokey\""))},
        {"key not in the result", QStringLiteral("select name, qty from %1").arg(T("items")),
         QStringLiteral("Read-only: The key column \"id\" of %1 is not in the result.").arg(T("\"items\""))},
        {"no table", QStringLiteral("select 1 as one"),
         QStringLiteral("Read-only: No column of the result is a column of a table.")},
    };
    TSqlForm* form = NewForm();
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        Run(form, c.sql);
        ASSERT_TRUE(form->GridShown());
        EXPECT_EQ(form->EditStatusText(), c.status);
        const QModelIndex cell = form->EditModel()->index(0, 0);
        form->Grid()->setCurrentIndex(cell);
        EXPECT_FALSE(form->EditModel()->flags(cell) & Qt::ItemIsEditable);
        EXPECT_FALSE(form->InsertAction()->isEnabled());
        EXPECT_FALSE(form->DeleteAction()->isEnabled());
        EXPECT_FALSE(form->PasteGridAction()->isEnabled());
        form->PasteGridCommand();
        EXPECT_FALSE(form->EditModel()->setData(cell, QStringLiteral("x")));
        EXPECT_FALSE(form->EditModel()->HasChanges());
    }
    Run(form, QStringLiteral("select id, upper(name) as big, name from %1 order by id").arg(T("items")));
    EXPECT_TRUE(form->EditModel()->Editable());
    EXPECT_FALSE(form->EditModel()->flags(form->EditModel()->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(form->EditModel()->flags(form->EditModel()->index(0, 2)) & Qt::ItemIsEditable);
}

// The cursor's transaction is still reading rows 501 to 2000: a change the status bar calls
// posted is in the database for every session at once, and the rest of the rows read on.
TEST_F(SqlGridEdit, APostedChangeIsCommittedWhileTheCursorStillReads)
{
    Exec(QStringLiteral("insert into %1 select g, 'n' || g, g from generate_series(4, 2000) g").arg(T("items")));
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select * from %1 order by id").arg(T("items")));
    ASSERT_EQ(form->EditModel()->rowCount(), TSqlForm::FetchRows);
    ASSERT_TRUE(form->Connection()->InTransaction());
    Type(form, 0, 1, QStringLiteral("first"));
    ASSERT_TRUE(Post(form)) << form->StatusText().toStdString();
    EXPECT_EQ(form->StatusText(), QStringLiteral("1 change(s) posted"));
    TUniConnection other;
    testenv::configure(other, pg);
    other.Connect();
    EXPECT_EQ(other.ExecScalar(QStringLiteral("select name from %1 where id = 1").arg(T("items"))), QStringLiteral("first"));
    EXPECT_TRUE(form->Connection()->InTransaction()) << "the cursor still reads";
    FetchAll(form);
    EXPECT_EQ(form->EditModel()->rowCount(), 2000);
    EXPECT_EQ(Shown(form, 1999, 1), QStringLiteral("n2000"));
    EXPECT_EQ(Shown(form, 0, 1), QStringLiteral("first"));
    EXPECT_FALSE(form->Connection()->InTransaction()) << "the reading ended";
}

// A copy of the whole grid asked for while a post runs (the post waits for a row another
// session holds) is made once the post has ended, with every row: it is not dropped.
TEST_F(SqlGridEdit, ACopyOfTheWholeGridDuringAPostIsMadeWhenThePostEnds)
{
    Exec(QStringLiteral("insert into %1 select g, 'n' || g, g from generate_series(4, 2000) g").arg(T("items")));
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select id, name from %1 order by id").arg(T("items")));
    ASSERT_EQ(form->EditModel()->rowCount(), TSqlForm::FetchRows);
    Type(form, 0, 1, QStringLiteral("first"));
    TUniConnection holder;
    testenv::configure(holder, pg);
    holder.Connect();
    holder.StartTransaction();
    holder.ExecSQL(QStringLiteral("select * from %1 where id = 1 for update").arg(T("items")));
    QApplication::clipboard()->setText(QStringLiteral("before"));

    ASSERT_TRUE(form->PostEdits());
    ASSERT_TRUE(QTest::qWaitFor([this] {
        return Scalar(QStringLiteral("select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                                     "and application_name = '%1'").arg(TSqlForm::SessionApplicationName()))
               == QLatin1String("1");
    }, 30000)) << "the post waits for the row";
    form->Grid()->setFocus();
    form->Grid()->selectAll();
    QTest::keyClick(form->Grid(), Qt::Key_C, Qt::ControlModifier);
    QTest::qWait(100);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before")) << "nothing is copied before the rows";
    holder.Commit();
    ASSERT_TRUE(QTest::qWaitFor([form] { return !form->IsRunning() && !form->Model()->Fetching(); }, 60000));
    EXPECT_EQ(form->EditModel()->rowCount(), 2000);
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2002) << "the titles, 2000 rows and the closing line end";
    EXPECT_EQ(lines[0], QStringLiteral("id\tname"));
    EXPECT_EQ(lines[1], QStringLiteral("1\tfirst"));
    EXPECT_EQ(lines[2000], QStringLiteral("2000\tn2000"));
    EXPECT_EQ(Scalar(QStringLiteral("select name from %1 where id = 1").arg(T("items"))), QStringLiteral("first"));
}

// "Set Null" makes a cell NULL, which the grid shows apart from an empty text.
TEST_F(SqlGridEdit, SetNullWritesNullAndTheGridShowsItApartFromEmptyText)
{
    Exec(QStringLiteral("update %1 set name = '' where id = 2").arg(T("items")));
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select * from %1 order by id").arg(T("items")));
    auto isNull = [form](int row, int col) {
        return form->EditModel()->index(row, col).data(TSqlQueryModel::NullRole).toBool();
    };
    EXPECT_FALSE(isNull(1, 1)) << "an empty text";
    EXPECT_TRUE(isNull(2, 2)) << "NULL";
    form->Grid()->setCurrentIndex(form->EditModel()->index(0, 1));
    ASSERT_TRUE(form->SetNullAction()->isEnabled());
    form->SetNullAction()->trigger();
    EXPECT_TRUE(isNull(0, 1));
    ASSERT_TRUE(Post(form)) << form->StatusText().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("id, coalesce(name, 'NULL'), coalesce(qty::text, 'NULL')")),
              QStringLiteral("1:NULL:5 2::7 3:plum:NULL"));
}

// "Paste" on a cell that is not being edited puts the clipboard's text into it, as an edit
// to post (the trap: it once raised because the row was not in edit mode).
TEST_F(SqlGridEdit, PasteOutsideEditModeCachesTheValue)
{
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select * from %1 order by id").arg(T("items")));
    QApplication::clipboard()->setText(QStringLiteral("quince"));
    form->Grid()->setCurrentIndex(form->EditModel()->index(1, 1));
    ASSERT_TRUE(form->PasteGridAction()->isEnabled());
    form->PasteGridAction()->trigger();
    EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")), QStringList());
    EXPECT_EQ(Shown(form, 1, 1), QStringLiteral("quince"));
    EXPECT_TRUE(form->EditModel()->IsPending(1, 1));
    EXPECT_EQ(Rows(), QStringLiteral("1:apple:5 2:pear:7 3:plum:NULL"));
    form->PostAction()->trigger();
    ASSERT_TRUE(Wait(form));
    EXPECT_EQ(Rows(), QStringLiteral("1:apple:5 2:quince:7 3:plum:NULL"));
}

// Changes not posted are not thrown away by a new run or by closing without asking.
TEST_F(SqlGridEdit, RunningAgainOrClosingAsksBeforeDroppingChanges)
{
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select * from %1 order by id").arg(T("items")));
    Type(form, 0, 1, QStringLiteral("kept"));
    prompter.Answers << TPrompter::Answer::Cancel << TPrompter::Answer::Cancel;
    form->Execute();
    EXPECT_EQ(prompter.Texts(), QStringList{"The grid has 1 change(s) that were not posted. Discard them?"});
    EXPECT_EQ(Shown(form, 0, 1), QStringLiteral("kept"));
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    Execute(form);  // OK this time: the run discards them
    EXPECT_FALSE(form->EditModel()->HasChanges());
    EXPECT_EQ(Shown(form, 0, 1), QStringLiteral("apple"));
    EXPECT_EQ(Rows(), QStringLiteral("1:apple:5 2:pear:7 3:plum:NULL"));
}

// The navigator's cancel throws away what was not posted, after asking: edited cells show
// their posted values again, a deleted row comes back, an inserted one goes, and the next
// post is keyed by what the database holds.
TEST_F(SqlGridEdit, CancelEditBringsBackTheRowsAsLastPosted)
{
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select * from %1 order by id").arg(T("items")));
    EXPECT_FALSE(form->CancelEditAction()->isEnabled());
    Type(form, 0, 1, QStringLiteral("apple!"));
    ASSERT_TRUE(Post(form));
    EXPECT_FALSE(form->CancelEditAction()->isEnabled()) << "nothing left to throw away";

    Type(form, 0, 1, QStringLiteral("apple?"));
    Type(form, 0, 0, QStringLiteral("11"));
    form->Grid()->setCurrentIndex(form->EditModel()->index(1, 0));  // pear
    form->DeleteAction()->trigger();
    form->InsertAction()->trigger();
    Type(form, 2, 0, QStringLiteral("9"));
    ASSERT_TRUE(form->CancelEditAction()->isEnabled());
    prompter.Answers << TPrompter::Answer::Cancel;
    EXPECT_FALSE(form->CancelEdits());
    EXPECT_EQ(prompter.Texts(), QStringList{"The grid has 3 change(s) that were not posted. Discard them?"});
    EXPECT_EQ(form->EditModel()->ChangeCount(), 3);  // one per row

    form->CancelEditAction()->trigger();
    EXPECT_FALSE(form->EditModel()->HasChanges());
    EXPECT_FALSE(form->CancelEditAction()->isEnabled());
    EXPECT_EQ(form->StatusText(), QStringLiteral("3 change(s) discarded"));
    ASSERT_EQ(form->EditModel()->rowCount(), 3);
    QStringList shown;
    for (int r = 0; r < 3; ++r)
        shown << Shown(form, r, 0) + u':' + Shown(form, r, 1);
    EXPECT_EQ(shown, (QStringList{"1:apple!", "2:pear", "3:plum"}));
    EXPECT_FALSE(form->EditModel()->IsPending(0, 1));
    EXPECT_EQ(Rows(), QStringLiteral("1:apple!:5 2:pear:7 3:plum:NULL")) << "nothing written";

    // The rows brought back are keyed as stored: a post of them finds them.
    Type(form, 0, 1, QStringLiteral("apple"));
    form->Grid()->setCurrentIndex(form->EditModel()->index(1, 0));
    form->DeleteAction()->trigger();
    ASSERT_TRUE(Post(form)) << form->StatusText().toStdString();
    EXPECT_EQ(Rows(), QStringLiteral("1:apple:5 3:plum:NULL"));
}

// Closing the main window asks its SQL windows first: one that keeps its changes keeps the
// main window open.
TEST_F(SqlGridEdit, TheMainWindowClosesOnlyWhenItsSqlWindowsLetGo)
{
    TMainForm main(factory.get());
    main.show();
    main.EnableDBActions();
    auto* form = qobject_cast<TSqlForm*>(main.FormManager()->RunSqlText(QStringLiteral("select * from %1 order by id").arg(T("items"))));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(Wait(form));
    Type(form, 0, 1, QStringLiteral("kept"));
    prompter.Answers << TPrompter::Answer::Cancel;
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.FormManager()->PageCount(), 1);
    EXPECT_TRUE(main.close());  // OK: the changes go, the windows close
    EXPECT_EQ(main.FormManager()->PageCount(), 0);
}

// After a post a changed cell shows what the database stored, not what was typed: the
// column's type may round or normalise the text.
TEST_F(SqlGridEdit, APostedCellShowsTheValueTheDatabaseStored)
{
    Exec(QStringLiteral("create table %1 (id int primary key, price numeric(10,2), day date, qty int, note text)")
             .arg(T("typed")));
    Exec(QStringLiteral("insert into %1 values (1, 1, '2024-01-01', 1, 'a')").arg(T("typed")));
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select * from %1").arg(T("typed")));
    struct Case {
        int col;
        const char* typed;
        const char* stored;
        const char* trap;
    } cases[] = {
        {1, "12.345", "12.35", "a numeric rounded to its scale"},
        {2, "2024-3-5", "2024-03-05", "a date written in full"},
        {3, " 7 ", "7", "blanks around an integer"},
        {4, " as typed ", " as typed ", "text kept as it is"},
    };
    for (const Case& c : cases)
        Type(form, 0, c.col, QString::fromUtf8(c.typed));
    ASSERT_TRUE(Post(form)) << form->StatusText().toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        EXPECT_EQ(Shown(form, 0, c.col), QString::fromUtf8(c.stored));
    }
    EXPECT_EQ(Scalar(QStringLiteral("select concat_ws('|', price, day, qty, note) from %1").arg(T("typed"))),
              QStringLiteral("12.35|2024-03-05|7| as typed "));
}
