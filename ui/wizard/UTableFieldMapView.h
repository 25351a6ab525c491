#pragma once
// The column map view of a table destination: the base view (UFieldMapView.h) and two events
// for its controller. FieldChosen(row) follows a field the user picked in the "Table Field"
// column (before OnChange); CellSelected(sender, column, row) follows the grid's current cell,
// also when the program moves it. Neither fires while the view's events are off, and a field
// the program writes into the model never counts as chosen.
#include "ui/wizard/UFieldMapView.h"

#include <functional>

class TTableFieldMapView : public TFieldMapView {
    MORVANE_OBJECT(TTableFieldMapView)
public:
    explicit TTableFieldMapView(TFieldMapUIPackage* package);

    std::function<void(int row)> FieldChosen;
    std::function<void(QObject* sender, int column, int row)> CellSelected;

protected:
    void CellEdited(int row, int column) override;
};
