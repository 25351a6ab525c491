#pragma once
// The source side of one convert item: owns the row reader of its kind and the source table
// structure, knows the source's column names and up to 10 sample rows, and holds the user's
// column selection (0-based indexes as decimal text, in selection order; empty = all). Every
// decision per column made from the samples (a date field's layout) reads them through the
// selection, as the rows are read: SampleRowsOfSelection.
//
// The reader and the table structure are made on first use by the virtual creators, so that
// a descendant's own kinds are used (a constructor cannot call them).
#include "dataaccess/io/UDataReader.h"
#include "dataaccess/io/UDataWriter.h"
#include "engine/options/UDataConvertModel.h"

#include <QStringList>
#include <memory>

class TTableStruct;
class TPartColumnDataReaderAdapter;

class TSourceOptions : public TDataConvertModel {
    MORVANE_OBJECT(TSourceOptions)
public:
    static constexpr int SampleRowCount = 10;

    TSourceOptions();
    ~TSourceOptions() override;

    // Writes "Columns": each selected index + 1, joined by "|" (empty when nothing is selected).
    void SaveToFile(const QString& fileName, const QString& section) override;
    // Reads "Columns" when not empty: split at "|", each entry - 1. An entry that is no
    // whole number of 1 or more raises "Columns "<value>" in [Load] of a.xlf: "<entry>" is not
    // a column number ...".
    void LoadFromFile(const QString& fileName, const QString& section) override;
    // The same selection (same indexes in the same order).
    bool SameAs(TDataConvertModel* other) override;
    // ReadSample.
    void AfterLoad() override;
    // Base text + CR LF + "Source:" + SourceText.
    QStringList Describe() override;

    virtual TTableStruct* CreateTableStruct();
    // The reader to convert from: the reader itself when the selection is exactly every
    // column in source order, else a part-column reader over it showing the selection.
    virtual TDataReader* DataReader();
    virtual TDataReader* CreateReader() = 0;
    // Gives the reader the source's location and settings.
    virtual void PrepareReader() = 0;
    virtual void OpenSampleReader() { PrepareReader(); }
    // The table structure's field names := the names of the selected columns, in order.
    virtual void FillTableStruct();
    // Raises "<source>: Columns in [Load] of a.xlf names column 3, but the sheet has 2
    // columns" when an entry points outside the source's columns (before anything is written).
    virtual void CheckSelectedColumns();
    virtual bool HasHeader() { return true; }
    virtual void BeforePrepareConvert() {}
    // The source as messages name it (a URL without its password: ReadableUrl).
    virtual QString SourceText() = 0;
    // What the source reads, without the part of it the session chooses (a workbook's sheet).
    virtual QString SourceName() { return SourceText(); }
    virtual QString ItemName() = 0;
    // Points the options at another item of the same kind (a file of a folder).
    virtual void SetSourceName(const QString& name) = 0;
    virtual void SetOption(const QString& name, const QString& value) = 0;
    // Sets value for a name the options know; leaves it unchanged otherwise.
    virtual void GetOption(const QString& name, QString& value) = 0;

    // Reads the column names and up to 10 sample rows through the reader.
    void ReadSample();
    // Before a run: BeforePrepareConvert, AfterLoad, CheckSelectedColumns, all columns when
    // nothing is selected, FillTableStruct, PrepareReader.
    void PrepareConvert();

    int SelectedColumnCount() const { return int(SelectedColumns.size()); }
    int OriginColumnCount() const { return int(ColumnNames.size()); }
    bool IsColumnSelected(int index) const { return SelectedColumns.contains(QString::number(index)); }
    int SelectedIndexOf(int index) const { return int(SelectedColumns.indexOf(QString::number(index))); }
    void ClearSelectedColumns() { SelectedColumns.clear(); }
    void SelectColumn(int index) { SelectedColumns.append(QString::number(index)); }
    // True when the selection is exactly 0 .. OriginColumnCount - 1 in this order.
    bool SelectsAllInOrder() const;
    // The sample rows as DataReader gives its rows: the selected columns in selection order
    // (every column in source order while nothing is selected), so that cell i of a row is
    // the one field i of the destination takes. A sheet row shorter than the selection gives
    // empty cells.
    TSampleRows SampleRowsOfSelection() const;

    // The owned reader and table structure (made on first use).
    TDataReader* Reader();
    TTableStruct* TableStruct();

    // "SetType1To1"; an N-item source set writes "SetTypeNTo1" or "SetTypeNToN".
    QString SetType = QStringLiteral("SetType1To1");
    QStringList SelectedColumns;
    QStringList ColumnNames;
    TSampleRows SampleRows;
    // The name proposed for a new destination table.
    QString DisplayName;

private:
    std::unique_ptr<TDataReader> m_reader;
    std::unique_ptr<TTableStruct> m_tableStruct;
    std::unique_ptr<TPartColumnDataReaderAdapter> m_adapter;
};
