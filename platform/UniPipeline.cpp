#include "platform/UniPipeline.h"

#include "platform/UniConnection.h"
#include "platform/UniQuery.h"

#include <libpq-fe.h>

#include <cerrno>

#include <poll.h>

TUniPipeline::TUniPipeline(TUniQuery& query) : m_query(query)
{
}

TUniPipeline::~TUniPipeline()
{
    try {
        End();
    } catch (...) {
    }
}

void TUniPipeline::fail(const QString& message)
{
    m_active = false;
    m_pending.clear();
    throw EUniError(message);
}

void TUniPipeline::Begin()
{
    if (m_active)
        return;
    TUniConnection* conn = m_query.Connection();
    if (!conn)
        throw EUniError(QStringLiteral("Connection is not defined."));
    conn->CheckConnected();
    m_query.Prepare();
    PGconn* pg = conn->Handle();
    if (PQenterPipelineMode(pg) != 1)
        throw EUniError(conn->ErrorText(nullptr));
    PQsetnonblocking(pg, 1);
    m_active = true;
}

qint64 TUniPipeline::Send()
{
    if (!m_active)
        throw EUniError(QStringLiteral("The pipeline is not started."));
    TUniConnection* conn = m_query.Connection();
    PGconn* pg = conn->Handle();
    const int n = m_query.ParamCount();
    std::vector<const char*> values(static_cast<size_t>(n));
    std::vector<int> lengths(static_cast<size_t>(n));
    std::vector<int> formats(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const TUniParam& p = m_query.Param(i);
        if (!p.IsNull() && !p.IsBinary() && p.HasNul())
            throw EUniError(QStringLiteral("The value of parameter \"%1\" contains a NUL character, "
                                           "which cannot be stored.")
                                .arg(p.Name()));
        values[size_t(i)] = p.IsNull() ? nullptr : p.Data().constData();
        lengths[size_t(i)] = int(p.Data().size());
        formats[size_t(i)] = p.IsBinary() ? 1 : 0;
    }
    const QByteArray name = m_query.StatementName().toUtf8();
    if (PQsendQueryPrepared(pg, name.constData(), n, values.data(), lengths.data(), formats.data(), 0) != 1
        || PQpipelineSync(pg) != 1)
        fail(conn->ErrorText(nullptr));
    const qint64 seq = m_nextSequence++;
    m_pending.push_back(seq);
    pump(false);
    return seq;
}

bool TUniPipelineAnswers::Read(TUniConnection* conn, const std::function<bool()>& awaiting,
                               const std::function<void(pg_result*)>& take)
{
    PGconn* pg = conn->Handle();
    m_flushed = PQflush(pg);  // 0 all sent, 1 more to send, -1 error
    if (m_flushed < 0 || PQconsumeInput(pg) != 1)
        throw EUniError(conn->ErrorText(nullptr));
    bool progressed = false;
    while (awaiting() && !PQisBusy(pg)) {
        PGresult* res = PQgetResult(pg);
        if (!res) {
            if (!m_expectNull)
                break;
            m_expectNull = false;
            progressed = true;
            continue;
        }
        progressed = true;
        m_expectNull = PQresultStatus(res) != PGRES_PIPELINE_SYNC;
        take(res);
    }
    if (PQstatus(pg) != CONNECTION_OK)
        throw EUniError(conn->ErrorText(nullptr));
    return progressed;
}

void TUniPipelineAnswers::Wait(TUniConnection* conn) const
{
    pollfd pfd{PQsocket(conn->Handle()), short(POLLIN | (m_flushed == 1 ? POLLOUT : 0)), 0};
    if (::poll(&pfd, 1, -1) < 0 && errno != EINTR)
        throw EUniError(QStringLiteral("Waiting for the server failed."));
}

void TUniPipeline::take(PGresult* res)
{
    if (PQresultStatus(res) == PGRES_PIPELINE_SYNC) {
        PQclear(res);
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
    if (PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK) {
        m_current.Ok = true;
        m_current.RowsAffected = QByteArray(PQcmdTuples(res)).toLongLong();
    } else {
        m_current.Ok = false;
        m_current.Message = m_query.Connection()->ErrorText(res);
        if (const char* s = PQresultErrorField(res, PG_DIAG_SQLSTATE))
            m_current.SqlState = QString::fromLatin1(s);
    }
    PQclear(res);
}

void TUniPipeline::pump(bool wait)
{
    TUniConnection* conn = m_query.Connection();
    try {
        for (;;) {
            const bool progressed = m_answers.Read(
                conn, [this] { return !m_pending.empty(); }, [this](PGresult* res) { take(res); });
            if (!wait || progressed)
                return;
            m_answers.Wait(conn);
        }
    } catch (const EUniError& e) {
        fail(e.message());
    }
}

void TUniPipeline::WaitUntil(int maxInFlight)
{
    if (!m_active)
        return;
    while (int(m_pending.size()) > maxInFlight)
        pump(true);
}

std::vector<TUniPipelineResult> TUniPipeline::TakeResults()
{
    std::vector<TUniPipelineResult> out;
    out.swap(m_done);
    return out;
}

void TUniPipeline::End()
{
    if (!m_active)
        return;
    Drain();
    TUniConnection* conn = m_query.Connection();
    PGconn* pg = conn->Handle();
    m_active = false;
    // Let libpq see the end of the last answer before leaving the mode.
    while (PGresult* res = PQgetResult(pg))
        PQclear(res);
    if (PQexitPipelineMode(pg) != 1)
        throw EUniError(conn->ErrorText(nullptr));
    PQsetnonblocking(pg, 0);
}
