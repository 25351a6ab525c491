#pragma once
// Many executions of one prepared statement without a round trip each: every execution is
// sent with its own Sync, so it is its own implicit transaction (a failing one rolls back
// nothing else), and the answers come back in the order of sending. The caller bounds the
// executions in flight and takes the answers as they arrive.
//
//   TUniPipeline pipe(query);            // query prepared, parameters bound per row
//   pipe.Begin();
//   for each row: bind; pipe.WaitUntil(window - 1); pipe.Send(); handle(pipe.TakeResults());
//   pipe.Drain(); handle(pipe.TakeResults()); pipe.End();
#include "platform/Exceptions.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class TUniConnection;
class TUniQuery;
struct pg_result;

// Reading the answers of a connection in pipeline mode, for any sender: a round sends what
// libpq holds, hands every result that has arrived to the taker and passes over the null that
// ends the results of each query (none follows a Sync's answer).
class TUniPipelineAnswers {
public:
    // Reads what has arrived and hands each result to take (which clears it) while awaiting()
    // holds; returns whether anything arrived. Raises EUniError when the connection fails.
    bool Read(TUniConnection* conn, const std::function<bool()>& awaiting, const std::function<void(pg_result*)>& take);
    // Blocks until the server has sent something (or libpq can send what it still holds).
    void Wait(TUniConnection* conn) const;
    void Reset() { m_expectNull = false; }

private:
    bool m_expectNull = false;
    int m_flushed = 0;  // of the last round: 1 when libpq still holds data to send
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
    bool Active() const { return m_active; }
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
    void pump(bool wait);
    void take(pg_result* res);
    void fail(const QString& message);

    TUniQuery& m_query;
    bool m_active = false;
    qint64 m_nextSequence = 1;
    std::deque<qint64> m_pending;           // sent, no Sync answer yet
    std::vector<TUniPipelineResult> m_done;  // answered, not taken
    bool m_haveResult = false;               // the result of m_pending.front() arrived
    TUniPipelineAnswers m_answers;
    TUniPipelineResult m_current;
};
