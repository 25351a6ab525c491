#include "HttpTestServer.h"

HttpServer::HttpServer(const QString& bodyFile)
{
    m_proc.setProgram(QStringLiteral("/usr/bin/python3"));
    QStringList args{QStringLiteral(MORVANE_SOURCE_DIR "/tests/support/http_test_server.py")};
    if (!bodyFile.isEmpty())
        args << bodyFile;
    m_proc.setArguments(args);
    m_proc.start();
    if (m_proc.waitForStarted(10000) && m_proc.waitForReadyRead(10000))
        port = QString::fromLatin1(m_proc.readLine().trimmed()).toInt();
}

HttpServer::~HttpServer()
{
    m_proc.kill();
    m_proc.waitForFinished(5000);
}

QString HttpServer::url(const char* path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path));
}

QStringList HttpServer::Requests()
{
    m_proc.waitForReadyRead(50);
    while (m_proc.canReadLine()) {
        const QString line = QString::fromUtf8(m_proc.readLine()).trimmed();
        if (line.startsWith(QLatin1String("REQUEST ")))
            m_requests << line.mid(8);
    }
    return m_requests;
}
