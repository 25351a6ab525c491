#pragma once
// Test support: temp folders, test data, and the real services (PostgreSQL, sshd) that the
// test script starts and describes in environment variables.
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace testenv {

struct PgParams {
    QString host, port, user, password, database;
};
struct SshParams {
    QString host, port, user, password;
    QString pidFile;  // of the sshd that listens (a test may end the sessions it serves)
};

// True when running under CI (CI=true): a missing service is then a failure, not a skip.
bool inCI();
// The test database, or nullopt-like empty host when not configured.
bool pgParams(PgParams& out);
bool sshParams(SshParams& out);
// libpq conninfo text for the test database.
QString pgConnInfo(const PgParams& p);
// Folder of checked-in test fixtures (tests/data).
QString dataDir();
QString dataFile(const QString& relative);
// The whole file as UTF-8 text; empty when it cannot be read.
QString readTextFile(const QString& path);
// Writes the bytes into a new file `name` of the folder (a failure fails the test); its path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
// The message of the Exception the call raises; empty when it raises none.
QString messageOf(const std::function<void()>& call);
// Polls until the condition holds, handling this thread's events between looks (a window's
// timers, a QProcess's output); false when it did not hold within ms, which only a fault takes.
bool waitFor(const std::function<bool()>& condition, int ms = 30000);

// Holds 127.0.0.1:port like another program would (fd -1 when the port was taken). It
// listens and never accepts: the system completes a client's connection, and nothing ever
// answers on it (a server that hangs). Port 0 takes a free port; Port() tells which.
struct PortHolder {
    int fd = -1;
    explicit PortHolder(int port);
    int Port() const;
    ~PortHolder();
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
};

// Neighbouring loopback ports of a test's own, for code that is given a port to start from (a
// tunnel's first local port) and tests that hold ports busy. They lie outside the kernel's
// ephemeral range (ip_local_port_range, 32768-60999 by default), which any connection's own
// end and any port-0 bind of the machine take at any moment; outside it only a program that
// names a port binds it. Each is held (PortHolder) from the search until Release, which lets it
// go for the code under test to take. Only serial tests use them: another test run's serial
// tests never run at the same time (tests/support/serial/SerialMachineLock.cpp).
class PortRun {
public:
    explicit PortRun(int count);
    // -1 when no run of free ports was found.
    int First() const { return m_first; }
    void Release(int i) { m_held.at(size_t(i)).reset(); }

private:
    int m_first = -1;
    std::vector<std::unique_ptr<PortHolder>> m_held;
};

// Sets (or, with a null value, unsets) one environment variable of this process for the
// lifetime of the guard; the programs a test starts inherit it.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const QByteArray& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

}  // namespace testenv

// In a test body: fails under CI, else skips, when the service is not configured. The _IN
// form fills a variable that exists already (a fixture's member).
#define REQUIRE_PG(params)                                                               \
    testenv::PgParams params;                                                            \
    REQUIRE_PG_IN(params)
#define REQUIRE_PG_IN(params)                                                            \
    if (!testenv::pgParams(params)) {                                                    \
        if (testenv::inCI())                                                             \
            FAIL() << "TEST_PG_* variables are missing (start the tests through scripts/test.sh)"; \
        GTEST_SKIP() << "no test PostgreSQL (TEST_PG_* not set; run scripts/test.sh)";   \
    }
// In a test body: the path of xvfb-run in path; fails under CI, else skips, without it.
#define REQUIRE_XVFB_RUN(path)                                                           \
    const QString path = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));     \
    if (path.isEmpty()) {                                                                \
        if (testenv::inCI())                                                             \
            FAIL() << "xvfb-run is missing (scripts/deps.sh installs xvfb and xauth)";    \
        GTEST_SKIP() << "xvfb-run is not installed";                                     \
    }
#define REQUIRE_SSH(params)                                                              \
    testenv::SshParams params;                                                           \
    if (!testenv::sshParams(params)) {                                                   \
        if (testenv::inCI())                                                             \
            FAIL() << "TEST_SSH_* variables are missing (start the tests through scripts/test.sh)"; \
        GTEST_SKIP() << "no test sshd (TEST_SSH_* not set; run scripts/test.sh)";        \
    }

// A temporary folder with XDG_CONFIG_HOME, XDG_DOCUMENTS_DIR and HOME pointed into it for
// the lifetime of the guard, so settings and documents never touch the real account.
class ScopedTestHome {
public:
    ScopedTestHome();
    ~ScopedTestHome();
    QString path() const { return m_dir.path(); }
    QString configHome() const;
    QString documents() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfig, m_oldDocs, m_oldHome;
    bool m_hadConfig, m_hadDocs, m_hadHome;
};
