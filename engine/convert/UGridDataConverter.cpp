#include "engine/convert/UGridDataConverter.h"

#include "dataaccess/io/UBadFileCreator.h"
#include "dataaccess/io/UDataReader.h"
#include "dataaccess/io/UDataWriter.h"
#include "engine/convert/UConvertItem.h"
#include "engine/options/USourceOptions.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"

#include <algorithm>

void TGridDataConverter::Init()
{
    m_writerOpen = false;
    m_unsettled = false;
    m_rowsOnce = false;
    m_endedAtRows = -1;
    m_endFailure = nullptr;
    m_keptOnFailure = false;
    m_inDoubtRows = 0;
    m_rowLost = false;
    m_undoneOnFailure.clear();
    DataReader = nullptr;
    DataWriter = nullptr;
    BadFileCreator = nullptr;
    TLogger* log = TLog::Global();
    log->Debug(QStringLiteral("TGridDataConverter.Init ConvertItem.Prepare"));
    Item->Prepare();
    log->Debug(QStringLiteral("TGridDataConverter.Init DataReader"));
    DataReader = Item->DataReader;
    log->Debug(QStringLiteral("TGridDataConverter.Init DataWriter"));
    DataWriter = Item->DataWriter;
    DataWriter->SetFailureSink(this);
    log->Debug(QStringLiteral("TGridDataConverter.Init BadFileCreator"));
    BadFileCreator = Item->BadFileCreator();
    ErrorsToAllow = Item->ErrorsToAllow();
    Status()->SourceDesc = DataReader->GetSourceDesc();
    Status()->DestDesc = DataWriter->GetDesc();
    log->Debug(QStringLiteral("TGridDataConverter.SetupNeedDebugOnRecordLevel: ") + QStringLiteral("-1"));
    log->Debug(QStringLiteral("TGridDataConverter.Init DataReader.Open"));
    DataReader->Open();
    log->Debug(QStringLiteral("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen"));
    Item->DoAfterDataReaderOpen();
    log->Debug(QStringLiteral("TGridDataConverter.Init BadFileCreator.StartCreate"));
    BadFileCreator->StartCreate();
    ColumnCount = DataReader->GetColumnCount();
    m_cells.assign(size_t(std::max(0, ColumnCount)), TCellValue());
    m_withoutText.assign(size_t(std::max(0, ColumnCount)), TCellKinds(0));
    m_pendingHead = m_pendingCount = 0;
    m_writeNo = 0;
    m_pending.reset();
    if (DataWriter->DefersFailures()) {
        const size_t columns = size_t(std::max(1, ColumnCount));
        const size_t rows = std::clamp(PendingCells / columns, PendingMinRows, PendingMaxRows);
        m_pending.assign(rows);
        m_pendingCells.assign(rows * columns);
        m_pendingTexts.assign(rows * columns);
        m_pendingHasText.assign(rows * columns);
    }
}

void TGridDataConverter::CalcTotalRows()
{
    Status()->TotalRows = DataReader->GetTotalRows();
    TLog::Global()->Debug(QStringLiteral("CalcTotalRows: ") + QString::number(Status()->TotalRows));
}

void TGridDataConverter::StartConvert()
{
    TIterativeConverter::StartConvert();
    TLogger* log = TLog::Global();
    try {
        log->Debug(QStringLiteral("TGridDataConverter.StartConvert DataWriter.BeforeWork"));
        if (!m_pending.empty())
            DataWriter->SetOpenRowsLimit(int(m_pending.size()));
        DataWriter->BeforeWork();
        m_writerOpen = true;
        TakeValueKinds();
        // The rows are read once, in order: a workbook keeps a window of them, not the sheet.
        DataReader->ReadRowsOnce(1, Status()->TotalRows);
        m_rowsOnce = true;
        log->Debug(QStringLiteral("TGridDataConverter.StartConvert DataReader.GotoIndex"));
        DataReader->GotoIndex(1);
        log->Debug(QStringLiteral("TGridDataConverter.StartConvert Done"));
    } catch (const std::exception& e) {
        // A stop cancels the statement the writer waited for (a lock held elsewhere): what the
        // user asked for, no error of the run.
        const QStringList message = Stopped ? Prefixed(StoppedText() + u' ', MessageLinesOf(e)) : MessageLinesOf(e);
        // A workbook that cannot be read fails the item first, as a plain load does.
        m_unsettled = DataReader->InputUnsettled();
        settleSource();
        if (Stopped)
            TLog::Global()->LogLines(llInfo, message);
        else
            RecordException(message);
        throw Exception(message);
    }
    m_unsettled = DataReader->InputUnsettled();
    if (m_unsettled && !DataWriter->UndoesWholeRun()) {
        log->Debug(QStringLiteral("TGridDataConverter.StartConvert DataReader.SettleInput"));
        settleSource();
    }
}

void TGridDataConverter::settleSource()
{
    if (m_unsettled) {
        m_unsettled = false;
        DataReader->SettleInput();
    }
    if (OnSourceSettled)
        OnSourceSettled();
}

void TGridDataConverter::BeforeFailure()
{
    // The source's own reader: the item may have failed while it was being prepared (its
    // sample read), before it had a reader to convert from.
    TDataReader* reader = DataReader;
    if (Item && Item->SourceOptions)
        reader = Item->SourceOptions->Reader();
    m_unsettled = false;
    if (!reader || !reader->InputUnsettled())
        return;
    endRowsOnce();
    if (Stopped)
        reader->DropUnsettledInput();
    else
        reader->SettleInput();
}

bool TGridDataConverter::HasNext()
{
    return DataReader->HasNext();
}

void TGridDataConverter::Next()
{
    DataReader->Next();
}

int TGridDataConverter::CurrentRowNumber()
{
    // Rows read after the one the run ended at do not count.
    return EndedEarlier() ? m_endedAtRows + 1 : DataReader->GetIndex();
}

void TGridDataConverter::TakeValueKinds()
{
    const TCellKinds textKind = CellKindBit(TCellKind::Text);
    bool any = false;
    for (int i = 0; i < ColumnCount; ++i) {
        m_withoutText[size_t(i)] = TCellKinds(DataWriter->ValueKinds(i) & ~textKind);
        any |= m_withoutText[size_t(i)] != 0;
    }
    try {
        DataReader->SetValuesWithoutText(any ? m_withoutText : std::vector<TCellKinds>());
    } catch (const std::exception& e) {
        // Only a hint: a column the reader cannot show fails at its first row.
        TLog::Global()->LogLines(llDebug, Prefixed(QStringLiteral("TGridDataConverter.StartConvert DataReader.SetValuesWithoutText: "), MessageLinesOf(e)));
    }
}

QString TGridDataConverter::BadValue(int column, const TCellValue& cell, const QString& text)
{
    QString value;
    try {
        if (DataWriter->TakenValueText(column, cell, text, value))
            return value;
    } catch (const std::exception&) {
    }
    return text;
}

void TGridDataConverter::CurrentRowValues(QStringList& shown, QStringList& bad)
{
    // As far as they can be read: a column that cannot be read shows as empty.
    shown.clear();
    bad.clear();
    TCellValue cell;
    for (int i = 0; i < ColumnCount; ++i) {
        QString text;
        try {
            text = DataReader->GetValue(i);
        } catch (const std::exception&) {
        }
        bool hasCell = false;
        try {
            DataReader->GetCellValue(i, cell);
            hasCell = true;
        } catch (const std::exception&) {
        }
        shown << text;
        bad << (hasCell ? BadValue(i, cell, text) : text);
    }
}

void TGridDataConverter::ConvertOneRecord()
{
    DataWriter->BeginRecord();
    for (int i = 0; i < ColumnCount; ++i) {
        TCellValue& cell = m_cells[size_t(i)];
        QString value;
        try {
            DataReader->GetCellValue(i, cell);
            // A value the writer takes as it is needs no text.
            if (!HasCellKind(m_withoutText[size_t(i)], cell.Kind))
                value = DataReader->FilteredValue(i);
        } catch (const std::exception& e) {
            TLog::Global()->Debug(QStringLiteral("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(") + QString::number(i) + QLatin1Char(')'));
            ReadError(MessageLinesOf(e));
            return;
        }
        try {
            DataWriter->SetCellValue(i, cell, value);
        } catch (const std::exception& e) {
            TLog::Global()->Debug(QStringLiteral("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(") + QString::number(i) + QLatin1Char(')'));
            if (HasCellKind(m_withoutText[size_t(i)], cell.Kind)) {
                try {
                    value = DataReader->FilteredValue(i);  // the message shows the displayed text
                } catch (const std::exception&) {
                }
            }
            SetValueError(i, value, MessageLinesOf(e));
            return;
        }
    }
    const bool defers = DataWriter->DefersFailures();
    int allowance = -1;
    if (defers) {
        // Rows whose outcome is open never exceed the errors still allowed.
        allowance = ErrorsToAllow > 0 ? std::max(0, ErrorsToAllow - Status()->ErrorCount) : -1;
        DataWriter->SetErrorAllowance(allowance);
        if (m_pendingCount == m_pending.size()) {
            // Rows the writer has settled make room; waiting for every row in flight would
            // stall the stream to the server.
            SettleWriter(false);
            if (m_pendingCount == m_pending.size())
                SettleWriter(true);
            if (EndedEarlier())
                return;
        }
        const size_t slot = (m_pendingHead + m_pendingCount) % m_pending.size();
        PendingRow& row = m_pending[slot];
        row.sequence = m_writeNo + 1;
        row.rowsBefore = RowsDone();
        row.position = DataReader->GetPositionText();
        // The texts that were read; the others are rendered from the values if the row fails.
        std::copy(m_cells.begin(), m_cells.end(), pendingCells(slot));
        QString* texts = pendingTexts(slot);
        char* hasText = pendingHasText(slot);
        for (int i = 0; i < ColumnCount; ++i) {
            const bool read = !HasCellKind(m_withoutText[size_t(i)], m_cells[size_t(i)].Kind);
            hasText[i] = read;
            if (read)
                texts[i] = DataReader->GetValue(i);
            else if (!texts[i].isNull())
                texts[i] = QString();  // an older row's text is not kept alive
        }
        ++m_pendingCount;
    }
    ++m_writeNo;
    try {
        DataWriter->Write();
    } catch (const EWriteRolledBack&) {
        throw;  // the whole run is undone: no row of it failed on its own
    } catch (const EWriteFailed&) {
        throw;  // the run cannot go on: no row of it failed on its own
    } catch (const std::exception& e) {
        const QStringList message = MessageLinesOf(e);
        TLog::Global()->LogLines(llDebug, Prefixed(QStringLiteral("TGridDataConverter.ConvertOneRecord DataWriter.Write ") +
                                                       DataReader->GetPositionText() + QStringLiteral(": "),
                                                   message));
        if (defers) {
            SettleWriter(false);
            dropPendingThrough(m_writeNo);
        }
        settleSource();
        RejectCurrentRow(QString(), message);
        return;
    }
    if (defers)
        SettleWriter(false);
}

namespace {

// The log's lines of a row that failed as a whole: its position, then every column's text.
QStringList WriteErrorLines(const QString& position, const QStringList& shown)
{
    QStringList lines{QStringLiteral("Write Data Error, at: ") + position};
    for (int i = 0; i < shown.size(); ++i)
        lines << QStringLiteral("Col: ") + QString::number(i) + QStringLiteral("  Value: ") + shown[i];
    return lines;
}

}  // namespace

bool TGridDataConverter::RejectRow(const QString& position, const QStringList& where, const QStringList& message, const QStringList& values)
{
    Status()->ErrorCount += 1;
    RecordError(where, message);
    try {
        BadFileCreator->WriteValues(values);
    } catch (const std::exception& e) {
        // The row is in no file: the run ends at it, and says what it held.
        QStringList quoted;
        for (const QString& v : values)
            quoted << u'"' + QString(v).replace(u'"', QStringLiteral("\"\"")) + u'"';
        const QString reason = TConvertStatus::OneLine(message.value(message.size() - 1).section(u'\n', -1).trimmed());
        m_rowLost = true;
        m_endFailure = std::make_exception_ptr(Exception(
            QStringLiteral("%1; the run ends at the rejected row it could not record,%2: %3 (%4).")
                .arg(MessageOf(e), position, quoted.join(u','), reason)));
        return false;
    }
    if (Status()->LogFailure.isEmpty())
        return true;
    // The run log takes no more lines (a full disk): the run ends at this row, which is recorded.
    m_rowLost = true;
    m_endFailure = std::make_exception_ptr(
        Exception(QStringLiteral("%1; the run ends at the rejected row whose message it could not log,%2, which is in the bad-row file.")
                      .arg(Status()->LogFailure, position)));
    return false;
}

void TGridDataConverter::RejectCurrentRow(const QString& where, const QStringList& message)
{
    QStringList shown, bad;
    CurrentRowValues(shown, bad);
    const QString position = DataReader->GetPositionText();
    if (!RejectRow(position, where.isEmpty() ? WriteErrorLines(position, shown) : QStringList{where}, message, bad)) {
        m_endedAtRows = RowsDone() + 1;
        ThrowIfEnded();
    }
}

void TGridDataConverter::ReadError(const QStringList& message)
{
    settleSource();
    SettleWriter(true);  // earlier rows first
    if (EndedEarlier())
        return;
    // The row goes to the bad-row file with what can be read, so that no row is lost.
    RejectCurrentRow(QStringLiteral("Read Data Error, at: ") + DataReader->GetPositionText(), message);
}

void TGridDataConverter::SetValueError(int column, const QString& value, const QStringList& message)
{
    settleSource();
    SettleWriter(true);  // earlier rows first
    if (EndedEarlier())
        return;
    RejectCurrentRow(QStringLiteral("Set Value Error, at ") + DataReader->GetPositionText() + QStringLiteral(", Col: ") +
                         QString::number(column) + QStringLiteral(" [") + DataReader->GetColumnName(column) + QStringLiteral("]") +
                         QStringLiteral(", Value: ") + value,
                     message);
}

bool TGridDataConverter::RowFailed(const TWriteFailure& failure)
{
    if (EndedEarlier())
        return false;
    try {
        settleSource();  // before anything of the run shows
    } catch (...) {
        m_endFailure = std::current_exception();
        m_endedAtRows = RowsDone();
        return false;
    }
    // Rows before the failed one were written.
    dropPendingThrough(failure.RecordNo - 1);
    QString position = QStringLiteral(" Row ?");
    QStringList shown, bad;
    int rowsBefore = RowsDone();
    if (m_pendingCount > 0 && m_pending[m_pendingHead].sequence == failure.RecordNo) {
        const PendingRow& row = m_pending[m_pendingHead];
        const QString* texts = pendingTexts(m_pendingHead);
        const char* hasText = pendingHasText(m_pendingHead);
        const TCellValue* cells = pendingCells(m_pendingHead);
        for (int i = 0; i < ColumnCount; ++i) {
            const QString text = hasText[i] ? texts[i] : PendingText(cells[i]);
            shown << text;
            bad << BadValue(i, cells[i], text);
        }
        position = row.position;
        rowsBefore = row.rowsBefore;
    }
    const bool recorded = RejectRow(position, WriteErrorLines(position, shown), QStringList{failure.Message}, bad);
    dropPendingThrough(failure.RecordNo);
    if (recorded && !ErrorLimitPassed())
        return true;
    m_endedAtRows = rowsBefore + 1;  // the rows after it count as not read
    return false;
}

int TGridDataConverter::RowsInFlight() const
{
    if (!m_writerOpen || !DataWriter || !DataWriter->DefersFailures())
        return 0;
    // Every row written after the last one settled, and only those the ring still holds.
    const qint64 open = m_writeNo - DataWriter->SettledThrough();
    return int(std::clamp<qint64>(open, 0, qint64(m_pendingCount)));
}

void TGridDataConverter::dropPendingThrough(qint64 sequence)
{
    while (m_pendingCount > 0 && m_pending[m_pendingHead].sequence <= sequence) {
        m_pendingHead = (m_pendingHead + 1) % m_pending.size();
        --m_pendingCount;
    }
}

void TGridDataConverter::SettleWriter(bool wait)
{
    if (!DataWriter || !DataWriter->DefersFailures())
        return;
    if (wait)
        DataWriter->Flush();
    // Every row has its outcome after a Flush, but those after the end of the run.
    dropPendingThrough(DataWriter->SettledThrough());
    if (wait && m_pendingCount > 0) {
        // The run was stopped before these rows had their outcome: none of them was written,
        // and the run ends before the first of them (a later run goes on there).
        if (!EndedEarlier())
            m_endedAtRows = m_pending[m_pendingHead].rowsBefore;
        m_pendingCount = 0;
    }
    ThrowIfEnded();
}

void TGridDataConverter::ThrowIfEnded()
{
    if (!m_endFailure)
        return;
    std::exception_ptr failure = m_endFailure;
    m_endFailure = nullptr;
    if (m_endedAtRows >= 0)
        SetRowsDone(m_endedAtRows);
    std::rethrow_exception(failure);
}

QString TGridDataConverter::PendingText(const TCellValue& cell)
{
    try {
        return DataReader->ValueText(cell);
    } catch (const std::exception&) {
        return QString();
    }
}

void TGridDataConverter::AfterLoop()
{
    // The failures of the last rows; the converted rows are counted as if each had failed at once.
    const int before = Status()->ErrorCount;
    SettleWriter(true);
    if (EndedEarlier()) {
        // The run ended at a row before the last one read: as if it had stopped there.
        if (m_endedAtRows < RowsDone() && Status()->StopText.isEmpty() && !Stopped)
            StopAtErrorLimit();
        SetRowsDone(m_endedAtRows);
        Status()->ConvertedRows = std::max(0, RowsDone() - Status()->ErrorCount);
    } else if (Status()->ErrorCount > before) {
        Status()->ConvertedRows = std::max(0, Status()->ConvertedRows - (Status()->ErrorCount - before));
    }
    if (m_unsettled && Stopped && DataWriter->UndoesStoppedRun()) {
        // A stopped run that keeps nothing ends its read where it is; one that keeps its rows
        // (an append) commits them only from a sound workbook.
        m_unsettled = false;
        DataReader->DropUnsettledInput();
    }
    endRowsOnce();
    settleSource();  // before the writer commits
}

void TGridDataConverter::endRowsOnce()
{
    if (!m_rowsOnce || !DataReader)
        return;
    // The current row stays: a failure reported for it late still shows its texts.
    const int current = DataReader->GetIndex();
    try {
        DataReader->ReadRowsOnce(current, current);
    } catch (const std::exception& e) {
        TLog::Global()->LogLines(llDebug, Prefixed(QStringLiteral("TGridDataConverter DataReader.ReadRowsOnce: "), MessageLinesOf(e)));
    }
}

void TGridDataConverter::EndConvert()
{
    TLogger* log = TLog::Global();
    try {
        if (Stopped || !Status()->StopText.isEmpty()) {
            // An early end: the writer keeps or drops what it wrote.
            log->Debug(QStringLiteral("TGridDataConverter.EndConvert DataWriter.AfterStop"));
            m_writerOpen = false;
            DataWriter->AfterStop();
        } else {
            log->Debug(QStringLiteral("TGridDataConverter.EndConvert DataWriter.AfterWork"));
            m_writerOpen = false;
            DataWriter->AfterWork();
        }
        log->Debug(QStringLiteral("TGridDataConverter.EndConvert Done"));
    } catch (const EWriteFailed&) {
        m_writerOpen = true;  // the item fails; its rows are counted as it ends
        throw;
    } catch (const EWriteRolledBack& e) {
        // Nothing of the item stayed: it failed as a whole, for the reason the run ended.
        Status()->ConvertedRows = 0;
        const QString reason = !Status()->StopText.isEmpty() ? Status()->StopText.trimmed()
                               : Stopped                     ? StoppedText()
                                                             : QString();
        throw EWriteRolledBack(reason.isEmpty() ? e.lines() : Prefixed(reason + u' ', e.lines()));
    } catch (const std::exception& e) {
        // The final commit or the closing of a file failed: rows counted as converted may
        // not have arrived, so the item must not count as a success.
        Status()->ErrorCount += 1;
        RecordException(MessageLinesOf(e));
    }
    if (BadFileCreator->HasRows)
        RecordException(QStringList{QStringLiteral("Please see the Bad File: ") + BadFileCreator->FileName + QStringLiteral(".")},
                        TConvertErrorKind::BadFileNotice);
    TIterativeConverter::EndConvert();
}

void TGridDataConverter::Finalize()
{
    if (m_writerOpen) {
        // The item ended on an error: the rows on their way get their outcome, and the writer
        // keeps or drops what it wrote (a run in one transaction drops it).
        m_writerOpen = false;
        try {
            SettleWriter(true);
        } catch (const std::exception&) {
        }
        // Rows whose outcome never came (the run broke) were not written: the run kept the
        // rows before the first of them.
        if (DataWriter->DefersFailures()) {
            dropPendingThrough(DataWriter->SettledThrough());
            if (m_pendingCount > 0)
                SetRowsDone(std::min(RowsDone(), m_pending[m_pendingHead].rowsBefore));
            // Rows the server may have stored though their outcome never came (the connection
            // broke with their commit on its way): up to the last of them.
            const qint64 inDoubt = DataWriter->InDoubtThrough();
            for (size_t i = 0; i < m_pendingCount; ++i) {
                const PendingRow& row = m_pending[(m_pendingHead + i) % m_pending.size()];
                if (row.sequence > inDoubt)
                    break;
                m_inDoubtRows = row.rowsBefore + 1;
            }
            m_pendingCount = 0;
        }
        if (EndedEarlier())
            SetRowsDone(std::min(RowsDone(), m_endedAtRows));
        Status()->ConvertedRows = std::max(0, RowsDone() - Status()->ErrorCount);
        const bool keeps = !DataWriter->UndoesWholeRun();
        try {
            DataWriter->AfterError();
            m_keptOnFailure = keeps;
        } catch (const EWriteRolledBack& e) {
            if (m_rowLost)
                m_undoneOnFailure = e.message();
        } catch (const std::exception& e) {
            TLog::Global()->LogLines(llDebug, Prefixed(QStringLiteral("TGridDataConverter.Finalize DataWriter.AfterError: "), MessageLinesOf(e)));
        }
    }
    if (BadFileCreator)
        BadFileCreator->EndCreate();
    if (DataReader) {
        if (DataReader->InputUnsettled())
            DataReader->DropUnsettledInput();
        DataReader->Close();
    }
}
