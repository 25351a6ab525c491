#pragma once
// One grid of a table design (columns, indexes or constraints) as a Qt model: its cells are
// the design's texts and flags, read and written through TTableDesign, so the editing rules
// (a column without Not Null is no key, a key is Not Null, an edited catalogue index loses its
// definition) hold whatever edits the grid. The model keeps no copy of the design.
#include "dataaccess/db/UTableDesign.h"

#include <QAbstractTableModel>
#include <QStringList>

class TTableDesignModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TTableDesignModel(TTableDesign& design, TTableDesign::Part part, const QStringList& headers, QObject* parent);

    TTableDesign::Part Part() const { return m_part; }
    // Cells cannot be changed (the structure of an existing table being viewed).
    void SetReadOnly(bool on) { m_readOnly = on; }
    // After the design was replaced as a whole.
    void Reload();
    int InsertRow(int at);
    void RemoveRow(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TTableDesign& m_design;
    TTableDesign::Part m_part;
    QStringList m_headers;
    bool m_readOnly = false;
};
