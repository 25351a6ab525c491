/*
 * Turns a stored column selection into the rows, field names and sample cells that a convert works
 * on. LoadFromFile or SelectColumn fills SelectedColumns, ReadSample fills ColumnNames and
 * SampleRows, and PrepareConvert checks the one against the other before it names the fields of
 * the table structure. The sample and the run share one reader, so it is prepared again after the
 * sample is closed. DataReader belongs after PrepareConvert, when the selection is checked and no
 * longer empty.
 */
#include "engine/options/USourceOptions.h"

#include "dataaccess/db/UTableStruct.h"
#include "dataaccess/io/UDataReader.h"
#include "dataaccess/io/UPartColumnDataReaderAdapter.h"
#include "foundation/UMyIniFile.h"

namespace {

const QString kColumns = QStringLiteral("Columns");

// QString::toInt gives 0 for unreadable text, which would pass for the first column, so such text
// raises instead.
int toInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

}  // namespace

TSourceOptions::TSourceOptions() : m_adapter(std::make_unique<TPartColumnDataReaderAdapter>()) {}

TSourceOptions::~TSourceOptions()
{
    // The part-column reader refers to the reader: it goes first.
    m_adapter.reset();
}

TDataReader* TSourceOptions::Reader()
{
    if (!m_reader)
        m_reader.reset(CreateReader());
    return m_reader.get();
}

TTableStruct* TSourceOptions::TableStruct()
{
    if (!m_tableStruct)
        m_tableStruct.reset(CreateTableStruct());
    return m_tableStruct.get();
}

TTableStruct* TSourceOptions::CreateTableStruct()
{
    return new TTableStruct();
}

void TSourceOptions::SaveToFile(const QString& fileName, const QString& section)
{
    // The whole text is built before the ini file is written, so a bad entry raises with the
    // stored value untouched. A selection of "2", "0" is written as "3|1".
    QStringList parts;
    parts.reserve(SelectedColumns.size());
    for (const QString& column : SelectedColumns)
        parts.append(QString::number(toInteger(column) + 1));
    TIniFile ini(fileName);
    ini.WriteString(section, kColumns, parts.join(u'|'));
}

void TSourceOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    SetOrigin(fileName, section);
    TMyIniFile ini(AbsoluteFileName(fileName));
    const QString value = ini.ReadString(section, kColumns, QString()).trimmed();
    // An empty or absent value leaves the present selection as it is.
    if (value.isEmpty())
        return;
    // Columns count from 1: an entry of 0 or below names no column, and is never taken as
    // "every column".
    QStringList selection;
    // Entries gather in a local list, so a bad one raises without changing SelectedColumns. "3|1"
    // becomes "2", "0"; "1||2" is refused for its empty middle entry.
    for (const QString& part : value.split(u'|')) {
        bool ok = false;
        const int column = part.trimmed().toInt(&ok);
        if (!ok || column < 1)
            throw Exception(QStringLiteral("%1 \"%2\" in %3: \"%4\" is not a column number (1 for the first column, 2 "
                                           "for the second, ...)")
                                .arg(kColumns, value, KeyPlace(fileName, section), part.trimmed()));
        selection.append(QString::number(column - 1));
    }
    SelectedColumns = selection;
}

bool TSourceOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TSourceOptions>(other);
    return SelectedColumns == o->SelectedColumns;
}

void TSourceOptions::AfterLoad()
{
    ReadSample();
}

QStringList TSourceOptions::Describe()
{
    return TDataConvertModel::Describe() << QStringLiteral("Source:") + SourceText();
}

void TSourceOptions::ReadSample()
{
    // The old sample goes first, so a source that fails to open does not keep the names and rows
    // of an earlier one.
    ColumnNames.clear();
    SampleRows.clear();
    TableStruct()->Reset();
    OpenSampleReader();
    TDataReader* reader = Reader();
    reader->OpenFirst(SampleRowCount);
    const int columns = reader->GetColumnCount();
    for (int i = 0; i < columns; ++i)
        ColumnNames.append(reader->GetColumnName(i));
    // The row limit is checked here as well as passed to OpenFirst, so a reader that offers more
    // rows still yields at most 10.
    while (reader->HasNext() && SampleRows.size() < SampleRowCount) {
        QStringList row;
        row.reserve(columns);
        for (int j = 0; j < columns; ++j)
            row.append(reader->GetValue(j));
        SampleRows.append(row);
        reader->Next();
    }
    reader->Close();
}

void TSourceOptions::CheckSelectedColumns()
{
    const int count = OriginColumnCount();
    for (const QString& column : SelectedColumns) {
        bool ok = false;
        const int index = column.trimmed().toInt(&ok);
        if (ok && index >= 0 && index < count)
            continue;
        // With two columns, index 2 is reported as column 3, as the user counts. The sum is made
        // in 64 bits because the largest int plus 1 would overflow; an unreadable entry is shown
        // as it stands.
        QString text = QStringLiteral("%1 names column %2, but the sheet has %3 columns")
                           .arg(KeyText(kColumns), ok ? QString::number(qint64(index) + 1) : column.trimmed(),
                                QString::number(count));
        if (!SourceText().isEmpty())
            text = SourceText() + QStringLiteral(": ") + text;
        throw Exception(text);
    }
}

void TSourceOptions::FillTableStruct()
{
    QStringList names;
    names.reserve(SelectedColumns.size());
    for (const QString& column : SelectedColumns)
        names.append(ColumnNames.value(column.toInt()));
    TableStruct()->SetFieldNames(names);
}

void TSourceOptions::PrepareConvert()
{
    BeforePrepareConvert();
    AfterLoad();
    CheckSelectedColumns();
    // An empty selection is spelled out as every index, since FillTableStruct takes its names from
    // SelectedColumns alone. This needs the ColumnNames that AfterLoad has just read.
    if (SelectedColumns.isEmpty()) {
        for (int i = 0; i < OriginColumnCount(); ++i)
            SelectColumn(i);
    }
    FillTableStruct();
    PrepareReader();
}

bool TSourceOptions::SelectsAllInOrder() const
{
    if (SelectedColumns.size() != ColumnNames.size())
        return false;
    for (qsizetype i = 0; i < SelectedColumns.size(); ++i) {
        // Unreadable text converts to 0 and would match position 0, so the ok flag counts too.
        // With two columns, "0", "1" passes and "1", "0" does not.
        bool ok = false;
        if (SelectedColumns[i].trimmed().toInt(&ok) != i || !ok)
            return false;
    }
    return true;
}

TSampleRows TSourceOptions::SampleRowsOfSelection() const
{
    if (SelectedColumns.isEmpty() || SelectsAllInOrder())
        return SampleRows;
    std::vector<int> columns;
    columns.reserve(size_t(SelectedColumns.size()));
    for (const QString& column : SelectedColumns)
        columns.push_back(column.trimmed().toInt());
    TSampleRows rows;
    rows.reserve(SampleRows.size());
    for (const QStringList& sample : SampleRows) {
        QStringList row;
        row.reserve(qsizetype(columns.size()));
        // For columns 2 and 0, the sample row a, b, c becomes c, a. The value call gives an empty
        // cell where the row is too short.
        for (const int column : columns)
            row.append(sample.value(column));
        rows.append(row);
    }
    return rows;
}

TDataReader* TSourceOptions::DataReader()
{
    // Every selection other than all columns in source order goes through the part-column
    // reader: a reordered selection of all columns ("2|1") must not read in source order.
    if (SelectsAllInOrder())
        return Reader();
    return m_adapter->GetReader(Reader(), &SelectedColumns);
}
