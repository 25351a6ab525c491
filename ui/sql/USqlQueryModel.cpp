/*
 * Keeps one query result for a view and lets it grow batch by batch. The model reads nothing
 * itself: it emits MoreRowsWanted, and the owner answers with AddRows for the rows and EndFetch
 * once the request is over. m_count is the row count the view knows, and the cell methods check
 * against it, so a stored row stays hidden until its insertion is announced. SetResult starts
 * everything afresh, including the fetch state and its error.
 */
#include "ui/sql/USqlQueryModel.h"

#include "dataaccess/db/UDBUtil.h"

#include <limits>

namespace {

// Qt counts rows in int, so a larger total is capped at 2147483647 instead of wrapping to a
// negative number.
int clampRows(qint64 n)
{
    return int(qMin<qint64>(n, std::numeric_limits<int>::max()));
}

}  // namespace

TSqlQueryModel::TSqlQueryModel(QObject* parent) : QAbstractTableModel(parent)
{
}

TSqlQueryModel::~TSqlQueryModel() = default;

void TSqlQueryModel::SetResult(const std::vector<TUniFieldInfo>& fields, const TUniRowBatchPtr& first,
                               bool allFetched)
{
    beginResetModel();
    m_fields = fields;
    m_rows.Clear();
    if (first)
        m_rows.Append(first);
    m_count = clampRows(m_rows.RowCount());
    m_allFetched = allFetched;
    m_fetching = false;
    m_fetchError.clear();
    endResetModel();
}

void TSqlQueryModel::Clear()
{
    // Without fields HasResult is false, which also makes AddRows drop a batch that arrives late.
    SetResult({}, nullptr, true);
}

void TSqlQueryModel::AddRows(const TUniRowBatchPtr& batch, bool allFetched)
{
    if (!HasResult())
        return;
    m_rows.Append(batch);
    // Set before the insertion is announced, so a view that calls canFetchMore in response gets
    // the new answer.
    m_allFetched = allFetched;
    const int rows = clampRows(m_rows.RowCount());
    // An empty batch must not get here, as beginInsertRows needs a last row not before the first.
    // With 500 rows shown and 500 added, rows 500 to 999 are announced.
    if (rows > m_count) {
        beginInsertRows(QModelIndex(), m_count, rows - 1);
        m_count = rows;
        endInsertRows();
    }
}

void TSqlQueryModel::EndFetch(const QString& error)
{
    // Cleared before the signal, so that a listener can ask for more rows at once.
    m_fetching = false;
    if (!error.isEmpty() && HasResult())
        m_fetchError = error;
    emit FetchEnded();
}

QStringList TSqlQueryModel::FieldNames() const
{
    QStringList names;
    for (const TUniFieldInfo& f : m_fields)
        names << f.Name;
    return names;
}

TFieldType TSqlQueryModel::FieldType(int col) const
{
    return col >= 0 && col < FieldCount() ? m_fields[size_t(col)].DataType() : ftUnknown;
}

unsigned TSqlQueryModel::FieldTypeOid(int col) const
{
    return col >= 0 && col < FieldCount() ? m_fields[size_t(col)].TypeOid : 0;
}

bool TSqlQueryModel::IsNumeric(int col) const
{
    return IsNumericFieldType(FieldType(col));
}

QString TSqlQueryModel::Text(int row, int col) const
{
    // A cell out of range and a NULL both give an empty text; IsNull is also true for both.
    if (row < 0 || row >= m_count || col < 0 || col >= FieldCount())
        return QString();
    const char* p = m_rows.Value(row, col);
    return p ? QString::fromUtf8(p, m_rows.Length(row, col)) : QString();
}

QString TSqlQueryModel::ShownText(int row, int col, int maxChars) const
{
    if (row < 0 || row >= m_count || col < 0 || col >= FieldCount())
        return QString();
    const char* p = m_rows.Value(row, col);
    if (!p)
        return QString();
    // Only the start of a long value is decoded (UTF-8 takes at most 4 bytes a character),
    // cut where a character begins.
    qsizetype length = m_rows.Length(row, col);
    // For 300 characters this is 1204 bytes; a value up to that size is decoded whole.
    const qsizetype most = qsizetype(maxChars) * 4 + 4;
    const bool cut = length > most;
    if (cut) {
        length = most;
        // Bytes of the form 10xxxxxx continue a character. Stepping back to a byte that starts one
        // keeps the cut from splitting it; p[length] is still inside the value, which is longer
        // than the cut.
        while (length > 0 && (uchar(p[length]) & 0xC0) == 0x80)
            --length;
    }
    QString text = QString::fromUtf8(p, length);
    if (cut && text.size() <= maxChars)
        text += QChar(0x2026);
    return Shortened(std::move(text), maxChars);
}

QString TSqlQueryModel::Shortened(QString text, int maxChars)
{
    if (text.size() <= maxChars)
        return text;
    // If the last unit kept would be the first half of a surrogate pair, it goes too: 299 units
    // stay instead of 300. The ellipsis comes on top of the limit.
    text.truncate(maxChars > 0 && text[maxChars - 1].isHighSurrogate() ? maxChars - 1 : maxChars);
    return text + QChar(0x2026);
}

bool TSqlQueryModel::IsNull(int row, int col) const
{
    if (row < 0 || row >= m_count || col < 0 || col >= FieldCount())
        return true;
    return m_rows.IsNull(row, col);
}

bool TSqlQueryModel::AllFetched() const
{
    // A failed fetch counts as the end, or the view would go on asking as it scrolls.
    return !HasResult() || m_allFetched || !m_fetchError.isEmpty();
}

void TSqlQueryModel::FetchAllRows()
{
    if (!AllFetched() && !m_fetching)
        emit MoreRowsWanted(true);
}

int TSqlQueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int TSqlQueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FieldCount();
}

QVariant TSqlQueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ShownText(index.row(), index.column());
    case Qt::EditRole:
        return Text(index.row(), index.column());
    case NullRole:
        return IsNull(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return IsNumeric(index.column()) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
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
        return section >= 0 && section < FieldCount() ? QVariant(m_fields[size_t(section)].Name) : QVariant();
    return section + 1;
}

bool TSqlQueryModel::canFetchMore(const QModelIndex& parent) const
{
    // True even while a fetch runs; fetchMore ignores the repeated calls.
    return !parent.isValid() && !AllFetched();
}

void TSqlQueryModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid() && !AllFetched() && !m_fetching)
        emit MoreRowsWanted(false);
}
