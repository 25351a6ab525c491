#pragma once
// The preview of a table destination on the summary page (grdPreview): the source's sample
// rows (at most 10) under the destination fields they go to. Column 0 holds the row numbers,
// column c + 1 source column c; row 0 holds the destination names, rows 1.. the samples
// (engine/wizard/UPreviewLayout.h). Columns the column map leaves out are hidden; a column
// takes the width its texts need, at most 200 pixels.
//
//   SourceChanged    the rows anew (the names wait for the column map's next change)
//   FieldMapChanged  the names and the hidden columns from the saved column map
//   SelectColumn(c)  column c selected from the names to the last row and scrolled to the
//                    left edge when the grid is too narrow for all (1: the first source
//                    column; a column the grid lacks changes nothing)
//   load             rows, names, hidden columns
//
// No view: nothing on the preview is a user change. The package must be a
// TGridPreviewUIPackage ("Cast Error: ...").
#include "ui/wizard/UPreviewController.h"

#include <QFont>
#include <QPointer>

class QTableWidget;

class TGridPreviewController : public TPreviewController {
    MORVANE_OBJECT(TGridPreviewController)
public:
    void SelectColumn(int column) override;
    void SourceChanged() override;
    void FieldMapChanged() override;

    void FillRows();
    void FillHeader();
    void HideUnselectedColumns();
    QTableWidget* PreviewGrid() const;

protected:
    void CreateView() override;
    void DoLoadSessionOptions() override;

private:
    void ResetGrid();
    void SetCell(int row, int column, const QString& text);
    // Widens the column (up to the cap) to show the text in the font it is drawn in.
    void FitColumn(int column, const QString& text, const QFont& font);

    QPointer<QTableWidget> m_grid;
};
