#pragma once
// The rows of a result as a Qt table model, as they arrive: SetResult shows the fields and
// the first rows, AddRows each batch read later (TSqlRun hands them over; the batches are
// shared, not copied). canFetchMore/fetchMore ask for the next batch through MoreRowsWanted,
// so a result of a million rows opens with its first batch and grows as the view scrolls;
// FetchAllRows asks for the rest. FetchEnded follows the end of every such request; a fetch
// that failed or was stopped ends the reading (FetchError says why) and the rows read so far
// stay.
//
// Columns are the result's fields, their header texts the field names (the labels copies
// use). Values are the server's text: the edit role gives a value whole, the display role
// its first MaxShownChars characters and an ellipsis (a cell of megabytes is never laid out
// whole); NULL is an empty text whose NullRole is true. Numbers are right-aligned.
//
// Seams for editing models: Text/IsNull/FieldType/FieldTypeOid per cell, FieldNames().
#include "platform/FieldTypes.h"
#include "platform/UniQuery.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class TSqlQueryModel : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(QString fetchError READ FetchError)
public:
    // True on a cell that holds NULL.
    static constexpr int NullRole = Qt::UserRole + 1;
    static constexpr int MaxShownChars = 300;

    explicit TSqlQueryModel(QObject* parent = nullptr);
    ~TSqlQueryModel() override;

    // A new result: its fields, its first rows (may be null) and whether more can come.
    void SetResult(const std::vector<TUniFieldInfo>& fields, const TUniRowBatchPtr& first, bool allFetched);
    void AddRows(const TUniRowBatchPtr& batch, bool allFetched);
    // The end of a requested fetch: '' when it went well, else why no more rows come.
    void EndFetch(const QString& error);
    // Shows nothing.
    void Clear();
    bool HasResult() const { return !m_fields.empty(); }

    QStringList FieldNames() const;
    int FieldCount() const { return int(m_fields.size()); }
    TFieldType FieldType(int col) const;
    unsigned FieldTypeOid(int col) const;
    const std::vector<TUniFieldInfo>& Fields() const { return m_fields; }
    // '' for NULL.
    QString Text(int row, int col) const;
    // At most `maxChars` characters, with "…" after a value cut short.
    QString ShownText(int row, int col, int maxChars = MaxShownChars) const;
    bool IsNull(int row, int col) const;
    // The text cut to `maxChars` characters and "…" when it is longer.
    static QString Shortened(QString text, int maxChars = MaxShownChars);
    // Whether the column holds numbers (shown right-aligned, never cut short).
    bool IsNumeric(int col) const;

    // Asks for every row not read yet (nothing when every row is read).
    Q_INVOKABLE void FetchAllRows();
    bool AllFetched() const;
    // A requested fetch has not ended yet.
    bool Fetching() const { return m_fetching; }
    void SetFetching(bool on) { m_fetching = on; }
    // Why the reading ended early ('' when it did not).
    const QString& FetchError() const { return m_fetchError; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The view wants the next batch (all: every row left); the owner asks TSqlRun and calls
    // SetFetching(true) when it accepted.
    void MoreRowsWanted(bool all);
    void FetchEnded();

private:
    std::vector<TUniFieldInfo> m_fields;
    TUniRowSet m_rows;
    int m_count = 0;
    bool m_allFetched = true;
    bool m_fetching = false;
    QString m_fetchError;
};
