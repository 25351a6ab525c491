#include "dataaccess/db/UInsertRoad.h"

#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "platform/UniQuery.h"
#include "platform/UniSavepoint.h"
#include "platform/UniStop.h"

#include <cstring>

namespace {

// A copy of the bytes in the target's own memory, reused from row to row, so that the
// parameter's buffer stays its own as well.
void CopyBytes(QByteArray& target, const QByteArray& source)
{
    if (!target.isDetached()) {
        target = QByteArray(source.constData(), source.size());
        return;
    }
    target.resize(source.size());
    if (!source.isEmpty())
        std::memcpy(target.data(), source.constData(), size_t(source.size()));
}

// The run's own statement cancelled by its stop (TUniStop), not a failure of the run.
bool Cancelled(const QString& sqlState)
{
    return sqlState == QLatin1String("57014") && TUniStop::RequestedHere();
}

}  // namespace

bool IsRunError(const QString& sqlState)
{
    if (sqlState.size() != 5)
        return true;
    // Classes of the connection (08), the session and the transaction (25: 25P03 its idle
    // time-out, 40: a deadlock), the statement as a whole (42: a privilege, a missing table; 55:
    // a lock not available), the server's resources (53: a full disk) and the operator's
    // intervention (57: 57014 a cancel or a statement time-out, 57P01-57P05 a shutdown, a
    // terminated session, an idle session time-out).
    static const char* const kRunClasses[] = {"08", "0A", "25", "26", "28", "2D", "34", "3D", "3F", "40",
                                              "42", "53", "55", "57", "58", "72", "F0", "HV", "XX"};
    for (const char* c : kRunClasses)
        if (sqlState.startsWith(QLatin1String(c, 2)))
            return true;
    return false;
}

void TInsertRoad::StartRun(int commitInterval)
{
    m_commitInterval = commitInterval;
    m_open.clear();
    m_sent.clear();
    m_commitSentRows = 0;
    m_inDoubtThrough = 0;
    m_groupLimit = qMax(1, commitInterval);
    m_ended = false;
    m_halted = false;
    m_lastSettled = 0;
}

void TInsertRoad::PrepareMultiRow(const QString& sql)
{
    m_multiName.clear();
    if (sql.isEmpty())
        return;
    // Rows of a group travel kMultiRows to a statement; a failing statement is settled row by
    // row with the one-row statement, so the outcome and its texts stay the same.
    TUniConnection* conn = m_query.Connection();
    conn->CheckConnected();
    const QByteArray name = conn->NextStatementName().toUtf8();
    if (conn->TryPrepare(name, sql.toUtf8()))
        m_multiName = name;
}

void TInsertRoad::ReleaseMultiRow()
{
    if (m_multiName.isEmpty())
        return;
    TUniConnection* conn = m_query.Connection();
    if (conn && !Piping())
        conn->DeallocateQuietly(m_multiName);
    m_multiName.clear();
}

void TInsertRoad::Begin(int window, int keyParam)
{
    m_window = window;
    m_keyParam = keyParam;
    m_stmtName = m_query.StatementName().toUtf8();
    m_link.Begin(m_query.Connection());
    m_syncErrored = false;
    m_segmentFailed = false;
    ForgetGroup();
}

void TInsertRoad::End()
{
    if (!Piping())
        return;
    m_link.End();  // answers still due (the run ended on a lost transaction) are dropped
    m_sent.clear();
}

void TInsertRoad::Flush()
{
    if (!Piping())
        return;
    try {
        FlushStream();
    } catch (const EUniError& e) {
        FailAllOpen(e.message());
    }
}

// The row being written as it stands in the statement's parameters, kept until its answer.
void TInsertRoad::CaptureRow(Row& row, qint64 recordNo, QString& dateLog)
{
    row.recordNo = recordNo;
    row.dateLog = dateLog;
    dateLog.clear();
    row.error.clear();
    row.state = RowState::Sent;
    row.changedNothing = false;
    const int n = m_query.ParamCount();
    row.values.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const TUniParam& p = m_query.Param(i);
        Value& v = row.values[size_t(i)];
        v.null = p.IsNull();
        v.binary = p.IsBinary();
        CopyBytes(v.data, p.Data());
    }
}

size_t TInsertRoad::LayOut(const Row& row, size_t at)
{
    for (const Value& v : row.values) {
        m_values[at] = v.null ? nullptr : v.data.constData();
        m_lengths[at] = int(v.data.size());
        m_formats[at] = v.binary ? 1 : 0;
        ++at;
    }
    return at;
}

void TInsertRoad::SendRow(Row& row)
{
    const size_t n = row.values.size();
    m_values.resize(n);
    m_lengths.resize(n);
    m_formats.resize(n);
    LayOut(row, 0);
    row.state = RowState::Sent;
    row.changedNothing = false;
    row.error.clear();
    m_link.SendPrepared(m_stmtName, int(n), m_values.data(), m_lengths.data(), m_formats.data());
    m_sent.push_back({false, &row});
}

void TInsertRoad::SendSync()
{
    m_link.Sync();
    m_sent.push_back({true, nullptr});
}

void TInsertRoad::Pump(bool wait)
{
    for (;;) {
        const bool progressed = m_link.Read([this] { return !m_sent.empty(); }, [this](const TUniAnswer& answer) { TakeAnswer(answer); });
        if (!m_run.lost.isEmpty())
            throw EUniError(m_run.lost);
        if (!wait || progressed || m_sent.empty())
            return;
        m_link.Wait();
    }
}

void TInsertRoad::TakeAnswer(const TUniAnswer& answer)
{
    using Kind = TUniAnswer::Kind;
    const Kind kind = answer.kind();
    const bool ok = kind == Kind::Ok;
    const QString state = kind == Kind::Failed ? answer.sqlState() : QString();
    if (kind == Kind::Failed) {
        // The server skips whatever was sent after it up to the next Sync: no commit on its way
        // takes effect.
        if (!state.isEmpty())
            m_commitSentRows = 0;
        // Not a row's own failure (the session ended, a time-out, an administrator's cancel...):
        // the run ends here, whatever the statement was.
        if (IsRunError(state) && !Cancelled(state) && m_run.lost.isEmpty())
            m_run.lost = answer.error();
    }
    Sent& front = m_sent.front();
    if (front.sync) {
        if (kind == Kind::Sync) {
            m_sent.pop_front();
        } else {
            // An error answering the Sync itself: the group's commit failed.
            m_syncErrored = true;
            m_syncError = answer.error();
        }
        return;
    }
    if (front.multi > 0) {
        // Several rows in one statement: a failure does not tell which row failed, so
        // every one of them counts as not executed and is settled one by one.
        for (int i = 0; i < front.multi; ++i)
            front.rows[size_t(i)]->state = ok ? RowState::Executed : RowState::Aborted;
        if (!ok && kind != Kind::Aborted)
            m_segmentFailed = true;
        m_sent.pop_front();
        return;
    }
    if (!front.row) {
        // The begin or end of a group, or its undoing.
        const int groupRows = front.commitRows;
        if (ok && groupRows >= 0) {
            // The group is done: its rows are the oldest open ones.
            for (int i = 0; i < groupRows && !m_open.empty(); ++i)
                SettleFront();
        } else if (!ok && kind != Kind::Aborted && m_run.lost.isEmpty()) {
            if (Cancelled(state)) {
                m_segmentFailed = true;  // the group goes back (to its savepoint) as the road halts
            } else if (m_run.open) {
                // Inside the run's transaction a command fails only when it is lost.
                m_run.lost = answer.error();
            } else if (groupRows >= 0) {
                m_syncErrored = true;
                m_syncError = answer.error();
                m_segmentFailed = true;
            }
        }
        m_sent.pop_front();
        return;
    }
    Row* r = front.row;
    if (ok) {
        r->state = RowState::Executed;
        r->changedNothing = m_keyParam >= 0 && answer.affectedNoRow();
    } else if (kind == Kind::Aborted) {
        r->state = RowState::Aborted;
    } else {
        r->state = RowState::Failed;
        r->error = answer.error();
        m_segmentFailed = true;
    }
    m_sent.pop_front();
}

void TInsertRoad::WaitAll()
{
    if (m_link.Unsynced() > 0)
        SendSync();
    while (!m_sent.empty())
        Pump(true);
}

void TInsertRoad::PopFront()
{
    if (m_commitSentRows > 0)
        --m_commitSentRows;
    Row& r = m_open.front();
    r.dateLog.clear();
    m_spare.push_back(std::move(r));
    m_open.pop_front();
}

bool TInsertRoad::SettleFront(const QString* failure)
{
    if (Stopped()) {
        PopFront();
        return false;
    }
    Row& r = m_open.front();
    bool goOn = true;
    if (failure) {
        ++m_reported;
        goOn = m_outcomes.RowFailed(r.recordNo, r.dateLog, *failure);
    } else if (r.changedNothing) {
        const Value& key = r.values[size_t(m_keyParam)];
        ++m_reported;
        goOn = m_outcomes.NoRowChanged(r.recordNo, key.data, key.null);
    }
    m_lastSettled = r.recordNo;
    PopFront();
    if (!goOn)
        m_ended = true;
    return goOn;
}

void TInsertRoad::StopOpen()
{
    const bool groupBegun = m_inGroup;
    End();  // answers still due are dropped: nothing of theirs is reported
    // The group begun holds rows after the end (or failed with the run): undone. The run's own
    // transaction is the writer's to end once it is lost.
    try {
        TUniConnection* conn = m_query.Connection();
        if (m_run.open) {
            if (groupBegun && m_run.lost.isEmpty())
                TUniSavepoint::Undo(*conn, kSavepointName);
        } else if (conn->Connected() && conn->InTransaction()) {
            conn->Rollback();
        }
    } catch (const Exception& e) {
        if (m_run.lost.isEmpty())
            m_run.lost = e.message();
    }
    DropOpen();
}

void TInsertRoad::DropOpen()
{
    while (!m_open.empty())
        PopFront();
    ForgetGroup();
    m_segmentFailed = false;
}

void TInsertRoad::RunRange(size_t to)
{
    m_syncErrored = false;
    m_segmentFailed = false;
    if (m_run.open)
        SendCommand(m_savepointSql.constData());
    for (size_t i = 0; i < to; ++i)
        SendRow(m_open[i]);
    if (m_run.open)
        SendCommand(m_releaseSql.constData());
    SendSync();
    if (!m_run.open)
        m_commitSentRows = int(to);  // the Sync commits them
    WaitAll();
    if (m_run.open && m_segmentFailed) {
        // The run goes on without the rows of the failed group.
        UndoGroup();
        WaitAll();
    }
}

void TInsertRoad::SettleSingly()
{
    while (!m_open.empty()) {
        RunRange(1);
        const Row& r = m_open.front();
        bool goOn = true;
        if (r.state != RowState::Executed || m_syncErrored) {
            if (HaltIfStopped())
                return;  // the row is not stored: the run was stopped before its outcome
            const QString error = r.state == RowState::Failed ? r.error : m_syncError;
            goOn = SettleFront(&error);
        } else {
            goOn = SettleFront();
        }
        if (!goOn) {
            StopOpen();
            return;
        }
    }
}

void TInsertRoad::ResolveGroup()
{
    if (m_open.empty())
        return;
    WaitAll();
    for (;;) {
        if (Stopped())
            StopOpen();
        if (m_open.empty())
            break;
        const size_t n = m_open.size();
        size_t j = 0;
        while (j < n && m_open[j].state == RowState::Executed)
            ++j;
        if (j == n) {
            if (m_syncErrored) {
                // The group's commit failed as a whole: every row alone.
                SettleSingly();
                break;
            }
            while (!m_open.empty())
                SettleFront();
            m_groupLimit = qMin(qMax(1, m_commitInterval), m_groupLimit * 2);
            break;
        }
        // None of the rows left is stored: a stop (its cancel may be the failure) ends here.
        if (HaltIfStopped())
            return;
        m_groupLimit = qMax(1, m_groupLimit / 4);
        if (m_open[j].state != RowState::Failed) {
            // No row names the failure: all again, each row a statement of its own.
            RunRange(n);
            if (m_syncErrored && !m_segmentFailed) {
                SettleSingly();
                break;
            }
            continue;
        }
        if (j == 0) {
            const QString error = m_open.front().error;
            if (!SettleFront(&error))
                continue;  // the run ended here
            if (!m_open.empty())
                RunRange(m_open.size());
            continue;
        }
        // Rows before the failing one were rolled back with it: send them again as a group;
        // when they commit, the failing row has the outcome it had, and the rows after it go again.
        const QString error = m_open[j].error;
        RunRange(j);
        bool prefixOk = !m_syncErrored;
        for (size_t i = 0; i < j && prefixOk; ++i)
            prefixOk = m_open[i].state == RowState::Executed;
        if (!prefixOk && HaltIfStopped())
            return;  // nothing of the rows again is stored
        if (prefixOk) {
            bool goOn = true;
            for (size_t i = 0; i < j && goOn; ++i)
                goOn = SettleFront();
            if (!goOn || !SettleFront(&error))
                continue;  // the run ended here
        }
        if (!m_open.empty())
            RunRange(m_open.size());
    }
    m_segmentFailed = false;
}

void TInsertRoad::FailAllOpen(const QString& message)
{
    // No open row failed on its own: the run cannot go on (a run in one transaction goes
    // with it; otherwise the groups committed before stay).
    if (m_run.lost.isEmpty())
        m_run.lost = message;
    NoteInDoubt();
    StopOpen();
}

void TInsertRoad::NoteInDoubt()
{
    // Rows whose commit went without an answer: the server may have stored them all the same.
    const int rows = qMin(m_commitSentRows, int(m_open.size()));
    if (rows > 0)
        m_inDoubtThrough = qMax(m_inDoubtThrough, m_open[size_t(rows - 1)].recordNo);
}

// ---- groups ----

void TInsertRoad::SendCommand(const char* sql, int commitRows)
{
    m_link.SendCommand(sql);
    m_sent.push_back({false, nullptr, commitRows});
}

void TInsertRoad::ForgetGroup()
{
    m_inGroup = false;
    m_groupRows = 0;
    m_unsentRows = 0;
}

void TInsertRoad::BeginGroup()
{
    SendCommand(m_run.open ? m_savepointSql.constData() : "BEGIN");
    m_inGroup = true;
    m_groupRows = 0;
}

void TInsertRoad::EndGroup()
{
    if (!m_inGroup)
        return;
    SendUnsentSingly();
    SendCommand(m_run.open ? m_releaseSql.constData() : "COMMIT", m_groupRows);
    if (!m_run.open)
        m_commitSentRows = int(m_open.size());  // the rows of this group and of those before it
    m_inGroup = false;
    m_groupRows = 0;
}

void TInsertRoad::UndoGroup()
{
    if (m_run.open) {
        SendCommand(m_rollbackSql.constData());
        SendCommand(m_releaseSql.constData());
    } else {
        SendCommand("ROLLBACK");
    }
}

void TInsertRoad::SendUnsentSingly()
{
    const size_t n = m_open.size();
    for (size_t i = n - size_t(m_unsentRows); i < n; ++i)
        SendRow(m_open[i]);
    m_unsentRows = 0;
}

void TInsertRoad::SendMulti()
{
    const size_t n = m_open.size();
    const size_t first = n - size_t(kMultiRows);
    const size_t params = m_open[first].values.size();
    m_values.resize(params * kMultiRows);
    m_lengths.resize(params * kMultiRows);
    m_formats.resize(params * kMultiRows);
    Sent sent;
    sent.multi = kMultiRows;
    size_t k = 0;
    for (int r = 0; r < kMultiRows; ++r) {
        Row& row = m_open[first + size_t(r)];
        row.state = RowState::Sent;
        sent.rows[size_t(r)] = &row;
        k = LayOut(row, k);
    }
    m_link.SendPrepared(m_multiName, int(k), m_values.data(), m_lengths.data(), m_formats.data());
    m_sent.push_back(sent);
    m_unsentRows = 0;
}

void TInsertRoad::FlushStream()
{
    if (HaltIfStopped())
        return;
    if (Stopped()) {
        StopOpen();
        return;
    }
    if (m_open.empty() && m_sent.empty() && !m_inGroup)
        return;
    EndGroup();
    WaitAll();
    if (!m_open.empty() || m_segmentFailed || m_syncErrored)
        Recover();
    m_segmentFailed = false;
}

bool TInsertRoad::HaltIfStopped()
{
    if (m_halted)
        return true;
    if (!TUniStop::RequestedHere())
        return false;
    m_halted = true;
    if (!Piping()) {
        DropOpen();
        return true;
    }
    const bool groupBegun = m_inGroup;
    // Rows held back for a several-row statement were never sent.
    for (; m_unsentRows > 0; --m_unsentRows) {
        m_open.back().dateLog.clear();
        m_spare.push_back(std::move(m_open.back()));
        m_open.pop_back();
    }
    try {
        // Every answer, the cancelled statements' too (the waits cancel what runs): a group whose
        // end was answered before settles its rows; its COMMIT (or RELEASE) is not sent for the
        // open one.
        WaitAll();
    } catch (const EUniError& e) {
        if (m_run.lost.isEmpty())
            m_run.lost = e.message();
        NoteInDoubt();
    }
    End();
    DropOpen();  // the rows left have no outcome: none of them stays
    if (!m_run.lost.isEmpty())
        return true;
    try {
        TUniConnection* conn = m_query.Connection();
        if (!m_run.open) {
            if (conn->InTransaction())
                conn->Rollback();
        } else if (groupBegun || conn->TransactionFailed()) {
            TUniSavepoint::Undo(*conn, kSavepointName);
        }
    } catch (const EUniError& e) {
        // The stop's cancel reached the group's SAVEPOINT itself: there is no savepoint to go
        // back to, and the run's transaction ends for the stop, not for a fault of its own.
        m_run.lost = e.sqlState() == QLatin1String("3B001") ? QStringLiteral("The run was stopped.") : e.message();
    } catch (const Exception& e) {
        m_run.lost = e.message();
    }
    return true;
}

void TInsertRoad::Recover()
{
    // The rows still open are not stored (the groups committed before settled as they were
    // answered): a stop, whose cancel may be the failure, ends here.
    if (HaltIfStopped())
        return;
    // Everything after the failure was skipped up to the next Sync, and the failing group is
    // left failed (its transaction, or the run's transaction at its savepoint): end both,
    // then settle the open rows in order.
    ForgetGroup();  // held-back rows are settled with the others
    WaitAll();
    UndoGroup();
    WaitAll();
    ResolveGroup();
    m_segmentFailed = false;
}

bool TInsertRoad::Add(qint64 recordNo, QString& dateLog, int allowance)
{
    if (Stopped() || HaltIfStopped()) {
        dateLog.clear();
        return true;  // the run ended: the row is not stored
    }
    const int reportedBefore = m_reported;
    try {
        if (m_segmentFailed)
            Recover();
        if (int(m_open.size()) >= m_window) {
            // Rows of groups already ended are settled by their answers; the open group ends
            // early only when it holds every open row (ending it sends its held-back rows one
            // by one, which costs the server far more than a several-row statement).
            if (int(m_open.size()) <= m_groupRows)
                EndGroup();
            while (int(m_open.size()) >= m_window && !m_sent.empty() && !m_segmentFailed)
                Pump(true);
            if (int(m_open.size()) >= m_window || m_segmentFailed)
                FlushStream();
        }
    } catch (const EUniError& e) {
        FailAllOpen(e.message());
    }
    if (Stopped() || m_halted) {
        if (!m_halted)
            StopOpen();
        dateLog.clear();
        return true;
    }
    if (!Piping())
        return false;
    Row& row = m_open.emplace_back();
    if (!m_spare.empty()) {
        row = std::move(m_spare.back());
        m_spare.pop_back();
    }
    CaptureRow(row, recordNo, dateLog);
    try {
        if (!m_inGroup)
            BeginGroup();
        ++m_groupRows;
        if (m_multiName.isEmpty() || allowance >= 0) {
            SendRow(row);
        } else if (++m_unsentRows == kMultiRows) {
            SendMulti();
        }
        if (m_groupRows >= qMax(1, qMin(m_groupLimit, m_window)))
            EndGroup();
        if (++m_sinceRead >= 32 || allowance >= 0) {
            m_sinceRead = 0;
            Pump(false);
        }
        if (m_segmentFailed)
            Recover();
        // The error allowance: if every row still open failed, the run must not pass its
        // error limit, so that the engine never writes a row that a one-row-at-a-time run
        // would not have reached. Failures found meanwhile use the allowance up.
        while (allowance >= 0) {
            const int allowed = qMax(0, allowance - (m_reported - reportedBefore));
            if (int(m_open.size()) <= allowed)
                break;
            FlushStream();
        }
    } catch (const EUniError& e) {
        FailAllOpen(e.message());
    }
    return true;
}
