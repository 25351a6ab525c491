/*
 * Lays the user's edits over the rows of a source query model without writing to that model. A
 * shown row is an entry with its own id, the source row behind it and the values that replace the
 * source's; reads try the entry first and the source second. An edit goes into the entry for
 * display and into the cached updates, by id, for posting, and the first one snapshots the entries
 * so that cancelling can restore them. BeginPost freezes editing until EndPost, which either keeps
 * the changes or makes the shown values the new baseline.
 */
#include "ui/sql/USqlEditModel.h"

#include "ui/sql/USqlQueryModel.h"

#include <QBrush>
#include <QColor>

namespace {
const QColor kChanged(0xff, 0xf4, 0xc2);   // a value not posted yet
const QColor kInserted(0xe2, 0xf5, 0xe0);  // a new row not posted yet
}  // namespace

TSqlEditModel::TSqlEditModel(TSqlQueryModel* source, QObject* parent) : QAbstractTableModel(parent), m_source(source)
{
    // The source has its new rows by the time this runs. The old target described the old result,
    // so Rebuild drops it and the owner has to call SetTarget again.
    connect(m_source, &QAbstractItemModel::modelReset, this, [this] {
        beginResetModel();
        Rebuild();
        endResetModel();
        emit ChangesChanged();
    });
    connect(m_source, &TSqlQueryModel::FetchEnded, this, &TSqlEditModel::FetchEnded);
    connect(m_source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    SourceRowsInserted(first, last);
            });
    // Rows the source held before the connections above were made raise no signal, so they are
    // taken here.
    Rebuild();
}

TSqlEditModel::~TSqlEditModel() = default;

void TSqlEditModel::Rebuild()
{
    m_entries.clear();
    m_beforeChanges.reset();
    m_posted.clear();
    m_cache.SetTarget(TUpdateTarget());
    const int n = m_source->rowCount();
    m_entries.reserve(size_t(n));
    // m_nextId runs on across results, so an id is not used twice: if a result's three rows got 0
    // to 2, the next result starts at 3 or later.
    for (int r = 0; r < n; ++r)
        m_entries.push_back(Entry{m_nextId++, r, {}});
}

void TSqlEditModel::SourceRowsInserted(int first, int last)
{
    // Rows fetched later go after every row shown (new rows included).
    const int at = rowCount();
    // first and last count source rows, at counts shown rows. With 100 source rows and 2 inserted
    // ones shown, a batch of 100 to 149 is announced as rows 102 to 151.
    beginInsertRows(QModelIndex(), at, at + (last - first));
    for (int r = first; r <= last; ++r) {
        const Entry e{m_nextId++, r, {}};
        m_entries.push_back(e);
        // The snapshot takes the fetched row too; without this CancelChanges would lose the rows
        // read since the first edit.
        if (m_beforeChanges)
            m_beforeChanges->push_back(e);
    }
    endInsertRows();
}

void TSqlEditModel::KeepRowsBeforeChange()
{
    // Must run before m_entries is touched. A later edit keeps the first snapshot, since a new one
    // would already hold the earlier edits.
    if (!m_beforeChanges)
        m_beforeChanges = m_entries;
}

bool TSqlEditModel::CancelChanges()
{
    if (m_posting || m_cache.IsEmpty() || !m_beforeChanges)
        return false;
    beginResetModel();
    m_entries = std::move(*m_beforeChanges);
    m_beforeChanges.reset();
    m_cache.Clear();
    // Deleted rows come back with the values they were last posted with.
    m_posted.clear();
    // The snapshot is older than the edits being dropped, so the values found in it are posted
    // ones and can refill m_posted as they are.
    for (const Entry& e : m_entries)
        if (!e.values.isEmpty())
            m_posted.insert(e.id, e.values);
    endResetModel();
    emit ChangesChanged();
    return true;
}

void TSqlEditModel::SetTarget(const TUpdateTarget& target)
{
    // What flags() answers depends on the target, so the views have to read the cells again.
    beginResetModel();
    m_cache.SetTarget(target);
    endResetModel();
    emit ChangesChanged();
}

TSqlEditModel::TValue TSqlEditModel::Value(const Entry& entry, int col) const
{
    // A key that is present wins even when it holds no value, because that is a cell set to NULL.
    // A missing key is what leads on to the source.
    const auto it = entry.values.constFind(col);
    if (it != entry.values.constEnd())
        return *it;
    if (entry.source < 0 || m_source->IsNull(entry.source, col))
        return TValue();
    return m_source->Text(entry.source, col);
}

// Builds the row as last posted: the posted value, else the source's, else NULL. Edits not posted
// are left out, so a cell read as 'a' and edited to 'b' still gives 'a' here.
TCachedUpdates::TRow TSqlEditModel::PostedRow(const Entry& entry) const
{
    const QHash<int, TValue> posted = m_posted.value(entry.id);
    TCachedUpdates::TRow row;
    for (int c = 0; c < columnCount(); ++c) {
        const auto it = posted.constFind(c);
        if (it != posted.constEnd())
            row << *it;
        else if (entry.source >= 0 && !m_source->IsNull(entry.source, c))
            row << TValue(m_source->Text(entry.source, c));
        else
            row << TValue();
    }
    return row;
}

bool TSqlEditModel::EmptyIsText(int col) const
{
    switch (m_source->FieldTypeOid(col)) {
    case pgoid::Text:
    case pgoid::Varchar:
    case pgoid::Bpchar:
    case pgoid::Name:
    case pgoid::Char:
        return true;
    default:
        return false;
    }
}

QString TSqlEditModel::Text(int row, int col) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    return Value(m_entries[size_t(row)], col).value_or(QString());
}

bool TSqlEditModel::IsNull(int row, int col) const
{
    if (row < 0 || row >= rowCount())
        return true;
    return !Value(m_entries[size_t(row)], col).has_value();
}

bool TSqlEditModel::IsInserted(int row) const
{
    return row >= 0 && row < rowCount() && m_cache.IsInserted(m_entries[size_t(row)].id);
}

bool TSqlEditModel::IsPending(int row, int col) const
{
    return row >= 0 && row < rowCount() && m_cache.IsPending(m_entries[size_t(row)].id, col);
}

bool TSqlEditModel::CanEdit(int row, int col) const
{
    return !m_posting && row >= 0 && row < rowCount() && m_cache.Target().FieldEditable(col);
}

bool TSqlEditModel::SetText(int row, int col, const QString& text)
{
    if (!CanEdit(row, col))
        return false;
    TValue value = text;
    // Clearing 'abc' in a varchar column gives '', clearing 42 in an integer column gives NULL,
    // and leaving an empty editor over a NULL cell keeps NULL, which SetValue then sees as no
    // change.
    if (text.isEmpty() && (IsNull(row, col) || !EmptyIsText(col)))
        value = TValue();
    return SetValue(row, col, value);
}

bool TSqlEditModel::SetNull(int row, int col)
{
    return CanEdit(row, col) && SetValue(row, col, TValue());
}

bool TSqlEditModel::SetValue(int row, int col, const TValue& value)
{
    Entry& e = m_entries[size_t(row)];
    // NULL and '' differ in this comparison, so SetNull on an empty text is a change, while typing
    // the same text again records nothing.
    if (value == Value(e, col))
        return false;
    KeepRowsBeforeChange();
    // The cache gets the posted row rather than the shown one, so a second edit of the row still
    // hands over the values from before the first.
    m_cache.RecordEdit(e.id, PostedRow(e), col, value);
    e.values.insert(col, value);
    const QModelIndex first = index(row, 0), last = index(row, columnCount() - 1);
    emit dataChanged(first, last);
    emit ChangesChanged();
    return true;
}

int TSqlEditModel::InsertRow(int row)
{
    if (!Editable() || m_posting)
        return -1;
    row = std::clamp(row, 0, rowCount());
    KeepRowsBeforeChange();
    beginInsertRows(QModelIndex(), row, row);
    // With source -1 and no values, the row reads as NULL in each column until it is edited.
    Entry e{m_nextId++, -1, {}};
    m_cache.RecordInsert(e.id, columnCount());
    m_entries.insert(m_entries.begin() + row, e);
    endInsertRows();
    emit ChangesChanged();
    return row;
}

bool TSqlEditModel::DeleteRow(int row)
{
    if (!Editable() || m_posting || row < 0 || row >= rowCount())
        return false;
    KeepRowsBeforeChange();
    // A reference into m_entries: it ends with the erase below, so the id is used before that.
    // PostedRow also has to run before m_posted forgets the row.
    const Entry& e = m_entries[size_t(row)];
    m_cache.RecordDelete(e.id, PostedRow(e));
    beginRemoveRows(QModelIndex(), row, row);
    m_posted.remove(e.id);
    m_entries.erase(m_entries.begin() + row);
    endRemoveRows();
    emit ChangesChanged();
    return true;
}

const TCachedUpdates& TSqlEditModel::BeginPost()
{
    m_posting = true;
    // This is the live cache, not a copy. While m_posting is set, CanEdit, InsertRow, DeleteRow
    // and CancelChanges refuse, which keeps it still for the reader.
    return m_cache;
}

void TSqlEditModel::EndPost(bool ok, const QHash<int, TCachedUpdates::TRow>& stored)
{
    m_posting = false;
    // A failed post leaves both the cache and the snapshot, so the user can correct and post again
    // or still cancel.
    if (!ok)
        return;
    m_cache.Clear();
    m_beforeChanges.reset();
    // What is shown is now what the database holds: written rows as the database stored them.
    for (Entry& e : m_entries) {
        // Stored rows are found by entry id. If 007 was typed and the stored row says 7, the cell
        // shows 7 from here on.
        const auto it = stored.constFind(e.id);
        if (it != stored.constEnd()) {
            for (int c = 0; c < it->size(); ++c)
                if (m_cache.Target().FieldEditable(c))
                    e.values.insert(c, (*it)[c]);
        }
        // Rows without a stored counterpart get a new baseline as well, so PostedRow gives their
        // written values at the next edit.
        if (!e.values.isEmpty())
            m_posted.insert(e.id, e.values);
    }
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit ChangesChanged();
}

int TSqlEditModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int TSqlEditModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source->columnCount();
}

QVariant TSqlEditModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row(), col = index.column();
    const Entry& entry = m_entries[size_t(row)];
    switch (role) {
    case Qt::DisplayRole:
        // A cell without a value of its own takes the source's display text; a replaced one is
        // shortened here.
        if (entry.source >= 0 && !entry.values.contains(col))
            return m_source->ShownText(entry.source, col);
        return TSqlQueryModel::Shortened(Text(row, col));
    case Qt::EditRole:
        return Text(row, col);
    case TSqlQueryModel::NullRole:
        return IsNull(row, col);
    case Qt::BackgroundRole:
        if (IsInserted(row))
            return QBrush(kInserted);
        if (IsPending(row, col))
            return QBrush(kChanged);
        return {};
    default: {
        // Alignment and the rest as the source gives them for its column.
        const int source = entry.source;
        // A new row has no source row, so it borrows the answer of source row 0 for the same
        // column.
        return m_source->data(m_source->index(source >= 0 ? source : 0, col), role);
    }
    }
}

bool TSqlEditModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return SetText(index.row(), index.column(), value.toString());
}

Qt::ItemFlags TSqlEditModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && CanEdit(index.row(), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TSqlEditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal)
        return m_source->headerData(section, orientation, role);
    // Numbers follow the shown position, as inserted and deleted rows shift it away from the
    // source's row numbers.
    if (role == Qt::DisplayRole)
        return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TSqlEditModel::canFetchMore(const QModelIndex& parent) const
{
    return m_source->canFetchMore(parent);
}

void TSqlEditModel::fetchMore(const QModelIndex& parent)
{
    // The rows come back through the source's rowsInserted signal and SourceRowsInserted, not from
    // this call.
    m_source->fetchMore(parent);
}

void TSqlEditModel::FetchAllRows()
{
    m_source->FetchAllRows();
}

QString TSqlEditModel::FetchError() const
{
    return m_source->FetchError();
}
