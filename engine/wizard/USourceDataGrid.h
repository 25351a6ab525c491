#pragma once
// What the data grid of a generic source page shows of a source's sample, decided without a
// widget. Column 0 holds the row numbers, column c + 1 source column c; row 0 the column
// names, row r + 1 sample row r (cells a row lacks are empty, cells beyond the names are not
// shown).
//
// | LayoutSourceDataGrid | answer                                                          |
// |----------------------|-----------------------------------------------------------------|
// | Columns              | the names + 1; 2 when the source has no columns                 |
// | Rows                 | the sample rows + 1; 2 when it has none                         |
// | Widths[c]            | of grid column c + 1: the grid's own width, or pointSize × the  |
// |                      | length of the column's name when it has one; widened to         |
// |                      | pointSize × the length of a longer value; never above           |
// |                      | PreviewLayout::MaxColumnWidth (200), the name's width neither   |
#include <QList>
#include <QStringList>

struct TSourceDataGridLayout {
    int Columns = 2;
    int Rows = 2;
    QList<int> Widths;
};

TSourceDataGridLayout LayoutSourceDataGrid(const QStringList& names, const QList<QStringList>& rows, int pointSize,
                                           int defaultWidth);
