#pragma once
// The converter's row loop as the engine runs it, reduced to what the writer tests need: per
// row BeginRecord, SetValue for every column, Write; failures recorded in row order with the
// bad-row file written for each, those of rows in flight when the writer reports them; the
// run ends at the failure that passes the allowed number of errors (0: no limit).
#include "dataaccess/io/UBadFileCreator.h"
#include "dataaccess/io/UDataWriter.h"
#include "platform/Exceptions.h"
#include "support/MemoryDataReader.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

struct LoopResult {
    QStringList Errors;  // "row <n>: <message>"
    int ErrorCount = 0;
    int Written = 0;     // rows passed to Write, up to the one the run ended at
    bool Stopped = false;
};

inline LoopResult RunWriterLoop(TMemoryDataReader& reader, TDataWriter& writer, int maxErrors = 0,
                                TBadFileCreator* bad = nullptr)
{
    LoopResult out;
    std::map<qint64, int> rowOfRecord;  // Write call -> reader row
    qint64 endedAt = 0;                 // the Write call the run ended at
    reader.Open();
    if (bad) {
        bad->SetDataReader(&reader);
        bad->StartCreate();
    }
    auto exceeded = [&] { return maxErrors > 0 && out.ErrorCount > maxErrors; };
    auto record = [&](int row, const QString& message) {
        ++out.ErrorCount;
        out.Errors << QStringLiteral("row %1: %2").arg(row).arg(message);
        if (bad) {
            const int keep = reader.GetIndex();
            reader.GotoIndex(row);
            bad->WriteRecord();
            reader.GotoIndex(keep);
        }
    };
    struct Sink : TWriteFailureSink {
        std::function<bool(const TWriteFailure&)> failed;
        bool RowFailed(const TWriteFailure& f) override { return failed(f); }
    } sink;
    sink.failed = [&](const TWriteFailure& f) {
        record(rowOfRecord.at(f.RecordNo), f.Message);
        if (!exceeded())
            return true;
        endedAt = f.RecordNo;
        return false;
    };
    writer.SetFailureSink(&sink);
    writer.BeforeWork();
    const int columns = reader.GetColumnCount();
    reader.GotoIndex(1);
    qint64 records = 0;
    while (reader.HasNext() && !exceeded()) {
        const int row = reader.GetIndex();
        writer.BeginRecord();
        bool setFailed = false;
        for (int c = 0; c < columns; ++c) {
            try {
                writer.SetValue(c, reader.FilteredValue(c));
            } catch (const Exception& e) {
                writer.Flush();  // earlier rows first
                if (!exceeded())
                    record(row, QStringLiteral("set ") + e.message());
                setFailed = true;
                break;
            }
        }
        if (!setFailed) {
            writer.SetErrorAllowance(maxErrors > 0 ? maxErrors - out.ErrorCount : -1);
            rowOfRecord[++records] = row;
            try {
                writer.Write();
            } catch (const Exception& e) {
                record(row, e.message());
            }
        }
        reader.Next();
    }
    writer.Flush();
    writer.AfterWork();
    out.Written = int(endedAt > 0 ? endedAt : records);
    out.Stopped = exceeded();
    if (bad)
        bad->EndCreate();
    reader.Close();
    return out;
}
