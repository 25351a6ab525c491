#pragma once
// The cells of the column map grid (grdFields) over the column map itself
// (engine/wizard/UColumnMap.h), which the model owns: the grid's widgets hold no second copy.
//
// | column | header               | cell                                                  |
// |--------|----------------------|-------------------------------------------------------|
// | 0      | "Include"            | check box: the row is loaded                           |
// | 1      | "File Column"        | the source column's name, read-only                    |
// | 2      | "Table Field"        | the destination field, chosen from the field list      |
// | 3      | "Date/Number Format" | a format from the format list, or typed                |
// | 4      | "NULLIF"             | the text that stands for NULL                          |
//
// The lists to choose from come as ItemsRole of columns 2 and 3. Edits go through setData
// into the map; whole-map changes (filling, automatic mapping, loading) through Change, which
// resets the grid once.
#include "engine/wizard/UColumnMap.h"

#include <QAbstractTableModel>

#include <functional>

class TColumnMapModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { clmInclude, clmFileData, clmFieldName, clmDataFormat, clmNullIf, ColumnCount };
    static constexpr int ItemsRole = Qt::UserRole + 1;

    explicit TColumnMapModel(QObject* parent = nullptr);

    const TColumnMap& Map() const { return m_map; }
    void Change(const std::function<void(TColumnMap&)>& change);
    const QStringList& FormatList() const { return m_formats; }
    void SetFormatList(const QStringList& formats) { m_formats = formats; }
    // One cell, as an edit would set it (the grid repaints the cell).
    void SetCell(int row, Column column, const QString& text);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    TColumnMap m_map;
    QStringList m_formats;
};
