#include "SmtpTestServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

SmtpTestServer::SmtpTestServer(const QString& mode)
{
    m_proc.setProgram(QStringLiteral("/usr/bin/python3"));
    m_proc.setArguments({QStringLiteral(MORVANE_SOURCE_DIR "/tests/support/smtp_test_server.py"), mode,
                         m_dir.filePath(QStringLiteral("dialogue.log"))});
    m_proc.start();
    if (m_proc.waitForStarted(10000) && m_proc.waitForReadyRead(10000))
        m_port = QString::fromLatin1(m_proc.readLine().trimmed()).toInt();
}

SmtpTestServer::~SmtpTestServer()
{
    m_proc.kill();
    m_proc.waitForFinished(5000);
}

QString SmtpTestServer::url(const QString& userInfo) const
{
    return QStringLiteral("smtp://") + userInfo + QStringLiteral("127.0.0.1:") + QString::number(m_port);
}

QStringList SmtpTestServer::lines() const
{
    QFile f(m_dir.filePath(QStringLiteral("dialogue.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool SmtpTestServer::waitForLine(const std::function<bool(const QString&)>& wanted, int ms) const
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        for (const QString& line : lines()) {
            if (wanted(line))
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}
