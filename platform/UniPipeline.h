#pragma once
// Statements sent without a round trip each (libpq's pipeline mode).
//
// TUniPipelineLink is the pipeline mode of a connection for a sender that keeps its own
// account of what it sent: executions of prepared statements and plain commands, Syncs, and
// the answers read back in sending order, each handed to the sender's taker as a TUniAnswer.
//
//   TUniPipelineLink link;
//   link.Begin(conn);
//   link.SendPrepared(name, n, values, lengths, formats); link.SendCommand("COMMIT"); link.Sync();
//   while (answers are due) { if (!link.Read(awaiting, take)) link.Wait(); }
//   link.End();                                  // drops answers still due, leaves the mode
//
// TUniPipeline, on top of it, runs many executions of one prepared statement, each with its
// own Sync, so that each is its own implicit transaction (a failing one rolls back nothing
// else); the caller bounds the executions in flight and takes the answers as they arrive.
//
//   TUniPipeline pipe(query);            // query prepared, parameters bound per row
//   pipe.Begin();
//   for each row: bind; pipe.WaitUntil(window - 1); pipe.Send(); handle(pipe.TakeResults());
//   pipe.Drain(); handle(pipe.TakeResults()); pipe.End();
//
// Both raise EUniError when the connection fails.
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>
class TUniQuery;
struct pg_result;

// One answer of a pipeline, as its taker sees it during the call (it is freed after). What it
// says is read from the server's result only when asked.
class TUniAnswer {
public:
    enum class Kind : quint8 {
        Ok,       // a command or a query done
        Failed,   // the server refused the statement (error, sqlState)
        Aborted,  // skipped: an earlier statement before the same Sync failed
        Sync      // the answer of a Sync
    };
    Kind kind() const { return m_kind; }
    bool ok() const { return m_kind == Kind::Ok; }
    // The command tag counts no row (an UPDATE that found none); false for a command
    // without a count.
    bool affectedNoRow() const;
    // The rows the command tag counts (0 without a count).
    qint64 rowsAffected() const;
    // The server's message (TUniConnection::ErrorText) and SQLSTATE ('' without one).
    QString error() const;
    QString sqlState() const;

private:
    friend class TUniPipelineLink;
    TUniAnswer(const TUniConnection& conn, pg_result* res);

    const TUniConnection& m_conn;
    pg_result* m_res;
    Kind m_kind;
};

class TUniPipelineLink {
public:
    TUniPipelineLink() = default;
    // A link still active is ended (End).
    ~TUniPipelineLink() { End(); }
    TUniPipelineLink(const TUniPipelineLink&) = delete;
    TUniPipelineLink& operator=(const TUniPipelineLink&) = delete;

    // Enters pipeline mode on the connection (connected), non-blocking.
    void Begin(TUniConnection* conn);
    bool Active() const { return m_conn != nullptr; }
    // One execution of a prepared statement (format 1: the value's bytes are binary).
    void SendPrepared(const QByteArray& name, int count, const char* const* values, const int* lengths, const int* formats);
    // A statement without parameters ("BEGIN", "SAVEPOINT s"...).
    void SendCommand(const char* sql);
    // Ends the statements sent since the last Sync: the server answers them now, and after a
    // failure skips to here.
    void Sync();
    // Statements sent since the last Sync.
    int Unsynced() const { return m_unsynced; }
    // Sends what the connection holds and hands every answer that has arrived to take while
    // awaiting() holds; returns whether anything arrived. A connection found broken raises,
    // after the answers that arrived before the break were taken.
    bool Read(const std::function<bool()>& awaiting, const std::function<void(const TUniAnswer&)>& take);
    // Waits for the server (a slice of TUniConnection::TWait in a TUniStop scope, whose stop
    // cancels the statement the server runs, again after every answer, so that statements
    // queued behind it are cancelled in turn); first asks it to send what it holds when
    // statements await no Sync (it answers on its own only at a Sync), which ends the wait at
    // once.
    void Wait();
    // Reads and drops every answer still due (up to a last Sync), leaves pipeline mode and
    // makes the connection blocking again; never raises (a broken connection ends it anyway).
    void End();

private:
    TUniConnection* m_conn = nullptr;
    std::unique_ptr<TUniConnection::TWait> m_wait;  // the waits of the pipeline (TUniStop)
    bool m_expectNull = false;      // the null ending a statement's results is still to come
    int m_flushed = 0;              // of the last Read: 1 when libpq still holds data to send
    int m_unsynced = 0;
    int m_syncsDue = 0;             // Syncs sent whose answer was not read yet
    bool m_flushRequested = false;  // a flush was asked for since the last send
};

struct TUniPipelineResult {
    qint64 Sequence = 0;      // number given by Send, from 1
    bool Ok = false;
    qint64 RowsAffected = 0;
    QString Message;          // the server's message when not Ok
    QString SqlState;
};

class TUniPipeline {
public:
    explicit TUniPipeline(TUniQuery& query);
    ~TUniPipeline();
    TUniPipeline(const TUniPipeline&) = delete;
    TUniPipeline& operator=(const TUniPipeline&) = delete;

    // Enters pipeline mode on the query's connection (the query is prepared if it is not).
    void Begin();
    bool Active() const { return m_link.Active(); }
    // Sends one execution with the query's current parameter values; the sequence number.
    // A value holding a NUL character raises before anything is sent.
    qint64 Send();
    // Executions sent and not answered yet.
    int InFlight() const { return int(m_pending.size()); }
    // Reads answers until at most maxInFlight executions are unanswered.
    void WaitUntil(int maxInFlight);
    void Drain() { WaitUntil(0); }
    // The answers received so far, in sending order.
    std::vector<TUniPipelineResult> TakeResults();
    // Drains and leaves pipeline mode; the connection is usable as before.
    void End();

private:
    void take(const TUniAnswer& answer);
    void fail(const QString& message);

    TUniQuery& m_query;
    TUniPipelineLink m_link;
    qint64 m_nextSequence = 1;
    std::deque<qint64> m_pending;           // sent, no Sync answer yet
    std::vector<TUniPipelineResult> m_done;  // answered, not taken
    bool m_haveResult = false;               // the result of m_pending.front() arrived
    TUniPipelineResult m_current;
    std::vector<const char*> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
};
