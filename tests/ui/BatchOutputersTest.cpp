// The two batch outputers of a run over several workbooks, each on its own controls: the
// item grid's cells and colours, and the folder convert page's progress counted in files.
#include "ui/UGridBatchOutputer.h"
#include "ui/UProgressBatchOutputer.h"

#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>

#include <gtest/gtest.h>

// The cases share one outputer and run in order, since the last one depends on the row the third
// left selected.
TEST(GridBatchOutputer, EachItemFindsItsRowAndTheStatusCellsAreColoured)
{
    QTableWidget grid(3, 4);
    const QStringList items = {"a.xlsx", "B.xlsx", "c.xlsx"};
    for (int r = 0; r < 3; ++r)
        grid.setItem(r, 0, new QTableWidgetItem(items[r]));
    // The checks below show the column order: item name in 0, status in 1, record count in 2,
    // destination in 3.
    TGridBatchOutputer out(TItemMapColumnConfig{0, 1, 2, 3});
    out.SetGrid(&grid);
    // Only column 0 has items so far, and colour() dereferences the status item without a null
    // check, so Clear has to create those cells before the first colour check.
    out.Clear();
    // A cell without an item reads as an empty string, so the checks after the second Clear hold
    // whether a cell was blanked or has no item.
    const auto cell = [&](int r, int c) { return grid.item(r, c) ? grid.item(r, c)->text() : QString(); };
    const auto colour = [&](int r) { return grid.item(r, 1)->foreground().color(); };
    EXPECT_EQ(colour(0), QColor(128, 128, 0)) << "olive while empty";

    const struct {
        const char* item;
        const char* status;
        int row;  // the row that takes it
        QColor colour;
        const char* trap;
    } cases[] = {
        {"a.xlsx", "Success", 0, QColor(0, 128, 0), "exact name"},
        {"b.xlsx", "Partly", 1, QColor(128, 0, 128), "a name found ignoring case"},
        {"c.xlsx", "Failed", 2, QColor(Qt::red), "failed"},
        {"z.xlsx", "Stopped", 2, QColor(128, 128, 0), "an unknown name keeps the row; any other word olive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        // Selecting comes first because the three setters name no row and write to the current
        // one. For z.xlsx nothing matches, so row 2 stays current and its "Failed" turns into
        // "Stopped".
        out.SelectItem(QLatin1String(c.item));
        out.SetStatus(QLatin1String(c.status));
        out.SetRecordCount(7);
        out.SetDestName(QStringLiteral("public.orders"));
        EXPECT_EQ(out.CurrentRow(), c.row);
        EXPECT_EQ(cell(c.row, 1), QLatin1String(c.status));
        EXPECT_EQ(cell(c.row, 2), QStringLiteral("7"));
        EXPECT_EQ(cell(c.row, 3), QStringLiteral("public.orders"));
        EXPECT_EQ(colour(c.row), c.colour);
    }
    // The cases have filled all three rows by now, so each has a status and a count to lose and a
    // destination to keep.
    out.Clear();
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(cell(r, 1), QString());
        EXPECT_EQ(cell(r, 2), QString());
        EXPECT_EQ(cell(r, 3), QStringLiteral("public.orders")) << "the destination stays";
        EXPECT_EQ(colour(r), QColor(128, 128, 0));
    }
}

TEST(ProgressBatchOutputer, CountsTheFilesAsTheOutputDoesAndEndsWithTheTotalRecords)
{
    QProgressBar bar;
    QLabel message, notify, percent;
    TProgressBatchOutputer out;
    out.SetControls(&bar, &message, &notify, &percent, QStringLiteral("files"));
    out.Clear();
    // Four are announced but three are run, which gives the 75 % checked after the loop.
    out.SetItemCount(4);
    const struct {
        const char* status;
        // "Partly" adds to the failed count, so the third item moves it from 1 to 2 while
        // succeeded stays at 1.
        const char* counts;  // the message's start after the item
    } items[] = {{"Success", "1 of 4 files: 1 succeeded, 0 failed (partly)"},
                 {"Failed", "2 of 4 files: 1 succeeded, 1 failed (partly)"},
                 {"Partly", "3 of 4 files: 1 succeeded, 2 failed (partly)"}};
    int done = 0;
    for (const auto& i : items) {
        out.SelectItem(QStringLiteral("x.xlsx"));
        out.SetStatus(QLatin1String(i.status));
        // A failed workbook reports no record count here, so the bar has to advance without that
        // call.
        if (QLatin1String(i.status) != QLatin1String("Failed"))
            out.SetRecordCount(5);
        out.SetDestName(QStringLiteral("public.orders"));
        EXPECT_EQ(bar.value(), ++done) << "every workbook done moves the bar: " << i.status;
        // Only the start is compared, because the elapsed time comes from the real run.
        EXPECT_TRUE(message.toolTip().startsWith(QLatin1String(i.counts) + QStringLiteral("    Elapsed: ")))
            << message.toolTip().toStdString();
        EXPECT_TRUE(message.toolTip().contains(QStringLiteral("    Remaining: "))) << message.toolTip().toStdString();
    }
    EXPECT_EQ(bar.maximum(), 4);
    EXPECT_EQ(percent.text(), QStringLiteral("75 %"));
    // Stopped before the fourth: nothing remains, the counts stay those of the output.
    out.Finish(10);
    EXPECT_TRUE(message.toolTip().startsWith(QStringLiteral("3 of 4 files: 1 succeeded, 2 failed (partly)    Elapsed: ")))
        << message.toolTip().toStdString();
    // The total is the 10 handed to Finish, which matches the two items that reported 5 records
    // each.
    EXPECT_TRUE(message.toolTip().endsWith(QStringLiteral("    Total Records: 10"))) << message.toolTip().toStdString();
    EXPECT_FALSE(message.toolTip().contains(QStringLiteral("Remaining"))) << message.toolTip().toStdString();
    out.Message(QStringLiteral("1 file moved back"));
    EXPECT_EQ(notify.text(), QStringLiteral("1 file moved back"));
}
