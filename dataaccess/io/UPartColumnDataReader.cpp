#include "dataaccess/io/UPartColumnDataReader.h"

#include "platform/Exceptions.h"

TPartColumnDataReader::TPartColumnDataReader(TDataReader* inner, const QStringList* selectedColumns)
    : TFilterDataReader(inner), SelectedColumns(selectedColumns)
{
}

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

int TPartColumnDataReader::GetColumnCount()
{
    return int(SelectedColumns->size());
}
