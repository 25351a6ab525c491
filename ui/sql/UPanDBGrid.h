#pragma once
// The result grid of the SQL window: a table view with row numbers in its row header and a
// selection of four kinds, each of which copies to the clipboard as text (fields separated
// by a tab, lines ended by CR LF, values as the cells show them, NULL as nothing):
//
// | user action                      | mode   | copy gives                                   |
// |----------------------------------|--------|----------------------------------------------|
// | click on a column title          | Column | the title, then every row's value of it      |
// | click on a row number            | Row    | the current row's values, no line end        |
// | click on a cell                  | Cell   | the value of the current row in that column  |
// | click on the top-left corner     | All    | the titles, then every row                   |
//
// A selected column (every column under All) is painted blue; a selected row is shown as a
// whole-row selection. Nothing is copied while nothing is selected or the result has no rows.
// Copies take whole values (the edit role), never the shortened text a cell shows. A column
// or full copy first reads the rows the model has not read yet, and the current row stays
// where it was. SetModel (a new result) clears the selection, so a copy never takes a column
// of an earlier result. Ctrl+C copies the selection, Ctrl+A selects everything, Ctrl+V asks
// the owner to paste (PasteRequested); the slots copy(), paste() and selectAll() do the same
// for the main window's edit keys. Ctrl+End and GoToLastRow go to the last row after reading
// the rest, as the navigator's last button does.
//
// Cells that hold NULL (the model's TSqlQueryModel::NullRole) show a grey "NULL". FitColumns
// sizes the columns of a new result to its first rows, those of text at most the width it is
// given; as more rows arrive, columns of numbers (right-aligned) widen to their widest value,
// so a number is never cut short, and columns of text to theirs up to that width.
//
// Row header: the number of each row, on the button colour, in a header whose width is
// (digits of the highest row number drawn) x (font size in points) + 11 pixels, 30 at the
// start of each result and never shrinking within it; the current row carries a small arrow
// at its right edge.
//
// Works on any table model that can fetch more (canFetchMore/fetchMore). A model whose rows
// arrive later, as the SQL window's do, offers the invokable FetchAllRows(), the signal
// FetchEnded() and the property "fetchError" ('' while its reading did not fail); the grid
// then waits for the rows before it copies or moves. Object name of the corner button:
// "qt_table_corner"-like QAbstractButton child (found with findChild<QAbstractButton*>()).
#include <QHash>
#include <QHeaderView>
#include <QTableView>

#include <functional>

class TPanDBGrid;

enum class TGridSelectMode { None = 0, Column = 1, Row = 2, Cell = 3, All = 4 };

// The selection of a TPanDBGrid and its four copies.
class TDBGridSelectOptions {
public:
    explicit TDBGridSelectOptions(TPanDBGrid* grid = nullptr) : m_grid(grid) {}

    void SetGrid(TPanDBGrid* grid) { m_grid = grid; }
    TGridSelectMode Mode() const { return m_mode; }
    // The selected column, -1 when none.
    int Col() const { return m_col; }
    // The selected row: the record number (1-based) under Row, the row index (0-based)
    // under Cell, -1 otherwise.
    int Row() const { return m_row; }

    // Whether the column is painted as selected (the selected column, or every column under All).
    bool IsColumnPainted(int col) const;

    // Nothing selected, nothing painted.
    void Clear();
    void SelectColumn(int index);
    void SelectRow(int recNo);
    void SelectCell(int col, int row);
    // A second call changes nothing.
    void SelectAll();

    // The copy of the current mode; nothing for None.
    void Copy();
    void CopyColumn();
    void CopyRow();
    void CopyCell();
    void CopyAll();

private:
    QString ColumnText() const;
    QString RowText() const;
    QString CellText() const;
    QString AllText() const;
    void PutOnClipboard(const QString& text) const;
    void Repaint() const;

    TPanDBGrid* m_grid;
    TGridSelectMode m_mode = TGridSelectMode::None;
    int m_col = -1;
    int m_row = -1;
};

// The row header: row numbers and the width rule above.
class TRowNumberHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int InitialWidth = 30;
    explicit TRowNumberHeader(TPanDBGrid* grid);

    int IndicatorWidth() const { return m_width; }
    // The width wanted for a row number in the grid's font.
    int WidthFor(qint64 recNo) const;
    // Grows to the width for the row number (never shrinks).
    void NoteRowDrawn(qint64 recNo);
    // Back to the initial width (a new result).
    void Reset();

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TPanDBGrid* m_grid;
    int m_width = InitialWidth;
};

class TPanDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TPanDBGrid(QWidget* parent = nullptr);
    ~TPanDBGrid() override;

    // A new result: the selection is cleared and the current row is the first.
    void setModel(QAbstractItemModel* model) override;

    TDBGridSelectOptions& SelectOptions() { return m_select; }
    const TDBGridSelectOptions& SelectOptions() const { return m_select; }
    // Copies the current selection to the clipboard.
    void Copy();

    TRowNumberHeader* RowHeader() const { return m_rowHeader; }
    int IndicatorWidth() const;
    // 0-based row of the current cell, -1 when there is none.
    int CurrentRow() const;
    int CurrentColumn() const;
    // Rows of the model now.
    int RowCount() const;
    // Reads every row the model can still read, keeping the current row, then calls `then`
    // (at once when every row is read; never when the reading fails or is stopped).
    void FetchAll(std::function<void()> then = {});
    // The last row, in the current column, once every row is read.
    void GoToLastRow();
    // Columns to their contents, those of text at most maxWidth wide.
    void FitColumns(int maxWidth);
    // Whole-row selection on (Row mode) or off.
    void SetRowSelect(bool on);

public slots:
    void copy() { Copy(); }
    void paste() { emit PasteRequested(); }
    void selectAll() override;

signals:
    void PasteRequested();

private slots:
    void FetchEnded();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CornerClicked();
    void FitRowHeight();
    void RowsArrived(int first, int last);
    bool IsNumberColumn(int col) const;

    TDBGridSelectOptions m_select;
    TRowNumberHeader* m_rowHeader;
    QList<QMetaObject::Connection> m_modelConnections;
    // What waits for every row to be read.
    std::function<void()> m_afterFetchAll;
    bool m_waitingForRows = false;
    // Per column, the longest text measured so far.
    QHash<int, int> m_longestTexts;
    // The widest a column of text grows (FitColumns); 0: text columns keep their width.
    int m_maxTextWidth = 0;
};
