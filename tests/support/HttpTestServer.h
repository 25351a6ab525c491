#pragma once
// A small HTTP server on 127.0.0.1 (tests/support/http_test_server.py), started by the test
// and stopped with it. Paths: /book.xlsx, /get.php?id=3, /chunked, /missing (404),
// /redirect, /slow; the body is the file given (none: empty). It records every request it receives: Requests()
// lists them as "GET /path", so a test can also show that nothing was asked for.
#include <QProcess>
#include <QString>
#include <QStringList>

class HttpServer {
public:
    explicit HttpServer(const QString& bodyFile = QString());
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    QString url(const char* path) const;
    // The requests received so far, oldest first ("GET /book.xlsx").
    QStringList Requests();
    int port = 0;

private:
    QProcess m_proc;
    QStringList m_requests;
};
