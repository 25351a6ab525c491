#pragma once
// The writer of an import's rows into a PostgreSQL table: one INSERT (or UPDATE on the key
// field) built once per run and prepared once, every value bound as a parameter by its
// field's type and format, one execution per row.
//
// Which road the rows take (ChooseRoad, once per run):
//  - The COPY road (TCopyRoad) for Append and Replace into a plain table (no rules, no row
//    security) when every field's value is the bare parameter of the INSERT, sent as text:
//    chunks of ChunkRows rows (or ChunkBytes), one COPY each inside a savepoint. The COPY's columns get the
//    very texts the INSERT would bind, read by the same input functions of the column types.
//    A chunk the server refuses is rolled back and its rows go the INSERT road, one statement
//    each, so the rows stored and every failure and its text are those of the INSERT road.
//    The whole run is one transaction, the append's too: a run that ends by an error leaves
//    the table as it was (UndoesWholeRun); a stopped append commits the rows it wrote, as the
//    INSERT road keeps them. The append checks deferred constraints at the end of each
//    statement (each chunk, each row sent again), as the INSERT road's groups do at their
//    commits, so that a row that breaks one is rejected alone.
//  - The INSERT road for the rest (update by key, SQL files, a field whose parameter sits in
//    an expression or binds bytes, views and tables with rules or row security), and for
//    every run when PreferredRoad is Insert. The writer reads no environment: the engine sets
//    PreferredRoad and ChunkRows from its switches (engine/options/URunSwitches.h).
//
// What each write mode keeps on the INSERT road:
//  - Append: rows commit in groups of up to CommitInterval; a run that stops keeps every
//    group it wrote.
//  - Replace: the whole run is one transaction. The table is locked against other writers
//    (SHARE ROW EXCLUSIVE: a second replace waits for the first to end), emptied, filled, and
//    committed by AfterWork. A run that ends early (AfterStop), loses its connection or cannot
//    commit is rolled back and raises EWriteRolledBack: the table holds what it held before.
//    (A connection that breaks while the server commits leaves the outcome unknown: the text of
//    EWriteRolledBack then says the table holds either what it held or the run's rows.)
//  - Update: rows commit in groups as in Append. A row whose UPDATE changed no row (its key is
//    empty or not in the table) fails with "no row with <key> = <value>"; a key that comes in
//    several rows is updated by each in turn (the last wins), and the run notes count them.
//
// How rows travel on the INSERT road (Flow):
//  - wfOneByOne: one round trip per row; Write raises the row's failure itself.
//  - wfPipelineGrouped (the default): rows stream in pipeline mode in groups (TInsertRoad: a
//    transaction each, or a savepoint inside the run's transaction), one after another
//    without waiting; a group with a failing row is rolled back and its good rows sent again.
// In both flows the outcome is that of the one-row-at-a-time loop: the same rows stored, the
// same failures with the same texts, reported in row order to the failure sink. When the sink
// ends the run at a failed row (its error limit, a failure it could not record), no row after
// it is stored, so the run writes no extra row whatever it had in flight.
//
// An error that is not a row's (IsRunError: the connection, a privilege, a missing table, a
// cancel, a time-out), on either road, whatever statement met it (a row, a group's COMMIT, a
// COPY chunk), fails no row: the run ends, with EWriteRolledBack for a run in one transaction
// and EWriteFailed for one that keeps the groups it committed (SettledThrough; InDoubtThrough
// the rows the server may have committed when the connection broke without its word). Only
// the run's own cancel (its stop) is a stop instead.
//
// A stop of the run (TUniStop: a stop signal, the window's Stop) cancels the statement the
// writer waits for, on either road (a lock, a chunk, the pipelined rows); no further row is
// sent, the rows on their way that have no outcome are dropped (a chunk goes back to its
// savepoint, an INSERT group is undone), and Flush returns at once: SettledThrough tells the last
// row that was stored or reported, which AfterStop then commits (an append) or rolls back (a
// replace) with the rest.
#include "dataaccess/db/UCopyRoad.h"
#include "dataaccess/db/UDBHelper.h"
#include "dataaccess/db/UDBWriter.h"
#include "dataaccess/db/UInsertRoad.h"
#include "platform/UniQuery.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <unordered_set>
#include <vector>

class TUniConnection;

enum TDBWriteFlow { wfOneByOne, wfPipelineGrouped };

class TUniDBWriter : public TDBWriter, private TInsertRoad::TOutcomes {
    MORVANE_OBJECT(TUniDBWriter)
public:
    TUniDBWriter();
    // A run still open (ended by an error elsewhere) ends as Abandon says.
    ~TUniDBWriter() override;

    // A run the previous one left open is ended first (Abandon). A replace begins its
    // transaction, locks and empties the table here, after the statement was prepared.
    void BeforeWork() override;
    // Settles every row; commits a replace (EWriteRolledBack when it cannot).
    void AfterWork() override;
    // A replace is rolled back (EWriteRolledBack); the other modes keep their rows (AfterWork),
    // on the COPY road too.
    void AfterStop() override;
    // A run in one transaction (a replace, any run on the COPY road) is rolled back
    // (EWriteRolledBack); the INSERT road's append keeps its rows (AfterWork), and one that
    // cannot go on (EWriteFailed) keeps what it committed.
    void AfterError() override;
    // A replace, and any run on the COPY road: an error rolls its one transaction back.
    bool UndoesWholeRun() const override { return m_replacing || m_road == TRoad::Copy; }
    bool UndoesStoppedRun() const override { return m_replacing; }
    // Every value is bound as the SQL text generator's Values give it: a cell's value when the
    // field takes it, else the displayed text parsed by the field's type and format.
    // EConvertError when the value cannot be converted, in two lines (lines()): "Set value to
    // field <name>", then the reason.
    void SetValue(int index, const QString& value) override;
    TCellKinds ValueKinds(int index) override;
    void SetCellValue(int index, const TCellValue& value, const QString& text) override;
    // The server's message when the row fails (the statement goes to the debug log once per
    // run); "no row with <key> = <value>" when an UPDATE changed no row. EWriteRolledBack once
    // a run in one transaction lost it, EWriteFailed once another run cannot go on.
    void Write() override;
    // "To Table: " + the qualified table name.
    QString GetDesc() override;
    // Update by key: how many keys came in more than one row.
    QStringList TakeRunNotes() override;

    void SetFailureSink(TWriteFailureSink* sink) override { m_sink = sink; }
    void SetOpenRowsLimit(int rows) override { m_openRowsLimit = rows; }
    void SetErrorAllowance(int remaining) override { m_allowance = remaining; }
    // EWriteRolledBack or EWriteFailed as Write.
    void Flush() override;
    bool DefersFailures() const override { return Flow != wfOneByOne; }
    qint64 SettledThrough() const override;
    // The INSERT road's rows whose commit went unanswered when the connection broke.
    qint64 InDoubtThrough() const override;
    // Names the server's process of the lost session, which goes on with what it received
    // until it ends; an update by key goes on after the rows stored for certain (an update
    // repeated with the same values changes nothing), an append after the last row in doubt
    // the table holds.
    QString InDoubtText(qint64 first, qint64 last) const override;
    bool TakenValueText(int index, const TCellValue& value, const QString& text, QString& out) override;

    virtual void Prepare();
    // Commits (the replace's transaction too: EWriteRolledBack when it cannot) and frees the
    // prepared statements.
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
    // Rows of a chunk on the COPY road (at most a third of the rows the engine keeps open), and its
    // bytes at most, whichever comes first.
    int ChunkRows = 20000;
    qsizetype ChunkBytes = 4 * 1024 * 1024;
    enum class TRoad : quint8 { Insert, Copy };
    // Insert keeps every run on the INSERT road.
    TRoad PreferredRoad = TRoad::Copy;
    // The road of the run (known after BeforeWork).
    TRoad Road() const { return m_road; }
    // Rows whose outcome is open at most (pipelined flow; fewer when the engine keeps fewer).
    int Window = 4000;

private:
    TRoad ChooseRoad();
    // Begins the run's one transaction when it has one: a replace locks and empties the table.
    void BeginRun();
    void WriteCopy();
    void WriteInsert();
    // The COPY road's verdicts that are there (wait: the oldest ended chunk's first); a
    // refused chunk goes again through the INSERT road.
    void TakeVerdicts(bool wait);
    // The open chunk ends and every chunk gets its verdict.
    void SettleChunks();
    // The refused chunk again through the INSERT road.
    void ResendChunk();
    // Ends the run's transaction: commits it when asked and it can, else rolls it back.
    // Returns why a commit that was asked for did not happen ('' when it did, or none was open).
    QString EndRun(bool commit);
    QString RolledBackText(const QString& cause) const;
    // EWriteRolledBack or EWriteFailed once the run cannot go on.
    void ThrowIfRunLost();
    // The run cannot go on and keeps what it committed: its rows end quietly.
    void EndBrokenRun();
    // Ends the run's one transaction by a rollback and raises EWriteRolledBack.
    [[noreturn]] void RollBackRun();
    // Ends a run that got neither AfterWork nor AfterStop: an append keeps the rows on their
    // way, a replace is rolled back. Never raises.
    void Abandon();
    void ReleaseStatements();
    void BindNull(TUniParam& param, TFieldType type);
    static void LogDates(qint64 recordNo, const QString& dateLog);
    // To the sink; false when it ended the run at this row.
    bool ReportFailure(qint64 recordNo, const QString& dateLog, const QString& message);
    // "<step> failed: <reason>", the step's %1 the table's name; the statement goes to the debug
    // log only (the user knows the table, not the program's statements).
    QString StepFailure(const QString& step, const QString& sql, const QString& reason) const;
    // Why the row's values cannot be sent, naming the field: a text holding a NUL character
    // ('' when they can).
    QString NulText() const;
    QString NoRowText(const QByteArray& key, bool null) const;
    void CountKey();
    void WriteOneByOne();
    // A row written on its own once the pipeline ended (the connection broke in this run).
    void WriteAlone();
    // Enters the INSERT road's pipeline; a failure raises with the statement's text.
    void BeginPipeline();
    // Settles every open row of the run's road; after a stop (TUniStop), StopRows.
    void FlushRows();
    // The run was stopped: what was on its way is cancelled (the roads' waits did it), nothing
    // more is sent or stored, and the rows without an outcome are dropped: SettledThrough tells
    // the last row that has one.
    void StopRows();
    bool RowFailed(qint64 recordNo, const QString& dateLog, const QString& message) override;
    bool NoRowChanged(qint64 recordNo, const QByteArray& key, bool null) override;

    QString m_valueText;     // the current value's text (reused from value to value)
    QByteArray m_valueBytes;
    std::vector<TUniParam*> m_paramOfField;
    std::vector<TFieldType> m_typeOfField;  // the fields' types, looked up once per run
    TWriteFailureSink* m_sink = nullptr;
    int m_allowance = -1;
    qint64 m_endedAt = 0;        // the row the sink ended the run at (0: none)
    qint64 m_settledAlone = 0;   // the last row written or reported outside the road
    qint64 m_keptThrough = -1;   // a broken or stopped run's rows settled before it broke
    bool m_stopped = false;      // the run was stopped (StopRows)
    bool m_commitInDoubt = false;  // the run's COMMIT went and the connection broke before its answer
    qint64 m_serverProcess = 0;    // the server's process of the run's session (INSERT road)
    qint64 m_queuedThrough = 0;  // the last row given to the COPY road

    // The write mode of the run.
    bool m_replacing = false;
    bool m_updating = false;
    TRoad m_road = TRoad::Insert;
    TRunTransaction m_run;   // the run's one transaction, when it has one
    TInsertRoad m_insert;    // the INSERT road's pipelined flow
    std::unique_ptr<TCopyRoad> m_copy;
    int m_chunkRows = 20000;
    int m_openRowsLimit = 0;  // rows the engine keeps open at most (0: no limit told)
    std::vector<QByteArray> m_copyValues;  // a refused chunk's row, sent again
    std::vector<bool> m_copyNull;
    // Update by key.
    int m_keyField = -1;
    int m_keyParam = -1;         // the key's place among the statement's parameters
    std::unordered_set<quint64> m_keysSeen;      // hashes of the keys written
    std::unordered_set<quint64> m_keysRepeated;
    qint64 m_rowsRepeatingKey = 0;
    QStringList m_notes;
};
