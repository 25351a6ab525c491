#pragma once
// The view of the column map: the grid grdFields over a TColumnMapModel (UColumnMapModel.h)
// that the view puts on it, and the buttons Select All / Select None, which tick or clear
// every row's Include box. What the grid shows is the map (Map(), Model()); the view only
// presents it:
//
// - "Table Field" is chosen from a drop-down list of the table's fields (and an empty entry
//   that takes the field away); "Date/Number Format" from the format list, or typed.
// - Every edit the user commits (a cell, an Include box) goes through CellEdited (FieldChosen
//   in the table's view) and raises OnChange; what the program writes into the model does not.
// - Validate: the map's problem (TColumnMap::Problem) in a message box, the grid focused on
//   the row it names; true when there is none.
// - SetFormatList: an empty list hides the format column, whose width then goes half to
//   "File Column" and half to "Table Field"; a list shows it again.
// - "File Column" and "Table Field" widen to show each name whole (and their titles), up to
//   PreviewLayout::MaxColumnWidth, whenever the map changes; they never get narrower than
//   their widths above. NULLIF takes what is left, and the grid scrolls sideways past it.
#include "ui/wizard/UColumnMapModel.h"
#include "ui/wizard/UDataConvertView.h"

#include <QPointer>

class QPushButton;
class QTableView;
class TFieldMapUIPackage;

class TFieldMapView : public TDataConvertView {
    MORVANE_OBJECT(TFieldMapView)
public:
    // Widths of the columns while all are shown (NULLIF takes what is left).
    static constexpr int ColumnWidths[TColumnMapModel::ColumnCount] = {58, 100, 108, 130, 60};

    explicit TFieldMapView(TFieldMapUIPackage* package);

    TColumnMapModel* Model() const { return m_model; }
    const TColumnMap& Map() const { return m_model->Map(); }
    QTableView* Grid() const;

    void SetFormatList(const QStringList& formats);
    bool FormatColumnShown() const;
    void SetAllIncluded(bool included);
    // The row the grid's current cell is in (-1: none).
    int SelectedRow() const;
    // Focuses the grid and makes the row current and visible (-1: the grid alone).
    void FocusRow(int row);
    bool Validate() override;

protected:
    // A cell the user committed: OnChange.
    virtual void CellEdited(int row, int column);

private:
    void ShowColumns(bool formatShown);
    // The width of a column before its names are measured.
    int BaseWidth(int column, bool formatShown) const;
    void FitNameColumns();

    QPointer<QTableView> m_grid;
    QPointer<TColumnMapModel> m_model;
};
