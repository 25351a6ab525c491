/*
 * Keeps the rows that pair source columns with table fields, and moves them to and from the source
 * and destination options. Names set through SetField, SetFieldList, AutoMap and a stored field
 * list pass through FieldNamed, so the field list has to be set before rows are mapped or loaded.
 * Problem and UpdateKeyProblem judge the rows, and SaveTo writes the included ones out in row
 * order.
 */
#include "engine/wizard/UColumnMap.h"

#include "engine/options/UDestOptions.h"
#include "engine/options/USourceOptions.h"
#include "foundation/UDateFormatMatcher.h"

void TColumnMap::Reset(const QStringList& columnNames)
{
    m_rows.clear();
    m_rows.reserve(columnNames.size());
    for (const QString& name : columnNames) {
        TColumnMapRow row;
        row.Column = name;
        row.NullIf = DefaultNullIf();
        m_rows.append(row);
    }
}

void TColumnMap::SetFieldList(const QStringList& fields)
{
    // The new list is stored first because FieldNamed searches it. Each row is then respelled: a
    // row on "ID" becomes "id" if only that is listed, and loses its field if neither is.
    m_fields = fields;
    for (TColumnMapRow& row : m_rows)
        row.Field = FieldNamed(row.Field);
}

void TColumnMap::SetAllIncluded(bool included)
{
    for (TColumnMapRow& row : m_rows)
        row.Included = included;
}

QString TColumnMap::FieldNamed(const QString& name) const
{
    if (name.isEmpty())
        return {};
    if (m_fields.contains(name))
        return name;  // "a" and "A" may both be columns of a table
    for (const QString& field : m_fields)
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return {};
}

void TColumnMap::SetField(int row, const QString& field)
{
    m_rows[row].Field = FieldNamed(field);
}

void TColumnMap::ClearRow(int row)
{
    // The row index is not checked, so it must lie in 0 to RowCount() - 1. Included and Column
    // survive the clearing.
    TColumnMapRow& r = m_rows[row];
    r.Field.clear();
    r.Format.clear();
    r.NullIf.clear();
}

void TColumnMap::AutoMap(const TFormatOf& formatOf)
{
    if (m_fields.isEmpty() || m_rows.isEmpty())
        return;
    // With equal counts, a column without a namesake takes the field at its own index: columns
    // "Id", "Foo" and fields "ID", "Name" give "ID" and "Name". A field already taken by another
    // row is not skipped; Problem reports the pair when both rows are included.
    const bool byPosition = m_fields.size() == m_rows.size();
    for (int i = 0; i < RowCount(); ++i) {
        ClearRow(i);
        TColumnMapRow& row = m_rows[i];
        row.Field = FieldNamed(row.Column.trimmed());
        // ClearRow has emptied this text, so the default is put back.
        row.NullIf = DefaultNullIf();
        if (row.Field.isEmpty() && byPosition)
            row.Field = m_fields[i];
        // An empty formatOf is allowed and leaves the formats blank; calling it would throw.
        if (!row.Field.isEmpty() && formatOf)
            row.Format = formatOf(row.Field, i);
    }
}

QList<int> TColumnMap::IncludedRows() const
{
    QList<int> rows;
    for (int i = 0; i < RowCount(); ++i)
        if (m_rows[i].Included)
            rows.append(i);
    return rows;
}

TColumnMapProblem TColumnMap::Problem() const
{
    const QList<int> included = IncludedRows();
    if (included.isEmpty())
        return {QStringLiteral("please select table fields."), -1};
    // This pass comes before the duplicate search, where two empty fields would otherwise count as
    // the same field.
    for (int i : included)
        if (m_rows[i].Field.isEmpty())
            return {QStringLiteral("please config field #") + QString::number(i + 1), i};
    // The first i with a partner is the earlier row of the pair, so j is the later one. If rows 2
    // and 5 share a field, the text names #6 and #3 and the focus goes to row 5.
    for (int i : included)
        for (int j : included)
            if (j != i && m_rows[j].Field == m_rows[i].Field)
                return {QStringLiteral("field #%1 should not same as field #%2 please change it.").arg(j + 1).arg(i + 1), j};
    return {};
}

QString TColumnMap::UpdateKeyProblem(const QString& loadType, const QString& key) const
{
    // A key kept from an earlier choice of "Update" does not bind an append or a replace.
    if (key.isEmpty() || loadType.compare(QLatin1String("Update"), Qt::CaseInsensitive) != 0)
        return {};
    // The load type ignores case, but the key must equal the row's field exactly.
    for (const TColumnMapRow& row : m_rows)
        if (row.Included && row.Field == key)
            return {};
    return QStringLiteral("Please check Update Key: ") + key;
}

void TColumnMap::SaveTo(TSourceOptions& source, TDestOptions& dest) const
{
    source.ClearSelectedColumns();
    dest.ClearFields();
    for (int i = 0; i < RowCount(); ++i) {
        const TColumnMapRow& row = m_rows[i];
        if (!row.Included)
            continue;
        // Column and field are added in the same pass, which keeps both lists in step; LoadFrom
        // relies on that order.
        source.SelectColumn(i);
        dest.AddField(row.Field, row.Format, row.NullIf);
    }
}

bool TColumnMap::LoadFrom(const TSourceOptions& source, const TDestOptions& dest)
{
    Reset(source.ColumnNames);
    const bool selects = !source.SelectedColumns.isEmpty();
    const bool stored = dest.FieldCount() > 0;
    // k counts the rows taken so far, not the columns: with columns 0 and 2 selected and fields A
    // and B stored, row 0 gets A and row 2 gets B.
    int k = 0;
    for (int j = 0; j < RowCount(); ++j) {
        TColumnMapRow& row = m_rows[j];
        if (selects && !source.IsColumnSelected(j)) {
            row.Included = false;
            row.Field.clear();
            continue;
        }
        row.Included = true;
        if (stored) {
            // Past the end of the stored list a row keeps what Reset gave it: no field and the
            // default NULL text.
            if (k < dest.FieldCount()) {
                row.Field = FieldNamed(dest.FieldName(k));
                row.Format = dest.FieldFormat(k);
                row.NullIf = dest.FieldNullIf(k);
            }
        } else {
            // The k-th column read goes into the table's k-th field, with neither a date
            // format nor a NULL text of its own.
            row.Field = m_fields.value(k);
            // Reset put "NULL" into NullIf, so it has to be emptied here.
            row.Format.clear();
            row.NullIf.clear();
        }
        ++k;
    }
    // With no fields known or no row included nothing was filled in, so the caller has no new map
    // to save.
    return !stored && !m_fields.isEmpty() && k > 0;
}

QString DetectedFieldFormat(TDestOptions& dest, const TSourceOptions& source, const QString& field, int column)
{
    TDateFormatMatcher* matcher = dest.DateFormatMatcher;
    if (!matcher || field.isEmpty() || !matcher->IsEnabled())
        return {};
    try {
        return matcher->MatchFormat(field, column, source.SampleRows);
    } catch (const std::exception&) {
        return {};  // a field the table structure does not hold (yet) has no date format
    }
}
