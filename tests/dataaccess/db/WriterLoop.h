#pragma once
// The converter's row loop as the engine runs it, reduced to what the writer tests need: per
// row BeginRecord, SetValue for every column, Write; failures recorded in row order with the
// bad-row file written for each; deferred failures taken after every Write; the run stops when
// the error count exceeds the allowed number (0: no limit).
#include "dataaccess/io/UBadFileCreator.h"
#include "dataaccess/io/UDataWriter.h"
#include "platform/Exceptions.h"
#include "support/MemoryDataReader.h"

#include <QString>
#include <QStringList>

#include <map>

struct LoopResult {
    QStringList Errors;  // "row <n>: <message>"
    int ErrorCount = 0;
    int Written = 0;     // rows passed to Write
    bool Stopped = false;
};

inline LoopResult RunWriterLoop(TMemoryDataReader& reader, TDataWriter& writer, int maxErrors = 0,
                                TBadFileCreator* bad = nullptr)
{
    LoopResult out;
    std::map<qint64, int> rowOfRecord;  // Write call -> reader row
    reader.Open();
    if (bad) {
        bad->SetDataReader(&reader);
        bad->StartCreate();
    }
    writer.BeforeWork();
    const int columns = reader.GetColumnCount();
    auto exceeded = [&] { return maxErrors > 0 && out.ErrorCount > maxErrors; };
    auto record = [&](int row, const QString& message) {
        ++out.ErrorCount;
        out.Errors << QStringLiteral("row %1: %2").arg(row).arg(message);
    };
    auto takeDeferred = [&] {
        for (const TWriteFailure& f : writer.TakeFailures()) {
            const int row = rowOfRecord.at(f.RecordNo);
            record(row, f.Message);
            if (bad) {
                const int keep = reader.GetIndex();
                reader.GotoIndex(row);
                bad->WriteRecord();
                reader.GotoIndex(keep);
            }
        }
    };
    reader.GotoIndex(1);
    qint64 records = 0;
    while (reader.HasNext()) {
        const int row = reader.GetIndex();
        writer.BeginRecord();
        bool setFailed = false;
        for (int c = 0; c < columns; ++c) {
            try {
                writer.SetValue(c, reader.FilteredValue(c));
            } catch (const Exception& e) {
                writer.Flush();
                takeDeferred();
                record(row, QStringLiteral("set ") + e.message());
                if (bad)
                    bad->WriteRecord();
                setFailed = true;
                break;
            }
        }
        if (!setFailed && !exceeded()) {
            writer.SetErrorAllowance(maxErrors > 0 ? maxErrors - out.ErrorCount : -1);
            rowOfRecord[++records] = row;
            ++out.Written;
            try {
                writer.Write();
            } catch (const Exception& e) {
                takeDeferred();
                record(row, e.message());
                if (bad)
                    bad->WriteRecord();
            }
            takeDeferred();
        }
        if (exceeded()) {
            out.Stopped = true;
            break;
        }
        reader.Next();
    }
    writer.Flush();
    takeDeferred();
    writer.AfterWork();
    takeDeferred();
    if (bad)
        bad->EndCreate();
    reader.Close();
    return out;
}
