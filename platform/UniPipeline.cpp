/*
 * Sends statements over libpq's pipeline mode and matches the answers, which come back in sending
 * order, to what was sent. TUniPipelineLink does the connection's part: sends queue data, Read
 * flushes it and hands over what has arrived without blocking, and Wait sleeps until the socket is
 * ready, so callers alternate Read and Wait. TUniPipeline sends one execution and one Sync per
 * row, keeps the sequence numbers in a queue and closes a row's result when its Sync is answered.
 * Begin must come before a send, and End reads off the answers still due, since libpq leaves
 * pipeline mode only when nothing is pending.
 */
#include "platform/UniPipeline.h"

#include "platform/UniConnection.h"
#include "platform/UniQuery.h"

#include <libpq-fe.h>

#include <poll.h>

// ---- TUniAnswer ----------------------------------------------------------------------------

namespace {

// A status not listed here counts as Failed, so an unexpected kind of result is reported as an
// error and not as success.
TUniAnswer::Kind kindOf(pg_result* res)
{
    switch (PQresultStatus(res)) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
        return TUniAnswer::Kind::Ok;
    case PGRES_PIPELINE_ABORTED:
        return TUniAnswer::Kind::Aborted;
    case PGRES_PIPELINE_SYNC:
        return TUniAnswer::Kind::Sync;
    default:
        return TUniAnswer::Kind::Failed;
    }
}

}  // namespace

TUniAnswer::TUniAnswer(const TUniConnection& conn, pg_result* res) : m_conn(conn), m_res(res), m_kind(kindOf(res))
{
}

bool TUniAnswer::affectedNoRow() const
{
    // PQcmdTuples gives an empty text for a command without a count, so this looks for exactly
    // "0"; rowsAffected turns both into 0.
    const char* count = PQcmdTuples(m_res);
    return count[0] == '0' && count[1] == '\0';
}

qint64 TUniAnswer::rowsAffected() const
{
    return QByteArray(PQcmdTuples(m_res)).toLongLong();
}

QString TUniAnswer::error() const
{
    return m_conn.ErrorText(m_res);
}

QString TUniAnswer::sqlState() const
{
    return TUniConnection::SqlState(m_res);
}

// ---- TUniPipelineLink ----------------------------------------------------------------------

void TUniPipelineLink::Begin(TUniConnection* conn)
{
    // A link still active from an earlier Begin is drained first, and its connection leaves
    // pipeline mode.
    End();
    if (!conn)
        throw EUniError(QStringLiteral("Connection is not defined."));
    conn->CheckConnected();
    PGconn* pg = conn->Handle();
    if (PQenterPipelineMode(pg) != 1)
        throw EUniError(conn->ErrorText(nullptr));
    PQsetnonblocking(pg, 1);
    // Set only once pipeline mode was entered: Active and End go by m_conn, so a refused start
    // leaves the link inactive.
    m_conn = conn;
    m_wait = std::make_unique<TUniConnection::TWait>(*conn, TUniConnection::TStatement::Work);
    m_expectNull = false;
    m_flushed = 0;
    m_unsynced = 0;
    m_syncsDue = 0;
    m_flushRequested = false;
}

void TUniPipelineLink::SendPrepared(const QByteArray& name, int count, const char* const* values, const int* lengths,
                                    const int* formats)
{
    if (PQsendQueryPrepared(m_conn->Handle(), name.constData(), count, values, lengths, formats, 0) != 1)
        throw EUniError(m_conn->ErrorText(nullptr));
    ++m_unsynced;
    m_flushRequested = false;
}

void TUniPipelineLink::SendCommand(const char* sql)
{
    if (PQsendQueryParams(m_conn->Handle(), sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 1)
        throw EUniError(m_conn->ErrorText(nullptr));
    ++m_unsynced;
    m_flushRequested = false;
}

void TUniPipelineLink::Sync()
{
    if (PQpipelineSync(m_conn->Handle()) != 1)
        throw EUniError(m_conn->ErrorText(nullptr));
    // The statements sent so far are covered by this Sync, so Wait needs no flush request for
    // them.
    m_unsynced = 0;
    ++m_syncsDue;
}

bool TUniPipelineLink::Read(const std::function<bool()>& awaiting, const std::function<void(const TUniAnswer&)>& take)
{
    PGconn* pg = m_conn->Handle();
    m_flushed = PQflush(pg);  // 0 all sent, 1 more to send, -1 error
    // A connection that broke may still hold answers the server sent before (its own last word
    // among them): they are taken first, so that what it answered counts.
    const bool broken = m_flushed < 0 || PQconsumeInput(pg) != 1;
    // Taken now, because the libpq calls in the loop below can change the connection's message.
    const QString brokenText = broken ? m_conn->ErrorText(nullptr) : QString();
    bool progressed = false;
    // PQgetResult would block while libpq is busy, so it is called only when a result is complete.
    // awaiting() is asked again each time, since take changes the sender's account.
    while (awaiting() && !PQisBusy(pg)) {
        PGresult* res = PQgetResult(pg);
        if (!res) {
            // A null is expected once after a statement's result. One that comes unexpected means
            // that libpq has nothing more to give.
            if (!m_expectNull)
                break;
            m_expectNull = false;
            progressed = true;
            continue;
        }
        if (PQstatus(pg) != CONNECTION_OK && TUniConnection::SqlState(res).isEmpty() &&
            PQresultStatus(res) == PGRES_FATAL_ERROR) {
            PQclear(res);  // the library's own word on the lost connection: nothing after it came
            break;
        }
        progressed = true;
        const bool sync = PQresultStatus(res) == PGRES_PIPELINE_SYNC;
        m_expectNull = !sync;  // no null follows a Sync's answer
        if (sync)
            --m_syncsDue;
        // The result is freed whatever the taker raises.
        struct Clear {
            PGresult* res;
            ~Clear() { PQclear(res); }
        } clear{res};
        take(TUniAnswer(*m_conn, res));
    }
    if (broken)
        throw EUniError(brokenText);
    if (PQstatus(pg) != CONNECTION_OK)
        throw EUniError(m_conn->ErrorText(nullptr));
    if (progressed)
        m_wait->Answered();  // a stop cancels the statement the server runs now: another one
    return progressed;
}

void TUniPipelineLink::Wait()
{
    if (m_unsynced > 0 && !m_flushRequested) {
        // The request is only queued here; returning without a wait lets the caller's next Read
        // flush it to the server.
        if (PQsendFlushRequest(m_conn->Handle()) != 1)
            throw EUniError(m_conn->ErrorText(nullptr));
        m_flushRequested = true;
        return;
    }
    // POLLOUT is asked for only while libpq holds unsent data. A socket is writable most of the
    // time, so asking always would end the wait at once and make the caller spin.
    m_wait->Socket(short(POLLIN | (m_flushed == 1 ? POLLOUT : 0)));
}

void TUniPipelineLink::End()
{
    if (!m_conn)
        return;
    TUniConnection* conn = m_conn;
    PGconn* pg = m_conn->Handle();
    // Cleared before the draining, so that the link already counts as ended and a further End
    // returns at once.
    m_conn = nullptr;
    if (!pg)
        return;
    int syncs = m_syncsDue;
    if (m_unsynced > 0 || syncs > 0) {
        // Answers still due: everything up to the answer of a last Sync is read and dropped,
        // so that the connection can leave pipeline mode.
        if (PQstatus(pg) == CONNECTION_OK && PQpipelineSync(pg) == 1) {
            // With two Syncs unanswered this one makes three, and the loop below reads until three
            // Sync answers have come.
            ++syncs;
            // The statements still due are the run's work: a stop cancels them (TUniStop).
            TUniConnection::TWait wait(*conn, TUniConnection::TStatement::Work);
            try {
                while (syncs > 0 && PQstatus(pg) == CONNECTION_OK) {
                    PGresult* res = wait.Result();
                    if (!res)
                        continue;  // the end of one statement's results
                    if (PQresultStatus(res) == PGRES_PIPELINE_SYNC)
                        --syncs;
                    PQclear(res);
                    wait.Answered();
                }
            } catch (const Exception&) {
                // The session failed: it leaves pipeline mode below as it can.
            }
        }
    }
    // Takes leftovers that can be read without blocking, because PQexitPipelineMode refuses while
    // results are unread.
    while (PQstatus(pg) == CONNECTION_OK && !PQisBusy(pg)) {
        PGresult* res = PQgetResult(pg);
        if (!res)
            break;
        PQclear(res);
    }
    PQexitPipelineMode(pg);
    PQsetnonblocking(pg, 0);
    m_wait.reset();
    m_unsynced = 0;
    m_syncsDue = 0;
}

// ---- TUniPipeline --------------------------------------------------------------------------

TUniPipeline::TUniPipeline(TUniQuery& query) : m_query(query)
{
}

TUniPipeline::~TUniPipeline()
{
    try {
        // End can raise when the connection fails, and an exception must not leave a destructor.
        End();
    } catch (...) {
    }
}

void TUniPipeline::fail(const QString& message)
{
    // The unanswered executions are given up; results already in m_done stay for TakeResults.
    m_pending.clear();
    m_link.End();
    throw EUniError(message);
}

void TUniPipeline::Begin()
{
    if (m_link.Active())
        return;
    TUniConnection* conn = m_query.Connection();
    if (!conn)
        throw EUniError(QStringLiteral("Connection is not defined."));
    conn->CheckConnected();
    // Done before the link starts, because Prepare waits for its own result, outside the pipeline.
    m_query.Prepare();
    m_link.Begin(conn);
}

qint64 TUniPipeline::Send()
{
    if (!m_link.Active())
        throw EUniError(QStringLiteral("The pipeline is not started."));
    const int n = m_query.ParamCount();
    m_values.resize(size_t(n));
    m_lengths.resize(size_t(n));
    m_formats.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const TUniParam& p = m_query.Param(i);
        if (QString fault = p.NulFault(); !fault.isEmpty())
            throw EUniError(fault);
        // The pointers lead into the parameters' own buffers. libpq copies the values during the
        // send, so the caller may bind the next row once Send has returned.
        m_values[size_t(i)] = p.IsNull() ? nullptr : p.Data().constData();
        m_lengths[size_t(i)] = int(p.Data().size());
        m_formats[size_t(i)] = p.IsBinary() ? 1 : 0;
    }
    try {
        m_link.SendPrepared(m_query.StatementName().toUtf8(), n, m_values.data(), m_lengths.data(), m_formats.data());
        m_link.Sync();
        const qint64 seq = m_nextSequence++;
        // Queued before Read, whose awaiting test and take both rely on m_pending.
        m_pending.push_back(seq);
        m_link.Read([this] { return !m_pending.empty(); }, [this](const TUniAnswer& answer) { take(answer); });
        return seq;
    } catch (const EUniError& e) {
        fail(e.message());
    }
    return 0;
}

// A row's answers come as its result, then its Sync. For an UPDATE of one row the first sets Ok
// and RowsAffected 1 in m_current; the Sync then gives it the oldest pending number and moves it
// to m_done.
void TUniPipeline::take(const TUniAnswer& answer)
{
    if (answer.kind() == TUniAnswer::Kind::Sync) {
        m_current.Sequence = m_pending.front();
        m_pending.pop_front();
        if (!m_haveResult) {
            m_current.Ok = false;
            m_current.Message = QStringLiteral("No answer from the server for this row.");
        }
        m_done.push_back(m_current);
        m_current = TUniPipelineResult();
        m_haveResult = false;
        return;
    }
    m_haveResult = true;
    if (answer.ok()) {
        m_current.Ok = true;
        m_current.RowsAffected = answer.rowsAffected();
    } else {
        m_current.Ok = false;
        m_current.Message = answer.error();
        m_current.SqlState = answer.sqlState();
    }
}

void TUniPipeline::WaitUntil(int maxInFlight)
{
    if (!m_link.Active())
        return;
    try {
        // With maxInFlight 3 and five pending, this returns once two rows are answered. It waits
        // only when a Read brought nothing.
        while (int(m_pending.size()) > maxInFlight)
            if (!m_link.Read([this] { return !m_pending.empty(); }, [this](const TUniAnswer& answer) { take(answer); }))
                m_link.Wait();
    } catch (const EUniError& e) {
        fail(e.message());
    }
}

std::vector<TUniPipelineResult> TUniPipeline::TakeResults()
{
    std::vector<TUniPipelineResult> out;
    out.swap(m_done);
    return out;
}

void TUniPipeline::End()
{
    if (!m_link.Active())
        return;
    Drain();
    m_link.End();
}
