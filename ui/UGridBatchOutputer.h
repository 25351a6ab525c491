#pragma once
// The results of a run over several items in an item grid, one row per item: its status
// word, record count and destination in the columns given. The status cells are coloured:
// red "Failed", purple "Partly", green "Success", olive for anything else (also empty).
//
// | executor call    | the grid                                                             |
// |------------------|----------------------------------------------------------------------|
// | SelectItem(name) | the row whose item cell is the name (else the first equal ignoring   |
// |                  | case; else the row stays)                                            |
// | SetStatus        | its status cell                                                      |
// | SetRecordCount   | its record-count cell                                                |
// | SetDestName      | its destination cell (a destination column below 0: none)            |
// | Clear            | every status and record-count cell emptied                           |
//
// The grid belongs to the page; the outputer only points at it and touches nothing once it is
// gone.
#include "engine/convert/UBatchOutputer.h"
#include "ui/wizard/UItemMapColumnConfig.h"

#include <QColor>
#include <QPointer>

class QTableWidget;

class TGridBatchOutputer : public TBatchOutputer {
    MORVANE_OBJECT(TGridBatchOutputer)
public:
    explicit TGridBatchOutputer(const TItemMapColumnConfig& columns) : m_columns(columns) {}

    void SetGrid(QTableWidget* grid);

    void SelectItem(const QString& itemName) override;
    void SetStatus(const QString& statusWord) override;
    void SetRecordCount(int count) override;
    void SetDestName(const QString& text) override;
    void Clear() override;
    void SetItemCount(int) override {}
    void Finish(qint64) override {}
    void Message(const QString&) override {}

    int CurrentRow() const { return m_row; }
    static QColor StatusColor(const QString& statusWord);

private:
    void SetCell(int column, const QString& text);
    void Colour();

    TItemMapColumnConfig m_columns;
    QPointer<QTableWidget> m_grid;
    int m_row = -1;
};
