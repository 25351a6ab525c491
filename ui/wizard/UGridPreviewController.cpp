/*
 * Shows the source's sample rows in a grid whose own cells carry the titles: row 0 holds the
 * destination field names and column 0 the row numbers, so sample row r and source column c sit at
 * r + 1, c + 1. FillRows sets the grid's size and clears it, so it has to run before FillHeader
 * and HideUnselectedColumns, which only work within the columns it made.
 */
#include "ui/wizard/UGridPreviewController.h"

#include "engine/options/UDestOptions.h"
#include "engine/options/USourceOptions.h"
#include "engine/wizard/UPreviewLayout.h"
#include "ui/wizard/UGridPreviewUIPackage.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>

namespace {

// Pixels of a cell around its text.
constexpr int CellPadding = 12;

}  // namespace

QTableWidget* TGridPreviewController::PreviewGrid() const
{
    return m_grid;
}

void TGridPreviewController::CreateView()
{
    // Without a package m_grid stays null, which is why the methods that start a fill or a
    // selection test it.
    if (auto* package = PartAs<TGridPreviewUIPackage>(UIPackage()))
        m_grid = package->grdPreview;
}

void TGridPreviewController::DoLoadSessionOptions()
{
    FillRows();
    FillHeader();
    HideUnselectedColumns();
}

void TGridPreviewController::SourceChanged()
{
    // The refill also empties the title row and shows all columns again; FieldMapChanged puts
    // titles and hidden columns back.
    FillRows();
}

void TGridPreviewController::FieldMapChanged()
{
    FillHeader();
    HideUnselectedColumns();
}

void TGridPreviewController::SetCell(int row, int column, const QString& text)
{
    // An existing item is reused and only its text replaced, so its flags and font stay. The
    // caller makes sure that m_grid is set.
    auto* item = m_grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_grid->setItem(row, column, item);
    }
    item->setText(text);
}

void TGridPreviewController::FitColumn(int column, const QString& text, const QFont& font)
{
    if (column < 0 || column >= m_grid->columnCount())
        return;
    // The padding is added to the measured text: one 50 pixels wide asks for 62.
    const int wanted = QFontMetrics(font).horizontalAdvance(text) + CellPadding;
    m_grid->setColumnWidth(column, PreviewLayout::FittedWidth(m_grid->columnWidth(column), wanted));
}

void TGridPreviewController::ResetGrid()
{
    m_grid->clear();
    // The smallest grid is the title row and number column plus one empty row and column, shown
    // when there is no source or it has no columns.
    m_grid->setColumnCount(2);
    m_grid->setRowCount(2);
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnHidden(c, false);
    m_grid->setColumnWidth(1, 64);
}

void TGridPreviewController::FillRows()
{
    if (!m_grid)
        return;
    ResetGrid();
    TSourceOptions* source = SourceOptions();
    if (!source || source->ColumnNames.isEmpty())
        return;
    const int columns = int(source->ColumnNames.size());
    // One more than the source has, for the row numbers: 3 source columns make 4 grid columns,
    // with the data in 1 to 3.
    m_grid->setColumnCount(columns + 1);
    for (int c = 1; c <= columns; ++c) {
        m_grid->setColumnHidden(c, false);
        m_grid->setColumnWidth(c, 64);
    }
    const int rows = int(std::min<qsizetype>(source->SampleRows.size(), TSourceOptions::SampleRowCount));
    // With 5 sample rows the grid has 6 rows; with none it still has 2, so an empty row shows
    // below the titles.
    m_grid->setRowCount(std::max(rows + 1, 2));
    m_grid->setColumnWidth(0, 20);
    for (int r = 0; r < rows; ++r) {
        const QString number = QString::number(r + 1);
        SetCell(r + 1, 0, number);
        FitColumn(0, number, m_grid->font());
        const QStringList& values = source->SampleRows[r];
        for (int c = 0; c < columns; ++c) {
            // value() gives an empty string past the end of the list, so a row shorter than the
            // column names leaves blank cells.
            const QString value = values.value(c);
            SetCell(r + 1, c + 1, value);
            FitColumn(c + 1, value, m_grid->font());
        }
    }
}

void TGridPreviewController::FillHeader()
{
    if (!m_grid || !SourceOptions() || !DestOptions())
        return;
    const QStringList header = PreviewLayout::Header(int(SourceOptions()->ColumnNames.size()), DestOptions()->FieldNames,
                                                     SourceOptions()->SelectedColumns);
    QFont bold = m_grid->font();
    bold.setBold(true);
    // Stops at the grid's last column, since the title list may be longer than the grid when the
    // rows were not refilled since the source changed.
    for (int c = 0; c < header.size() && c + 1 < m_grid->columnCount(); ++c) {
        SetCell(0, c + 1, header[c]);
        // The item surely exists, as SetCell has just made or reused it.
        m_grid->item(0, c + 1)->setFont(bold);
        if (!header[c].isEmpty())
            FitColumn(c + 1, header[c], bold);  // measured as it is drawn
    }
}

void TGridPreviewController::HideUnselectedColumns()
{
    if (!m_grid || !SourceOptions())
        return;
    const int columns = int(SourceOptions()->ColumnNames.size());
    // Source column c is grid column c + 1, so the row numbers in column 0 are not touched.
    for (int c = 0; c < columns && c + 1 < m_grid->columnCount(); ++c)
        m_grid->setColumnHidden(c + 1, PreviewLayout::Hidden(c, SourceOptions()->SelectedColumns));
}

void TGridPreviewController::SelectColumn(int column)
{
    // The column is counted in the grid, not in the source: 0 is the row numbers and 1 the first
    // source column. One outside the grid is ignored and the selection stays.
    if (!m_grid || column < 0 || column >= m_grid->columnCount())
        return;
    m_grid->clearSelection();
    m_grid->setRangeSelected(QTableWidgetSelectionRange(0, column, m_grid->rowCount() - 1, column), true);
    const int total = m_grid->horizontalHeader()->length();
    if (total > m_grid->viewport()->width())
        m_grid->horizontalScrollBar()->setValue(m_grid->horizontalHeader()->sectionPosition(column));
}
