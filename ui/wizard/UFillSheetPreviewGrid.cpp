/*
 * Reads the whole preview from the reader first, then rebuilds the grid from that copy: counts,
 * titles, cells and last the widths.
 */
#include "ui/wizard/UFillSheetPreviewGrid.h"

#include "engine/excelsource/USheetPreview.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

void ClearSheetPreviewGrid(QTableWidget* grid)
{
    // clear() removes items and titles but keeps the row and column counts, so both are set to
    // zero as well.
    grid->clear();
    grid->setRowCount(0);
    grid->setColumnCount(0);
}

void FillSheetPreviewGrid(QTableWidget* grid, TDataReader& reader, int maxRows)
{
    // Qt reports a point size of -1 for a font set in pixels; 8 is used then, as the widths are
    // counted from this number.
    const int pointSize = grid->font().pointSize() > 0 ? grid->font().pointSize() : 8;
    // Read before the grid is cleared, so when the reader raises, the grid still shows its former
    // contents.
    const TSheetPreviewGrid preview = ReadSheetPreviewGrid(reader, maxRows, pointSize);
    ClearSheetPreviewGrid(grid);
    grid->setColumnCount(int(preview.ColumnNames.size()));
    grid->setRowCount(int(preview.Rows.size()));
    grid->setHorizontalHeaderLabels(preview.ColumnNames);
    for (int r = 0; r < preview.Rows.size(); ++r) {
        grid->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(r + 1)));
        for (int c = 0; c < preview.Rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(preview.Rows[r][c]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid->setItem(r, c, item);
        }
    }
    // A column is never narrower than its name needs in the header's own font and margins.
    for (int c = 0; c < preview.ColumnWidths.size(); ++c)
        grid->setColumnWidth(c, std::max(preview.ColumnWidths[c],
                                         std::min(grid->horizontalHeader()->sectionSizeHint(c),
                                                  int(TSheetPreviewGrid::MaxColumnWidth))));
}
