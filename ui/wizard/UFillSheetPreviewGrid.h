#pragma once
// Fills the preview grid of the Excel source page from the open reader: the column names as
// the grid's column titles, the rows' numbers as its row titles, at most maxRows rows of the
// texts the cells display, and the column widths of ReadSheetPreviewGrid
// (engine/excelsource/USheetPreview.h), counted in the grid font's point size per character.
// The reader stays open, moved past the rows shown. Raises what the reader raises.
class QTableWidget;
class TDataReader;

void FillSheetPreviewGrid(QTableWidget* grid, TDataReader& reader, int maxRows);
// Empties the grid: no rows, no columns.
void ClearSheetPreviewGrid(QTableWidget* grid);
