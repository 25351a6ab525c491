/*
 * Serves one part of a shared table design to Qt views: reads go straight to the design, and edits
 * are written to it and then announced through the model's signals. InsertRow and RemoveRow wrap
 * their change in the begin and end calls Qt requires, so views can follow the rows; a design
 * changed by other means needs Reload. The methods data, setData and flags all split on IsFlag, so
 * a flag column deals only in check states and the other columns in text.
 */
#include "ui/sql/UTableDesignModel.h"

TTableDesignModel::TTableDesignModel(TTableDesign& design, TTableDesign::Part part, const QStringList& headers,
                                     QObject* parent)
    : QAbstractTableModel(parent), m_design(design), m_part(part), m_headers(headers)
{
}

void TTableDesignModel::Reload()
{
    // The design has already changed by now; the empty reset makes views drop their indexes and
    // read everything again.
    beginResetModel();
    endResetModel();
}

int TTableDesignModel::InsertRow(int at)
{
    // The position is clamped and the row really used is returned: with 3 rows, 10 appends at 3
    // and -1 inserts at 0.
    at = qBound(0, at, m_design.RowCount(m_part));
    beginInsertRows(QModelIndex(), at, at);
    m_design.InsertRow(m_part, at);
    endInsertRows();
    return at;
}

void TTableDesignModel::RemoveRow(int row)
{
    // Rows outside the design, such as the -1 of an invalid index, must stop before
    // beginRemoveRows, which needs an existing row.
    if (row < 0 || row >= m_design.RowCount(m_part))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_design.RemoveRow(m_part, row);
    endRemoveRows();
}

int TTableDesignModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_design.RowCount(m_part);
}

int TTableDesignModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TTableDesign::FieldCount(m_part);
}

QVariant TTableDesignModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const bool flag = TTableDesign::IsFlag(m_part, index.column());
    if (flag)
        return role == Qt::CheckStateRole ? QVariant(m_design.Flag(index.row(), index.column()) ? Qt::Checked : Qt::Unchecked)
                                          : QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_design.Text(m_part, index.row(), index.column());
    if (role == Qt::ToolTipRole) {
        // Long types, defaults and definitions read whole in the tip.
        const QString text = m_design.Text(m_part, index.row(), index.column());
        // A text of 16 characters gets no tip, one of 17 does.
        return text.size() > 16 ? QVariant(text) : QVariant();
    }
    return QVariant();
}

bool TTableDesignModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || m_readOnly)
        return false;
    const int row = index.row();
    if (TTableDesign::IsFlag(m_part, index.column())) {
        if (role != Qt::CheckStateRole)
            return false;
        // Only Qt::Checked sets the flag; a partial check clears it like an unchecked box.
        m_design.SetFlag(row, index.column(), value.toInt() == Qt::Checked);
        // The rules may change the row's other flags too.
        emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    m_design.SetText(m_part, row, index.column(), value.toString());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TTableDesignModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_readOnly)
        return f;
    return f | (TTableDesign::IsFlag(m_part, index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant TTableDesignModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // QStringList::value gives an empty title, not a failure, for a section past the list.
    if (orientation == Qt::Horizontal)
        return m_headers.value(section);
    return section + 1;
}
