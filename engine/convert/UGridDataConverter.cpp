#include "engine/convert/UGridDataConverter.h"

#include "dataaccess/io/UBadFileCreator.h"
#include "dataaccess/io/UDataReader.h"
#include "dataaccess/io/UDataWriter.h"
#include "engine/convert/UConvertItem.h"
#include "engine/options/USourceOptions.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"

#include <algorithm>

namespace {

// Shows the bad-row file one row that is no longer the reader's current row (or a row that
// could not be read whole).
class TReplayReader : public TDataReader {
public:
    explicit TReplayReader(TDataReader* inner, const QStringList& values) : m_inner(inner), m_values(values) {}
    void Open() override {}
    void Close() override {}
    void GotoIndex(int) override {}
    bool HasNext() override { return false; }
    void Next() override {}
    QString GetColumnName(int column) override { return m_inner->GetColumnName(column); }
    QString GetValue(int column) override { return m_values.value(column); }
    int GetTotalRows() override { return m_inner->GetTotalRows(); }
    int GetColumnCount() override { return m_inner->GetColumnCount(); }
    QString GetSourceDesc() override { return m_inner->GetSourceDesc(); }
    QString GetBadFileName() override { return m_inner->GetBadFileName(); }

private:
    TDataReader* m_inner;
    const QStringList& m_values;
};

}  // namespace

void TGridDataConverter::Init()
{
    
    m_writerOpen = false;
    m_unsettled = false;
    m_rowsOnce = false;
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
        const QString message = MessageOf(e);
        // A workbook that cannot be read fails the item first, as a plain load does.
        m_unsettled = DataReader->InputUnsettled();
        settleSource();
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
    return DataReader->GetIndex();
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
        TLog::Global()->Debug(QStringLiteral("TGridDataConverter.StartConvert DataReader.SetValuesWithoutText: ") + MessageOf(e));
    }
}

QStringList TGridDataConverter::RawValues()
{
    // The texts that can be read: a column whose text cannot be read shows as empty.
    QStringList values;
    values.reserve(ColumnCount);
    for (int i = 0; i < ColumnCount; ++i) {
        try {
            values.append(DataReader->GetValue(i));
        } catch (const std::exception&) {
            values.append(QString());
        }
    }
    return values;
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
            ReadError(MessageOf(e));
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
            SetValueError(i, value, MessageOf(e));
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
            CollectDeferredFailures(false);
            if (m_pendingCount == m_pending.size())
                CollectDeferredFailures(true);
        }
        const size_t slot = (m_pendingHead + m_pendingCount) % m_pending.size();
        PendingRow& row = m_pending[slot];
        row.sequence = m_writeNo + 1;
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
    } catch (const std::exception& e) {
        const QString message = MessageOf(e);
        const QString position = DataReader->GetPositionText();
        TLog::Global()->Debug(QStringLiteral("TGridDataConverter.ConvertOneRecord DataWriter.Write ") + position + QStringLiteral(": ") + message);
        if (defers) {
            CollectDeferredFailures(false);
            dropPendingThrough(m_writeNo);
        }
        WriteError(position, RawValues(), message);
        return;
    }
    if (defers) {
        CollectDeferredFailures(false);
        // When Write returns, at most `allowance` rows are still open: older ones are done.
        if (allowance >= 0)
            while (m_pendingCount > size_t(allowance)) {
                m_pendingHead = (m_pendingHead + 1) % m_pending.size();
                --m_pendingCount;
            }
    }
}

void TGridDataConverter::ReadError(const QString& message)
{
    settleSource();
    CollectDeferredFailures(true);
    Status()->ErrorCount += 1;
    RecordError(QStringLiteral("Read Data Error, at: ") + DataReader->GetPositionText(), message);
    // The row goes to the bad-row file with the texts that can be read, so that no row is lost.
    const QStringList values = RawValues();
    TReplayReader replay(DataReader, values);
    WriteBadRecord(replay);
}

void TGridDataConverter::WriteBadRecord(TDataReader& replay)
{
    TDataReader* saved = BadFileCreator->DataReader;
    BadFileCreator->DataReader = &replay;
    try {
        BadFileCreator->WriteRecord();
    } catch (...) {
        BadFileCreator->DataReader = saved;
        throw;
    }
    BadFileCreator->DataReader = saved;
}

void TGridDataConverter::SetValueError(int column, const QString& value, const QString& message)
{
    settleSource();
    CollectDeferredFailures(true);
    Status()->ErrorCount += 1;
    RecordError(QStringLiteral("Set Value Error, at ") + DataReader->GetPositionText() + QStringLiteral(", Col: ") +
                    QString::number(column) + QStringLiteral(" [") + DataReader->GetColumnName(column) + QStringLiteral("]") +
                    QStringLiteral(", Value: ") + value,
                message);
    BadFileCreator->WriteRecord();
}

void TGridDataConverter::WriteError(const QString& position, const QStringList& values, const QString& message)
{
    settleSource();
    Status()->ErrorCount += 1;
    QString text = QStringLiteral("Write Data Error, at: ") + position + QStringLiteral("\r\n");
    for (int i = 0; i < values.size(); ++i)
        text += QStringLiteral("Col: ") + QString::number(i) + QStringLiteral("  Value: ") + values[i] + QStringLiteral("\r\n");
    RecordError(text, message);
    if (BadFileCreator->DataReader == DataReader && values.size() == ColumnCount && position == DataReader->GetPositionText()) {
        BadFileCreator->WriteRecord();
    } else {
        // A row reported after later rows were read: show the bad-row file its own values.
        TReplayReader replay(DataReader, values);
        WriteBadRecord(replay);
    }
}

void TGridDataConverter::dropPendingThrough(qint64 sequence)
{
    while (m_pendingCount > 0 && m_pending[m_pendingHead].sequence <= sequence) {
        m_pendingHead = (m_pendingHead + 1) % m_pending.size();
        --m_pendingCount;
    }
}

void TGridDataConverter::CollectDeferredFailures(bool wait)
{
    if (!DataWriter || !DataWriter->DefersFailures())
        return;
    if (wait)
        DataWriter->Flush();
    for (const TWriteFailure& failure : DataWriter->TakeFailures()) {
        // Rows before the failed one were written.
        dropPendingThrough(failure.RecordNo - 1);
        if (m_pendingCount > 0 && m_pending[m_pendingHead].sequence == failure.RecordNo) {
            const PendingRow& row = m_pending[m_pendingHead];
            const QString* texts = pendingTexts(m_pendingHead);
            const char* hasText = pendingHasText(m_pendingHead);
            const TCellValue* cells = pendingCells(m_pendingHead);
            QStringList values;
            values.reserve(ColumnCount);
            for (int i = 0; i < ColumnCount; ++i)
                values.append(hasText[i] ? texts[i] : PendingText(cells[i]));
            WriteError(row.position, values, failure.Message);
            dropPendingThrough(failure.RecordNo);
        } else {
            WriteError(QStringLiteral(" Row ?"), QStringList(), failure.Message);
        }
    }
    if (wait)
        dropPendingThrough(m_writeNo);  // every row has its outcome now
    else
        dropPendingThrough(DataWriter->SettledThrough());
}

QString TGridDataConverter::PendingText(const TCellValue& cell)
{
    try {
        return DataReader->ValueText(cell);
    } catch (const std::exception&) {
        return QString();
    }
}

void TGridDataConverter::BeforeErrorLimitTest()
{
    // Rows in flight could still push the count over the limit: wait for their outcome, so
    // the loop stops exactly where a row-by-row run would.
    if (m_pendingCount > 0 && Status()->ErrorCount + int(m_pendingCount) > ErrorsToAllow)
        collectLate();
}

void TGridDataConverter::collectLate()
{
    // The converted rows are counted as if each late failure had failed at once.
    const int before = Status()->ErrorCount;
    CollectDeferredFailures(true);
    const int late = Status()->ErrorCount - before;
    if (late > 0)
        Status()->ConvertedRows = std::max(0, Status()->ConvertedRows - late);
}

void TGridDataConverter::AfterLoop()
{
    collectLate();  // failures of the last rows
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
        TLog::Global()->Debug(QStringLiteral("TGridDataConverter DataReader.ReadRowsOnce: ") + MessageOf(e));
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
    } catch (const EWriteRolledBack& e) {
        // Nothing of the item stayed: it failed as a whole, for the reason the run ended.
        Status()->ConvertedRows = 0;
        const QString reason = !Status()->StopText.isEmpty() ? Status()->StopText.trimmed()
                               : Stopped                     ? QStringLiteral("The run was stopped.")
                                                             : QString();
        throw EWriteRolledBack(reason.isEmpty() ? e.message() : reason + u' ' + e.message());
    } catch (const std::exception& e) {
        // The final commit or the closing of a file failed: rows counted as converted may
        // not have arrived, so the item must not count as a success.
        Status()->ErrorCount += 1;
        RecordException(MessageOf(e));
    }
    if (BadFileCreator->HasRows)
        RecordException(QStringLiteral("Please see the Bad File: ") + BadFileCreator->FileName + QStringLiteral("."),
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
            CollectDeferredFailures(true);
        } catch (const std::exception&) {
        }
        try {
            DataWriter->AfterError();
        } catch (const std::exception& e) {
            TLog::Global()->Debug(QStringLiteral("TGridDataConverter.Finalize DataWriter.AfterError: ") + MessageOf(e));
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
