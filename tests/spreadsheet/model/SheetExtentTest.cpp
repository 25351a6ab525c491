// A sheet's extent is the last row and column that hold a value, in both file formats: the
// declared dimension is a hint, and a styled empty cell or a column style holds no value.
#include "spreadsheet/model/UXLSCellRef.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "support/TestWorkbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testbook::Cell;

QString extentOf(const TXLSWorksheet& ws)
{
    if (ws.GetLastRow() < 0)
        return QStringLiteral("none");
    return AreaRefText(ws.GetFirstCol(), ws.GetFirstRow(), ws.GetLastCol(), ws.GetLastRow());
}

// rows x cols of numbers from the top-left cell given (0-based), in a grid of `height` rows.
std::vector<std::vector<Cell>> grid(int top, int left, int rows, int cols)
{
    std::vector<std::vector<Cell>> g(size_t(top + rows));
    for (int r = top; r < top + rows; ++r) {
        g[size_t(r)].resize(size_t(left + cols));
        for (int c = left; c < left + cols; ++c)
            g[size_t(r)][size_t(c)] = Cell::Number(r * 100 + c);
    }
    return g;
}

// A styled empty cell at (row, col), the grid grown for it.
void blankAt(std::vector<std::vector<Cell>>& g, int row, int col)
{
    if (g.size() <= size_t(row))
        g.resize(size_t(row) + 1);
    if (g[size_t(row)].size() <= size_t(col))
        g[size_t(row)].resize(size_t(col) + 1);
    g[size_t(row)][size_t(col)] = Cell::Blank();
}

}  // namespace

TEST(SheetExtent, CellsThatHoldAValueDecide)
{
    struct Case {
        const char* trap;
        testbook::Sheet sheet;
        const char* extent;
    };
    std::vector<Case> cases;
    {
        // The shape a real workbook had: the whole sheet declared and styled, 11 x 2 of values.
        testbook::Sheet s{QStringLiteral("S"), grid(0, 0, 2, 11)};
        blankAt(s.rows, 0, 11);
        blankAt(s.rows, 1, 40);
        blankAt(s.rows, 9, 3);
        s.declaredRows = 1048576, s.declaredCols = 16384, s.styledColumnsFrom = 12;
        cases.push_back({"declared whole, styled columns and empty cells past the values", s, "A1:K2"});
    }
    {
        testbook::Sheet s{QStringLiteral("S"), grid(0, 0, 3, 4)};
        s.declaredRows = 1, s.declaredCols = 1;
        cases.push_back({"declared smaller than the cells: the cells win", s, "A1:D3"});
    }
    {
        testbook::Sheet s{QStringLiteral("S"), grid(2, 1, 2, 2)};
        blankAt(s.rows, 0, 0);
        blankAt(s.rows, 1, 5);
        cases.push_back({"styled empty cells before and beside the values", s, "B3:C4"});
    }
    {
        testbook::Sheet s{QStringLiteral("S"), {}};
        blankAt(s.rows, 0, 0);
        blankAt(s.rows, 4, 7);
        cases.push_back({"styled empty cells alone: no extent", s, "none"});
    }
    {
        testbook::Sheet s{QStringLiteral("S"), grid(0, 0, 1, 2)};
        s.rows.push_back({Cell::Text(QStringLiteral(" ")), Cell::TextFormula(QStringLiteral(" "))});
        cases.push_back({"a text of blanks and a formula's cached text hold values", s, "A1:B2"});
    }
    QTemporaryDir dir;
    for (const Case& c : cases) {
        for (const bool xls : {false, true}) {
            testbook::Sheet sheet = c.sheet;
            if (xls && sheet.declaredRows > 65536) {
                // The .xls sheet's own whole: 65,536 rows of 256 columns.
                sheet.declaredRows = 65536;
                sheet.declaredCols = 256;
                for (auto& row : sheet.rows)
                    if (row.size() > 256)
                        row.resize(256);
            }
            const QString path = dir.filePath(xls ? QStringLiteral("s.xls") : QStringLiteral("s.xlsx"));
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                const testbook::Book book{{sheet}};
                f.write(xls ? testbook::XlsFile(book) : testbook::XlsxFile(book));
            }
            TXLSDocument doc;
            doc.SetFilename(path);
            doc.Read();
            EXPECT_EQ(extentOf(*doc.GetItems(0)), QString::fromLatin1(c.extent)) << c.trap << (xls ? " (.xls)" : " (.xlsx)");
        }
    }
}
