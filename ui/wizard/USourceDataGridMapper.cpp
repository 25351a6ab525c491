/*
 * Copies a source's column names and sample rows into a table widget. Fill rebuilds the whole grid
 * on each call, and the names and samples sit one row and one column in, behind the headings.
 */
#include "ui/wizard/USourceDataGridMapper.h"

#include "engine/options/USourceOptions.h"
#include "engine/wizard/USourceDataGrid.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

void setCell(QTableWidget* grid, int row, int column, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Leaving out ItemIsEditable makes the cell read-only.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(row, column, item);
}

}  // namespace

void TSourceDataGridMapper::Fill()
{
    if (!Grid || !SourceOptions)
        return;
    const QStringList& names = SourceOptions->ColumnNames;
    const TSampleRows& rows = SourceOptions->SampleRows;
    // pointSize() is -1 for a font sized in pixels; 8 stands in then.
    const int pointSize = Grid->font().pointSize() > 0 ? Grid->font().pointSize() : 8;
    const TSourceDataGridLayout layout =
        LayoutSourceDataGrid(names, rows, pointSize, Grid->horizontalHeader()->defaultSectionSize());
    Grid->clearContents();
    Grid->setColumnCount(layout.Columns);
    Grid->setRowCount(layout.Rows);
    for (int c = 0; c < names.size(); ++c) {
        setCell(Grid, 0, c + 1, names[c]);
        Grid->setColumnWidth(c + 1, layout.Widths[c]);
    }
    for (int r = 0; r < rows.size(); ++r) {
        setCell(Grid, r + 1, 0, QString::number(r + 1));
        // Rows may differ in length from the names: with 3 names, a row of 2 leaves its last cell
        // empty and a row of 4 loses its fourth value.
        for (int c = 0; c < names.size() && c < rows[r].size(); ++c)
            setCell(Grid, r + 1, c + 1, rows[r][c]);
    }
}
