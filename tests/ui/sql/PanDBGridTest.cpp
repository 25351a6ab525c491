// The result grid: row-number header width, the four selections by mouse and their copies
// on the real clipboard, fetching the rest before a column or full copy, and a new result
// clearing the selection.
#include "ui/sql/SqlWindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

namespace {

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// The header maps its own scrolling into sectionViewportPosition, so the point is in viewport
// coordinates and the click must go to the header's viewport, not to the header. The section has
// to be in view for the click to land on it.
void clickColumnTitle(TPanDBGrid* grid, int col)
{
    QHeaderView* h = grid->horizontalHeader();
    const QPoint p(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
}

void clickRowNumber(TPanDBGrid* grid, int row)
{
    QHeaderView* h = grid->verticalHeader();
    const QPoint p(h->width() / 2, h->sectionViewportPosition(row) + h->sectionSize(row) / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
}

// The rectangle comes from the view's current scroll position, so the cell must be scrolled into
// view before the call.
void clickCell(TPanDBGrid* grid, int row, int col)
{
    const QRect r = grid->visualRect(grid->model()->index(row, col));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

// Qt keeps the class of a table view's corner button private, so it is looked up by its base type.
// The lookup goes through all descendants and gives one match, so another button inside the grid
// could be returned in its place.
QAbstractButton* corner(TPanDBGrid* grid)
{
    return grid->findChild<QAbstractButton*>();
}

// Paints the row header now (the width follows the numbers drawn).
void paintRowHeader(TPanDBGrid* grid)
{
    grid->verticalHeader()->viewport()->repaint();
    // Handles the events the painting may have queued, so that the caller reads a settled width.
    QCoreApplication::processEvents();
}

}  // namespace

TEST_F(SqlWindowTest, RowHeaderWidensWithTheRowNumbersDrawnAndIsSizedPerResult)
{
    TSqlForm* form = NewForm();
    TPanDBGrid* grid = form->Grid();
    QFont f = grid->font();
    // The widths expected below are worked out for this font size, so it is set here and not left
    // to the desktop's default.
    f.setPointSize(8);
    grid->setFont(f);
    Run(form, QStringLiteral("select g from generate_series(1, 2000) g"));
    ASSERT_TRUE(form->GridShown());
    paintRowHeader(grid);
    EXPECT_EQ(grid->IndicatorWidth(), 30) << "rows 1 to 99: 2 x 8 + 11 = 27, kept at 30";
    EXPECT_EQ(grid->verticalHeader()->width(), 30);

    grid->scrollTo(grid->model()->index(99, 0), QAbstractItemView::PositionAtTop);
    paintRowHeader(grid);
    EXPECT_EQ(grid->IndicatorWidth(), 35) << "row 100: 3 x 8 + 11";
    EXPECT_EQ(grid->verticalHeader()->width(), 35);

    // Index 999 lies beyond the rows of the first fetch, so the rest must be read before the grid
    // can scroll there.
    FetchAll(form);
    grid->scrollTo(grid->model()->index(999, 0), QAbstractItemView::PositionAtTop);
    paintRowHeader(grid);
    EXPECT_EQ(grid->IndicatorWidth(), 43) << "row 1000: 4 x 8 + 11";

    // Rows with one and two digits are drawn again here. On their own they need 30, so 43 shows
    // that the width only grows while a result stays open.
    grid->scrollToTop();
    paintRowHeader(grid);
    EXPECT_EQ(grid->IndicatorWidth(), 43) << "not narrower within one result";
    EXPECT_EQ(grid->verticalHeader()->width(), 43);

    // A new result of ten rows starts narrow again.
    Run(form, QStringLiteral("select g from generate_series(1, 10) g"));
    paintRowHeader(grid);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->IndicatorWidth(), 30);
    EXPECT_EQ(grid->verticalHeader()->width(), 30);
}

TEST_F(SqlWindowTest, EachSelectionCopiesItsText)
{
    TSqlForm* form = NewForm();
    TPanDBGrid* grid = form->Grid();
    // A known text on the clipboard makes a copy that does nothing visible: the text must still be
    // there after the action.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    // A fresh grid copies nothing.
    form->CopyGridAction()->trigger();
    EXPECT_EQ(clipboardText(), QStringLiteral("before"));

    Run(form, QStringLiteral("select * from (values (1, 'a', null), (2, 'b', 'x')) v(id, name, note)"));
    ASSERT_TRUE(form->GridShown());
    form->CopyGridAction()->trigger();
    EXPECT_EQ(clipboardText(), QStringLiteral("before")) << "a new result has nothing selected";

    // Each case pairs a selecting click with the exact text of its copy. A column or full copy
    // ends every line with CR LF, a row or cell copy has none. NULL leaves its place empty but
    // keeps the separators: row 1 of the full copy is "1", tab, "a", tab and the line end.
    struct Case {
        std::function<void()> select;
        TGridSelectMode mode;
        const char* text;
        const char* trap;
    } cases[] = {
        {[&] { clickColumnTitle(grid, 0); }, TGridSelectMode::Column, "id\r\n1\r\n2\r\n", "label, then each value"},
        {[&] { clickColumnTitle(grid, 2); }, TGridSelectMode::Column, "note\r\n\r\nx\r\n", "NULL copies as nothing"},
        {[&] { clickRowNumber(grid, 1); }, TGridSelectMode::Row, "2\tb\tx", "values by tab, no line end"},
        {[&] { clickCell(grid, 0, 1); }, TGridSelectMode::Cell, "a", "the cell of the current row"},
        {[&] { corner(grid)->click(); }, TGridSelectMode::All, "id\tname\tnote\r\n1\ta\t\r\n2\tb\tx\r\n",
         "titles, then every row"},
    };
    // The cases share one grid and run in order, each click replacing the selection before it. The
    // corner case must stay last, because the checks after the loop expect the mode All.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        c.select();
        EXPECT_EQ(grid->SelectOptions().Mode(), c.mode);
        form->CopyGridAction()->trigger();
        EXPECT_EQ(clipboardText(), QString::fromUtf8(c.text));
    }
    // The selected column is painted; under All every column is.
    for (int col = 0; col < 3; ++col)
        EXPECT_TRUE(grid->SelectOptions().IsColumnPainted(col));
    // The row number clicked in the third case switches the view to whole rows; this checks that
    // the later selections have switched it back to items.
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectItems);

    // A second corner click changes nothing.
    grid->setCurrentIndex(grid->model()->index(1, 2));
    corner(grid)->click();
    EXPECT_EQ(grid->SelectOptions().Mode(), TGridSelectMode::All);
    EXPECT_EQ(grid->CurrentRow(), 1);
    EXPECT_EQ(grid->CurrentColumn(), 2);

    // The row header selects whole rows.
    clickRowNumber(grid, 0);
    // The selected row counts from 1 while CurrentRow counts from 0: a click on view row 0 gives 1
    // here.
    EXPECT_EQ(grid->SelectOptions().Row(), 1);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(grid->SelectOptions().IsColumnPainted(0));
}

TEST_F(SqlWindowTest, ColumnAndFullCopiesFetchTheRestAndKeepTheCurrentRow)
{
    TSqlForm* form = NewForm();
    TPanDBGrid* grid = form->Grid();
    Run(form, QStringLiteral("select g as id, g * 2 as twice from generate_series(1, 2000) g"));
    ASSERT_EQ(grid->RowCount(), 500) << "the first fetch";
    // A cell away from the first row and column, so that a fetch or copy that moves the current
    // cell shows up in the checks below.
    grid->setCurrentIndex(grid->model()->index(123, 1));

    corner(grid)->click();
    form->CopyGridAction()->trigger();
    // The text may arrive only after the remaining rows have been read, so the test waits for the
    // titles and does not read the clipboard at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardText().startsWith(QLatin1String("id\ttwice")); }, 30000));
    const QStringList lines = clipboardText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2002) << "titles, 2,000 rows and the end of the last line";
    EXPECT_EQ(lines[0], QStringLiteral("id\ttwice"));
    EXPECT_EQ(lines[2000], QStringLiteral("2000\t4000"));
    EXPECT_EQ(lines[2001], QString());
    // The copy reads the missing rows into the grid itself, which grows from 500 to 2000.
    EXPECT_EQ(grid->RowCount(), 2000);
    EXPECT_EQ(grid->CurrentRow(), 123);
    EXPECT_EQ(grid->CurrentColumn(), 1);
    EXPECT_FALSE(form->Connection()->InTransaction()) << "the cursor ended with its last row";

    Run(form, QStringLiteral("select g as n from generate_series(1, 1200) g"));
    clickColumnTitle(grid, 0);
    form->CopyGridAction()->trigger();
    // The clipboard still holds the full copy from above, which starts with "id", so the old text
    // cannot end this wait early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardText().startsWith(QLatin1String("n\r\n")); }, 30000));
    // One line end for the label and one for each of the 1200 values.
    EXPECT_EQ(clipboardText().count(QStringLiteral("\r\n")), 1201);
    EXPECT_TRUE(clipboardText().endsWith(QLatin1String("\r\n1200\r\n")));
}

TEST_F(SqlWindowTest, AColumnSelectionDoesNotSurviveANewQuery)
{
    TSqlForm* form = NewForm();
    TPanDBGrid* grid = form->Grid();
    Run(form, QStringLiteral("select 1 as a, 2 as b, 3 as c"));
    // Column 2 is chosen because the next result has a single column: a selection left over would
    // point past its end.
    clickColumnTitle(grid, 2);
    ASSERT_EQ(grid->SelectOptions().Mode(), TGridSelectMode::Column);
    ASSERT_TRUE(grid->SelectOptions().IsColumnPainted(2));

    Run(form, QStringLiteral("select 'x' as only"));
    EXPECT_EQ(grid->SelectOptions().Mode(), TGridSelectMode::None);
    // -1 stands for no column.
    EXPECT_EQ(grid->SelectOptions().Col(), -1);
    EXPECT_FALSE(grid->SelectOptions().IsColumnPainted(2));
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    form->CopyGridAction()->trigger();
    EXPECT_EQ(clipboardText(), QStringLiteral("kept"));
}

TEST_F(SqlWindowTest, ResultColumnsAreNarrowedTo200Pixels)
{
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select repeat('w', 300) as wide, 1 as narrow"));
    ASSERT_TRUE(form->GridShown());
    QHeaderView* h = form->Grid()->horizontalHeader();
    EXPECT_EQ(h->sectionSize(0), TSqlForm::MaxColumnWidth);
    // The limit is a cap and not a fixed width: a short column stays below it.
    EXPECT_LT(h->sectionSize(1), TSqlForm::MaxColumnWidth);
}

// A cell of megabytes shows its start and an ellipsis (it is never laid out whole), while a
// copy and the editor take the whole value.
TEST_F(SqlWindowTest, LongValuesShowTheirStartAndCopyWhole)
{
    TSqlForm* form = NewForm();
    TPanDBGrid* grid = form->Grid();
    // The first two values are longer than the shown limit and the third is shorter, so both the
    // cut and the uncut path are taken.
    Run(form, QStringLiteral("select repeat('x', 10000000) as big, repeat('é', 400) as accents, 'short' as s"));
    ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
    const QAbstractItemModel* m = grid->model();
    const QString shown = m->index(0, 0).data().toString();
    // The one extra character is the ellipsis.
    EXPECT_EQ(shown.size(), TSqlQueryModel::MaxShownChars + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    // The limit counts characters and not bytes: "é" takes two bytes in UTF-8, yet as many of them
    // are shown as of a plain letter.
    EXPECT_EQ(m->index(0, 1).data().toString(), QString(TSqlQueryModel::MaxShownChars, QChar(0xe9)) + QChar(0x2026));
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("short"));
    // The edit role gives the uncut value, while the display role above gives the shortened one.
    EXPECT_EQ(m->index(0, 0).data(Qt::EditRole).toString().size(), 10000000);
    // Paints the huge cell at once, so that drawing it is part of the test.
    grid->viewport()->repaint();
    clickCell(grid, 0, 0);
    form->CopyGridAction()->trigger();
    EXPECT_EQ(clipboardText().size(), 10000000);
}

// The width a cell needs to show a text whole: the text as the grid's font measures it and
// the margin the style keeps on either side.
static int wholeWidth(const QTableView* grid, const QString& text)
{
    // The margin is added on both sides: with a style metric of 2 the text gets 2 * (2 + 1) = 6
    // pixels more.
    return grid->fontMetrics().horizontalAdvance(text) +
           2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
}

// Text is not cut where there is room: a column of text widens to the longer values of the
// rows that arrive after its first ones, up to the limit every column of text keeps.
TEST_F(SqlWindowTest, TextColumnsWidenAsRowsArriveUpToTheLimit)
{
    TSqlForm* form = NewForm();
    TPanDBGrid* grid = form->Grid();
    // The first 500 rows hold an empty body and a single "w". Bodies begin at row 600 and the 300
    // letters at row 2400, so both columns can widen only from rows fetched later.
    Run(form, QStringLiteral("select 'row number ' || g as label, case when g < 600 then '' else 'body text ' || g end as body, "
                             "case when g < 2400 then 'w' else repeat('w', 300) end as wide "
                             "from generate_series(1, 2500) g"));
    ASSERT_EQ(grid->RowCount(), 500);
    EXPECT_LT(grid->columnWidth(1), wholeWidth(grid, QStringLiteral("body text 600"))) << "the first rows hold no body";
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    // Rows count from 0, so 2499 is the last of 2500. Reaching it means the rest has been read,
    // and only then are the widths compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->CurrentRow() == 2499; }, 30000));
    EXPECT_GE(grid->columnWidth(0), wholeWidth(grid, QStringLiteral("row number 2500")));
    EXPECT_GE(grid->columnWidth(1), wholeWidth(grid, QStringLiteral("body text 2500")));
    EXPECT_EQ(grid->columnWidth(2), TSqlForm::MaxColumnWidth) << "no wider than the limit";
}

// Numbers are never cut short: their column widens to the widest value as rows arrive, and
// Ctrl+End reads the rest and goes to the last row, as the navigator's last button does.
TEST_F(SqlWindowTest, NumberColumnsWidenAsRowsArriveAndCtrlEndGoesToTheLastRow)
{
    TSqlForm* form = NewForm();
    TPanDBGrid* grid = form->Grid();
    // From row 2000 on the number is multiplied as bigint, since 2000 * 1000000000 does not fit a
    // 32-bit integer. The first fetch therefore sees at most three digits and the last row has
    // thirteen.
    Run(form, QStringLiteral("select case when g < 2000 then g else g::bigint * 1000000000 end as id, 'x' as t "
                             "from generate_series(1, 2500) g"));
    ASSERT_EQ(grid->RowCount(), 500);
    // Taken while only the first 500 rows are there, to compare with the width after the long
    // numbers arrive.
    const int before = grid->columnWidth(0);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(3, 0));
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->CurrentRow() == 2499; }, 30000));
    EXPECT_EQ(grid->RowCount(), 2500);
    // A plain QTableView also jumps to the last column on Ctrl+End, which would be 1 here; this
    // grid keeps the current column.
    EXPECT_EQ(grid->CurrentColumn(), 0);
    const QModelIndex last = grid->model()->index(2499, 0);
    EXPECT_EQ(last.data().toString(), QStringLiteral("2500000000000"));
    EXPECT_GT(grid->columnWidth(0), before);
    EXPECT_GE(grid->columnWidth(0), grid->sizeHintForIndex(last).width()) << "the whole number fits";

    // The navigator's last button does the same.
    Run(form, QStringLiteral("select g from generate_series(1, 1300) g"));
    // The action is found by its object name, so renaming it makes findChild return null and this
    // line crash.
    form->findChild<QAction*>(QStringLiteral("nbLast"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->CurrentRow() == 1299; }, 30000));
}
