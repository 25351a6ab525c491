/*
 * Runs each call as a job on one worker thread: the caller's thread sets the state and pushes a
 * closure, the worker talks to the sessions, and results travel back as queued steps that emit the
 * signals. The state is changed on the caller's side alone, and a job is accepted only in Idle, so
 * one flag keeps the two threads from using the sessions together. The atomic stop flag is the
 * exception: Stop sets it while a job runs, and the jobs look at it between statements or batches.
 * Error positions from the server are mapped back to places in the user's whole text.
 */
#include "dataaccess/db/USqlRun.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "foundation/UDefinedValuesParser.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "platform/SqlLexer.h"
#include "platform/UniSavepoint.h"
#include "platform/UniScript.h"

#include <QElapsedTimer>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

// The thread the jobs run on, one after another.
class TSqlRun::TWorker {
public:
    TWorker() : m_thread([this] { Loop(); }) {}
    // Jobs already queued still run: the loop leaves only when the queue is empty, and the join
    // waits for that. A long statement must therefore be cancelled first if the wait is to be
    // short.
    ~TWorker()
    {
        {
            std::lock_guard lock(m_lock);
            m_quit = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void Push(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_lock);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    // An exception leaving a job would end the process, as it would leave the thread function, so
    // the jobs turn their failures into results.
    void Loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_lock);
                m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                // Taken out under the lock but run after it is released, so that Push does not
                // wait for a running job.
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    // Guards m_jobs and m_quit.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_quit = false;
    // Declared last: members are built in order, and the thread enters Loop at once, where it
    // needs the lock, the queue and the flag.
    std::thread m_thread;
};

namespace {

const QString kRolledBack = QStringLiteral("The failed transaction was rolled back.");

// psql shows at most this many characters of the line around the place of an error.
constexpr qsizetype kErrorLineWidth = 72;

}  // namespace

TSqlRun::TSqlRun(QObject* parent) : QObject(parent), m_query(&m_conn), m_worker(std::make_unique<TWorker>())
{
    m_conn.ApplicationName = m_postConn.ApplicationName = SessionApplicationName();
    // The text is the user's own, so a colon in it must not be taken for a parameter.
    m_query.ParamCheck = false;
    m_query.FetchRows = FetchRows;
    // Leaves rows unread after Open, which is what CursorOpen, FetchMore and FetchAll build on.
    m_query.SpecificOptions.SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
}

TSqlRun::~TSqlRun()
{
    // The order matters: the cancel shortens the wait for the worker, and the sessions may be
    // closed only after its thread has ended.
    Stop();
    m_worker.reset();  // waits for the job that runs
    // Without this the state could stay busy, and Close would return without doing anything.
    m_state = TState::Idle;  // its end is never delivered now
    try {
        Close();
    } catch (...) {
    }
}

// ---- the text ------------------------------------------------------------------------------

QString TSqlRun::ExpandText(const QString& text)
{
    // The DEFINE pass comes before the macro pass, so the script sees the lines with their
    // "&&name" references already replaced and asks only for the macros that remain.
    QStringList lines = text.split(u'\n');
    TDefinedValuesParser defines(lines);
    defines.ParseDefines();
    defines.ReplaceVariables();
    TUniScript script;
    script.SetSQL(lines.join(u'\n'));
    for (const QString& name : script.MacroNames())
        script.SetMacro(name, defines.AskValue(name));
    return script.ExpandedSQL();
}

TSqlRoad TSqlRun::RoadOf(const QString& text)
{
    const QString t = text.trimmed().toLower();
    // Only the first word is looked at: "select 1;" is a query, while "select 1; select 2", a text
    // starting with "with" and one starting with a comment are scripts.
    if (!t.startsWith(QLatin1String("select")) && !t.startsWith(QLatin1String("pragma")))
        return TSqlRoad::Script;
    // One statement (a closing ";" is no second one) is a query; several run as a script.
    return TSqlLexer::StatementSpans(text).size() == 1 ? TSqlRoad::Query : TSqlRoad::Script;
}

qsizetype TSqlRun::PositionIndex(const QString& statement, int position)
{
    // The server counts characters, a QString UTF-16 units.
    if (position <= 0)
        return -1;
    // Steps over position - 1 characters, a surrogate pair counting as one. With "a", a character
    // stored as a pair, then "b", position 3 moves i from 0 to 1 to 3, the index of "b". A
    // position past the last character gives -1.
    qsizetype i = 0;
    for (int n = 1; n < position; ++n) {
        if (i >= statement.size())
            return -1;
        i += statement[i].isHighSurrogate() && i + 1 < statement.size() ? 2 : 1;
    }
    return i < statement.size() ? i : -1;
}

QString TSqlRun::ErrorText(const EUniError& error, const QString& text, TSqlSpan span)
{
    // An empty span stands for the whole text.
    if (span.len <= 0)
        span = {0, text.size()};
    QStringList out{QStringLiteral("ERROR:  ") + error.message().trimmed()};
    // The server's position counts from the start of the statement it got, so it is looked up
    // there and then shifted by the statement's place in the text.
    const qsizetype at = PositionIndex(text.mid(span.pos, span.len), error.Position);
    if (at >= 0) {
        // The line of the text holding the place, and a caret under it.
        const qsizetype index = span.pos + at;
        const qsizetype lineStart = text.lastIndexOf(u'\n', index - 1) + 1;
        qsizetype lineEnd = text.indexOf(u'\n', index);
        if (lineEnd < 0)
            lineEnd = text.size();
        QString line = text.mid(lineStart, lineEnd - lineStart);
        // One blank per tab keeps the column valid and lets the caret line up whatever the tab
        // width.
        line.replace(u'\t', u' ');
        if (line.endsWith(u'\r'))
            line.chop(1);
        qsizetype column = index - lineStart;
        // For a line of 200 units with the place at column 100, from is 64 and units 64 to 135 are
        // kept. The leading dots make the column 103, and taking off from leaves 39: three dots
        // and 36 units before the place.
        if (line.size() > kErrorLineWidth) {
            // A window of the line around the place, as psql cuts long lines.
            const qsizetype from = qBound<qsizetype>(0, column - kErrorLineWidth / 2, line.size() - kErrorLineWidth);
            QString cut = line.mid(from, kErrorLineWidth);
            if (from > 0) {
                cut = QStringLiteral("...") + cut;
                column += 3;
            }
            if (from + kErrorLineWidth < line.size())
                cut += QStringLiteral("...");
            column -= from;
            line = cut;
        }
        // The caret stands under the character: one blank per character before it.
        const qsizetype characters = line.left(column).toUcs4().size();
        // The line number counts from the start of the whole text, not of the statement. The
        // prefix's length is part of the caret's indent.
        const QString prefix = QStringLiteral("LINE %1: ").arg(text.left(index).count(u'\n') + 1);
        out << prefix + line << QString(prefix.size() + characters, u' ') + u'^';
    }
    if (!error.Detail.isEmpty())
        out << QStringLiteral("DETAIL:  ") + error.Detail;
    if (!error.Hint.isEmpty())
        out << QStringLiteral("HINT:  ") + error.Hint;
    if (!error.Context.isEmpty())
        out << QStringLiteral("CONTEXT:  ") + error.Context;
    return out.join(u'\n');
}

// ---- jobs ----------------------------------------------------------------------------------

bool TSqlRun::Submit(TState state, std::function<void()> job)
{
    // Called on the owner's thread, where the state is also reset, so this test needs no lock.
    if (Busy())
        return false;
    // Cleared before the job is pushed: a Stop that comes after this, even before the worker picks
    // the job up, is still seen by it.
    m_stop = false;
    m_state = state;
    emit StateChanged();
    m_worker->Push(std::move(job));
    return true;
}

template <class TResult>
bool TSqlRun::SubmitFor(TState state, std::function<void(TResult&)> job, void (TSqlRun::*ended)(const TResult&))
{
    return Submit(state, [this, job = std::move(job), ended] {
        // Shared, because the queued step outlives the job and std::function needs a closure that
        // can be copied.
        auto result = std::make_shared<TResult>();
        job(*result);
        Deliver([this, result, ended] {
            // Idle before the signal, so that a slot connected to it can start the next job
            // directly.
            Done();
            emit(this->*ended)(*result);
        });
    });
}

void TSqlRun::Deliver(std::function<void()> step)
{
    // Queued to this object's thread; dropped with the object when it goes first.
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void TSqlRun::Done()
{
    m_state = TState::Idle;
    emit StateChanged();
}

bool TSqlRun::Start(const QString& text, const TUniConnection& logon)
{
    if (Busy() || !HoldsStatement(text))
        return false;
    // An open session keeps its logon. When a new one is taken, the second session is dropped too,
    // since it may belong to the old logon; PostJob opens it again from the first session's
    // settings.
    if (!m_conn.Connected()) {
        m_conn.AssignSettings(logon);
        m_postConn.Disconnect();
    }
    TLog::Global()->Debug(text);
    // The text is captured by value, as the caller's string may be gone when the worker reads it.
    return SubmitFor<TSqlRunResult>(TState::Running, [this, text](TSqlRunResult& r) { RunJob(text, r); },
                                    &TSqlRun::Finished);
}

void TSqlRun::RunJob(const QString& text, TSqlRunResult& r)
{
    const std::vector<TSqlSpan> spans = TSqlLexer::StatementSpans(text);
    r.Road = RoadOf(text);
    r.StatementCount = int(spans.size());
    try {
        // The rows of the last text and their cursor's transaction end here.
        m_query.Close();
        // Connecting here rather than in Start keeps a slow logon off the caller's thread.
        if (!m_conn.Connected())
            m_conn.Connect();
        if (m_conn.TransactionFailed()) {
            // Nothing runs in an aborted transaction until it is rolled back.
            m_conn.Rollback();
            r.Notes << kRolledBack;
        }
    } catch (const Exception& e) {
        r.Failed = true;
        r.Error = e.message().trimmed();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    // Runs every statement but the last, leaving m_query to hold the rows the user will scroll
    // through.
    TUniQuery other(&m_conn);
    other.ParamCheck = false;
    for (size_t i = 0; i < spans.size(); ++i) {
        // A cancel request reaches only a statement the server is running; this catches a Stop
        // that fell between two statements or before the first.
        if (m_stop) {
            r.Failed = r.Stopped = true;
            r.Error = QStringLiteral("Stopped before statement %1 of %2.").arg(i + 1).arg(spans.size());
            break;
        }
        const QString statement = text.mid(spans[i].pos, spans[i].len);
        const bool last = i + 1 == spans.size();
        try {
            // The last statement through the query, which reads rows through a cursor.
            TUniQuery& q = last ? m_query : other;
            q.SetSQL(statement);
            if (last)
                q.Open();
            else
                q.Execute();
            // A statement that returned rows stays active and is not counted as changing any.
            if (!q.Active() && q.RowsAffected() > 0) {
                r.Affected += q.RowsAffected();
                // Inserts of one row each report at 1000, 2000 and so on; a total that jumps over
                // a multiple, such as 999 to 1001, reports nothing there.
                if (r.Affected % ProgressStep == 0) {
                    const qint64 affected = r.Affected;
                    Deliver([this, affected] { emit Progress(affected); });
                }
            }
            other.Close();
        } catch (const EUniError& e) {
            r.Failed = true;
            // A cancel that did not come from Stop, such as a statement timeout, remains an
            // ordinary failure.
            r.Stopped = e.IsCancel() && m_stop;
            r.Error = ErrorText(e, text, spans[i]);
            r.FailedStatement = int(i) + 1;
            r.FailedSpan = spans[i];
            const qsizetype at = PositionIndex(statement, e.Position);
            // For a statement at index 20 of the text and server position 8, the index in the
            // statement is 7 and the place in the text 27.
            r.ErrorPosition = at >= 0 ? spans[i].pos + at : -1;
            break;
        } catch (const Exception& e) {
            r.Failed = true;
            r.Error = e.message().trimmed();
            r.FailedStatement = int(i) + 1;
            r.FailedSpan = spans[i];
            break;
        }
    }
    r.ElapsedMs = timer.elapsed();
    if (!r.Failed && m_query.Active()) {
        r.HasRows = true;
        r.Fields = m_query.FieldInfos();
        if (m_query.Rows().BatchCount() > 0)
            r.FirstRows = m_query.Rows().BatchPtr(0);
        r.AllFetched = m_query.AllFetched();
        r.Target = EditTarget(r.Fields);
    }
    // An open cursor means the transaction is the cursor's own, so it is not reported as the
    // user's.
    r.InUserTransaction = m_conn.InTransaction() && !CursorOpen();
}

bool TSqlRun::CursorOpen() const
{
    return m_query.Active() && !m_query.AllFetched();
}

TDBDictionary& TSqlRun::Dictionary()
{
    // Made at the first need, on the worker. It keeps using m_conn, so Close drops it before that
    // session ends.
    if (!m_dictionary)
        m_dictionary = TDBObjectFactory::NewDBDictionary(&m_conn);
    return *m_dictionary;
}

TUpdateTarget TSqlRun::EditTarget(const std::vector<TUniFieldInfo>& fields)
{
    // Inside the cursor's (or the user's) transaction a savepoint, so that a catalogue
    // question that fails aborts nothing the rows need.
    const bool nested = m_conn.InTransaction();
    TUpdateTarget target;
    try {
        // Declared inside the try, so that a failure undoes the savepoint while unwinding, before
        // the handler below runs.
        std::optional<TUniSavepoint> point;  // undone when the question fails
        if (nested)
            point.emplace(m_conn, "morvane_target");
        target = TUpdateTarget::Of(fields, Dictionary());
        if (point)
            point->Release();
    } catch (const Exception& e) {
        // A failed catalogue question costs only the editing: the rows are still shown, read-only,
        // with the reason.
        target = TUpdateTarget();
        target.ReadOnlyReason = e.message().trimmed();
    }
    return target;
}

bool TSqlRun::FetchMore()
{
    if (!CursorOpen())
        return false;
    return Submit(TState::Fetching, [this] { FetchJob(false); });
}

bool TSqlRun::FetchAll()
{
    if (!CursorOpen())
        return false;
    return Submit(TState::Fetching, [this] { FetchJob(true); });
}

void TSqlRun::FetchJob(bool all)
{
    QString error;
    bool stopped = false;
    try {
        // Reads one batch for FetchMore and goes on to the end for FetchAll. The batches handed
        // over before a stop or an error stay with the receiver.
        do {
            if (m_stop) {
                stopped = true;
                error = QStringLiteral("Stopped: the rest of the rows were not read.");
                break;
            }
            FetchBatch();
        } while (all && !m_query.AllFetched());
    } catch (const EUniError& e) {
        stopped = e.IsCancel() && m_stop;
        error = ErrorText(e);
    } catch (const Exception& e) {
        error = e.message().trimmed();
    }
    Deliver([this, error, stopped] {
        Done();
        emit FetchEnded(error, stopped);
    });
}

void TSqlRun::FetchBatch()
{
    m_query.FetchMore();
    const TUniRowBatchPtr batch = m_query.Rows().BatchPtr(m_query.Rows().BatchCount() - 1);
    // Read here on the worker and captured by value, because the query may have moved on by the
    // time the step is delivered.
    const bool end = m_query.AllFetched();
    Deliver([this, batch, end] { emit RowsFetched(batch, end); });
}

bool TSqlRun::Post(const TCachedUpdates& changes)
{
    // The changes are captured by reference, so the object must stay alive, not just unchanged,
    // until PostEnded.
    return SubmitFor<TSqlPostResult>(TState::Posting, [this, &changes](TSqlPostResult& r) { PostJob(changes, r); },
                                     &TSqlRun::PostEnded);
}

void TSqlRun::PostJob(const TCachedUpdates& changes, TSqlPostResult& r)
{
    try {
        TUniConnection* session = &m_conn;
        // With no cursor open the first session writes, inside the user's transaction if there is
        // one.
        if (CursorOpen()) {
            if (changes.Target().Schema.startsWith(QLatin1String("pg_temp"))) {
                // Only this session sees a temporary table: the cursor's transaction ends first.
                while (CursorOpen())
                    FetchBatch();
            } else {
                // A transaction of its own beside the cursor's, committed when the post ends.
                if (!m_postConn.Connected()) {
                    m_postConn.AssignSettings(m_conn);
                    m_postConn.Connect();
                }
                session = &m_postConn;
            }
        }
        // The last look at the flag before writing: reading the remaining rows or opening the
        // second session may have taken a while.
        if (m_stop)
            throw EUniError(QStringLiteral("Stopped: nothing was posted."));
        r.InUserTransaction = session == &m_conn && m_conn.InTransaction();
        // The dialect helper comes from the first session's dictionary even when the second
        // session writes.
        changes.Write(*session, *Dictionary().DBHelper(), &r.Stored);
        r.Ok = true;
    } catch (const Exception& e) {
        r.Error = e.message().trimmed();
    }
}

TSqlRun::TTransaction TSqlRun::UserTransaction() const
{
    // The cursor of a query run outside the user's transaction reads in one of its own.
    if (Busy() || CursorOpen())
        return TTransaction::None;
    switch (m_conn.TransactionStatus()) {
    case TUniConnection::TTransactionStatus::InTransaction:
        return TTransaction::Open;
    case TUniConnection::TTransactionStatus::Failed:
        return TTransaction::Failed;
    default:
        return TTransaction::None;
    }
}

bool TSqlRun::EndTransaction(bool commit)
{
    if (UserTransaction() == TTransaction::None)
        return false;
    return Submit(TState::Running, [this, commit] {
        QString error;
        try {
            // The result is closed before the transaction it was read in ends.
            m_query.Close();
            if (commit)
                m_conn.Commit();
            else
                m_conn.Rollback();
        } catch (const EUniError& e) {
            error = ErrorText(e);
        } catch (const Exception& e) {
            error = e.message().trimmed();
        }
        Deliver([this, error] {
            Done();
            emit TransactionEnded(error);
        });
    });
}

void TSqlRun::Stop()
{
    if (!Busy())
        return;
    // Set before the cancels, so that the worker, when its statement fails, already finds the flag
    // and reports a stop.
    m_stop = true;
    // Both sessions get the request, as the caller's thread does not know which one a post is
    // using.
    m_conn.Cancel();
    m_postConn.Cancel();
}

void TSqlRun::Close()
{
    if (Busy())
        return;
    // The query and the dictionary work through m_conn, so they go before it is disconnected.
    m_query.Close();
    m_dictionary.reset();
    m_conn.Disconnect();
    m_postConn.Disconnect();
}
