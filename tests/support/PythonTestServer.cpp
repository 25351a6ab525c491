#include "PythonTestServer.h"

PythonTestServer::PythonTestServer(const QString& script, const QStringList& arguments)
{
    m_proc.setProgram(QStringLiteral("/usr/bin/python3"));
    m_proc.setArguments(QStringList{QStringLiteral(MORVANE_SOURCE_DIR "/tests/support/") + script} + arguments);
    m_proc.start();
    if (m_proc.waitForStarted(10000) && m_proc.waitForReadyRead(10000))
        m_port = QString::fromLatin1(m_proc.readLine().trimmed()).toInt();
}

PythonTestServer::~PythonTestServer()
{
    m_proc.kill();
    m_proc.waitForFinished(5000);
}
