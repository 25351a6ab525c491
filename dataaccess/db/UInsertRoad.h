#pragma once
// The INSERT road of the table writer, pipelined: the rows of a run stream in pipeline mode
// (TUniPipelineLink, which sends and reads; the groups and what they hold are kept here) as
// executions of the writer's prepared one-row statement, or kMultiRows rows to a several-row
// INSERT, in groups of up to the commit interval, one after another without waiting. A group
// is a transaction of its own (BEGIN ... COMMIT), or a savepoint inside the run's one
// transaction when the writer keeps one. When a row fails inside a group the group is rolled
// back and its good rows are sent again, so the table ends exactly as with one row at a time:
// the same rows stored, the same failures with the same texts, reported in row order.
//
//   TInsertRoad road(query, run, outcomes);     // query: the writer's one-row statement
//   road.StartRun(commitInterval); road.PrepareMultiRow(sql);   // once per run
//   road.Begin(window, keyParam);
//   per row (the query's parameters bound): if (!road.Add(recordNo, dateLog, allowance)) write it alone;
//   road.Flush(); road.End(); road.ReleaseMultiRow();
//
// Per row it copies the parameters' bytes once into a row kept for reuse. At most `window`
// rows are open (sent, outcome unknown), and, given an error allowance, never more than it
// leaves. Outcomes go to TOutcomes in row order; when it answers that the run ends at a failed
// row, no later row is stored (they were undone with the failure, or are never sent), so a
// run that stops there writes no extra row. Add and Flush raise nothing for the server: an
// error of the run itself (IsRunError: a broken connection, a refused privilege, a time-out,
// an administrator's cancel...), whatever statement met it, fails no row; it sets run.lost,
// drops every open row and ends the pipeline.
//
// A connection that breaks without the server's word (a tunnel or a network that drops) may
// leave the server with groups whose COMMIT it received and has not answered: it may still
// commit them. Those rows are in doubt (InDoubtThrough): neither counted as stored nor as
// dropped. When the server itself ended the session (an administrator, a shutdown) it answered
// everything it ran before, so nothing is in doubt.
//
// A stop of the run (TUniStop, looked at by Add, Flush and every wait) halts the road: nothing
// more is sent (rows held back for a several-row statement are dropped unsent), the statements
// on their way are cancelled one after another as the waits meet them, the groups committed
// before keep their rows (they settle as their answers come), and the rows left without an
// outcome are dropped, their group undone (HaltIfStopped() then holds); LastSettled() is the
// last row that is stored or was reported.
#include "platform/UniPipeline.h"
#include "platform/UniSavepoint.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <deque>
#include <vector>

class TUniQuery;

// The run as the writer keeps it: whether its one transaction is open on the connection (the
// road's groups are then savepoints inside it), and why the run cannot go on ('' while it can):
// its transaction failed, the connection broke, or the server refused the statement itself.
struct TRunTransaction {
    bool open = false;
    QString lost;
};

// Whether an error with this SQLSTATE belongs to the run rather than to the row that met it:
// the connection, the session or the statement itself (a privilege, a missing table, a lock or
// statement time-out, a cancel, a shutdown, a full disk of the server...), and every error
// without a SQLSTATE (the client library's own). Values, checks, keys and triggers' errors are
// the row's. The one list both roads of the writer go by; the run's own cancel (its stop) is
// told apart by the caller (TUniStop).
bool IsRunError(const QString& sqlState);

class TInsertRoad {
public:
    // Where the outcomes of rows go, in row order.
    class TOutcomes {
    public:
        // The row was not stored: the server's message. Returns whether the run goes on (false:
        // it ends at this row).
        virtual bool RowFailed(qint64 recordNo, const QString& dateLog, const QString& message) = 0;
        // An UPDATE by key changed no row: the key parameter's text (null: NULL). As RowFailed.
        virtual bool NoRowChanged(qint64 recordNo, const QByteArray& key, bool null) = 0;

    protected:
        ~TOutcomes() = default;
    };

    static constexpr int kMultiRows = 100;
    // Inside the run's transaction every group of rows (one row at a time: every row) ends at
    // this savepoint, so that a failing one is undone alone (TUniSavepoint, whose statements
    // the road queues on the pipeline).
    static constexpr char kSavepointName[] = "morvane_rows";

    TInsertRoad(TUniQuery& query, TRunTransaction& run, TOutcomes& outcomes)
        : m_query(query), m_run(run), m_outcomes(outcomes) {}
    TInsertRoad(const TInsertRoad&) = delete;
    TInsertRoad& operator=(const TInsertRoad&) = delete;

    // A run begins: no row is open; groups hold up to commitInterval rows.
    void StartRun(int commitInterval);
    // The several-row INSERT of kMultiRows rows ('' for none), prepared before a replace begins:
    // one the server refuses (too many parameters) costs nothing, rows then go one by one.
    void PrepareMultiRow(const QString& sql);
    // Frees the several-row INSERT (outside pipeline mode).
    void ReleaseMultiRow();

    // Enters pipeline mode with the query prepared; EUniError when the connection cannot. At
    // most window rows are open. keyParam is the key's place among the statement's parameters
    // for an update by key (-1: none): an execution that changed no row is then reported.
    void Begin(int window, int keyParam);
    bool Piping() const { return m_link.Active(); }
    // The row in the query's parameters is sent (dateLog taken); false, with nothing taken,
    // when the pipeline is not active and the row is to be written alone. A run that ended (an
    // outcome ended it, or run.lost) takes the row and drops it. allowance: failures that may
    // still come (-1: none told; the rows open are then bounded by the window alone).
    bool Add(qint64 recordNo, QString& dateLog, int allowance);
    // Every open row settled.
    void Flush();
    // Leaves pipeline mode; answers still due (the run ended on a lost transaction) are dropped.
    void End();
    // The run cannot go on (the connection broke): run.lost, every open row dropped without an
    // outcome, the pipeline ended.
    void FailAllOpen(const QString& message);
    // Whether an outcome ended the run (TOutcomes answered false).
    bool Ended() const { return m_ended; }
    // Halts the road when the run was stopped (see above); true when it is halted. Add then
    // drops every row.
    bool HaltIfStopped();

    int OpenRows() const { return int(m_open.size()); }
    qint64 FirstOpen() const { return m_open.empty() ? 0 : m_open.front().recordNo; }
    // The last row that left the road with its outcome known (0: none this run).
    qint64 LastSettled() const { return m_lastSettled; }
    // After the connection broke: the last row the server may have committed all the same
    // (its group's COMMIT was sent and not answered); 0 when no row is in doubt.
    qint64 InDoubtThrough() const { return m_inDoubtThrough; }

private:
    struct Value {
        QByteArray data;
        bool null = true;
        bool binary = false;
    };
    enum class RowState : quint8 { Sent, Executed, Failed, Aborted };
    struct Row {
        qint64 recordNo = 0;
        QString dateLog;
        std::vector<Value> values;
        QString error;  // failure found for it
        RowState state = RowState::Sent;
        bool changedNothing = false;  // executed, but an UPDATE that found no row
    };
    struct Sent {
        bool sync = false;
        Row* row = nullptr;     // a row's execution; null for a command
        int commitRows = -1;    // the end of a group of that many rows; -1 for other commands
        int multi = 0;          // > 0: one statement for that many rows
        std::array<Row*, kMultiRows> rows{};
    };

    void CaptureRow(Row& row, qint64 recordNo, QString& dateLog);
    // The row's values into the parameter arrays from place `at` on (sized by the caller);
    // returns the place after them.
    size_t LayOut(const Row& row, size_t at);
    void SendRow(Row& row);
    void SendSync();
    // Reads whatever answers are there (wait: block until at least one arrives).
    void Pump(bool wait);
    // One answer of the server, for the oldest thing sent.
    void TakeAnswer(const TUniAnswer& answer);
    // The oldest open row has its outcome: its failure (or an UPDATE that changed no row) is
    // reported, and it leaves the open rows. False when the run ends here (the outcome ended it);
    // the caller then drops the open rows (StopOpen). After the end (run.lost too), rows leave
    // without a word.
    bool SettleFront(const QString* failure = nullptr);
    // The run ended: the pipeline ends and every open row leaves without an outcome (none of
    // them is stored: each was undone with the failure that ended the run, or never sent).
    void StopOpen();
    // Every open row leaves without an outcome, and no group is open any more.
    void DropOpen();
    bool Stopped() const { return m_ended || !m_run.lost.isEmpty(); }
    void ResolveGroup();
    // The first `to` open rows again, as one group of their own, waiting for their outcome; a
    // failed group inside the run's transaction is rolled back to its savepoint.
    void RunRange(size_t to);
    // Every open row again on its own (a group whose commit failed as a whole).
    void SettleSingly();
    void WaitAll();
    void PopFront();
    // The connection broke: the rows whose commit went unanswered are in doubt.
    void NoteInDoubt();
    // Rows stream in groups of up to the commit interval, one after another without waiting;
    // a failure rolls back its group and everything after it.
    void SendCommand(const char* sql, int commitRows = -1);
    void BeginGroup();
    void EndGroup();
    void UndoGroup();
    // No group is open any more, nor rows held back (what was sent is settled elsewhere).
    void ForgetGroup();
    void FlushStream();
    void Recover();
    void SendUnsentSingly();
    void SendMulti();

    TUniQuery& m_query;
    TRunTransaction& m_run;
    TOutcomes& m_outcomes;
    int m_commitInterval = 1000;
    int m_keyParam = -1;
    int m_window = 4000;
    int m_reported = 0;              // outcomes reported as failures (the allowance counts them)
    std::deque<Row> m_open;          // rows sent whose outcome is open, in row order
    std::vector<Row> m_spare;        // rows to reuse
    std::deque<Sent> m_sent;         // what awaits an answer, in sending order
    bool m_segmentFailed = false;
    int m_sinceRead = 0;
    bool m_inGroup = false;          // the group's begin sent, its end not yet
    int m_unsentRows = 0;            // rows at the end of m_open held back for a several-row statement
    QByteArray m_multiName;          // prepared several-row INSERT ('' = none)
    int m_groupRows = 0;
    TUniPipelineLink m_link;
    bool m_syncErrored = false;      // an error answered a Sync (a failed commit)
    QString m_syncError;
    bool m_ended = false;            // an outcome ended the run
    bool m_halted = false;           // a stop halted the road
    qint64 m_lastSettled = 0;
    // Open rows, oldest first, whose commit (a group's COMMIT, or the Sync that ends rows sent
    // again outside a transaction) was sent and not answered; the server's failure of anything
    // sent makes it skip the rest, commits too, so that counts none.
    int m_commitSentRows = 0;
    qint64 m_inDoubtThrough = 0;
    int m_groupLimit = 1000;         // current group size (shrinks after failures)
    // A group's statements inside the run's transaction, made once.
    const QByteArray m_savepointSql = TUniSavepoint::MakeSql(kSavepointName);
    const QByteArray m_releaseSql = TUniSavepoint::ReleaseSql(kSavepointName);
    const QByteArray m_rollbackSql = TUniSavepoint::RollbackSql(kSavepointName);
    std::vector<const char*> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
    QByteArray m_stmtName;
};
