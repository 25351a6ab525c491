#pragma once
// A writer that rejects marked values and rows (at once or, like a pipelining writer, only
// after later rows were passed to it), and a convert item over a given reader and writer.
#include "dataaccess/io/UBadFileCreator.h"
#include "dataaccess/io/UDataWriter.h"
#include "engine/convert/UConvertItem.h"
#include "platform/Exceptions.h"
#include "support/MemoryDataReader.h"

#include <algorithm>
#include <deque>

class TFakeWriter : public TDataWriter {
public:
    explicit TFakeWriter(int columns)
    {
        for (int i = 0; i < columns; ++i)
            Fields << QStringLiteral("f%1").arg(i);
    }
    QStringList Fields;
    QList<QStringList> Written;  // rows stored
    QStringList Current;
    bool Deferred = false;       // report write failures only after Lag more rows
    int Lag = 2;
    bool FailAfterWork = false;

    QStringList* GetFieldNames() override { return &Fields; }
    int FailBeforeWorkAt = 0;  // the n-th BeforeWork raises
    int BeforeWorks = 0;
    void BeforeWork() override
    {
        m_recordNo = 0;
        m_ended = false;
        if (++BeforeWorks == FailBeforeWorkAt)
            throw Exception(QStringLiteral("relation \"t\" does not exist"));
    }
    void AfterWork() override
    {
        if (FailAfterWork)
            throw Exception(QStringLiteral("commit failed"));
    }
    bool RollsBack = false;  // a stop undoes every row written (as a replace does)
    bool OneTransaction = false;  // an error undoes every row written (a stop too when RollsBack)
    bool UndoesWholeRun() const override { return RollsBack || OneTransaction; }
    bool UndoesStoppedRun() const override { return RollsBack; }
    int AfterStops = 0;
    void AfterStop() override
    {
        ++AfterStops;
        if (!RollsBack) {
            AfterWork();
            return;
        }
        Written.clear();
        throw EWriteRolledBack(QStringLiteral("The replace was rolled back."));
    }
    void BeginRecord() override { Current.clear(); }
    void SetValue(int, const QString& value) override
    {
        if (value == QLatin1String("BADSET"))
            throw Exception(QStringLiteral("Invalid value: ") + value);
        Current << value;
    }
    void Write() override
    {
        ++m_recordNo;
        const bool bad = Current.contains(QStringLiteral("BADWRITE"));
        if (!Deferred) {
            if (bad)
                throw Exception(QStringLiteral("duplicate key"));
            Written << Current;
            return;
        }
        if (m_ended)
            return;  // the sink ended the run: nothing after it is stored
        m_open.push_back({m_recordNo, bad, Current});
        while (int(m_open.size()) > Lag)
            resolveOne();
    }
    // The cell's value as "#<number>" where it is taken as a value.
    bool TakenValueText(int, const TCellValue& value, const QString&, QString& out) override
    {
        if (!HasCellKind(NumberKinds, value.Kind))
            return false;
        out = u'#' + QString::number(value.Number);
        return true;
    }
    // Fields whose number cells are taken as values (written as "#<number>"); the value 13
    // is refused.
    TCellKinds NumberKinds = 0;
    QStringList TextsOfValues;  // the texts passed with the values
    TCellKinds ValueKinds(int) override { return NumberKinds; }
    void SetCellValue(int index, const TCellValue& value, const QString& text) override
    {
        if (!HasCellKind(NumberKinds, value.Kind)) {
            SetValue(index, text);
            return;
        }
        TextsOfValues << text;
        if (value.Number == 13)
            throw Exception(QStringLiteral("Unlucky number"));
        Current << u'#' + QString::number(value.Number);
    }
    QString GetDesc() override { return QStringLiteral("To: fake"); }
    bool NeedInitBySourceTableStruct() override { return false; }
    bool DefersFailures() const override { return Deferred; }
    void SetFailureSink(TWriteFailureSink* sink) override { m_sink = sink; }
    int OpenRowsLimit = 0;  // as told by the engine
    void SetOpenRowsLimit(int rows) override { OpenRowsLimit = rows; }
    void Flush() override
    {
        ++Flushes;
        while (!m_open.empty())
            resolveOne();
    }
    qint64 SettledThrough() const override { return m_open.empty() ? m_recordNo : m_open.front().no - 1; }
    int Flushes = 0;

private:
    struct Open {
        qint64 no;
        bool bad;
        QStringList values;
    };
    void resolveOne()
    {
        Open o = m_open.front();
        m_open.pop_front();
        if (!o.bad) {
            Written << o.values;
        } else if (!m_sink->RowFailed({o.no, QStringLiteral("duplicate key")})) {
            m_ended = true;  // the rows after it are undone with it
            m_open.clear();
        }
    }
    qint64 m_recordNo = 0;
    std::deque<Open> m_open;
    TWriteFailureSink* m_sink = nullptr;
    bool m_ended = false;
};

// Counts the reads of each column of the current row.
class TCountingReader : public TMemoryDataReader {
public:
    using TMemoryDataReader::TMemoryDataReader;
    QList<int> Reads;
    int FailNextAt = 0;  // Next raises on this row
    // A source that hands rows over before its whole input was read (settled), and one whose
    // whole read then fails.
    bool Unsettled = false;
    bool SettleFails = false;
    int Settles = 0, Drops = 0;
    bool InputUnsettled() override { return Unsettled; }
    void SettleInput() override
    {
        ++Settles;
        Unsettled = false;
        if (SettleFails)
            throw ESourceUnreadable(QStringLiteral("the workbook is damaged"));
    }
    void DropUnsettledInput() override
    {
        ++Drops;
        Unsettled = false;
    }
    void Next() override
    {
        if (GetIndex() == FailNextAt)
            throw Exception(QStringLiteral("the workbook is damaged"));
        TMemoryDataReader::Next();
    }
    QString FilteredValue(int column) override
    {
        if (Reads.size() <= column)
            Reads.resize(column + 1);
        ++Reads[column];
        if (GetValue(column) == QLatin1String("BADREAD"))
            throw Exception(QStringLiteral("cannot read"));
        return GetValue(column);
    }
    // With Typed, number texts are number cells; their texts come back from the values.
    bool Typed = false;
    void GetCellValue(int column, TCellValue& out) override
    {
        bool ok = false;
        const double v = GetValue(column).toDouble(&ok);
        if (!Typed || !ok) {
            out.SetText();
            return;
        }
        out.SetNumber(v);
        out.Format = GetIndex() * 100 + column;
    }
    QString ValueText(const TCellValue& value) override { return Rows.value(value.Format / 100 - 1).value(value.Format % 100); }
};

class TTestItem : public TConvertItem {
public:
    TTestItem(TDataReader* reader, TDataWriter* writer, int limit) : m_reader(reader), m_writer(writer), m_limit(limit) {}
    void Prepare() override
    {
        DataReader = m_reader;
        DataWriter = m_writer;
    }
    void DoAfterDataReaderOpen() override
    {
        BadFileCreator()->SetDataReader(DataReader);
        CheckColumnCount();
    }
    int ErrorsToAllow() override { return m_limit; }

private:
    TDataReader* m_reader;
    TDataWriter* m_writer;
    int m_limit;
};
