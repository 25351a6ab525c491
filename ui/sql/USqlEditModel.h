#pragma once
// The SQL window's grid model: the rows of a TSqlQueryModel (read as the view scrolls) with
// the user's edits over them. Cells the user changes, rows inserted and rows deleted stay in
// a TCachedUpdates until Post writes them back in one transaction (see UCachedUpdates.h);
// until then the grid shows them (changed cells and new rows on a tinted background) and the
// database does not. A failed Post keeps every change for correction; a successful one keeps
// the shown values as the rows' new values.
//
// A result is editable only when SetTarget got an editable target (one table with its whole
// primary key in the result); otherwise every cell is read-only and ReadOnlyReason() says
// why. Cells of expressions stay read-only in an editable result.
//
// Typed text becomes the cell's value as it stands; an empty text is NULL, except in a
// character column (text, varchar, char, name), where it is the empty text. A NULL cell left
// empty stays NULL; SetNull makes any editable cell NULL. Cells show as the source shows
// them (long values cut short, NULL by TSqlQueryModel::NullRole); edits take whole values.
//
// Posting runs on another thread (TSqlRun::Post): between BeginPost and EndPost the changes
// are only read, and every edit is refused.
//
// CancelChanges throws away the changes not posted: the rows are again as last posted (or
// as read), deleted rows come back and inserted ones go. A new result of the source (its
// modelReset) drops every row and change.
#include "dataaccess/db/UCachedUpdates.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

class TSqlQueryModel;

class TSqlEditModel : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(QString fetchError READ FetchError)
public:
    explicit TSqlEditModel(TSqlQueryModel* source, QObject* parent = nullptr);
    ~TSqlEditModel() override;

    TSqlQueryModel* Source() const { return m_source; }
    // After each new result: whether and where its rows can be written back.
    void SetTarget(const TUpdateTarget& target);
    const TUpdateTarget& Target() const { return m_cache.Target(); }
    bool Editable() const { return m_cache.Target().Editable(); }
    QString ReadOnlyReason() const { return m_cache.Target().ReadOnlyReason; }

    // The shown value ('' for NULL) and whether it is NULL.
    QString Text(int row, int col) const;
    bool IsNull(int row, int col) const;
    bool IsInserted(int row) const;
    bool IsPending(int row, int col) const;

    // The user's edits; false (nothing changed) on a read-only result or cell, or while a
    // post runs.
    bool SetText(int row, int col, const QString& text);
    bool SetNull(int row, int col);
    bool CanEdit(int row, int col) const;
    // A new empty row at `row` (0 .. rowCount); its index, -1 when read-only.
    int InsertRow(int row);
    bool DeleteRow(int row);

    bool HasChanges() const { return !m_cache.IsEmpty(); }
    // The rows as last posted again; false when there is nothing to throw away or a post runs.
    bool CancelChanges();
    int ChangeCount() const { return m_cache.Count(); }
    // The changes to write, frozen until EndPost; EndPost with the values the database
    // stored for new rows empties them (ok), else keeps them for correction.
    const TCachedUpdates& BeginPost();
    void EndPost(bool ok, const QHash<int, TCachedUpdates::TRow>& stored);
    bool Posting() const { return m_posting; }

    // Asks the source for every row not read yet; why the source's reading ended early.
    Q_INVOKABLE void FetchAllRows();
    QString FetchError() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The count of changes not posted changed.
    void ChangesChanged();
    // A fetch the source was asked for ended.
    void FetchEnded();

private:
    using TValue = TCachedUpdates::TValue;
    struct Entry {
        int id = 0;
        int source = -1;              // the source row; -1 for a row inserted here
        QHash<int, TValue> values;    // values over the source's (edited, or set in a new row)
    };
    TValue Value(const Entry& entry, int col) const;
    TCachedUpdates::TRow PostedRow(const Entry& entry) const;
    bool EmptyIsText(int col) const;
    bool SetValue(int row, int col, const TValue& value);
    void Rebuild();
    void SourceRowsInserted(int first, int last);
    // Keeps the rows as they are before the first change after a post (or a new result).
    void KeepRowsBeforeChange();

    TSqlQueryModel* m_source;
    TCachedUpdates m_cache;
    std::vector<Entry> m_entries;
    // The rows as last posted, kept only while there are changes not posted.
    std::optional<std::vector<Entry>> m_beforeChanges;
    // The values as last posted, per row id (the source's values until a post).
    QHash<int, QHash<int, TValue>> m_posted;
    int m_nextId = 0;
    bool m_posting = false;
};
