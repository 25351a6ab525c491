/*
 * Shows a column map as an editable grid and writes the edits back to it, one map row to a grid
 * row. Single cells change through setData, which announces the cell, while Change hands the whole
 * map to a callback inside a model reset, for edits that may alter the number of rows. The Include
 * column works by check state and the rest by text; flags and setData agree that the file column
 * cannot be edited.
 */
#include "ui/wizard/UColumnMapModel.h"

TColumnMapModel::TColumnMapModel(QObject* parent) : QAbstractTableModel(parent) {}

void TColumnMapModel::Change(const std::function<void(TColumnMap&)>& change)
{
    beginResetModel();
    // The destructor ends the reset even when the callback throws; otherwise views would be left
    // waiting in an unfinished reset.
    struct TEnd {
        TColumnMapModel* m;
        ~TEnd() { m->endResetModel(); }
    } end{this};
    change(m_map);
}

int TColumnMapModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_map.RowCount();
}

int TColumnMapModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TColumnMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case clmInclude:
        return QStringLiteral("Include");
    case clmFileData:
        return QStringLiteral("File Column");
    case clmFieldName:
        return QStringLiteral("Table Field");
    case clmDataFormat:
        return QStringLiteral("Date/Number Format");
    case clmNullIf:
        return QStringLiteral("NULLIF");
    default:
        return {};
    }
}

QVariant TColumnMapModel::data(const QModelIndex& index, int role) const
{
    // An index kept from before the map shrank may point past its end, so the row is checked
    // before Row is called.
    if (!index.isValid() || index.row() >= m_map.RowCount())
        return {};
    const TColumnMapRow& row = m_map.Row(index.row());
    if (index.column() == clmInclude)
        return role == Qt::CheckStateRole ? QVariant(row.Included ? Qt::Checked : Qt::Unchecked) : QVariant();
    // ItemsRole returns the list of choices for a cell, not its value: the map's fields or the
    // known formats, and nothing for other columns.
    if (role == ItemsRole) {
        if (index.column() == clmFieldName)
            return m_map.FieldList();
        if (index.column() == clmDataFormat)
            return m_formats;
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case clmFileData:
        return row.Column;
    case clmFieldName:
        return row.Field;
    case clmDataFormat:
        return row.Format;
    case clmNullIf:
        return row.NullIf;
    default:
        return {};
    }
}

Qt::ItemFlags TColumnMapModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (index.column()) {
    case clmInclude:
        return base | Qt::ItemIsUserCheckable;
    case clmFileData:
        return base;
    default:
        return base | Qt::ItemIsEditable;
    }
}

bool TColumnMapModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_map.RowCount())
        return false;
    const int r = index.row();
    switch (index.column()) {
    case clmInclude:
        if (role != Qt::CheckStateRole)
            return false;
        // A partial check counts as not included, since only Qt::Checked compares equal.
        m_map.SetIncluded(r, value.toInt() == Qt::Checked);
        break;
    case clmFieldName:
        if (role != Qt::EditRole)
            return false;
        m_map.SetField(r, value.toString());
        break;
    case clmDataFormat:
        if (role != Qt::EditRole)
            return false;
        m_map.SetFormat(r, value.toString());
        break;
    case clmNullIf:
        if (role != Qt::EditRole)
            return false;
        m_map.SetNullIf(r, value.toString());
        break;
    // Refuses the file column and unknown columns, so no change is announced for them.
    default:
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

void TColumnMapModel::SetCell(int row, Column column, const QString& text)
{
    // Going through setData keeps the checks and the signal. Its result is dropped: a row out of
    // range gives an invalid index and changes nothing, and clmInclude is refused because it takes
    // only the check state role.
    setData(index(row, column), text, Qt::EditRole);
}
