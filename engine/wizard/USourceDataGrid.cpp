/*
 * Sizes the sample grid in one pass over the names and one over the rows. Widths has one entry per
 * name and none for the row-number column, so entry c belongs to grid column c + 1.
 */
#include "engine/wizard/USourceDataGrid.h"

#include "engine/wizard/UPreviewLayout.h"

#include <algorithm>

namespace {

int textWidth(const QString& text, int pointSize)
{
    // Multiplied in 64 bits so that a very long text cannot overflow before the cap: 10 × 30
    // characters is 300, cut to 200.
    return int(std::min<qint64>(PreviewLayout::MaxColumnWidth, qint64(pointSize) * text.size()));
}

}  // namespace

TSourceDataGridLayout LayoutSourceDataGrid(const QStringList& names, const QList<QStringList>& rows, int pointSize,
                                           int defaultWidth)
{
    TSourceDataGridLayout layout;
    layout.Columns = names.isEmpty() ? 2 : int(names.size()) + 1;
    layout.Rows = rows.isEmpty() ? 2 : int(rows.size()) + 1;
    for (const QString& name : names)
        layout.Widths << (name.isEmpty() ? std::min(defaultWidth, PreviewLayout::MaxColumnWidth)
                                         : textWidth(name, pointSize));
    // Bounded by both lists, as a row may be shorter or longer than the names.
    for (const QStringList& row : rows)
        for (int c = 0; c < layout.Widths.size() && c < row.size(); ++c)
            layout.Widths[c] = PreviewLayout::FittedWidth(layout.Widths[c], textWidth(row[c], pointSize));
    return layout;
}
