/*
 * Turns two happenings in the grid into controller callbacks: a move of the current cell and an
 * edit of the field column. Cell moves pass through a registered event, while edits arrive through
 * the CellEdited override.
 */
#include "ui/wizard/UTableFieldMapView.h"

#include "ui/UGuarded.h"

#include <QItemSelectionModel>
#include <QTableView>

TTableFieldMapView::TTableFieldMapView(TFieldMapUIPackage* package) : TFieldMapView(package)
{
    QTableView* grid = Grid();
    auto selected = RegisterEvent(grid, QStringLiteral("OnSelectCell"), {[this, grid](QObject*) {
                                      const QModelIndex cell = grid->currentIndex();
                                      // The current index is invalid when the grid has no current
                                      // cell, and then nothing is reported.
                                      if (CellSelected && cell.isValid())
                                          CellSelected(grid, cell.column(), cell.row());
                                  },
                                                                          {}});
    // The selection model is replaced with every model the grid gets; the view sets its one
    // model before this.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, grid,
                     guarded([selected](const QModelIndex&, const QModelIndex&) { selected(); }));
}

void TTableFieldMapView::CellEdited(int row, int column)
{
    if (column == TColumnMapModel::clmFieldName && FieldChosen)
        FieldChosen(row);
    // Runs after FieldChosen, so the base class handles the edit with the row's new format already
    // in the model.
    TFieldMapView::CellEdited(row, column);
}
