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

QStringList SmtpTestServer::message() const
{
    const QStringList said = lines();
    const qsizetype data = said.indexOf(QStringLiteral("C: DATA"));
    if (data < 0)
        return {};
    QStringList out;
    for (qsizetype i = data + 1; i < said.size() && said[i] != QStringLiteral("C: ."); ++i) {
        if (said[i].startsWith(QStringLiteral("C: ")))
            out << said[i].mid(3);
    }
    return out;
}

QString SmtpTestServer::header(const QString& field) const
{
    const QStringList text = message();
    const QString start = field + u':';
    QString out;
    for (qsizetype i = 0; i < text.size() && !text[i].isEmpty(); ++i) {
        if (text[i].startsWith(start, Qt::CaseInsensitive)) {
            out = text[i];
            while (i + 1 < text.size() && (text[i + 1].startsWith(u' ') || text[i + 1].startsWith(u'\t')))
                out += text[++i];
        }
    }
    return out;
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
