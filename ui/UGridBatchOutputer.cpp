/*
 * Writes the results of a run into table rows through a current row, m_row, which SelectItem moves
 * and SetCell writes to. An item must be selected before its values are set: SetGrid leaves m_row
 * at -1, and SetCell drops writes then. SetStatus and Clear end in Colour, which derives the
 * colours afresh from the texts in the status column.
 */
#include "ui/UGridBatchOutputer.h"

#include <QTableWidget>

void TGridBatchOutputer::SetGrid(QTableWidget* grid)
{
    m_grid = grid;
    m_row = -1;
    Colour();
}

QColor TGridBatchOutputer::StatusColor(const QString& statusWord)
{
    if (statusWord == QLatin1String("Failed"))
        return Qt::red;
    if (statusWord == QLatin1String("Partly"))
        return QColor(128, 0, 128);
    if (statusWord == QLatin1String("Success"))
        return QColor(0, 128, 0);
    return QColor(128, 128, 0);
}

void TGridBatchOutputer::SelectItem(const QString& itemName)
{
    if (!m_grid)
        return;
    const auto text = [this](int r) {
        const QTableWidgetItem* item = m_grid->item(r, m_columns.ItemName);
        return item ? item->text() : QString();
    };
    // Exact names are tried over the whole grid first: with rows "Orders" and "orders", the name
    // "orders" selects row 1, not row 0.
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (text(r) == itemName) {
            m_row = r;
            return;
        }
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (text(r).compare(itemName, Qt::CaseInsensitive) == 0) {
            m_row = r;
            return;
        }
}

void TGridBatchOutputer::SetCell(int column, const QString& text)
{
    // The row is checked at each write because the grid may have lost rows since it was selected.
    if (!m_grid || m_row < 0 || m_row >= m_grid->rowCount() || column < 0 || column >= m_grid->columnCount())
        return;
    QTableWidgetItem* item = m_grid->item(m_row, column);
    if (!item) {
        item = new QTableWidgetItem;
        // The table takes ownership of the item.
        m_grid->setItem(m_row, column, item);
    }
    item->setText(text);
}

void TGridBatchOutputer::SetStatus(const QString& statusWord)
{
    SetCell(m_columns.Status, statusWord);
    Colour();
}

void TGridBatchOutputer::SetRecordCount(int count)
{
    SetCell(m_columns.RecordCount, QString::number(count));
}

void TGridBatchOutputer::SetDestName(const QString& text)
{
    if (m_columns.Destination >= 0)
        SetCell(m_columns.Destination, text);
}

void TGridBatchOutputer::Clear()
{
    if (!m_grid)
        return;
    const int keep = m_row;
    // SetCell writes to m_row, so the loop borrows it as its counter and puts the selected row
    // back afterwards.
    for (m_row = 0; m_row < m_grid->rowCount(); ++m_row) {
        SetCell(m_columns.Status, QString());
        SetCell(m_columns.RecordCount, QString());
    }
    m_row = keep;
    Colour();
}

void TGridBatchOutputer::Colour()
{
    if (!m_grid || m_columns.Status < 0 || m_columns.Status >= m_grid->columnCount())
        return;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QTableWidgetItem* item = m_grid->item(r, m_columns.Status);
        if (!item) {
            item = new QTableWidgetItem;
            m_grid->setItem(r, m_columns.Status, item);
        }
        item->setForeground(StatusColor(item->text()));
    }
}
