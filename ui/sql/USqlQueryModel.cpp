#include "ui/sql/USqlQueryModel.h"

#include "platform/Exceptions.h"
#include "platform/UniQuery.h"

#include <limits>

namespace {

bool isNumeric(TFieldType t)
{
    switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftLargeint:
    case ftAutoInc:
    case ftLongWord:
    case ftShortint:
    case ftByte:
    case ftExtended:
    case ftSingle:
        return true;
    default:
        return false;
    }
}

}  // namespace

TSqlQueryModel::TSqlQueryModel(QObject* parent) : QAbstractTableModel(parent)
{
}

TSqlQueryModel::~TSqlQueryModel() = default;

void TSqlQueryModel::SetQuery(TUniQuery* query)
{
    beginResetModel();
    m_query = query;
    m_names.clear();
    m_types.clear();
    m_rows = 0;
    m_fetchError.clear();
    if (m_query && m_query->Active()) {
        for (int i = 0; i < m_query->FieldCount(); ++i) {
            m_names << m_query->Fields(i).Name();
            m_types << m_query->Fields(i).DataType();
        }
        m_rows = int(qMin<qint64>(m_query->FetchedCount(), std::numeric_limits<int>::max()));
    } else {
        m_query = nullptr;
    }
    endResetModel();
}

void TSqlQueryModel::Clear()
{
    SetQuery(nullptr);
}

TFieldType TSqlQueryModel::FieldType(int col) const
{
    return col >= 0 && col < m_types.size() ? m_types[col] : ftUnknown;
}

QString TSqlQueryModel::Text(int row, int col) const
{
    if (!m_query || row < 0 || row >= m_rows || col < 0 || col >= m_names.size())
        return QString();
    const char* p = m_query->ValuePtrAt(row, col);
    return p ? QString::fromUtf8(p, m_query->ValueLengthAt(row, col)) : QString();
}

bool TSqlQueryModel::IsNull(int row, int col) const
{
    if (!m_query || row < 0 || row >= m_rows || col < 0 || col >= m_names.size())
        return true;
    return m_query->ValueIsNullAt(row, col);
}

bool TSqlQueryModel::AllFetched() const
{
    return !m_query || !m_fetchError.isEmpty() || m_query->AllFetched();
}

bool TSqlQueryModel::fetchBatch()
{
    if (AllFetched())
        return false;
    int got = 0;
    try {
        got = m_query->FetchMore();
    } catch (const Exception& e) {
        m_fetchError = e.message();
        emit FetchFailed(m_fetchError);
        return false;
    }
    const qint64 total = m_query->FetchedCount();
    const int rows = int(qMin<qint64>(total, std::numeric_limits<int>::max()));
    if (got > 0 && rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    return true;
}

bool TSqlQueryModel::FetchAll()
{
    while (!AllFetched())
        if (!fetchBatch())
            break;
    return m_fetchError.isEmpty();
}

int TSqlQueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TSqlQueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant TSqlQueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return Text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return isNumeric(FieldType(index.column())) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                                    : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant TSqlQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_names.size() ? QVariant(m_names[section]) : QVariant();
    return section + 1;
}

bool TSqlQueryModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !AllFetched();
}

void TSqlQueryModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        fetchBatch();
}
