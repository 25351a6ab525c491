#pragma once
// The COPY road of the table writer: the rows of a run travel in chunks, each chunk one
// COPY ... FROM STDIN (text format) inside a savepoint of the run's transaction, streamed to
// the server while the next rows are made. A chunk the server refuses is rolled back to its
// savepoint and its rows wait here, with their values, for the writer to send them again one
// statement each, which finds the failing rows and their messages.
//
//   TCopyRoad road(conn);
//   road.Start(copySql);                         // inside the run's transaction
//   per row: road.AddRow(valueOfField, recordNo, dateLog); when road.OpenRows() is enough:
//   if (!road.EndChunk(error)) for i < OpenRows(): road.TakeValues(i, ...) ...; road.Clear();
//
// Per row it copies the values once into the chunk (escaped) and allocates nothing once the
// chunk's buffer has grown. Raises EUniError when the connection fails (the run's transaction
// is then lost).
#include "platform/UniCopy.h"

#include <QByteArray>
#include <QString>

#include <vector>

class TUniConnection;
class TUniParam;

class TCopyRoad {
public:
    explicit TCopyRoad(TUniConnection& conn) : m_stream(conn), m_conn(conn) {}

    // Whether COPY into the table (qualified, quoted) does what an INSERT of the same rows
    // does: a plain or partitioned table without rules, row security or statement triggers.
    // False as well when that cannot be told.
    static bool TakesTable(TUniConnection& conn, const QString& table);

    // The COPY statement of the run's rows ("copy t (a, b) from stdin").
    void Start(const QString& copySql);
    // One row: the values of the COPY's columns in order (NULL when the parameter is null).
    // dateLog is taken (left empty).
    void AddRow(const std::vector<TUniParam*>& values, qint64 recordNo, QString& dateLog);
    int OpenRows() const { return int(m_rows.size()); }
    qint64 FirstOpen() const { return m_rows.empty() ? 0 : m_rows.front().recordNo; }
    // Ends the open chunk: true when the server stored its rows (they leave the road); false
    // with the server's message when it refused one: the chunk is rolled back to its
    // savepoint and its rows stay open until Clear.
    bool EndChunk(QString& error);
    // Row i of the open chunk: its record number, date log and values (null[f] for NULL).
    qint64 RecordNoAt(size_t i) const { return m_rows[i].recordNo; }
    const QString& DateLogAt(size_t i) const { return m_rows[i].dateLog; }
    void TakeValues(size_t i, std::vector<QByteArray>& values, std::vector<bool>& null) const;
    void Clear();
    // The open chunk given up (its COPY ended as refused, its savepoint rolled back); never
    // raises. The run's transaction is ended by the caller.
    void Abort();

private:
    struct Row {
        qint64 recordNo = 0;
        QString dateLog;
        qsizetype end = 0;  // where its line ends in m_chunk (after the '\n')
    };
    void SendPending();

    TUniCopyStream m_stream;
    TUniConnection& m_conn;
    QByteArray m_copySql;
    QByteArray m_chunk;          // the open chunk's rows in COPY text
    qsizetype m_sent = 0;        // bytes of m_chunk handed to the stream
    std::vector<Row> m_rows;     // the open chunk's rows
    bool m_releasePending = false;  // the last chunk's savepoint is still to be released
};
