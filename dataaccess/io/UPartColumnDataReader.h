#pragma once
// Shows selected columns of the inner reader, in the order of the selection list: entry i is
// the decimal text of the inner column shown as column i.
#include "dataaccess/io/UFilterDataReader.h"

#include <QStringList>
#include <vector>

class TPartColumnDataReader : public TFilterDataReader {
    MORVANE_OBJECT(TPartColumnDataReader)
public:
    // The list is not owned.
    TPartColumnDataReader(TDataReader* inner, const QStringList* selectedColumns);

    QString GetColumnName(int column) override;
    QString GetValue(int column) override;
    QString FilteredValue(int column) override;
    void GetCellValue(int column, TCellValue& out) override;
    // Columns not selected are never asked for: none of their texts is needed.
    void SetValuesWithoutText(const std::vector<TCellKinds>& kinds) override;
    int GetColumnCount() override;

    const QStringList* SelectedColumns;

private:
    int innerColumn(int column);
    std::vector<int> m_map;  // parsed selection, rebuilt when the list changes
    QStringList m_parsedFrom;
};
