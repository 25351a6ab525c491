#include "dataaccess/db/UCopyRoad.h"

#include "dataaccess/db/UInsertRoad.h"

#include "platform/UniConnection.h"
#include "platform/UniQuery.h"
#include "platform/UniSavepoint.h"
#include "platform/UniStop.h"

#include <chrono>

namespace {

// Bytes of rows handed to the road's thread at once: the server parses them while more are made.
constexpr qsizetype kSendBytes = 64 * 1024;
// Each chunk's savepoint: made and released in the COPY's own round trips (a chunk's release
// goes with the next chunk's savepoint), so the road writes the statements itself.
constexpr char kChunkSavepoint[] = "morvane_rows";

}  // namespace

TCopyRoad::TCopyRoad(TUniConnection& conn) : m_stream(conn), m_conn(conn) {}

TCopyRoad::~TCopyRoad()
{
    Stop();
}

bool TCopyRoad::TakesTable(TUniConnection& conn, const QString& table)
{
    // COPY applies no rules and refuses a table under row security; a view or a foreign table
    // is left to INSERT as well, and so is a table with a statement trigger, which COPY fires
    // once per chunk where the INSERT road fires it once per row. (An identity column
    // GENERATED ALWAYS or a generated column among the fields, which COPY would fill or
    // refuse otherwise, never gets here: the INSERT is refused when it is prepared.)
    TUniQuery q(&conn);
    q.SetSQL(QStringLiteral(
        "select c.relkind in ('r', 'p') and not c.relhasrules and not c.relrowsecurity "
        "and not exists (select 1 from pg_trigger t where t.tgrelid = c.oid and not t.tgisinternal and t.tgtype & 1 = 0) "
        "from pg_class c where c.oid = to_regclass(:name)"));
    q.ParamByName(QStringLiteral("name")).SetAsString(table);
    try {
        q.Open();
        return !q.Eof() && q.Fields(0).AsBoolean();
    } catch (const Exception&) {
        return false;  // the INSERT road names whatever is wrong
    }
}

void TCopyRoad::Start(const QString& copySql)
{
    Stop();
    m_copySql = copySql.toUtf8();
    m_releasePending = false;
    m_stop = false;
    m_turn.ToRoad();
    m_runStop = TUniStop::Current();
    m_thread = std::thread([this] { Run(); });
}

void TCopyRoad::AddRow(const std::vector<TUniParam*>& values, qint64 recordNo, QString& dateLog)
{
    if (!m_open) {
        auto chunk = std::make_unique<Chunk>();
        chunk->blocks.emplace_back().reserve(kSendBytes + 4096);
        m_open = chunk.get();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_chunks.push_back(std::move(chunk));
    }
    Chunk& chunk = *m_open;
    QByteArray& line = chunk.blocks.back();
    // Room for the row with every byte escaped, written in place, then cut to its length.
    qsizetype room = qsizetype(values.size()) + 1;
    for (const TUniParam* p : values)
        room += p->IsNull() ? 2 : 2 * p->Data().size() + (p->IsBinary() ? 3 : 0);
    const qsizetype start = line.size();
    line.resize(start + room);
    char* out = line.data() + start;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            *out++ = '\t';
        const TUniParam& p = *values[i];
        const QByteArray& data = p.Data();
        if (p.IsNull()) {
            *out++ = '\\';
            *out++ = 'N';
        } else if (p.IsBinary()) {
            out = WriteCopyBytes(out, data.constData(), data.size());
        } else {
            out = WriteCopyField(out, data.constData(), data.size());
        }
    }
    *out++ = '\n';
    chunk.bytes += out - (line.constData() + start);
    line.resize(out - line.constData());
    Row& row = chunk.rows.emplace_back();
    row.recordNo = recordNo;
    row.dateLog.swap(dateLog);
    dateLog.resize(0);
    row.block = int(chunk.blocks.size()) - 1;
    row.end = line.size();
    ++m_openRows;
    if (line.size() >= kSendBytes)
        HandOver(chunk, false);
}

void TCopyRoad::HandOver(Chunk& chunk, bool end)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        chunk.handed = int(chunk.blocks.size());
        if (end)
            chunk.ended = true;
        else
            chunk.blocks.emplace_back();  // the road's thread copies handed blocks under the lock
    }
    m_changed.notify_all();
    if (!end)
        chunk.blocks.back().reserve(kSendBytes + 4096);  // not handed: the road never looks at it
}

void TCopyRoad::EndChunk()
{
    if (!m_open)
        return;
    Chunk& chunk = *m_open;
    m_open = nullptr;
    HandOver(chunk, true);
}

qint64 TCopyRoad::FirstOpen() const
{
    return m_chunks.empty() || m_chunks.front()->rows.empty() ? 0 : m_chunks.front()->rows.front().recordNo;
}

TCopyRoad::TVerdict TCopyRoad::TakeVerdict(bool wait, QString& error)
{
    if (m_chunks.empty() || m_chunks.front().get() == m_open)
        return TVerdict::None;
    if (m_chunks.front()->taken) {
        error = m_chunks.front()->error;
        return m_chunks.front()->verdict;
    }
    // Chunks are judged in order: a verdict at all is the oldest chunk's.
    if (!wait && m_verdicts.load(std::memory_order_acquire) == 0)
        return TVerdict::None;
    Chunk& front = *m_chunks.front();
    TVerdict verdict;
    std::unique_ptr<Chunk> done;  // freed outside the lock
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto judged = [&] { return front.verdict != TVerdict::None; };
        if (TUniStop::InScope()) {
            // The thread's idle runs between slices (the window's events, a stop looked at).
            while (!m_changed.wait_for(lock, std::chrono::milliseconds(TUniStop::SliceMs), judged)) {
                lock.unlock();
                TUniStop::Idle();
                lock.lock();
            }
        } else {
            m_changed.wait(lock, judged);
        }
        verdict = front.verdict;
        error = front.error;
        m_verdicts.fetch_sub(1, std::memory_order_relaxed);  // under the lock
        if (verdict == TVerdict::Stored) {
            m_openRows -= int(front.rows.size());
            done = std::move(m_chunks.front());
            m_chunks.pop_front();
        } else {
            front.taken = true;
        }
    }
    if (verdict == TVerdict::Lost || verdict == TVerdict::Failed)
        Stop();
    return verdict;
}

void TCopyRoad::TakeValues(size_t i, std::vector<QByteArray>& values, std::vector<bool>& null) const
{
    const Chunk& chunk = *m_chunks.front();
    const Row& row = chunk.rows[i];
    const qsizetype start = i > 0 && chunk.rows[i - 1].block == row.block ? chunk.rows[i - 1].end : 0;
    SplitCopyRow(chunk.blocks[size_t(row.block)].constData() + start, row.end - 1 - start, values, null);  // without its '\n'
}

void TCopyRoad::DropFront()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_openRows -= int(m_chunks.front()->rows.size());
        m_chunks.pop_front();
        m_turn.ToRoad();
    }
    m_changed.notify_all();
}

void TCopyRoad::Stop()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    m_chunks.clear();
    m_open = nullptr;
    m_openRows = 0;
    m_verdicts.store(0);
}

TCopyRoad::Chunk* TCopyRoad::Unjudged() const
{
    for (const auto& chunk : m_chunks)
        if (chunk->verdict == TVerdict::None)
            return chunk.get();
    return nullptr;
}

void TCopyRoad::Run()
{
    TUniStop::TScope scope(m_runStop);  // its waits end at the run's stop
    std::vector<QByteArray> blocks;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        Chunk* chunk = nullptr;
        m_changed.wait(lock, [&] {
            if (m_stop)
                return true;
            chunk = m_turn.Road() ? Unjudged() : nullptr;
            return chunk && (chunk->handed > chunk->sent || chunk->ended);
        });
        if (m_stop)
            break;
        QString error;
        TVerdict verdict = TVerdict::None;
        try {
            blocks.assign(chunk->blocks.begin() + chunk->sent, chunk->blocks.begin() + chunk->handed);
        } catch (...) {
            verdict = TVerdict::Lost;  // only a refused allocation: the chunk cannot go
            error = QStringLiteral("The rows could not be sent: out of memory.");
        }
        const bool end = chunk->ended;
        chunk->sent = chunk->handed;
        lock.unlock();
        if (verdict == TVerdict::None)
            verdict = Send(blocks, end, error);
        blocks.clear();  // the writer's thread may reuse them once the chunk has its verdict
        lock.lock();
        if (verdict != TVerdict::None) {
            chunk->verdict = verdict;
            chunk->error = error;
            if (verdict != TVerdict::Stored)
                m_turn.ToWriter();  // nothing more goes until the writer has dealt with it
            m_verdicts.fetch_add(1, std::memory_order_release);
            m_changed.notify_all();
        }
    }
    lock.unlock();
    AbortOnThread();
}

TCopyRoad::TVerdict TCopyRoad::Send(const std::vector<QByteArray>& blocks, bool end, QString& error)
{
    if (TUniStop::RequestedHere())
        return StopOnThread(error);
    try {
        if (!m_stream.Active()) {
            // The chunk's savepoint (after the release of the last one) and its COPY in one round trip.
            QByteArray sql;
            if (m_releasePending) {
                sql += TUniSavepoint::ReleaseSql(kChunkSavepoint);
                sql += "; ";
            }
            sql += TUniSavepoint::MakeSql(kChunkSavepoint);
            sql += "; ";
            sql += m_copySql;
            m_releasePending = false;
            m_stream.Begin(sql);
        }
        for (const QByteArray& block : blocks)
            m_stream.Put(block);
        if (!end)
            return TVerdict::None;
        QString sqlState;
        if (m_stream.End(error, &sqlState)) {
            m_releasePending = true;
            return TVerdict::Stored;
        }
        if (TUniStop::RequestedHere())
            return StopOnThread(error);  // cancelled: not the rows' fault
        TUniSavepoint::Undo(m_conn, kChunkSavepoint);
        // A time-out, an administrator's cancel...: not the rows' fault either, but the run's end.
        return IsRunError(sqlState) ? TVerdict::Failed : TVerdict::Refused;
    } catch (const Exception& e) {
        if (TUniStop::RequestedHere() && m_conn.Connected())
            return StopOnThread(error);
        error = e.message();
    } catch (const std::exception& e) {
        error = QStringLiteral("The rows could not be sent: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        error = QStringLiteral("The rows could not be sent: an unknown error.");
    }
    return TVerdict::Lost;
}

TCopyRoad::TVerdict TCopyRoad::StopOnThread(QString& error)
{
    const bool sent = m_stream.Active() || m_conn.TransactionFailed();
    if (m_stream.Active()) {
        // Rows the server has not read yet would cost it as much as the rows before: it stops
        // at the row it is on, and drops the rest.
        m_conn.Cancel();
        m_stream.Abort("the run was stopped", TUniConnection::TStatement::Work);
    }
    if (!sent)
        return TVerdict::Stopped;  // nothing of the chunk went
    try {
        TUniSavepoint::Undo(m_conn, kChunkSavepoint);
    } catch (const Exception& e) {
        error = e.message();
        return TVerdict::Lost;
    }
    return TVerdict::Stopped;
}

void TCopyRoad::AbortOnThread()
{
    if (!m_stream.Active())
        return;
    m_stream.Abort("the run was given up");
    try {
        m_conn.ExecSQL(QString::fromLatin1(TUniSavepoint::RollbackSql(kChunkSavepoint)));
    } catch (...) {
    }
}
