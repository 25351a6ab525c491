#pragma once
// The row writer the conversion engine drives. Per row: BeginRecord, SetCellValue(0..n-1)
// (or SetValue with the text alone), Write; when a value raises, the rest of the row and its
// Write are skipped, so every row starts afresh.
//
// A field takes a cell's value (a number, a date/time, a boolean) as it is when the writer
// lists the value's kind in ValueKinds; the engine then renders no text for it. Every other
// value arrives as the cell's displayed text.
#include "foundation/UCellValue.h"
#include "platform/Exceptions.h"
#include "platform/Object.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class TTableStruct;

// Raised by a writer that undid every row of its run (a replacing load that was stopped, lost
// its connection or could not commit): the destination holds what it held before the run, and
// the run cannot go on. Never a failure of one row.
MORVANE_EXCEPTION(EWriteRolledBack, Exception)
// Raised by a writer whose run cannot go on and that keeps what it stored before (the
// connection broke, the server refused the statement itself: a privilege, a missing table, a
// cancel): never a failure of one row. SettledThrough() then tells how far the rows passed to
// Write had their outcome, and InDoubtThrough() how far the server may have stored rows after
// that all the same (a connection that broke while commits were on their way).
MORVANE_EXCEPTION(EWriteFailed, Exception)

// Sample rows of a source: one string list per row, one entry per cell, in column order.
using TSampleRows = QList<QStringList>;

// The failure of a row that a writer reports after later rows were already passed to it.
struct TWriteFailure {
    qint64 RecordNo = 0;  // the row's Write call since BeforeWork, counted from 1
    QString Message;      // the text Write would have raised for the row
};

// Where a writer that keeps rows in flight reports their failures, in row order, from inside
// Write, Flush, AfterWork, AfterStop or AfterError (never after the sink ended the run).
class TWriteFailureSink {
public:
    // Returns whether the run goes on. False ends it at this row (its error limit is passed, or
    // the failure could not be recorded): the writer stores no row passed to Write after it,
    // whatever it holds or is given later.
    virtual bool RowFailed(const TWriteFailure& failure) = 0;

protected:
    ~TWriteFailureSink() = default;
};

class TDataWriter : public TObject {
    MORVANE_OBJECT(TDataWriter)
public:
    TDataWriter() = default;

    virtual QStringList* GetFieldNames() = 0;
    virtual void BeforeWork() {}
    virtual void AfterWork() {}
    // Instead of AfterWork when the run ended early (a stop request, a stop signal, the error
    // limit, or an error that ended the item): the writer decides what stays of what it wrote.
    // The default keeps the rows written (AfterWork); a writer that holds its rows in one
    // transaction (a replacing load) rolls them back and raises EWriteRolledBack.
    virtual void AfterStop() { AfterWork(); }
    // Instead of AfterWork or AfterStop when an error ended the item (a source that turned out
    // damaged, a failure of the engine or of the writer). The default is AfterStop.
    virtual void AfterError() { AfterStop(); }
    // True when a run that ends by an error (AfterError, or an error raised from any call)
    // leaves the destination exactly as it was before BeforeWork: every row of the run is in
    // one transaction that only AfterWork (or AfterStop, for a writer that keeps what a stopped
    // run wrote) commits. A source may then hand rows over before it knows that the whole of
    // its input reads cleanly, and must end the run by an error when it does not. Asked after
    // BeforeWork.
    virtual bool UndoesWholeRun() const { return false; }
    // True when AfterStop, too, leaves the destination as it was (a replacing load); false when
    // a stopped run keeps the rows it wrote, which then have to be those of a sound input.
    virtual bool UndoesStoppedRun() const { return false; }
    virtual void BeginRecord() {}
    virtual void SetValue(int index, const QString& value) {}
    // The kinds of cell values that field `index` takes without their text (never Text). Asked
    // once per run, after BeforeWork. The base takes none: every value arrives as text.
    virtual TCellKinds ValueKinds(int index) { return 0; }
    // Sets field `index` from a cell: its value, and its displayed text, which is empty when
    // ValueKinds(index) holds the value's kind. The base writes the text (SetValue).
    virtual void SetCellValue(int index, const TCellValue& value, const QString& text) { SetValue(index, text); }
    virtual void Write() {}
    virtual QString GetDesc() { return QString(); }
    virtual bool NeedInitBySourceTableStruct() { return true; }
    virtual void InitBySourceTableStruct(TTableStruct* structure) {}
    virtual bool NeedReadSourceSample() { return false; }
    virtual void ReadSourceSample(const TSampleRows& rows) {}

    // Writers that send rows ahead of their answers (the database writer) report the failures
    // of earlier rows to the sink (set before BeforeWork) instead of raising from Write. Others
    // raise from Write and report nothing there.
    virtual void SetFailureSink(TWriteFailureSink* sink) {}
    // Before each Write: how many more rows may fail before the run has to stop (-1: no
    // limit). A writer whose failed rows do not undo the rows sent after them (an update by
    // key: a key that is not there fails nothing on the server) keeps no more rows open than
    // that, so that it never stores a row after the one that ends the run.
    virtual void SetErrorAllowance(int remaining) {}
    // Before the first Write: how many rows the engine can keep for rows whose outcome is open;
    // a writer that keeps fewer open never makes the engine wait for every row in flight.
    virtual void SetOpenRowsLimit(int rows) {}
    // Waits until every row passed to Write has its outcome (before the engine records a
    // read or set-value failure, on stop, and before AfterWork). A writer whose run was stopped
    // (TUniStop) returns at once, the rows on their way dropped: SettledThrough() then tells the
    // last row that has an outcome; the later ones were not written.
    virtual void Flush() {}
    virtual bool DefersFailures() const { return false; }
    // Every row up to this Write call number has its outcome, its failure (if any) told to
    // the sink.
    virtual qint64 SettledThrough() const { return 0; }
    // After EWriteFailed for a broken connection: the last Write call number whose row the
    // server may have stored though its outcome never came (the commit of its group was sent
    // and not answered); rows after SettledThrough() up to it are in doubt. 0: none is.
    virtual qint64 InDoubtThrough() const { return 0; }
    // The sentence on the source rows first to last that were in doubt so (first is the one
    // after the last row stored for certain): what the server may have done with them and how a
    // later run goes on without storing a row twice or skipping one.
    virtual QString InDoubtText(qint64 first, qint64 last) const { return QString(); }
    // The text a rejected row's field holds in the bad-row file when the field takes the
    // cell's own value (a number, a date/time, a boolean): that value as the writer sends it;
    // false when the field takes the displayed text `text` (which the file then holds), or
    // NULL for it (the text is the field's NULL text). Whatever refused the row.
    virtual bool TakenValueText(int index, const TCellValue& value, const QString& text, QString& out) { return false; }

    // Lines the writer has to say about the run that AfterWork ended, for the run log (taken
    // once).
    virtual QStringList TakeRunNotes() { return {}; }

    // For the debug log, a line each (a table's name's line breaks stay inside its line).
    QStringList GetDescription() { return {QStringLiteral("DataWriter class ") + className(), QStringLiteral(" Desc: ") + GetDesc()}; }
    int GetColumnCount() { return int(GetFieldNames()->size()); }
};
