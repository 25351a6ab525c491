#pragma once
// A small HTTP server on 127.0.0.1 (a Python script of the test data), started by the test
// and stopped with it. Paths: /book.xlsx, /chunked, /missing (404), /redirect, /slow.
#include "support/TestEnv.h"

#include <QProcess>
#include <QString>

class HttpServer {
public:
    explicit HttpServer(const QString& bodyFile)
    {
        m_proc.setProgram(QStringLiteral("/usr/bin/python3"));
        m_proc.setArguments({testenv::dataFile(QStringLiteral("engine/http_test_server.py")), bodyFile});
        m_proc.start();
        if (m_proc.waitForStarted(10000) && m_proc.waitForReadyRead(10000))
            port = QString::fromLatin1(m_proc.readLine().trimmed()).toInt();
    }
    ~HttpServer()
    {
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path)); }
    int port = 0;

private:
    QProcess m_proc;
};

