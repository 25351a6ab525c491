#pragma once
// The rows of an open TUniQuery as a Qt table model, read as the view needs them: rowCount
// is the rows fetched so far, canFetchMore/fetchMore bring the next batch (the query's
// FetchRows, 500 in the SQL window), so a result of a million rows opens with its first
// batch. FetchAll() reads the rest (copies of a whole column or of everything).
//
// Columns are the query's fields, their header texts the field names (the labels copies
// use). Values are the server's text; NULL shows as an empty cell (IsNull tells them apart).
// Numbers are right-aligned.
//
// The model does not own the query. Clear() (or SetQuery) must come before the query closes
// or runs again, since the cells point into its fetched batches. A batch that fails to
// arrive (an error in a later row) ends the reading: FetchFailed carries the server's
// message and the rows fetched so far stay.
//
// Seams for editing models: Text/IsNull/FieldType per cell, Query(), FieldNames().
#include "platform/FieldTypes.h"

#include <QAbstractTableModel>
#include <QStringList>

class TUniQuery;

class TSqlQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSqlQueryModel(QObject* parent = nullptr);
    ~TSqlQueryModel() override;

    // Shows the open result of the query (nothing when it is not active).
    void SetQuery(TUniQuery* query);
    // Shows nothing; call before the query closes.
    void Clear();
    TUniQuery* Query() const { return m_query; }

    QStringList FieldNames() const { return m_names; }
    int FieldCount() const { return int(m_names.size()); }
    TFieldType FieldType(int col) const;
    // '' for NULL.
    QString Text(int row, int col) const;
    bool IsNull(int row, int col) const;

    // Every row not fetched yet; false when a batch failed (FetchFailed was emitted).
    bool FetchAll();
    bool AllFetched() const;
    // The message of the batch that failed ('' when none did).
    const QString& FetchError() const { return m_fetchError; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void FetchFailed(const QString& message);

private:
    bool fetchBatch();

    TUniQuery* m_query = nullptr;
    QStringList m_names;
    QList<TFieldType> m_types;
    int m_rows = 0;
    QString m_fetchError;
};
