/*
 * Keeps one libpq session and runs statements on it. ExecSQL and ExecScalar first call
 * CheckConnected, which may open a lost session again, then RunParams, which sends the statement
 * and lets lastResult gather the answers through TWait, and last CheckResult, which turns a
 * failure into an EUniError. A result belongs to whoever receives it and must be cleared, except
 * that CheckResult clears a failing one before it throws. The cancel handle has its own lock, so
 * that Cancel can be called while another thread waits for the server.
 */
#include "platform/UniConnection.h"

#include "platform/Exceptions.h"
#include "platform/SystemError.h"
#include "platform/UniStop.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <poll.h>

// ---- TSpecificOptions --------------------------------------------------------------------

QString TSpecificOptions::Value(const QString& name, const QString& def) const
{
    for (const auto& item : m_items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return item.second;
    return def;
}

void TSpecificOptions::SetValue(const QString& name, const QString& value)
{
    for (auto& item : m_items) {
        if (item.first.compare(name, Qt::CaseInsensitive) == 0) {
            item.second = value;
            return;
        }
    }
    m_items.append({name, value});
}

bool TSpecificOptions::Contains(const QString& name) const
{
    for (const auto& item : m_items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TSpecificOptions::Remove(const QString& name)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            m_items.removeAt(i);
            return;
        }
    }
}

QStringList TSpecificOptions::Lines() const
{
    QStringList out;
    for (const auto& item : m_items)
        out << item.first + u'=' + item.second;
    return out;
}

// ---- TUniConnection ----------------------------------------------------------------------

// Notices are not shown; one of severity FATAL, which the server sends to an idle session it
// is about to end (an administrator's pg_terminate_backend, a shutdown), marks the session
// as ending before the end of its stream arrives.
void TUniConnection::noticeReceived(void* self, const pg_result* notice)
{
    // The non-localized field stays English whatever the server's message language is, which the
    // comparison relies on; it can be absent.
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0))
        static_cast<TUniConnection*>(self)->m_ending = true;
}

TUniConnection::TUniConnection() = default;

TUniConnection::~TUniConnection()
{
    Disconnect();
}

QString TUniConnection::EffectiveDatabase() const
{
    // Without a name libpq would take the user name as the database.
    return Database.isEmpty() ? QStringLiteral("postgres") : Database;
}

// Closes the old session first, so a failed logon leaves none open. m_conn is set only after the
// whole handshake has succeeded; until then each way out frees the local handle itself. Throws
// EAbort on a stop and EUniError on the other failures.
void TUniConnection::Connect(const std::atomic<bool>* stop)
{
    Disconnect();
    std::vector<QByteArray> keys, values;
    auto add = [&](const char* key, const QString& value) {
        keys.emplace_back(key);
        values.push_back(value.toUtf8());
    };
    if (!Server.isEmpty())
        add("host", Server);
    if (Port > 0)
        add("port", QString::number(Port));
    add("dbname", EffectiveDatabase());
    if (!Username.isEmpty())
        add("user", Username);
    add("password", Password);
    add("client_encoding", QStringLiteral("UTF8"));
    add("application_name", ApplicationName);
    // Dates travel as ISO text whatever the server's default style is.
    add("options", QStringLiteral("-c DateStyle=ISO,YMD"));

    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);

    // libpq takes C strings and would silently cut a value at the NUL. The check comes before a
    // connection exists, so nothing has to be freed.
    for (const QByteArray& value : values) {
        if (value.contains('\0'))
            throw EUniError(QStringLiteral("A logon value contains a NUL character."));
    }

    // The last argument, 0, keeps libpq from expanding a database name that looks like a
    // connection string.
    PGconn* conn = PQconnectStartParams(k.data(), v.data(), 0);
    if (!conn)
        throw EUniError(QStringLiteral("Out of memory while connecting to the server."));
    auto fail = [conn](const QString& fallback) {
        const QString msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw EUniError(msg.isEmpty() ? fallback : msg);
    };
    if (PQstatus(conn) == CONNECTION_BAD)
        fail(QStringLiteral("Cannot connect to the server."));
    // The handshake step by step, waiting on the socket in short slices: a stop is seen
    // within one slice, and a server that takes the connection but never answers ends at
    // the time-out.
    using Clock = std::chrono::steady_clock;
    const bool timed = ConnectTimeout > 0;
    // One deadline covers the whole handshake, not each step. A ConnectTimeout of 0 or less sets
    // no limit.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timed ? ConnectTimeout : 0);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        // The socket is fetched anew each round, because libpq may move on to another one during
        // the handshake.
        pollfd pfd{PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        for (;;) {
            if (stop && stop->load()) {
                PQfinish(conn);
                throw EAbort(QStringLiteral("The logon was cancelled."));
            }
            int sliceMs = 100;
            if (timed) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0) {
                    PQfinish(conn);
                    throw EUniError(QStringLiteral("timeout expired: the server did not answer within %1 seconds")
                                        .arg(ConnectTimeout));
                }
                // With 30 ms left the slice is 30 and not 100, so the time-out is not overrun by a
                // full slice.
                sliceMs = int(std::min<long long>(sliceMs, left));
            }
            // A slice that ran out (0) or a signal repeats the wait; readiness or a real poll
            // error goes on to PQconnectPoll, which reports the trouble.
            const int ready = ::poll(&pfd, 1, sliceMs);
            if (ready > 0 || (ready < 0 && errno != EINTR))
                break;
        }
        state = PQconnectPoll(conn);
    }
    if (state == PGRES_POLLING_FAILED || PQstatus(conn) != CONNECTION_OK)
        fail(QStringLiteral("Cannot connect to the server."));
    PQsetNoticeReceiver(conn, noticeReceived, this);
    // From here the object owns the session. The marks of an earlier loss are cleared, and the
    // cancel handle is taken now because it belongs to this one server process.
    m_conn = conn;
    m_lost = false;
    m_ending = false;
    ++m_generation;
    m_backendPid = PQbackendPID(conn);
    setCancel(PQgetCancel(conn));
}

void TUniConnection::Disconnect()
{
    // Closing on purpose is no loss: with m_lost cleared, CheckConnected reports a closed
    // connection and does not reopen it.
    m_lost = false;
    setCancel(nullptr);
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

// Takes ownership of the handle and frees the old one under the lock, so Cancel never uses a freed
// handle.
void TUniConnection::setCancel(pg_cancel* cancel)
{
    std::lock_guard lock(m_cancelLock);
    if (m_cancel)
        PQfreeCancel(m_cancel);
    m_cancel = cancel;
}

// PQcancel sends the request over a connection of its own and leaves m_conn alone. True means the
// request was sent, not that a statement has stopped; that shows in the statement's own result.
// The lock is held meanwhile, so Disconnect waits for it.
bool TUniConnection::Cancel(QString* error) const
{
    std::lock_guard lock(m_cancelLock);
    if (!m_cancel) {
        if (error)
            *error = QStringLiteral("Connection is not opened.");
        return false;
    }
    char reason[256] = {0};
    if (PQcancel(m_cancel, reason, int(sizeof reason)))
        return true;
    if (error)
        *error = QString::fromUtf8(reason).trimmed();
    return false;
}

void TUniConnection::Reconnect()
{
    Connect();
}

bool TUniConnection::Connected() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

bool TUniConnection::InputWaiting() const
{
    if (!m_conn)
        return false;
    pollfd pfd{PQsocket(m_conn), POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0;
}

bool TUniConnection::sessionEnded()
{
    if (PQstatus(m_conn) == CONNECTION_BAD)
        return true;
    // Only an idle session: input read in the middle of a statement, a pipeline or a
    // transaction belongs to its reader, and a transaction lost is reported, not replaced.
    if (PQtransactionStatus(m_conn) != PQTRANS_IDLE || PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF
        || PQisBusy(m_conn))
        return false;
    // Nothing comes to an idle session unasked but the end of it: the server's last message
    // (a FATAL notice), then the end of the stream, which follows once the server's process
    // has exited (late on a busy server). Without input the session stands, at no cost; with
    // input it is read (never waiting for more than a tenth of a second at a time) until the
    // end shows or no more comes. Input read is parsed only when asked for (PQisBusy): only
    // then does the notice reach noticeReceived.
    pollfd pfd{PQsocket(m_conn), POLLIN, 0};
    if (::poll(&pfd, 1, 0) <= 0)
        return m_ending;
    for (int i = 0; i < 3; ++i) {
        if (PQconsumeInput(m_conn) == 0 || PQstatus(m_conn) == CONNECTION_BAD)
            return true;
        PQisBusy(m_conn);
        if (m_ending || PQstatus(m_conn) == CONNECTION_BAD)
            return true;
        if (::poll(&pfd, 1, 100) <= 0)
            return false;
    }
    return PQstatus(m_conn) == CONNECTION_BAD;
}

void TUniConnection::reopen()
{
    try {
        Connect();
    } catch (const EUniError& e) {
        // Connect has cleared m_lost through Disconnect. Setting it again makes the next
        // CheckConnected try once more, although m_conn is null now.
        m_lost = true;
        throw EUniError(QStringLiteral("The connection to the server was lost and could not be opened again: ")
                        + e.message());
    }
}

// Without ReopenIfLost only the presence of a handle counts, and a broken session shows up in the
// next statement. With it, an open handle is examined by sessionEnded, and a missing one is
// reopened only when m_lost is set, as it is after a failed reopening.
void TUniConnection::CheckConnected()
{
    if (!ReopenIfLost) {
        if (!m_conn)
            throw EUniError(QStringLiteral("Connection is not opened."));
        return;
    }
    if (m_conn ? sessionEnded() : m_lost)
        reopen();
    if (!m_conn)
        throw EUniError(QStringLiteral("Connection is not opened."));
}

// Goes from the most exact text to the vaguest: the server's primary message, the result's full
// message, the connection's message, a fixed one. The result stays the caller's.
QString TUniConnection::ErrorText(pg_result* res) const
{
    QString msg;
    if (res) {
        const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
        if (primary && *primary)
            msg = QString::fromUtf8(primary);
        else
            msg = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    }
    if (msg.isEmpty() && m_conn)
        msg = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    if (msg.isEmpty())
        msg = QStringLiteral("Unknown database error.");
    return msg;
}

QString TUniConnection::SqlState(const pg_result* res)
{
    const char* s = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    return s ? QString::fromLatin1(s) : QString();
}

// Takes over the result and returns the error for CheckResult to throw, after bringing the session
// out of copy mode.
EUniError TUniConnection::refuseCopy(pg_result* res) const
{
    const bool out = PQresultStatus(res) == PGRES_COPY_OUT;
    PQclear(res);
    if (out) {
        // The rows the server sends are read and let go: the statement ends as it would
        // have, and a transaction it ran in stays sound.
        char* row = nullptr;
        while (PQgetCopyData(m_conn, &row, 0) > 0)
            PQfreemem(row);
    } else {
        // No row is sent: the server undoes the statement with this reason.
        PQputCopyEnd(m_conn, "COPY from the client is not supported here");
    }
    // The statement's end, so that the session takes the next one.
    TWait wait(*this, TStatement::Ending);
    // libpq accepts a new statement only after the results have been read up to the null one.
    while (PGresult* rest = wait.Result())
        PQclear(rest);
    EUniError error(out ? QStringLiteral("COPY to the client (TO STDOUT) is not supported here: the rows were not read.")
                        : QStringLiteral("COPY from the client (FROM STDIN) is not supported here: no row was copied."));
    error.Hint = out ? QStringLiteral("Copy into a file on the server (COPY ... TO '/path/file'), or run a query.")
                     : QStringLiteral("Copy from a file on the server (COPY ... FROM '/path/file'), or import the rows.");
    return error;
}

// A good result stays with the caller; a bad one is cleared here before the throw. A null result,
// as when nothing could be sent, counts as a failure and takes its text from the connection.
void TUniConnection::CheckResult(pg_result* res) const
{
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY)
        return;
    if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH)
        throw refuseCopy(res);
    auto field = [res](int code) {
        const char* s = res ? PQresultErrorField(res, code) : nullptr;
        return s ? QString::fromUtf8(s) : QString();
    };
    EUniError error(ErrorText(res), SqlState(res));
    error.Detail = field(PG_DIAG_MESSAGE_DETAIL);
    error.Hint = field(PG_DIAG_MESSAGE_HINT);
    error.Context = field(PG_DIAG_CONTEXT);
    // No position gives an empty string and so 0; the server counts characters from 1.
    error.Position = field(PG_DIAG_STATEMENT_POSITION).toInt();
    if (res)
        PQclear(res);
    throw error;
}

void TUniConnection::StartTransaction()
{
    ExecSQL(QStringLiteral("BEGIN"));
}

void TUniConnection::Commit()
{
    // Ending keeps a stop request from cancelling the commit. In a failed transaction the server
    // answers COMMIT by rolling back without an error; TransactionFailed tells beforehand.
    ExecSQL(QStringLiteral("COMMIT"), TStatement::Ending);
}

void TUniConnection::Rollback()
{
    ExecSQL(QStringLiteral("ROLLBACK"), TStatement::Ending);
}

// ---- waiting for the server --------------------------------------------------------------

void TUniConnection::TWait::Socket(short events)
{
    using Clock = std::chrono::steady_clock;
    const bool sliced = TUniStop::InScope();
    auto cancelIfAsked = [this] {
        if (m_kind != TStatement::Work || !TUniStop::RequestedHere())
            return;
        const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
        // A cancel that arrives before the statement has begun has no effect, so it is repeated,
        // but at most once a second: after one at 5000 ms, 5900 is skipped and 6000 sends again.
        if (m_cancelledAt >= 0 && now - m_cancelledAt < 1000)
            return;
        m_cancelledAt = now;
        m_conn.Cancel();
    };
    if (sliced)
        cancelIfAsked();
    pollfd pfd{PQsocket(m_conn.Handle()), events, 0};
    if (pfd.fd < 0)
        return;  // the session is gone: libpq's next call says so
    const int ready = ::poll(&pfd, 1, sliced ? TUniStop::SliceMs : -1);
    if (ready < 0 && errno != EINTR)
        throw EUniError(QStringLiteral("Waiting for the server failed: ") + systemErrorText(errno));
    if (!sliced)
        return;
    TUniStop::Idle();
    cancelIfAsked();
}

// PQgetResult could block without seeing a stop, so it is called only once PQisBusy says it will
// not wait, or on trouble. Returns null when the statement has no more results.
pg_result* TUniConnection::TWait::Result()
{
    PGconn* pg = m_conn.Handle();
    if (!pg)
        return nullptr;
    for (;;) {
        // What libpq still holds to send (a non-blocking session), then the answers.
        const int unsent = PQflush(pg);
        if (unsent < 0 || PQconsumeInput(pg) == 0 || !PQisBusy(pg))
            return PQgetResult(pg);  // a broken session's result says why
        // Reading is watched even while sending, because a server blocked on its own output takes
        // no more input.
        Socket(short(POLLIN | (unsent == 1 ? POLLOUT : 0)));
    }
}

// Reads the statement's results in turn and returns one: the first error, or else the last result.
// When sending failed it returns null, which CheckResult reports.
pg_result* TUniConnection::lastResult(bool sent, TStatement kind) const
{
    if (!sent)
        return nullptr;
    TWait wait(*this, kind);
    PGresult* kept = nullptr;
    while (PGresult* res = wait.Result()) {
        const ExecStatusType st = PQresultStatus(res);
        if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
            PQclear(res);  // the first error is the statement's
        } else {
            PQclear(kept);
            kept = res;
        }
        // In copy mode libpq hands out the same kind of result again and again, so the loop must
        // stop; CheckResult then passes it to refuseCopy.
        if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH || PQstatus(m_conn) == CONNECTION_BAD)
            break;
    }
    return kept;
}

// Uses the simple protocol, which accepts several statements in one text; RunParams accepts only
// one.
pg_result* TUniConnection::Run(const QByteArray& sql, TStatement kind) const
{
    return lastResult(m_conn && PQsendQuery(m_conn, sql.constData()) == 1, kind);
}

// The null type list lets the server infer the parameter types; the last 0 asks for results as
// text.
pg_result* TUniConnection::RunParams(const QByteArray& sql, int count, const char* const* values, const int* lengths,
                                     const int* formats, TStatement kind) const
{
    return lastResult(m_conn && PQsendQueryParams(m_conn, sql.constData(), count, nullptr, values, lengths, formats, 0) == 1,
                      kind);
}

pg_result* TUniConnection::RunPrepared(const QByteArray& name, int count, const char* const* values, const int* lengths,
                                       const int* formats) const
{
    return lastResult(m_conn && PQsendQueryPrepared(m_conn, name.constData(), count, values, lengths, formats, 0) == 1,
                      TStatement::Work);
}

pg_result* TUniConnection::RunPrepare(const QByteArray& name, const QByteArray& sql, int count) const
{
    return lastResult(m_conn && PQsendPrepare(m_conn, name.constData(), sql.constData(), count, nullptr) == 1, TStatement::Work);
}

bool TUniConnection::InTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType st = PQtransactionStatus(m_conn);
    // A running statement counts as well, even one outside a transaction block.
    return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
}

bool TUniConnection::TransactionFailed() const
{
    return m_conn && PQtransactionStatus(m_conn) == PQTRANS_INERROR;
}

TUniConnection::TTransactionStatus TUniConnection::TransactionStatus() const
{
    switch (m_conn ? PQtransactionStatus(m_conn) : PQTRANS_UNKNOWN) {
    case PQTRANS_IDLE:
        return TTransactionStatus::Idle;
    case PQTRANS_ACTIVE:
        return TTransactionStatus::Active;
    case PQTRANS_INTRANS:
        return TTransactionStatus::InTransaction;
    case PQTRANS_INERROR:
        return TTransactionStatus::Failed;
    default:
        return TTransactionStatus::Unknown;
    }
}

// Reports a failure by its return value only. A null result is fine here: PQresultStatus calls it
// a fatal error and PQclear ignores it. In an open transaction a failure still leaves that
// transaction failed.
bool TUniConnection::TryPrepare(const QByteArray& name, const QByteArray& sql)
{
    PGresult* res = RunPrepare(name, sql, 0);
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
    return ok;
}

void TUniConnection::DeallocateQuietly(const QByteArray& name)
{
    if (!m_conn)
        return;
    // The result is dropped, so an unknown name raises no exception. The quotes keep the case of
    // the name.
    PQclear(Run("DEALLOCATE \"" + name + '"', TStatement::Ending));
}

// Copies settings only; a session already open here keeps its old logon until the next Connect.
void TUniConnection::AssignSettings(const TUniConnection& source)
{
    ProviderName = source.ProviderName;
    Server = source.Server;
    Port = source.Port;
    Database = source.Database;
    Username = source.Username;
    Password = source.Password;
    LoginPrompt = source.LoginPrompt;
    ConnectTimeout = source.ConnectTimeout;
    SpecificOptions = source.SpecificOptions;
    ReopenIfLost = source.ReopenIfLost;
}

qint64 TUniConnection::ExecSQL(const QString& sql, TStatement kind)
{
    CheckConnected();
    PGresult* res = RunParams(sql.toUtf8(), 0, nullptr, nullptr, nullptr, kind);
    CheckResult(res);
    // Statements without a row count give an empty string and so 0.
    const qint64 n = QByteArray(PQcmdTuples(res)).toLongLong();
    PQclear(res);
    return n;
}

QString TUniConnection::ExecScalar(const QString& sql)
{
    CheckConnected();
    PGresult* res = RunParams(sql.toUtf8(), 0, nullptr, nullptr, nullptr);
    CheckResult(res);
    QString out;
    // No row, a null and an empty text all come back as an empty string.
    if (PQntuples(res) > 0 && PQnfields(res) > 0 && !PQgetisnull(res, 0, 0))
        out = QString::fromUtf8(PQgetvalue(res, 0, 0));
    PQclear(res);
    return out;
}

QString TUniConnection::ServerVersion() const
{
    if (!m_conn)
        return QString();
    // Answered from what the server has reported to libpq, without a query.
    const char* v = PQparameterStatus(m_conn, "server_version");
    return v ? QString::fromUtf8(v) : QString();
}

QString TUniConnection::ServerEncoding() const
{
    if (!m_conn)
        return QString();
    const char* v = PQparameterStatus(m_conn, "server_encoding");
    return v ? QString::fromUtf8(v) : QString();
}

QString TUniConnection::NextStatementName()
{
    // Connect and Disconnect leave the counter alone, so the names go on counting across reopened
    // sessions.
    return QStringLiteral("morvane_stmt_%1").arg(++m_statementCounter);
}
