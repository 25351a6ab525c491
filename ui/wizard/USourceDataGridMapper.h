#pragma once
// Shows a source's column names and sample rows in a plain grid (a QTableWidget): Fill lays
// the grid out by LayoutSourceDataGrid (engine/wizard/USourceDataGrid.h; widths counted in
// the grid font's point size per character), writes the names into row 0, the row numbers
// 1, 2, ... into column 0 and the sample values into the cells, none of them editable. What
// the grid held before is cleared. Grid and SourceOptions belong to others; Fill needs both.
#include "platform/Object.h"

class QTableWidget;
class TSourceOptions;

class TSourceDataGridMapper : public TObject {
    MORVANE_OBJECT(TSourceDataGridMapper)
public:
    void Fill();

    QTableWidget* Grid = nullptr;
    TSourceOptions* SourceOptions = nullptr;
};
