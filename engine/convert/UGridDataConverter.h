#pragma once
// The converter of row readers into row writers, cell by cell. Row failures are counted,
// recorded and (for values that cannot be set or rows that cannot be written) copied to the
// bad-row file; one bad row never ends the item.
//
// Per cell the writer gets the cell's value and, unless it takes that kind of value as it
// is, the displayed text; texts it does not need are never rendered on the way through the
// rows, only for the messages and the bad-row file of a failed row. A row that cannot be read
// goes to the bad-row file too, with the texts that can be read.
//
// A writer that undoes its whole run (EWriteRolledBack: a replace that was stopped, lost its
// connection or could not commit) fails the item with that message, and no row of it counts
// as converted; the rows rejected before stay in the bad-row file.
//
// A source may hand over rows while its input is still being read (TDataReader::
// InputUnsettled). Only a writer that undoes its whole run gets them so; for any other the
// source is settled as soon as the writer is open. Before anything of the run shows (a row's
// failure, the end of the loop, the item's failure) the source is settled, so that a workbook
// found damaged at its end fails the item as a plain load does, with nothing written.
//
// A writer may report a row's failure only after later rows were sent (it keeps rows in
// flight). The converter keeps the position, values and texts of every row in flight and
// records such a failure exactly as if that row's Write had failed at once.
#include "engine/convert/UIterativeConverter.h"
#include "foundation/UCellValue.h"
#include "platform/LargeArray.h"

#include <QStringList>

#include <functional>

#include <vector>

class TBadFileCreator;
class TDataReader;
class TDataWriter;

class TGridDataConverter : public TIterativeConverter {
    MORVANE_OBJECT(TGridDataConverter)
public:
    TGridDataConverter() = default;

    TDataReader* DataReader = nullptr;      // not owned
    TDataWriter* DataWriter = nullptr;      // not owned
    TBadFileCreator* BadFileCreator = nullptr;  // not owned
    int ColumnCount = 0;
    // Called once the source is known to give the rows of its whole input (settled, or never
    // unsettled), before anything of the item shows; and when a stopped run gives it up.
    std::function<void()> OnSourceSettled;

protected:
    void Init() override;
    void StartConvert() override;
    void EndConvert() override;
    void Finalize() override;
    bool HasNext() override;
    void Next() override;
    void ConvertOneRecord() override;
    void CalcTotalRows() override;
    int CurrentRowNumber() override;
    void AfterLoop() override;
    void BeforeErrorLimitTest() override;
    void BeforeFailure() override;

private:
    void ReadError(const QString& message);
    void SetValueError(int column, const QString& value, const QString& message);
    void WriteError(const QString& position, const QStringList& values, const QString& message);
    void WriteBadRecord(TDataReader& replay);
    // Per column, the kinds of values the writer takes without text; told to the reader.
    void TakeValueKinds();
    // The displayed text of a value of a row in flight ('' when it cannot be rendered).
    QString PendingText(const TCellValue& cell);
    // Takes the failures the writer reports for rows sent earlier; with wait, until no row
    // is left in flight.
    void CollectDeferredFailures(bool wait);
    QStringList RawValues();

    // Waits for the whole input of a source that is not settled yet (see above).
    void settleSource();
    // The rows are gone through: no row after the current one is looked at, so what a source
    // still reads to settle is not kept.
    void endRowsOnce();
    void dropPendingThrough(qint64 sequence);
    void collectLate();

    // Rows passed to a writer that reports failures later, oldest first: a ring of slots
    // allocated once per item, each a row's Write number, position, and per column its value
    // and the raw text when it was read (the others are rendered if the row fails). When it is
    // full the writer is asked for every outcome first; the writer is told its size.
    struct PendingRow {
        qint64 sequence = 0;  // the row's Write call, counted from 1
        QString position;
    };
    // Slots for about this many cells, and at least and at most this many rows.
    static constexpr size_t PendingCells = size_t(1) << 20;
    static constexpr size_t PendingMinRows = 8192;
    static constexpr size_t PendingMaxRows = 32768;
    TCellValue* pendingCells(size_t slot) { return &m_pendingCells[slot * size_t(ColumnCount)]; }
    QString* pendingTexts(size_t slot) { return &m_pendingTexts[slot * size_t(ColumnCount)]; }
    char* pendingHasText(size_t slot) { return &m_pendingHasText[slot * size_t(ColumnCount)]; }
    TLargeArray<PendingRow> m_pending;
    TLargeArray<TCellValue> m_pendingCells;
    TLargeArray<QString> m_pendingTexts;
    TLargeArray<char> m_pendingHasText;
    size_t m_pendingHead = 0;
    size_t m_pendingCount = 0;
    qint64 m_writeNo = 0;
    bool m_writerOpen = false;  // BeforeWork done, neither AfterWork nor AfterStop yet
    bool m_unsettled = false;   // rows are taken before the source's whole input is read
    bool m_rowsOnce = false;    // the reader was told the rows it is read through (ReadRowsOnce)
    std::vector<TCellValue> m_cells;        // the current row's values
    std::vector<TCellKinds> m_withoutText;  // per column, see TakeValueKinds
};
