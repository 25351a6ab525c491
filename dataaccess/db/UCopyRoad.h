#pragma once
// The COPY road of the table writer: the rows of a run travel in chunks, each chunk one
// COPY ... FROM STDIN (text format) inside a savepoint of the run's transaction. A thread of
// the road's own owns the connection while rows travel: it sends a chunk's rows in blocks as
// they are made and waits for the server's verdict on it, while the writer's thread makes the
// next chunk, so neither waits for the other. A chunk the server refuses is rolled back to its
// savepoint and its rows wait here, with their values, for the writer to send them again one
// statement each, which finds the failing rows and their messages; nothing more is sent
// meanwhile.
//
//   TCopyRoad road(conn);
//   road.Start(copySql);                       // inside the run's transaction
//   per row: road.AddRow(valueOfField, recordNo, dateLog); road.EndChunk() when it is enough;
//   while ((v = road.TakeVerdict(wait, error)) != None)
//       Refused: for i < FrontRows(): road.TakeValues(i, ...) ...; then road.DropFront();
//   road.Stop();                               // before anything else uses the connection
//
// A stop of the run (TUniStop, the stop of the thread that starts the road, which the road's
// thread shares): the COPY on its way is cancelled and rolled back to its savepoint, and no
// further chunk is sent; that chunk's verdict is Stopped. A refusal that is not the rows' own
// (IsRunError: a statement time-out, an administrator's cancel) is Failed: the run ends there.
//
// The caller bounds the rows kept: it waits for a verdict (TakeVerdict with wait) once a few
// chunks are ended. Per row the values are copied once into the chunk (escaped).
#include "platform/UniCopy.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TUniConnection;
class TUniParam;
class TUniStop;

class TCopyRoad {
public:
    explicit TCopyRoad(TUniConnection& conn);
    // Stops the road (Stop).
    ~TCopyRoad();
    TCopyRoad(const TCopyRoad&) = delete;
    TCopyRoad& operator=(const TCopyRoad&) = delete;

    // Whether COPY into the table (qualified, quoted) does what an INSERT of the same rows
    // does: a plain or partitioned table without rules, row security or statement triggers.
    // False as well when that cannot be told.
    static bool TakesTable(TUniConnection& conn, const QString& table);

    // The COPY statement of the run's rows ("copy t (a, b) from stdin"); the road's thread
    // starts and waits for rows.
    void Start(const QString& copySql);
    // One row into the open chunk: the values of the COPY's columns in order (NULL when the
    // parameter is null). dateLog is taken (left empty).
    void AddRow(const std::vector<TUniParam*>& values, qint64 recordNo, QString& dateLog);
    // Rows and bytes of the open chunk, and rows without a verdict in all.
    int ChunkRows() const { return m_open ? int(m_open->rows.size()) : 0; }
    qsizetype ChunkBytes() const { return m_open ? m_open->bytes : 0; }
    int OpenRows() const { return m_openRows; }
    // The record number of the oldest row without a verdict (0: none).
    qint64 FirstOpen() const;
    // The open chunk is complete: its COPY ends once its rows are sent.
    void EndChunk();
    // Chunks ended and without a verdict taken.
    int EndedChunks() const { return int(m_chunks.size()) - (m_open ? 1 : 0); }

    enum class TVerdict : quint8 { None, Stored, Refused, Failed, Stopped, Lost };
    // The verdict on the oldest ended chunk: None when it has none yet (wait: blocks until it
    // has, None then only when no chunk is ended); a verdict other than Stored is given again
    // until DropFront or Stop. Stored: its rows are in the table and left
    // the road. Refused: the server's message in error; the chunk was rolled back to its
    // savepoint and its rows stay (FrontRows, RecordNoAt ...) until DropFront, and nothing is
    // sent until then. Lost: the connection failed (its message in error): nothing more is
    // sent, and the run's transaction is gone; the road is stopped. Failed: the server refused
    // the chunk for a reason not its rows' (IsRunError: a time-out, an administrator's cancel;
    // its message in error): rolled back to its savepoint, the run's transaction sound, the
    // road stopped; the run ends. Whatever the road's thread
    // meets (a refused allocation too) ends in a verdict: Lost with its text. Stopped: the run
    // was stopped (TUniStop) before the chunk was stored: none of its rows, nor of a later
    // chunk, is in the table, and nothing more is sent (the caller stops the road). A wait goes
    // in slices that run the thread's idle (TUniStop).
    TVerdict TakeVerdict(bool wait, QString& error);
    // Row i of the refused chunk: its record number, date log and values (null[f] for NULL).
    size_t FrontRows() const { return m_chunks.front()->rows.size(); }
    qint64 RecordNoAt(size_t i) const { return m_chunks.front()->rows[i].recordNo; }
    const QString& DateLogAt(size_t i) const { return m_chunks.front()->rows[i].dateLog; }
    void TakeValues(size_t i, std::vector<QByteArray>& values, std::vector<bool>& null) const;
    // The refused chunk is done with: the road sends the next ones.
    void DropFront();
    // The road's thread ends: a COPY on its way ends as refused (rolled back to its
    // savepoint) and every row still on the road is dropped. The connection is the caller's
    // again. Never raises.
    void Stop();

private:
    struct Row {
        qint64 recordNo = 0;
        QString dateLog;
        int block = 0;        // the block that holds its line
        qsizetype end = 0;    // where its line ends in that block (after the '\n')
    };
    struct Chunk {
        // Written by the writer's thread (rows, the last block until it is handed over).
        std::vector<Row> rows;
        std::vector<QByteArray> blocks;  // the rows' lines in COPY text; a line never spans two
        qsizetype bytes = 0;             // of all its lines
        // Guarded by m_mutex.
        int handed = 0;       // blocks the road's thread may send
        int sent = 0;         // blocks it has sent (the road's thread's)
        bool ended = false;   // no more blocks come
        TVerdict verdict = TVerdict::None;
        bool taken = false;   // the verdict (not Stored) was taken: it stays the front's
        QString error;
    };

    // The chunk's blocks so far go to the road's thread (end: its last one).
    void HandOver(Chunk& chunk, bool end);
    // The road's thread.
    void Run();
    // The oldest chunk without a verdict (under the lock).
    Chunk* Unjudged() const;
    // Sends the blocks (opening a COPY first); with end, ends the COPY and returns its verdict
    // (else None). On the road's thread, without the lock.
    TVerdict Send(const std::vector<QByteArray>& blocks, bool end, QString& error);
    // A COPY on its way ends as refused, rolled back to its savepoint.
    void AbortOnThread();
    // The run was stopped: a COPY on its way is cancelled and rolled back to its savepoint;
    // Stopped, or Lost when the savepoint could not be gone back to.
    TVerdict StopOnThread(QString& error);

    // Which thread may use the connection, handed over under m_mutex: the road's thread while
    // chunks travel; the writer's once a chunk is refused or lost (until DropFront) and once
    // the road is stopped.
    class TTurn {
    public:
        bool Road() const { return m_road; }
        void ToRoad() { m_road = true; }
        void ToWriter() { m_road = false; }

    private:
        bool m_road = false;
    };

    TUniCopyStream m_stream;  // the road's thread's only
    TUniConnection& m_conn;
    std::shared_ptr<TUniStop> m_runStop;  // the stop of the thread that started the road
    QByteArray m_copySql;
    bool m_releasePending = false;  // the road's thread's: the last chunk's savepoint

    // The writer's thread's.
    std::deque<std::unique_ptr<Chunk>> m_chunks;  // without a verdict taken, oldest first
    Chunk* m_open = nullptr;                       // the chunk being made (the last one), or null
    int m_openRows = 0;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<int> m_verdicts{0};  // chunks with a verdict not taken yet
    bool m_stop = false;
    TTurn m_turn;
    std::thread m_thread;
};
