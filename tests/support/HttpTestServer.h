#pragma once
// The one HTTP server of the tests: tests/support/http_test_server.py on 127.0.0.1, started by
// the test and stopped with it (by pid). Built-in paths: /book.xlsx, /get.php?id=3, /chunked,
// /missing (404), /redirect, /slow; the body is the file given (none: empty). SetRoute cans the answer of a
// path (status, body, delay, chunks, redirect, hold until Release). It records every request
// it receives: Requests() lists them as "GET /path", Received() with headers, body and
// multipart parts, so a test can also show that nothing was asked for; Closed() lists the
// requests whose client went away before the reply ended.
#include "PythonTestServer.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

class HttpServer {
public:
    using Headers = QList<QPair<QString, QString>>;

    struct Part {
        QString Name, FileName;
        Headers PartHeaders;
        QByteArray Data;
        QString Header(const QString& name) const;  // case-insensitive; empty when missing
    };
    struct Request {
        QString Method, Path;  // Path with its query
        Headers RequestHeaders;
        QByteArray Body;
        QList<Part> Parts;     // of a multipart/form-data body
        QString Header(const QString& name) const;
        const Part* FindPart(const QString& name) const;
        QStringList PartNames() const;
    };
    // The canned answer of a path:  Route("/v", "2.1")  Route("/e", "broken", 500)
    // Route("/late", "x").Delay(5)  Route("/hop").RedirectTo("/v")  Route("/held").Held()
    // Route("/p", "<html/>").Header("Content-Type", "text/html")
    // Route("/big", head).Sized(400 << 20): the head, then zero bytes up to 400 MiB (streamed)
    // Route("/drip", head).Trickle(0.5): the head, then 2 bytes every half second (chunked)
    struct Route {
        explicit Route(QString path, QByteArray body = QByteArray(), int status = 200)
            : Path(std::move(path)), Status(status), Body(std::move(body))
        {
        }
        Route& Delay(double seconds) { DelaySeconds = seconds; return *this; }
        Route& InChunks(int pieces, double delaySeconds = 0) { Chunks = pieces; ChunkDelaySeconds = delaySeconds; return *this; }
        Route& RedirectTo(QString path) { Redirect = std::move(path); return *this; }
        Route& Held() { Hold = true; return *this; }
        Route& Header(const QString& name, const QString& value) { ReplyHeaders << qMakePair(name, value); return *this; }
        Route& Sized(qint64 size) { Size = size; return *this; }
        Route& Trickle(double everySeconds, int pieceBytes = 2) { TrickleSeconds = everySeconds; TricklePiece = pieceBytes; return *this; }

        QString Path;          // matched with its query first, then without it
        int Status = 200;
        QByteArray Body;
        double DelaySeconds = 0;
        int Chunks = 0;        // above 0: a chunked reply in that many pieces
        double ChunkDelaySeconds = 0;
        QString Redirect;      // a 302 to it
        bool Hold = false;     // waits for Release (at most 60 s)
        HttpServer::Headers ReplyHeaders;  // sent with the reply
        qint64 Size = 0;       // above 0: the body, then zero bytes up to this size
        double TrickleSeconds = 0;  // above 0: the body, then TricklePiece bytes this often
        int TricklePiece = 2;
    };

    explicit HttpServer(const QString& bodyFile = QString());
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    QString url(const char* path) const;
    QString url(const QString& path) const;
    // Cans a path's answer; returns once the server holds it (false when it did not say so).
    bool SetRoute(const Route& route);
    // Lets the requests held on the path go on.
    bool Release(const QString& path);

    // The requests received so far, oldest first ("GET /book.xlsx").
    QStringList Requests();
    QList<Request> Received();
    // Waits until at least n requests came (false when they did not within ms).
    bool WaitForRequests(int n, int ms = 10000);
    // "GET /slow" for each request whose client closed the connection before its reply ended.
    QStringList Closed();
    bool WaitForClosed(int n, int ms = 10000);
    int port = 0;

private:
    void drain(int waitMs);
    bool waitUntil(const std::function<bool()>& done, int ms);
    bool command(const QByteArray& json);
    PythonTestServer m_server;
    QProcess& m_proc = m_server.process();  // the script's commands and reports
    QStringList m_requests;
    QList<Request> m_received;
    QStringList m_closed;
    int m_acks = 0;
};

// A loopback port that refuses connections (bound, never listening) while the guard lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port = 0;
    QString url(const char* path) const;

private:
    int m_fd = -1;
};
