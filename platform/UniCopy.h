#pragma once
// Rows into a table through COPY ... FROM STDIN in text format, on a connection that is not in
// pipeline mode:
//
//   TUniCopyStream copy(conn);
//   copy.Begin("SAVEPOINT s; COPY t (a, b) FROM STDIN");   // the statements before COPY run first
//   for each row: line.resize(0); AppendCopyField(line, ...) ... line += '\n'; copy.Put(line);
//   if (!copy.End(error)) ...the server refused a row: nothing of this COPY is stored
//
// Put hands the bytes to libpq, which sends them as its buffer fills, so the server parses
// rows while the next ones are made. The server's verdict comes only with End: a refused row
// makes the whole COPY fail (and the transaction it runs in, up to a savepoint). Begin and Put
// raise EUniError when the connection fails; End raises only for that, and returns false with
// the server's message for a refusal. The data goes without blocking: every wait for the
// server is a TUniConnection::TWait, which the thread's stop ends (TUniStop: the COPY is
// cancelled and End returns false with "canceling statement due to user request").
//
// Text format: fields separated by a tab, "\N" for NULL, a row ended by '\n'; in a value a
// backslash, tab, line feed and carriage return are written as \\, \t, \n and \r; bytes for
// a bytea column in its hex form ("\x" and two digits a byte, the backslash escaped). The
// server gives the text to the column type's input function, as it does a text parameter of
// an INSERT, so both store the same value.
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// Writes a value's UTF-8 bytes escaped for the text format (no separator) at out, which has
// room for 2 * size bytes; returns the end of what it wrote.
char* WriteCopyField(char* out, const char* data, qsizetype size);
// The same, appended.
void AppendCopyField(QByteArray& out, const char* data, qsizetype size);
// Writes bytes as a bytea value in its hex form at out, which has room for 3 + 2 * size
// bytes; returns the end of what it wrote.
char* WriteCopyBytes(char* out, const char* data, qsizetype size);
inline void AppendCopyNull(QByteArray& out) { out.append("\\N", 2); }
// Splits one row (without its '\n') into its fields, undoing the escapes; null[i] tells a NULL.
// Returns false for a row that is not in the text format.
bool SplitCopyRow(const char* data, qsizetype size, std::vector<QByteArray>& fields, std::vector<bool>& null);

class TUniCopyStream {
public:
    explicit TUniCopyStream(TUniConnection& conn) : m_conn(conn) {}
    // An open COPY is ended as refused (nothing of it is stored).
    ~TUniCopyStream();
    TUniCopyStream(const TUniCopyStream&) = delete;
    TUniCopyStream& operator=(const TUniCopyStream&) = delete;

    // Runs the statements (the last one a COPY ... FROM STDIN); EUniError with the server's
    // message when one fails or the last one is no COPY FROM STDIN.
    void Begin(const QByteArray& sql);
    bool Active() const { return m_active; }
    void Put(const char* data, qsizetype size);
    void Put(const QByteArray& bytes) { Put(bytes.constData(), bytes.size()); }
    // Ends the data and waits for the server: true when it stored every row; false with its
    // message in error (and its SQLSTATE in sqlState, when asked) when it refused one.
    bool End(QString& error, QString* sqlState = nullptr);
    // Ends the data as refused (nothing stored); never raises. A stop cancels the wait for the
    // server's answer only as Work (the stopped run's own COPY).
    void Abort(const char* reason, TUniConnection::TStatement kind = TUniConnection::TStatement::Ending);

private:
    [[noreturn]] void Fail();
    // Hands put (PQputCopyData or PQputCopyEnd) its bytes, waiting (TUniConnection::TWait) while
    // libpq's buffer has no room; false when put failed.
    bool Send(const std::function<int(pg_conn*)>& put, TUniConnection::TStatement kind);

    TUniConnection& m_conn;
    bool m_active = false;
};
