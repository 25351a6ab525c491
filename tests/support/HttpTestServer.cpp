/*
 * Drives a Python HTTP server through its standard input and output. Commands go out as one JSON
 * object per line, and the script's lines come back through drain, which sorts them into request
 * lists and a count of acknowledgements. Nothing reads in the background: the lists grow only
 * while a call runs drain, so each query drains first and the waits drain in a loop. RefusingPort
 * stands apart and needs no server process.
 */
#include "HttpTestServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

HttpServer::Headers headersOf(const QJsonArray& list)
{
    HttpServer::Headers out;
    for (const QJsonValue& pair : list)
        out << qMakePair(pair.toArray().at(0).toString(), pair.toArray().at(1).toString());
    return out;
}

// The first match wins when a header is repeated.
QString find(const HttpServer::Headers& headers, const QString& name)
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

// Base64 lets bodies with line feeds or zero bytes travel inside a one-line report. A missing
// value gives an empty array.
QByteArray bytesOf(const QJsonValue& v)
{
    return QByteArray::fromBase64(v.toString().toLatin1());
}

}  // namespace

QString HttpServer::Part::Header(const QString& name) const
{
    return find(PartHeaders, name);
}

QString HttpServer::Request::Header(const QString& name) const
{
    return find(RequestHeaders, name);
}

// The pointer leads into Parts, so it holds only while this request lives and its parts are
// unchanged; null when no part has the name.
const HttpServer::Part* HttpServer::Request::FindPart(const QString& name) const
{
    for (const Part& p : Parts)
        if (p.Name == name)
            return &p;
    return nullptr;
}

QStringList HttpServer::Request::PartNames() const
{
    QStringList names;
    for (const Part& p : Parts)
        names << p.Name;
    return names;
}

HttpServer::HttpServer(const QString& bodyFile)
    : m_server(QStringLiteral("http_test_server.py"), bodyFile.isEmpty() ? QStringList() : QStringList{bodyFile})
{
    port = m_server.port();
}

HttpServer::~HttpServer() = default;

QString HttpServer::url(const char* path) const
{
    return url(QString::fromUtf8(path));
}

QString HttpServer::url(const QString& path) const
{
    // The path goes in last, so a percent sequence in it is not taken for a place marker.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}

void HttpServer::drain(int waitMs)
{
    // The result is ignored because complete lines may already be buffered from an earlier read.
    // An unfinished line stays in the process's buffer for the next call.
    m_proc.waitForReadyRead(waitMs);
    while (m_proc.canReadLine()) {
        const QByteArray line = m_proc.readLine().trimmed();
        if (line.startsWith("REQUEST ")) {
            // Cuts off the prefix of 8 characters: "REQUEST GET /slow" is kept as "GET /slow".
            m_requests << QString::fromUtf8(line.mid(8));
        } else if (line.startsWith("RECORD ")) {
            const QJsonObject o = QJsonDocument::fromJson(line.mid(7)).object();
            Request r;
            r.Method = o.value(QLatin1String("method")).toString();
            r.Path = o.value(QLatin1String("path")).toString();
            r.RequestHeaders = headersOf(o.value(QLatin1String("headers")).toArray());
            r.Body = bytesOf(o.value(QLatin1String("body")));
            for (const QJsonValue& v : o.value(QLatin1String("parts")).toArray()) {
                const QJsonObject p = v.toObject();
                r.Parts << Part{p.value(QLatin1String("name")).toString(), p.value(QLatin1String("filename")).toString(),
                                headersOf(p.value(QLatin1String("headers")).toArray()), bytesOf(p.value(QLatin1String("data")))};
            }
            m_received << r;
        } else if (line.startsWith("CLOSED ")) {
            m_closed << QString::fromUtf8(line.mid(7));
        } else if (line == "OK") {
            ++m_acks;
        }
    }
}

bool HttpServer::command(const QByteArray& json)
{
    // Taken before the write, so the "OK" that answers this command raises the count past it.
    // Reports that arrive during the wait are stored by drain, not lost. Without an answer the
    // loop gives up after 10 seconds.
    const int before = m_acks;
    m_proc.write(json + '\n');
    m_proc.waitForBytesWritten(5000);
    QElapsedTimer t;
    t.start();
    while (m_acks == before && t.elapsed() < 10000)
        drain(50);
    return m_acks > before;
}

bool HttpServer::SetRoute(const Route& route)
{
    QJsonObject o{{QStringLiteral("route"), route.Path},
                  {QStringLiteral("status"), route.Status},
                  {QStringLiteral("body_b64"), QString::fromLatin1(route.Body.toBase64())},
                  {QStringLiteral("delay"), route.DelaySeconds},
                  {QStringLiteral("chunks"), route.Chunks},
                  {QStringLiteral("chunk_delay"), route.ChunkDelaySeconds},
                  {QStringLiteral("hold"), route.Hold}};
    // From here on a key is sent only when its option was set.
    if (!route.Redirect.isEmpty())
        o.insert(QStringLiteral("redirect"), route.Redirect);
    if (!route.ReplyHeaders.isEmpty()) {
        QJsonObject headers;
        // A JSON object holds each key once, so a header name given twice keeps its last value.
        for (const auto& [name, value] : route.ReplyHeaders)
            headers.insert(name, value);
        o.insert(QStringLiteral("headers"), headers);
    }
    if (route.Size > 0)
        o.insert(QStringLiteral("size"), route.Size);
    if (route.TrickleSeconds > 0) {
        o.insert(QStringLiteral("trickle"), route.TrickleSeconds);
        o.insert(QStringLiteral("trickle_piece"), route.TricklePiece);
    }
    return command(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool HttpServer::Release(const QString& path)
{
    return command(QJsonDocument(QJsonObject{{QStringLiteral("release"), path}}).toJson(QJsonDocument::Compact));
}

QStringList HttpServer::Requests()
{
    // Picks up what arrives within a short wait; a test that expects a request still under way
    // calls WaitForRequests first.
    drain(50);
    return m_requests;
}

QList<HttpServer::Request> HttpServer::Received()
{
    drain(50);
    return m_received;
}

bool HttpServer::waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    // Drains and tests at least once, even when ms is 0.
    do {
        drain(20);
        if (done())
            return true;
    } while (t.elapsed() < ms);
    return false;
}

bool HttpServer::WaitForRequests(int n, int ms)
{
    // Counts the full records, not the "REQUEST" lines, so headers and body are in Received() once
    // this returns true. The count runs from the server's start, not from the previous call.
    return waitUntil([&] { return m_received.size() >= n; }, ms);
}

QStringList HttpServer::Closed()
{
    drain(50);
    return m_closed;
}

bool HttpServer::WaitForClosed(int n, int ms)
{
    return waitUntil([&] { return m_closed.size() >= n; }, ms);
}

RefusingPort::RefusingPort()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port 0 lets the system choose a free port, which getsockname then reads back. Without a
    // listen call, connections to it are refused, while the open socket keeps the port taken. If a
    // step fails, port stays 0.
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
}

RefusingPort::~RefusingPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString RefusingPort::url(const char* path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path));
}
