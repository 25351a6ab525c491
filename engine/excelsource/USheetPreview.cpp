/*
 * Fills the preview grid in two passes over an open reader. The columns give the names and
 * starting widths, then the rows add their texts and widen those same widths, so the column pass
 * has to come first.
 */
#include "engine/excelsource/USheetPreview.h"

#include "dataaccess/io/UDataReader.h"

#include <algorithm>

namespace {

int widthOf(const QString& text, int charWidth)
{
    // The product is taken in 64 bits, so a very long text cannot overflow before the cap applies:
    // 30 characters at 9 give 270, returned as 200.
    return std::min<qint64>(TSheetPreviewGrid::MaxColumnWidth, qint64(charWidth) * text.size());
}

}  // namespace

TSheetPreviewGrid ReadSheetPreviewGrid(TDataReader& reader, int maxRows, int charWidth)
{
    TSheetPreviewGrid grid;
    const int columns = reader.GetColumnCount();
    // A negative total counts as no rows.
    const int rows = std::min(maxRows, std::max(0, reader.GetTotalRows()));
    const bool header = reader.GetHeader();
    for (int i = 0; i < columns; ++i) {
        const QString name = header ? reader.GetColumnName(i) : QString();
        grid.ColumnNames.append(name);
        grid.ColumnWidths.append(name.isEmpty() ? TSheetPreviewGrid::DefaultColumnWidth : widthOf(name, charWidth));
    }
    for (int r = 0; r < rows && reader.HasNext(); ++r) {
        QStringList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            row.append(reader.GetValue(i));
            grid.ColumnWidths[i] = std::max(grid.ColumnWidths[i], widthOf(row.last(), charWidth));
        }
        grid.Rows.append(row);
        reader.Next();
    }
    return grid;
}
