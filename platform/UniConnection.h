#pragma once
// The database connection of the data-access layer: one PostgreSQL session over libpq.
// Settings are plain members; Connect() opens the session with each setting passed as a
// separate libpq keyword (never as a connection string that could carry extra options).
#include "platform/Object.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>

class EUniError;
struct pg_cancel;
struct pg_conn;
struct pg_result;

// Provider-specific options as name=value pairs (names compared without regard to case),
// such as "UseUnicode" of the connection or "FetchAll" of a query.
class TSpecificOptions {
public:
    QString Value(const QString& name, const QString& def = QString()) const;
    void SetValue(const QString& name, const QString& value);
    bool Contains(const QString& name) const;
    void Remove(const QString& name);
    void Clear() { m_items.clear(); }
    // "name=value" lines in insertion order.
    QStringList Lines() const;

private:
    QList<QPair<QString, QString>> m_items;
};

class TUniConnection : public TObject {
    MORVANE_OBJECT(TUniConnection)
public:
    TUniConnection();
    ~TUniConnection() override;

    QString ProviderName = QStringLiteral("PostgreSQL");
    QString Server;          // host name or address; empty = the client library's default
    int Port = 0;            // 0 = 5432
    QString Database;        // empty = "postgres"
    QString Username;
    QString Password;
    bool LoginPrompt = false;  // kept for the callers that set it; no prompt is ever shown
    int ConnectTimeout = 15;   // seconds; 0 waits as long as the system does
    QString ApplicationName = QStringLiteral("Morvane");
    // "UseUnicode" is kept and handed back; the session always talks UTF-8.
    TSpecificOptions SpecificOptions;
    // A session the server ended while it was idle (a restart, an administrator, a time-out)
    // is opened again once, with the same settings, by the next statement (CheckConnected);
    // a session lost inside a transaction or while a statement ran is not: that statement
    // fails with the server's reason, and the next one opens the session again. Off by
    // default (a command-line run stops on a lost session); the window logon sets it.
    bool ReopenIfLost = false;

    // Opens the session; an open one is closed first. Raises EUniError with the library's
    // message when the server cannot be reached or refuses the logon, or when it has not
    // answered within ConnectTimeout seconds. While it waits it looks at `stop` every 100 ms:
    // once that is set it gives up with EAbort "The logon was cancelled." (a logon form's
    // Cancel, from another thread).
    void Connect(const std::atomic<bool>* stop = nullptr);
    // Closes the session; nothing when it is closed. A closed session is not reopened.
    void Disconnect();
    // Closes and opens again with the same settings.
    void Reconnect();
    // Asks the server to cancel the statement the session runs now (a wait for a lock, a long
    // statement): it then fails with SQLSTATE 57014 (EUniError::IsCancel). Safe from any
    // thread, also while another thread runs the statement or closes the session; a session
    // running nothing ignores the request. Returns whether the request reached the server;
    // false (with the reason when `error` is given) when it could not be sent or the session
    // is closed. A run's own statements are cancelled by its stop (TUniStop), by the thread
    // that waits for them.
    bool Cancel(QString* error = nullptr) const;
    // True while the session is open and was not found broken.
    bool Connected() const;
    // Whether the server sent the open session something it has not read yet (to an idle
    // session: that the server ends it, which the next statement then sees). Never reads,
    // never waits.
    bool InputWaiting() const;
    void Open() { Connect(); }
    void Close() { Disconnect(); }
    // Takes over the settings of another connection (server, port, database, user, password,
    // time-out, provider and its options, ReopenIfLost), not its session: a second session to
    // the same place.
    void AssignSettings(const TUniConnection& source);

    // What a statement is to a stop (TUniStop): the work of a run, which a stop cancels, or the
    // end of what the stop ended (COMMIT, ROLLBACK, a savepoint's release or undo, freeing a
    // prepared statement or a cursor), which a stop never cancels.
    enum class TStatement : quint8 { Work, Ending };

    // One wait for the server's answers to what was sent on the session (a statement, a COPY's
    // data, a pipeline's statements), as the thread's TUniStop scope says (see there): in a
    // scope, slices with its idle between them, and the statement cancelled while its stop is
    // requested (Work only; asked again every second while the answer does not come, in case
    // the first request reached the server before the statement did); outside one, blocking.
    class TWait {
    public:
        TWait(const TUniConnection& conn, TStatement kind) : m_conn(conn), m_kind(kind) {}
        // Until the socket is ready for events (POLLIN, POLLOUT), or one slice has passed.
        void Socket(short events);
        // The next result of what was sent (PQgetResult, not blocking the thread's scope): null
        // after the last one.
        pg_result* Result();
        // An answer came (a pipeline's): the server runs another statement, which a stop
        // cancels anew.
        void Answered() { m_cancelledAt = -1; }

    private:
        const TUniConnection& m_conn;
        TStatement m_kind;
        qint64 m_cancelledAt = -1;  // ms on the steady clock of the last cancel request
    };
    // Sends a text (simple protocol: several statements allowed), or one statement with
    // parameters, or an execution of a prepared one, or prepares one, and waits for its
    // results: as libpq's PQexec, PQexecParams, PQexecPrepared and PQprepare give them (the
    // first error, else the last result; a COPY's state ends it), but through TWait. Null when
    // the text could not be sent (CheckResult then raises the session's error).
    pg_result* Run(const QByteArray& sql, TStatement kind = TStatement::Work) const;
    pg_result* RunParams(const QByteArray& sql, int count, const char* const* values, const int* lengths, const int* formats,
                         TStatement kind = TStatement::Work) const;
    pg_result* RunPrepared(const QByteArray& name, int count, const char* const* values, const int* lengths,
                           const int* formats) const;
    pg_result* RunPrepare(const QByteArray& name, const QByteArray& sql, int count) const;

    // Transactions: explicit BEGIN / COMMIT / ROLLBACK; outside one, every statement
    // commits by itself. COMMIT and ROLLBACK are never cancelled by a stop.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;
    // True inside a transaction that a failed statement aborted: the server refuses every
    // statement until ROLLBACK.
    bool TransactionFailed() const;
    // Where the session stands: Idle outside a transaction, Active while a statement runs,
    // InTransaction inside a sound one, Failed inside an aborted one, Unknown when the session
    // is closed or broken.
    enum class TTransactionStatus { Idle, Active, InTransaction, Failed, Unknown };
    TTransactionStatus TransactionStatus() const;

    // Prepares sql (its parameters' types left to the server) as the statement name; false
    // when the server refuses it, which leaves the session as it was.
    bool TryPrepare(const QByteArray& name, const QByteArray& sql);
    // Drops the prepared statement name; the answer is ignored (a session that ended dropped
    // it anyway). Not in pipeline mode.
    void DeallocateQuietly(const QByteArray& name);

    // Runs one statement without parameters (the extended protocol refuses a text with
    // several commands); returns the rows it affected.
    qint64 ExecSQL(const QString& sql, TStatement kind = TStatement::Work);
    // The first column of the first row of a one-statement query ('' when no row; NULL gives '').
    QString ExecScalar(const QString& sql);

    // The server process of the open session (as pg_stat_activity lists it); 0 when closed.
    // Taken when the session opened: safe to read while another thread runs its statements.
    int BackendPid() const { return m_conn ? m_backendPid : 0; }

    // The server's version text ("15.4" ...); '' when closed.
    QString ServerVersion() const;
    // The database's encoding as the server reports it ("UTF8", "LATIN1"); '' when closed.
    QString ServerEncoding() const;
    // The database the session is on (the setting, or "postgres" when it was empty).
    QString EffectiveDatabase() const;

    // The libpq session for code of this layer (pipelines, COPY); null when closed.
    pg_conn* Handle() const { return m_conn; }
    // Counts the sessions opened so far; prepared statements of an older session are gone.
    std::uint64_t Generation() const { return m_generation; }
    // A name for a new server-side prepared statement, unique in this connection.
    QString NextStatementName();

    // Before a statement: raises EUniError when the connection is closed. With ReopenIfLost a
    // session found lost is opened again first (see there); when that fails the error is
    // "The connection to the server was lost and could not be opened again: <reason>", and
    // the next statement tries once more.
    void CheckConnected();
    // Raises EUniError carrying the server's message unless the result is a success
    // (PGRES_COMMAND_OK, PGRES_TUPLES_OK, PGRES_EMPTY_QUERY); clears it on error. A COPY
    // that wants to send rows to the client or take rows from it (TO STDOUT, FROM STDIN) is
    // refused: its rows are read and let go, or none is sent (the server undoes it), and the
    // session takes the next statement.
    void CheckResult(pg_result* res) const;
    // The error text of a failed result, or of the session when `res` is null.
    QString ErrorText(pg_result* res) const;
    // The five-character SQLSTATE of a failed result ('' when it has none: a client-side error).
    static QString SqlState(const pg_result* res);

private:
    // Ends the COPY state that `res` (cleared here) began; the error for the user.
    EUniError refuseCopy(pg_result* res) const;
    // The results of what was just sent (send: whether it went), as Run describes them.
    pg_result* lastResult(bool sent, TStatement kind) const;
    // True when the open session can take no statement any more; an idle session's pending
    // input is read first (without waiting), so an ending the server sent is seen.
    bool sessionEnded();
    void reopen();
    static void noticeReceived(void* self, const pg_result* notice);
    void setCancel(struct pg_cancel* cancel);

    pg_conn* m_conn = nullptr;
    int m_backendPid = 0;
    // The session was lost (not closed by Disconnect) and is to be opened again.
    bool m_lost = false;
    // The server said it ends the open session (see noticeReceived).
    bool m_ending = false;
    // The session's cancel key, guarded for Cancel from other threads.
    mutable std::mutex m_cancelLock;
    struct pg_cancel* m_cancel = nullptr;
    std::uint64_t m_generation = 0;
    std::uint64_t m_statementCounter = 0;
};
