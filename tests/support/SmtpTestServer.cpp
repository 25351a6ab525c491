#include "SmtpTestServer.h"

#include "TestEnv.h"

#include <QFile>

#include <algorithm>

SmtpTestServer::SmtpTestServer(const QString& mode)
    : m_server(QStringLiteral("smtp_test_server.py"), {mode, m_dir.filePath(QStringLiteral("dialogue.log"))})
{
}

QString SmtpTestServer::url(const QString& userInfo) const
{
    return QStringLiteral("smtp://") + userInfo + QStringLiteral("127.0.0.1:") + QString::number(port());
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
    return testenv::waitFor(
        [&] {
            const QStringList said = lines();
            return std::any_of(said.cbegin(), said.cend(), wanted);
        },
        ms);
}
