/*
 * Streams rows into a table with COPY and converts values to and from its text format. Begin puts
 * the session into the COPY state and makes it nonblocking, Put queues row bytes, and End or Abort
 * closes the data and reads the server's results. What is sent goes through Send, which waits
 * whenever libpq has no room. m_active is true only between Begin and the end of the COPY, and it
 * keeps the data from being ended twice.
 */
#include "platform/UniCopy.h"

#include "platform/UniConnection.h"

#include <libpq-fe.h>

#include <cstring>

#include <poll.h>

// A byte becomes two at most, hence the room of 2 * size. The bytes of a multi-byte UTF-8
// character are all above 0x7F, so none is mistaken for a character to escape.
char* WriteCopyField(char* out, const char* data, qsizetype size)
{
    const char* end = data + size;
    for (const char* p = data; p < end; ++p) {
        const char c = *p;
        switch (c) {
        case '\\':
            *out++ = '\\';
            *out++ = '\\';
            break;
        case '\t':
            *out++ = '\\';
            *out++ = 't';
            break;
        case '\n':
            *out++ = '\\';
            *out++ = 'n';
            break;
        case '\r':
            *out++ = '\\';
            *out++ = 'r';
            break;
        default:
            *out++ = c;
        }
    }
    return out;
}

char* WriteCopyBytes(char* out, const char* data, qsizetype size)
{
    static constexpr char kHex[] = "0123456789abcdef";
    *out++ = '\\';  // "\x", its backslash escaped
    *out++ = '\\';
    *out++ = 'x';
    // The uchar cast keeps bytes from 0x80 up from becoming a negative index. Byte 0xAB gives 10
    // and 11, written as "ab"; with size 0 only the prefix is written, an empty value.
    for (const char* p = data, *end = data + size; p < end; ++p) {
        *out++ = kHex[uchar(*p) >> 4];
        *out++ = kHex[uchar(*p) & 15];
    }
    return out;
}

void AppendCopyField(QByteArray& out, const char* data, qsizetype size)
{
    // Grows out to the worst case, then trims it to what was written: a, tab, b reserves six bytes
    // and keeps four. The first resize can move the buffer, so data must not point into out.
    const qsizetype at = out.size();
    out.resize(at + 2 * size);
    out.resize(WriteCopyField(out.data() + at, data, size) - out.constData());
}

bool SplitCopyRow(const char* data, qsizetype size, std::vector<QByteArray>& fields, std::vector<bool>& null)
{
    size_t n = 0;
    const char* end = data + size;
    const char* p = data;
    for (;;) {
        // Entries left from an earlier row are reused when the caller passes the same vectors
        // again.
        if (fields.size() <= n) {
            fields.emplace_back();
            null.push_back(false);
        }
        QByteArray& field = fields[n];
        field.resize(0);
        null[n] = false;
        const char* start = p;
        while (p < end && *p != '\t') {
            if (*p != '\\') {
                field.append(*p++);
                continue;
            }
            // A backslash as the row's last byte escapes nothing, so the row is malformed.
            if (++p == end)
                return false;
            switch (*p) {
            case '\\':
                field.append('\\');
                break;
            case 't':
                field.append('\t');
                break;
            case 'n':
                field.append('\n');
                break;
            case 'r':
                field.append('\r');
                break;
            case 'N':
                // A NULL must be the whole field: the backslash is its first byte, and a tab or
                // the row's end follows the N. Both "a\N" and "\Nb" are refused.
                if (p - start != 1 || (p + 1 < end && p[1] != '\t'))
                    return false;
                null[n] = true;
                break;
            default:
                return false;
            }
            ++p;
        }
        ++n;
        // Checked after the field is counted, so an empty row gives one empty field and a row
        // ending in a tab gives a last empty one.
        if (p == end)
            break;
        ++p;  // the tab
    }
    // Drops the entries a longer earlier row left behind.
    fields.resize(n);
    null.resize(n);
    return true;
}

TUniCopyStream::~TUniCopyStream()
{
    Abort("the rows were given up");
}

void TUniCopyStream::Fail()
{
    // Cleared before the throw, so the destructor's Abort does not try to end the COPY on the
    // failed session.
    m_active = false;
    PQsetnonblocking(m_conn.Handle(), 0);
    throw EUniError(m_conn.ErrorText(nullptr));
}

void TUniCopyStream::Begin(const QByteArray& sql)
{
    // This may open a lost session again, so the handle is read only afterwards.
    m_conn.CheckConnected();
    PGconn* pg = m_conn.Handle();
    PGresult* res = m_conn.Run(sql);
    if (PQresultStatus(res) != PGRES_COPY_IN) {
        const QString message = res && PQresultStatus(res) == PGRES_FATAL_ERROR
                                    ? m_conn.ErrorText(res)
                                    : QStringLiteral("The statement is no COPY FROM STDIN: ") + QString::fromUtf8(sql);
        PQclear(res);
        // Whatever else the server sent for the statements is read and dropped.
        TUniConnection::TWait wait(m_conn, TUniConnection::TStatement::Ending);
        while (PGresult* more = wait.Result())
            PQclear(more);
        throw EUniError(message);
    }
    PQclear(res);
    // The data goes without blocking, so that a wait for room to send is one the thread's
    // stop can end (TUniStop).
    PQsetnonblocking(pg, 1);
    m_active = true;
}

bool TUniCopyStream::Send(const std::function<int(PGconn*)>& put, TUniConnection::TStatement kind)
{
    PGconn* pg = m_conn.Handle();
    TUniConnection::TWait wait(m_conn, kind);
    for (;;) {
        // 1 means the bytes were taken, 0 that none were and the same call must be repeated, and
        // -1 an error.
        const int done = put(pg);
        if (done < 0)
            return false;
        if (done == 1)
            break;
        wait.Socket(POLLOUT);  // libpq's buffer is full: room comes as the server reads
        if (PQconsumeInput(pg) == 0)
            return false;
    }
    return true;
}

void TUniCopyStream::Put(const char* data, qsizetype size)
{
    if (!m_active)
        throw EUniError(QStringLiteral("No COPY is open."));
    while (size > 0) {
        // PQputCopyData takes an int length, so 2.5 GiB goes as 1, 1 and 0.5 GiB. A part may end
        // inside a row, as the server sees one stream of bytes.
        const int part = int(qMin<qsizetype>(size, 1 << 30));
        if (!Send([&](PGconn* pg) { return PQputCopyData(pg, data, part); }, TUniConnection::TStatement::Work))
            Fail();
        data += part;
        size -= part;
    }
}

bool TUniCopyStream::End(QString& error, QString* sqlState)
{
    if (!m_active)
        throw EUniError(QStringLiteral("No COPY is open."));
    PGconn* pg = m_conn.Handle();
    m_active = false;
    if (!Send([](PGconn* pg) { return PQputCopyEnd(pg, nullptr); }, TUniConnection::TStatement::Work))
        Fail();
    bool ok = true;
    bool any = false;
    TUniConnection::TWait wait(m_conn, TUniConnection::TStatement::Work);
    while (PGresult* res = wait.Result()) {
        any = true;
        const ExecStatusType st = PQresultStatus(res);
        if (st != PGRES_COMMAND_OK) {
            // Only the first failure is reported; later results are still read to free the
            // session.
            if (ok) {
                error = m_conn.ErrorText(res);
                if (sqlState)
                    *sqlState = TUniConnection::SqlState(res);
            }
            ok = false;
        }
        PQclear(res);
        if (st == PGRES_COPY_IN)
            break;  // the end did not reach the server: the session is broken
    }
    PQsetnonblocking(pg, 0);
    if (!any || PQstatus(pg) != CONNECTION_OK)
        throw EUniError(m_conn.ErrorText(nullptr));
    return ok;
}

void TUniCopyStream::Abort(const char* reason, TUniConnection::TStatement kind)
{
    if (!m_active)
        return;
    // Cleared first, so a second Abort or the destructor does nothing.
    m_active = false;
    PGconn* pg = m_conn.Handle();
    if (!pg)
        return;
    if (Send([reason](PGconn* pg) { return PQputCopyEnd(pg, reason); }, kind)) {
        TUniConnection::TWait wait(m_conn, kind);
        while (PGresult* res = wait.Result()) {
            // Without this break, a session still in the COPY state would give the same result
            // again and the loop would not end.
            const bool stuck = PQresultStatus(res) == PGRES_COPY_IN;
            PQclear(res);
            if (stuck)
                break;
        }
    }
    PQsetnonblocking(pg, 0);
}
