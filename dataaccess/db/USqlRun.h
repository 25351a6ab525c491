#pragma once
// What the SQL window runs, with no widget: a user's text on a PostgreSQL session of its own,
// on a worker thread, so that the window stays live while the server works. What comes back
// reaches the thread that made the run (the window's) through the signals, in order.
//
//   TSqlRun run;
//   connect(&run, &TSqlRun::Finished, ...);                 // a TSqlRunResult
//   run.Start(TSqlRun::ExpandText(text), *logonConnection);  // returns at once
//   run.Stop();                                              // libpq's cancel request
//
// The text. ExpandText substitutes "DEFINE name=value" values for "&&name" references and
// asks every "&name" macro through TDefinedValuesParser::AskValue (the window's "Set Value"
// box); it runs on the caller's thread, before Start. Start splits the text into statements
// (TSqlLexer) and runs each once, each committing by itself unless the user began a
// transaction. Its road (RoadOf): one statement starting with "select" or "pragma" is a
// query, anything else a script; the roads differ only in what the window shows.
//
// Rows. A last statement that returns rows is read through a cursor (outside a transaction
// of the user's; inside one it is read whole) and its first FetchRows rows come with the
// result; FetchMore reads the next batch, FetchAll the rest, each batch handed over as it
// arrives (RowsFetched). The count of a result is the rows read so far, the total once the
// last has come: no statement ever runs a second time. The cursor's transaction ends when
// the last row is read, another text runs or the run is closed.
//
// Posting the grid's changes (Post, a TCachedUpdates written by the worker while its owner
// only reads it). A change reported posted is committed: while a cursor's transaction is
// still open the changes go through a second session of the same logon, opened at the first
// such post (a temporary table, which only the first session sees, has the rest of its rows
// read first, so that the cursor's transaction ends before the post). Inside a transaction the
// user began, they go into a savepoint of it and are committed with the user's commit
// (TSqlPostResult::InUserTransaction).
//
// Costs: one thread and one session per run object, two after such a post. Rows stay in the
// batches the server sent, shared with the window without a copy; a batch of FetchRows rows
// is read per request.
//
// Errors never raise out of the worker: a failing statement ends the run and comes back as
// the result's Error, written as psql writes it (ERROR, LINE n of the text with a caret under
// the place the server named, DETAIL, HINT, CONTEXT). Stop cancels what the server runs now
// (the statement fails with "canceling statement due to user request") and ends a script
// before its next statement. A transaction that a failure or a stop left aborted is rolled
// back when the next text starts, with the note "The failed transaction was rolled back.".
//
// A transaction the user began (BEGIN) stays open across texts until the user's COMMIT or
// ROLLBACK; UserTransaction tells whether one is open (a cursor's own transaction is none), and
// EndTransaction commits or rolls it back on the worker (TransactionEnded: '' or the server's
// reason a commit failed, after which the transaction is gone, as the server ends it).
//
// One job at a time: Start, FetchMore, FetchAll, Post and EndTransaction refuse (false) while Busy(), and the
// sessions are the caller's to touch (Session, Close) only while idle. Destroying the run
// stops what runs, waits for the worker and closes the sessions.
#include "dataaccess/db/UCachedUpdates.h"
#include "platform/Exceptions.h"
#include "platform/SqlLexer.h"
#include "platform/UniConnection.h"
#include "platform/UniQuery.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TDBDictionary;

enum class TSqlRoad { Query, Script };

// What a run of a text gave.
struct TSqlRunResult {
    TSqlRoad Road = TSqlRoad::Script;
    int StatementCount = 0;
    // Rows of the last statement: their fields, the first batch, whether more may come, and
    // where changes to them can be written back.
    bool HasRows = false;
    std::vector<TUniFieldInfo> Fields;
    TUniRowBatchPtr FirstRows;
    bool AllFetched = true;
    TUpdateTarget Target;
    // Rows the statements that returned none changed.
    qint64 Affected = 0;
    // From the first statement sent to the last one's answer (the first rows of a result).
    qint64 ElapsedMs = 0;
    // A failure (Stopped when it was the user's Stop): its psql-like text, the statement
    // (1-based) and the place in the text (an index, -1 when the server named none).
    bool Failed = false;
    bool Stopped = false;
    QString Error;
    int FailedStatement = 0;
    TSqlSpan FailedSpan;
    qsizetype ErrorPosition = -1;
    // Lines for the user before the result ("The failed transaction was rolled back.").
    QStringList Notes;
    // The session is left in a transaction the user began (a cursor's own not counted).
    bool InUserTransaction = false;
};

// What writing the grid's changes gave.
struct TSqlPostResult {
    bool Ok = false;
    QString Error;
    // Per new or changed row's id, the values the database stored.
    QHash<int, TCachedUpdates::TRow> Stored;
    // Written into a transaction the user began: committed only with it.
    bool InUserTransaction = false;
};

class TSqlRun : public QObject {
    Q_OBJECT
public:
    // Rows read per request while the grid scrolls.
    static constexpr int FetchRows = 500;
    // Affected rows between two Progress signals of a script.
    static constexpr qint64 ProgressStep = 1000;

    enum class TState { Idle, Running, Fetching, Posting };
    // The transaction the user began on the run's session: none, open, or aborted by a failed
    // statement (rolled back before the next text).
    enum class TTransaction { None, Open, Failed };

    explicit TSqlRun(QObject* parent = nullptr);
    ~TSqlRun() override;

    // The application name of the run's sessions, as the server lists them.
    static QString SessionApplicationName() { return QStringLiteral("Morvane SQL"); }

    // The text as it will run: DEFINE values and "&&" references substituted, then every
    // "&name" macro asked (in order; a cancelled one is ''). Runs on the caller's thread.
    static QString ExpandText(const QString& text);
    static TSqlRoad RoadOf(const QString& text);
    // False for a text of blanks, comments and semicolons alone, which Start refuses.
    static bool HoldsStatement(const QString& text) { return !TSqlLexer::StatementSpans(text).empty(); }
    // A server error as psql shows it, `statement` being the text the server got, `text` the
    // whole text run and `span` the statement's place in it (for LINE n and the caret; with
    // an empty text the statement's own lines count).
    static QString ErrorText(const EUniError& error, const QString& text = QString(), TSqlSpan span = TSqlSpan());
    // The index in the statement of the server's 1-based character position; -1 when none.
    static qsizetype PositionIndex(const QString& statement, int position);

    TState State() const { return m_state; }
    bool Busy() const { return m_state != TState::Idle; }
    // Stop was asked for what runs now.
    bool Stopping() const { return Busy() && m_stop; }

    // Runs the text on the worker with the settings of the logon's connection (taken when
    // the session is not open). False, doing nothing, while busy or when the text holds no
    // statement (nothing is sent to the server).
    bool Start(const QString& text, const TUniConnection& logon);
    // The next batch of the open result / every batch left; false while busy or when every
    // row is read.
    bool FetchMore();
    bool FetchAll();
    // Writes the changes (see the header comment); the caller changes nothing of them until
    // PostEnded. False while busy.
    bool Post(const TCachedUpdates& changes);
    // Cancels what the server runs for this run now, and ends a script before its next
    // statement. Nothing while idle.
    void Stop();
    // While idle (None while busy): see TTransaction.
    TTransaction UserTransaction() const;
    // Commits (commit) or rolls back the transaction the user began, on the worker; false while
    // busy or when none is open. TransactionEnded tells how it went.
    bool EndTransaction(bool commit);

    // While idle: the first session (closed until the first run), whether its result still
    // has rows to read, and the end of both sessions (the cursor's transaction committed).
    TUniConnection& Session() { return m_conn; }
    bool CursorOpen() const;
    void Close();

signals:
    void StateChanged();
    // A script's affected rows so far, at each multiple of ProgressStep.
    void Progress(qint64 affected);
    void Finished(const TSqlRunResult& result);
    void RowsFetched(const TUniRowBatchPtr& batch, bool allFetched);
    // A FetchMore or FetchAll ended: '' when it went well, else why (Stopped: the user's Stop).
    void FetchEnded(const QString& error, bool stopped);
    void PostEnded(const TSqlPostResult& result);
    // An EndTransaction ended: '' when it went well, else the server's reason (psql's form).
    void TransactionEnded(const QString& error);

private:
    class TWorker;

    bool Submit(TState state, std::function<void()> job);
    // A job that fills a result, which the signal `ended` hands over when the job is done.
    template <class TResult>
    bool SubmitFor(TState state, std::function<void(TResult&)> job, void (TSqlRun::*ended)(const TResult&));
    // Hands a step of a job to the caller's thread.
    void Deliver(std::function<void()> step);
    void Done();

    void RunJob(const QString& text, TSqlRunResult& result);
    void FetchJob(bool all);
    void PostJob(const TCachedUpdates& changes, TSqlPostResult& result);
    // Reads the next batch of the cursor and hands it over.
    void FetchBatch();
    TDBDictionary& Dictionary();
    TUpdateTarget EditTarget(const std::vector<TUniFieldInfo>& fields);

    // Worker-side (the caller's only while idle).
    TUniConnection m_conn;
    TUniConnection m_postConn;
    TUniQuery m_query;
    std::unique_ptr<TDBDictionary> m_dictionary;

    // Caller-side.
    TState m_state = TState::Idle;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<TWorker> m_worker;
};
