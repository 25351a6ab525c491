#pragma once
// What the summary page's preview shows above and beside the source's sample rows, without a
// widget. The grid's column 0 holds the row numbers (1, 2, ...), column c + 1 source column c;
// row 0 the destination field each column goes to, rows 1.. the sample rows.
//
// Header(n, fields, selection), one text per source column:
// | fields against source columns | header of source column c                                |
// |-------------------------------|----------------------------------------------------------|
// | as many                       | fields[c] (the column map keeps every column in order)    |
// | another non-zero count        | the field at c's place in the selection, '' when c is not |
// |                               | selected                                                  |
// | none, or no source columns    | no header: an empty list, the grid keeps what it shows    |
//
// Hidden(c, selection): a source column outside the selection is not shown (width 0); so is
// every column of an empty selection (the column map stores its selection before the preview
// is asked).
#include <QString>
#include <QStringList>

namespace PreviewLayout {

// Columns wider than this are cut to it.
constexpr int MaxColumnWidth = 200;

QStringList Header(int sourceColumns, const QStringList& fields, const QStringList& selection);
bool Hidden(int column, const QStringList& selection);
// The width a column takes to show a text that needs `wanted` pixels: never narrower than it
// is, never wider than MaxColumnWidth.
int FittedWidth(int current, int wanted);

}  // namespace PreviewLayout
