#pragma once
// The writer of an import's rows into a PostgreSQL table: one INSERT (or UPDATE on the key
// field) built once per run and prepared once, every value bound as a parameter by its
// field's type and format, one execution per row. A replacing load empties the table once,
// after the statement was prepared.
//
// How rows travel (Flow):
//  - wfOneByOne: one round trip per row; Write raises the row's failure itself.
//  - wfPipelineRowSync: rows stream in pipeline mode, each its own transaction; failures come
//    back later through TakeFailures.
//  - wfPipelineGrouped (the default): rows stream in pipeline mode and commit in groups of up
//    to CommitInterval rows; when a row fails inside a group the group is rolled back and its
//    good rows are sent again, so the table ends exactly as with a commit per row.
// In every flow the outcome is that of the one-row-at-a-time loop: the same rows stored, the
// same failures with the same texts, reported in row order; rows whose outcome is open never
// exceed the error allowance, so a run that stops at its error limit writes no extra row.
#include "dataaccess/db/UDBHelper.h"
#include "dataaccess/db/UDBWriter.h"
#include "platform/UniPipeline.h"
#include "platform/UniQuery.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <deque>
#include <memory>
#include <vector>

class TUniConnection;

enum TDBWriteFlow { wfOneByOne, wfPipelineRowSync, wfPipelineGrouped };

class TUniDBWriter : public TDBWriter {
    MORVANE_OBJECT(TUniDBWriter)
public:
    TUniDBWriter();
    ~TUniDBWriter() override;

    void BeforeWork() override;
    void AfterWork() override;
    // Every value is bound as the SQL text generator's Values give it: a cell's value when the
    // field takes it, else the displayed text parsed by the field's type and format.
    // "Set value to field <name>" CR LF <reason> when the value cannot be converted.
    void SetValue(int index, const QString& value) override;
    TCellKinds ValueKinds(int index) override;
    void SetCellValue(int index, const TCellValue& value, const QString& text) override;
    // The statement text, CR LF and the server's message when the row fails.
    void Write() override;
    // "To Table: " + the qualified table name.
    QString GetDesc() override;

    void SetErrorAllowance(int remaining) override { m_allowance = remaining; }
    std::vector<TWriteFailure> TakeFailures() override;
    void Flush() override;
    bool DefersFailures() const override { return Flow != wfOneByOne; }
    qint64 SettledThrough() const override { return m_open.empty() ? RecordCount : m_open.front().recordNo - 1; }

    virtual void Prepare();
    virtual void Finish();
    // Values of every field type, large objects too, are bound as parameters here, so the
    // statement can always be prepared.
    virtual bool CanPrepare() { return true; }
    virtual void DoBeforeWork() {}
    virtual void DoAfterClearTable() {}
    virtual void Cleanup();

    // The connection (not owned) and the dialect helper of its provider.
    void SetConnection(TUniConnection* connection);
    TUniConnection* Connection() const { return Query->Connection(); }

    QString DateLog;
    QString ProviderName;
    int FieldCount = 0;
    std::unique_ptr<TDBHelper> DBHelper;
    std::unique_ptr<TUniQuery> Query;
    int CommitInterval = 1000;
    qint64 RecordCount = 0;
    bool UseUnicode = false;

    TDBWriteFlow Flow = wfPipelineGrouped;
    // Rows whose outcome is open at most (pipelined flows).
    int Window = 4000;

private:
    struct Value {
        QByteArray data;
        bool null = true;
        bool binary = false;
    };
    struct Row {
        qint64 recordNo = 0;
        QString dateLog;
        std::vector<Value> values;
        QString error;      // failure found for it
        int state = 0;      // 0 sent, 1 executed, 2 failed, 3 aborted
        bool synced = false;  // the Sync after it was answered
    };
    static constexpr int kMultiRows = 100;
    struct Sent {
        bool sync = false;
        Row* row = nullptr;     // a row's execution; null for a command
        int commitRows = -1;    // a COMMIT of that many rows; -1 for other commands
        int multi = 0;          // > 0: one statement for that many rows
        std::array<Row*, kMultiRows> rows{};
    };

    void ClearTable();
    void BindNull(TUniParam& param, TFieldType type);
    void ReportFailure(qint64 recordNo, const QString& dateLog, const QString& message);
    QString FailureText(const QString& serverMessage) const;
    QString NulCheck() const;
    void WriteOneByOne();
    // Pipelined flows.
    void BeginPipeline();
    void EndPipeline();
    void CaptureRow(Row& row);
    void SendRow(Row& row);
    void SendSync();
    // Reads whatever answers are there (wait: block until at least one arrives).
    void Pump(bool wait);
    // One answer of the server, for the oldest thing sent.
    void takeAnswer(pg_result* res);
    void ResolveRowSyncUntil(int maxOpen);
    void SettleRowSync();
    void ResolveGroup();
    void SendRange(size_t from, size_t to);
    void WaitAll();
    void PopFront();
    void FailAllOpen(const QString& message);
    // Grouped flow: rows stream in explicit transactions of up to CommitInterval rows, one
    // after another without waiting; a failure rolls back its group and everything after it.
    void SendCommand(const char* sql, int commitRows = -1);
    void SendCommit();
    void FlushStream();
    void Recover();
    void WriteGrouped(Row& row);
    void SendUnsentSingly();
    void SendMulti();
    int OpenLimit() const;

    QString m_valueText;     // the current value's text (reused from value to value)
    QByteArray m_valueBytes;
    std::vector<TUniParam*> m_paramOfField;
    std::vector<TFieldType> m_typeOfField;  // the fields' types, looked up once per run
    std::vector<TWriteFailure> m_failures;
    int m_allowance = -1;
    bool m_piping = false;
    std::deque<Row> m_open;          // rows sent whose outcome is open, in row order
    std::vector<Row> m_spare;        // rows to reuse
    std::deque<Sent> m_sent;         // what awaits an answer, in sending order
    std::vector<Row*> m_segmentRows; // rows answered since the last Sync answer
    int m_unsynced = 0;              // rows sent since the last Sync
    bool m_segmentFailed = false;
    int m_sinceRead = 0;
    bool m_inGroup = false;  // BEGIN sent, COMMIT not yet
    int m_unsentRows = 0;
    bool m_flushRequested = false;  // a flush was asked for since the last send    // rows at the end of m_open held back for a several-row statement
    QByteArray m_multiName;  // prepared several-row INSERT ('' = none)
    int m_groupRows = 0;
    TUniPipelineAnswers m_answers;
    bool m_syncErrored = false;      // an error answered a Sync (a failed commit)
    QString m_syncError;
    int m_groupLimit = 1000;         // current group size (shrinks after failures)
    std::vector<const char*> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
    QByteArray m_stmtName;
};
