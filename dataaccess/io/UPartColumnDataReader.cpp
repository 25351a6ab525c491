/*
 * Translates a shown column number into the inner reader's number and forwards the call with it.
 * The per-column calls go through innerColumn, which parses the selection texts and keeps the
 * result until the list changes. SetValuesWithoutText works the other way round and turns a list
 * by shown column into one by inner column.
 */
#include "dataaccess/io/UPartColumnDataReader.h"

#include "platform/Exceptions.h"

#include <algorithm>

TPartColumnDataReader::TPartColumnDataReader(TDataReader* inner, const QStringList* selectedColumns)
    : TFilterDataReader(inner), SelectedColumns(selectedColumns)
{
}

// With the selection "2", "0", "x" the map is {2, 0, -1}: column 1 gives 0, column 2 raises for
// its text, and column 3 raises as out of range. A bad entry thus fails when its column is asked
// for, not while the list is parsed.
int TPartColumnDataReader::innerColumn(int column)
{
    // Parsed once per selection, not per cell.
    if (m_map.size() != size_t(SelectedColumns->size()) || m_parsedFrom != *SelectedColumns) {
        m_map.clear();
        m_parsedFrom = *SelectedColumns;
        for (const QString& entry : *SelectedColumns) {
            bool ok = false;
            int value = entry.trimmed().toInt(&ok);
            m_map.push_back(ok ? value : -1);
        }
    }
    if (column < 0 || size_t(column) >= m_map.size())
        throw EConvertError(QStringLiteral("Column %1 is not among the %2 selected columns.")
                                .arg(column)
                                .arg(m_map.size()));
    const int inner = m_map[size_t(column)];
    if (inner < 0)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(SelectedColumns->at(column)));
    return inner;
}

QString TPartColumnDataReader::GetColumnName(int column)
{
    return DataReader->GetColumnName(innerColumn(column));
}

QString TPartColumnDataReader::GetValue(int column)
{
    return DataReader->GetValue(innerColumn(column));
}

QString TPartColumnDataReader::FilteredValue(int column)
{
    return DataReader->FilteredValue(innerColumn(column));
}

void TPartColumnDataReader::GetCellValue(int column, TCellValue& out)
{
    DataReader->GetCellValue(innerColumn(column), out);
}

void TPartColumnDataReader::SetValuesWithoutText(const std::vector<TCellKinds>& kinds)
{
    // An empty list means that every text may be asked for. Translated below, it would become 0xFF
    // for each inner column, the opposite.
    if (kinds.empty()) {
        DataReader->SetValuesWithoutText(kinds);
        return;
    }
    // Starts with 0xFF, no text needed, for columns nobody selected. Selection "2", "0", "2" over
    // four inner columns with kinds {3, 1, 2} gives {1, 0xFF, 3 & 2 = 2, 0xFF}.
    std::vector<TCellKinds> inner(size_t(std::max(0, DataReader->GetColumnCount())), TCellKinds(0xFF));
    std::vector<char> seen(inner.size(), 0);
    for (int i = 0; i < GetColumnCount() && size_t(i) < kinds.size(); ++i) {
        const int c = innerColumn(i);
        if (c < 0)
            continue;
        // The selection may name a column beyond the inner reader's count; the list grows instead
        // of being written past its end.
        if (size_t(c) >= inner.size()) {
            inner.resize(size_t(c) + 1, TCellKinds(0xFF));
            seen.resize(size_t(c) + 1, 0);
        }
        // A column shown twice needs the texts either use needs.
        inner[size_t(c)] = seen[size_t(c)] ? TCellKinds(inner[size_t(c)] & kinds[size_t(i)]) : kinds[size_t(i)];
        seen[size_t(c)] = 1;
    }
    DataReader->SetValuesWithoutText(inner);
}

int TPartColumnDataReader::GetColumnCount()
{
    return int(SelectedColumns->size());
}
