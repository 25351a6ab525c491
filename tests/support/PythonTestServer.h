#pragma once
// A test server of the tests' own written in Python (a script in tests/support), on a free
// loopback port: the script says its port on the first line of its output. It is started by
// the constructor, which waits for that line (at most ten seconds each to start and to say
// it), and killed by the destructor (by its process), waited for. port() is 0 when it did not
// start. The process is the caller's for the rest of the script's dialogue (its standard
// input and output).
//
//   PythonTestServer server(QStringLiteral("smtp_test_server.py"), {mode, logFile});
//   if (server.port() > 0) ... server.process().readLine() ...
#include <QProcess>
#include <QString>
#include <QStringList>

class PythonTestServer {
public:
    PythonTestServer(const QString& script, const QStringList& arguments);
    ~PythonTestServer();
    PythonTestServer(const PythonTestServer&) = delete;
    PythonTestServer& operator=(const PythonTestServer&) = delete;

    int port() const { return m_port; }
    QProcess& process() { return m_proc; }

private:
    QProcess m_proc;
    int m_port = 0;
};
