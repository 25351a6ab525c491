// What the Excel source page shows of a sheet, read through the real reader from workbooks
// made by the test generator, and the sheet-name rule of a stored session.
#include "engine/excelsource/UDirectExcelReader.h"
#include "engine/excelsource/USheetPreview.h"
#include "support/TestEnv.h"
#include "support/TestWorkbook.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testbook::Cell;

// Sheet1: a header and 12 rows whose second "Note" is 60 characters long; Short: one narrow
// column, 2 rows.
QByteArray book(bool xls)
{
    // The header goes in first, so data row i of the loop lands at index i of the rows and carries
    // i in its first column.
    testbook::Sheet first{QStringLiteral("Sheet1"), {}};
    first.rows.push_back({Cell::Text(QStringLiteral("CustomerID")), Cell::Text(QStringLiteral("Note"))});
    // The second data row is the one past the width limit: 60 characters at 8 pixels would be 480,
    // while "ok" needs only 16.
    for (int i = 1; i <= 12; ++i)
        first.rows.push_back({Cell::Number(i), Cell::Text(i == 2 ? QString(60, QLatin1Char('x')) : QStringLiteral("ok"))});
    testbook::Sheet narrow{QStringLiteral("Short"), {{Cell::Text(QStringLiteral("a"))}, {Cell::Number(7)}}};
    const testbook::Book b{{first, narrow}};
    return xls ? testbook::XlsFile(b) : testbook::XlsxFile(b);
}

}  // namespace

TEST(SheetPreview, RowsNamesAndWidthsAsThePageShowsThem)
{
    struct Case {
        const char* trap;
        const char* sheet;
        bool header;
        int maxRows;
        QStringList names;
        int rows;
        QStringList firstRow;
        QList<int> widths;  // at 8 pixels a character
    };
    // Widths are characters times 8: "CustomerID" gives 80 and "Note" 32, and the long text is cut
    // from 480 to 200. With no rows asked the long text is not looked at, so "Note" stays at 32.
    const Case cases[] = {
        {"ten of twelve rows; a long text stops at 200; a name sets its column's width", "Sheet1", true, 10,
         {"CustomerID", "Note"}, 10, {"1", "ok"}, {80, 200}},
        {"without a header: empty names, the header row is data", "Sheet1", false, 10, {"", ""}, 10,
         {"CustomerID", "Note"}, {80, 200}},
        {"fewer rows than asked", "Short", true, 10, {"a"}, 1, {"7"}, {8}},
        {"an unnamed column keeps the grid's default width", "Short", false, 10, {""}, 2, {"a"},
         {TSheetPreviewGrid::DefaultColumnWidth}},
        {"no rows asked: names only", "Sheet1", true, 0, {"CustomerID", "Note"}, 0, {}, {80, 32}},
    };
    QTemporaryDir dir;
    // Both formats are held to the same expectations, so a difference between the .xls and .xlsx
    // readings shows up here.
    for (bool xls : {false, true}) {
        const QString file = testenv::writeFile(dir, xls ? QStringLiteral("b.xls") : QStringLiteral("b.xlsx"), book(xls));
        TDirectExcelReader reader;
        // One reader serves all cases of a format, so each case sets file, sheet and header anew
        // before Open.
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.trap) + (xls ? " (.xls)" : " (.xlsx)"));
            reader.SetFileName(file);
            reader.SetSheetName(QLatin1String(c.sheet));
            reader.SetHeader(c.header);
            reader.Open();
            const TSheetPreviewGrid grid = ReadSheetPreviewGrid(reader, c.maxRows, 8);
            // The grid is a value of its own and is still checked after the reader is closed.
            reader.Close();
            EXPECT_EQ(grid.ColumnNames, c.names);
            ASSERT_EQ(grid.Rows.size(), c.rows);
            // A case without rows has no first row to take; first() needs a list that is not
            // empty.
            if (c.rows)
                EXPECT_EQ(grid.Rows.first(), c.firstRow);
            EXPECT_EQ(grid.ColumnWidths, c.widths);
        }
    }
}
