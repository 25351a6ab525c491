#pragma once
// A reader over rows held in memory, for tests of filters, writers and the converter.
#include "dataaccess/io/UDataReader.h"

#include <QList>
#include <QStringList>

class TMemoryDataReader : public TDataReader {
    MORVANE_OBJECT(TMemoryDataReader)
public:
    TMemoryDataReader(QStringList columns, QList<QStringList> rows) : Columns(std::move(columns)), Rows(std::move(rows)) {}

    void Open() override { Index = 1; m_open = true; }
    void Close() override { Index = 0; m_open = false; }
    void GotoIndex(int index) override { Index = index; }
    bool HasNext() override { return m_open && Index >= 1 && Index <= Rows.size(); }
    void Next() override { ++Index; }
    QString GetColumnName(int column) override { return Columns.value(column); }
    QString GetValue(int column) override { return Rows.value(Index - 1).value(column); }
    int GetTotalRows() override { return ReportedTotal == -2 ? int(Rows.size()) : ReportedTotal; }
    int GetColumnCount() override { return int(Columns.size()); }
    QString GetSourceDesc() override { return QStringLiteral("From Memory: test"); }
    QString GetBadFileName() override { return BadFileName; }

    QStringList Columns;
    QList<QStringList> Rows;
    QString BadFileName;
    int ReportedTotal = -2;  // -2: the real count

private:
    bool m_open = false;
};
