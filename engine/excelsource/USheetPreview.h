#pragma once
// What the Excel source page shows of a sheet, decided without a widget:
//
//   reader.Open();
//   TSheetPreviewGrid grid = ReadSheetPreviewGrid(reader, 10, fontPointSize);
//   reader.Close();
//
// The grid holds the reader's column names (empty texts when the reader has no header row),
// the displayed texts of its first rows (at most maxRows, fewer when the source has fewer),
// and a width per column in pixels: DefaultColumnWidth, or charWidth times the length of the
// column name, widened to charWidth times the length of the longest text shown, never above
// MaxColumnWidth. Reading moves the open reader past the rows shown; the caller opened it and
// closes it. Raises what the reader raises.
#include <QList>
#include <QStringList>

class TDataReader;

struct TSheetPreviewGrid {
    static constexpr int DefaultColumnWidth = 64;
    static constexpr int MaxColumnWidth = 200;

    QStringList ColumnNames;
    QList<QStringList> Rows;
    QList<int> ColumnWidths;
};

TSheetPreviewGrid ReadSheetPreviewGrid(TDataReader& reader, int maxRows, int charWidth);
