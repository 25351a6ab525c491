#pragma once
// The converter of row readers into row writers, cell by cell. Row failures are counted,
// recorded and copied to the bad-row file; one bad row never ends the item, but a rejected row
// that the bad-row file cannot take does: it is in no file, so the run ends at it (its values
// in the failure's message), and a writer that undoes its whole run undoes it.
//
// The bad-row file holds, per column, what the field would have been given: the cell's own
// value as the writer sends it when the field takes the value (every digit of a number, a
// date/time to the microsecond), else the text as the workbook shows it; messages and the run
// log show the displayed texts.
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
// records such a failure, when the writer reports it (TWriteFailureSink), exactly as if that
// row's Write had failed at once. When that failure passes the error limit (or cannot be
// recorded) the run ends at that row: the writer stores none of the later rows, and they
// count as not read, as in a run of one row at a time.
#include "engine/convert/UIterativeConverter.h"
#include "dataaccess/io/UDataWriter.h"
#include "foundation/UCellValue.h"
#include "platform/LargeArray.h"

#include <QStringList>

#include <exception>
#include <functional>
#include <vector>

class TBadFileCreator;
class TDataReader;
class TDataWriter;

class TGridDataConverter : public TIterativeConverter, private TWriteFailureSink {
    MORVANE_OBJECT(TGridDataConverter)
public:
    TGridDataConverter() = default;

    // After a failed Execute: whether the writer kept the rows it wrote before the failure
    // (Status()->ConvertedRows of them, through RowsDone()); false when it undid them or had
    // not begun.
    bool KeptRowsOnFailure() const { return m_keptOnFailure; }
    // After a failed Execute that kept rows: when the connection broke with rows on their way,
    // the rows the loop went through up to the last one the server may have stored all the same
    // (after the RowsDone() that are stored for certain); 0 when no row is in doubt.
    int InDoubtRows() const { return m_inDoubtRows; }
    // After a failed Execute that ended at a rejected row the bad-row file could not take (or
    // whose message the run log could not take): what the writer then undid ('' when it kept
    // its rows).
    const QString& UndoneOnFailure() const { return m_undoneOnFailure; }
    // The rows handed to the writer whose outcome it has not given yet (0 while it is not
    // open or gives each row's outcome at once). Also between the slices of the writer's own
    // waits: it only reads what the writer has settled.
    int RowsInFlight() const;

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
    void BeforeFailure() override;

private:
    void ReadError(const QStringList& message);
    void SetValueError(int column, const QString& value, const QStringList& message);
    // The row counts as rejected: its error recorded (displayed texts in the message) and its
    // values into the bad-row file. False when the file could not take it: the run's failure
    // is then kept (m_endFailure).
    // `where` is the error's lines before the message's (RecordError).
    bool RejectRow(const QString& position, const QStringList& where, const QStringList& message, const QStringList& values);
    // The reader's current row rejected at once (not in flight); where '' for a row the writer
    // refused (the log then lists every column's text, a line each).
    void RejectCurrentRow(const QString& where, const QStringList& message);
    // Per column, the kinds of values the writer takes without text; told to the reader.
    void TakeValueKinds();
    // The displayed text of a value of a row in flight ('' when it cannot be rendered).
    QString PendingText(const TCellValue& cell);
    // What the bad-row file holds for a column: the value the field takes, else the text.
    QString BadValue(int column, const TCellValue& cell, const QString& text);
    // The current row's displayed texts and bad-row values, as far as they can be read.
    void CurrentRowValues(QStringList& shown, QStringList& bad);
    bool RowFailed(const TWriteFailure& failure) override;
    // Drops the rows in flight that the writer has settled; with wait, until none is left.
    // Raises the run's failure when one came meanwhile.
    void SettleWriter(bool wait);
    void ThrowIfEnded();
    // The run ended at an earlier row (the sink said so): nothing more is recorded.
    bool EndedEarlier() const { return m_endedAtRows >= 0; }

    // Waits for the whole input of a source that is not settled yet (see above).
    void settleSource();
    // The rows are gone through: no row after the current one is looked at, so what a source
    // still reads to settle is not kept.
    void endRowsOnce();
    void dropPendingThrough(qint64 sequence);

    // Rows passed to a writer that reports failures later, oldest first: a ring of slots
    // allocated once per item, each a row's Write number, position, and per column its value
    // and the raw text when it was read (the others are rendered if the row fails). When it is
    // full the writer is asked for every outcome first; the writer is told its size.
    struct PendingRow {
        qint64 sequence = 0;  // the row's Write call, counted from 1
        int rowsBefore = 0;   // rows the loop went through before it
        QString position;
    };
    // Slots for about this many cells, and at least and at most this many rows: a wide row
    // gets fewer slots, so that the memory does not grow with the destination's width.
    static constexpr size_t PendingCells = size_t(1) << 19;
    static constexpr size_t PendingMinRows = 64;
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
    int m_endedAtRows = -1;                 // the run ended after this many rows (-1: it did not)
    std::exception_ptr m_endFailure;        // why it ended, when that fails the item
    bool m_keptOnFailure = false;
    int m_inDoubtRows = 0;
    bool m_rowLost = false;                 // a rejected row is in no file, or its message in no log
    QString m_undoneOnFailure;
};
