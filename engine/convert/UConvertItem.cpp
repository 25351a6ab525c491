/*
 * Readies one conversion: it takes a reader from the source options and a writer from the
 * destination options, limits the rows if asked, and gives the writer the table structure or
 * samples it needs. Prepare has to come first, as the other steps use the reader and writer it
 * sets. Once the reader's column count is known, DoAfterDataReaderOpen fits the destination fields
 * to it and refuses a source wider than its destination.
 */
#include "engine/convert/UConvertItem.h"

#include "dataaccess/io/UBadFileCreator.h"
#include "dataaccess/io/UDataReader.h"
#include "dataaccess/io/UDataWriter.h"
#include "dataaccess/io/UPartRowDataReader.h"
#include "engine/options/UConvertMiscOptions.h"
#include "engine/options/UConvertRowsSelectOptions.h"
#include "engine/options/UDestOptions.h"
#include "engine/options/USourceOptions.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"

TConvertItem::TConvertItem() : m_badFile(std::make_unique<TBadFileCreator>()) {}

TConvertItem::~TConvertItem() = default;

void TConvertItem::Prepare()
{
    TLogger* log = TLog::Global();
    log->Debug(QStringLiteral("SourceOptions.PrepareConvert"));
    SourceOptions->PrepareConvert();
    log->Debug(QStringLiteral("DestOptions.PrepareConvert"));
    DestOptions->PrepareConvert();
    log->Debug(QStringLiteral("SourceOptions.DataReader"));
    DataReader = SourceOptions->DataReader();
    log->Debug(QStringLiteral("DestOptions.DataWriter"));
    DataWriter = DestOptions->DataWriter;
    if (!DataWriter)
        throw Exception(QStringLiteral("No data writer for ") + DestOptions->DestText());
    log->Debug(QStringLiteral("ConfigDataReaderWithConvertRowsSelectOptions"));
    ConfigDataReaderWithConvertRowsSelectOptions();
    if (DataWriter->NeedInitBySourceTableStruct()) {
        log->Debug(QStringLiteral("FDataWriter.InitBySourceTableStruct"));
        DataWriter->InitBySourceTableStruct(SourceOptions->TableStruct());
    }
    if (DataWriter->NeedReadSourceSample()) {
        log->Debug(QStringLiteral("FDataWriter.ReadSourceSample"));
        // The writer's field i takes the reader's column i: the samples as the reader gives rows.
        DataWriter->ReadSourceSample(SourceOptions->SampleRowsOfSelection());
    }
    // Comes last, so the reader described is the one with the row limit on it, if there is one.
    LogDescriptions();
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions()
{
    if (!RowsSelectOptions || !RowsSelectOptions->LimitsRows())
        return;
    const QString problem = RowsSelectOptions->SelectionProblem();
    if (!problem.isEmpty())
        throw Exception(QStringLiteral("Error: ") + problem);
    // Skipping 10 of 10 rows raises, since 10 < 11; with 11 rows one is left to convert. A total
    // of 0 or less is not judged.
    const int skip = RowsSelectOptions->SkipRows;
    const int total = DataReader->GetTotalRows();
    if (total > 0 && total < skip + 1)
        throw Exception(QStringLiteral("Error: Skip rows (") + QString::number(skip) + QStringLiteral(") >= Total rows (") +
                        QString::number(total) + QStringLiteral(")"));
    // Rows are numbered from 1, so skipping 10 starts at row 11. The item owns the wrapper through
    // m_partReader, and DataReader then only points to it.
    m_partReader = std::make_unique<TPartRowDataReader>(DataReader, skip + 1, RowsSelectOptions->LoadRows);
    DataReader = m_partReader.get();
}

void TConvertItem::LogDescriptions()
{
    TLogger* log = TLog::Global();
    log->LogLines(llDebug, SourceOptions->Describe());
    log->LogLines(llDebug, DestOptions->Describe());
    log->LogLines(llDebug, DataReader->GetDescription());
    log->LogLines(llDebug, DataWriter->GetDescription());
}

void TConvertItem::DoAfterDataReaderOpen()
{
    // Prepare has already put any row limit in place, so the bad file gets the same reader as the
    // conversion.
    m_badFile->SetDataReader(DataReader);
    if (DestOptions)
        DestOptions->FitFieldsToColumns(DataReader->GetColumnCount());
    // Runs after the fit, so it judges the writer as the fit left it.
    CheckColumnCount();
}

void TConvertItem::CheckColumnCount()
{
    const int r = DataReader->GetColumnCount();
    const int w = DataWriter->GetColumnCount();
    // Fewer columns than fields are accepted: 3 into 5 passes, 6 into 5 raises.
    if (r <= w)
        return;
    QString text = QStringLiteral("the sheet has %1 columns but the destination").arg(r);
    if (DestOptions && !DestOptions->DestName().isEmpty())
        text += u' ' + DestOptions->DestName();
    text += QStringLiteral(" has %1 fields (select fewer columns with Columns, or map more with DestFields)").arg(w);
    if (SourceOptions && !SourceOptions->SourceText().isEmpty())
        text = SourceOptions->SourceText() + QStringLiteral(": ") + text;
    throw Exception(text);
}

int TConvertItem::ErrorsToAllow()
{
    // Without misc options the allowance is 0.
    return MiscOptions ? MiscOptions->ErrorsToAllow : 0;
}
