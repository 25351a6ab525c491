#include "TestEnv.h"

#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testenv {

static QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

bool inCI()
{
    return env("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool pgParams(PgParams& out)
{
    out.host = env("TEST_PG_HOST");
    out.port = env("TEST_PG_PORT");
    out.user = env("TEST_PG_USER");
    out.password = env("TEST_PG_PASSWORD");
    out.database = env("TEST_PG_DB");
    return !out.host.isEmpty() && !out.port.isEmpty() && !out.user.isEmpty() && !out.database.isEmpty();
}

bool sshParams(SshParams& out)
{
    out.host = env("TEST_SSH_HOST");
    out.port = env("TEST_SSH_PORT");
    out.user = env("TEST_SSH_USER");
    out.password = env("TEST_SSH_PASSWORD");
    out.pidFile = env("TEST_SSH_PID_FILE");
    return !out.host.isEmpty() && !out.port.isEmpty() && !out.user.isEmpty();
}

QString pgConnInfo(const PgParams& p)
{
    auto q = [](const QString& v) {
        QString e = v;
        e.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        return u'\'' + e + u'\'';
    };
    return QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5 connect_timeout=10")
        .arg(q(p.host), q(p.port), q(p.user), q(p.password), q(p.database));
}

QString dataDir()
{
    QString d = env("MORVANE_TEST_DATA");
    if (d.isEmpty())
        d = QStringLiteral(MORVANE_SOURCE_DIR "/tests/data");
    return d;
}

QString dataFile(const QString& relative)
{
    return dataDir() + u'/' + relative;
}

QString messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

QString readTextFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    EXPECT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
    return path;
}

}  // namespace testenv

ScopedTestHome::ScopedTestHome()
{
    m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_hadDocs = qEnvironmentVariableIsSet("XDG_DOCUMENTS_DIR");
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    m_oldDocs = qgetenv("XDG_DOCUMENTS_DIR");
    m_oldHome = qgetenv("HOME");
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    QDir(m_dir.path()).mkpath(QStringLiteral("Documents"));
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", documents().toUtf8());
    qputenv("HOME", m_dir.path().toUtf8());
}

ScopedTestHome::~ScopedTestHome()
{
    auto restore = [](const char* name, bool had, const QByteArray& value) {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
    restore("XDG_CONFIG_HOME", m_hadConfig, m_oldConfig);
    restore("XDG_DOCUMENTS_DIR", m_hadDocs, m_oldDocs);
    restore("HOME", m_hadHome, m_oldHome);
}

QString ScopedTestHome::configHome() const
{
    return m_dir.path() + QStringLiteral("/config");
}

QString ScopedTestHome::documents() const
{
    return m_dir.path() + QStringLiteral("/Documents");
}

testenv::PortHolder::PortHolder(int port)
{
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;  // connections of an earlier tunnel may linger in TIME_WAIT
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        fd = -1;
    }
}

int testenv::PortHolder::Port() const
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        return -1;
    return ntohs(a.sin_port);
}

testenv::PortHolder::~PortHolder()
{
    if (fd >= 0)
        ::close(fd);
}

testenv::PortRun::PortRun(int count)
{
    // The ports the kernel hands out by itself; the larger stretch outside them is searched,
    // from a place of its own for each search.
    int low = 32768, high = 60999;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> parts = range.readAll().simplified().split(' ');
        if (parts.size() == 2) {
            low = parts[0].toInt();
            high = parts[1].toInt();
        }
    }
    // From 10000: below lie the well-known ports and the tunnel's own 4217 on.
    int from = 10000, to = low - 1;
    if (65535 - high > to - from) {
        from = high + 1;
        to = 65535;
    }
    const int span = to - from + 1 - count;
    if (count <= 0 || span <= 0)
        return;
    const int start = int(QRandomGenerator::global()->bounded(span));
    for (int tried = 0; tried < span; tried += count) {
        const int first = from + (start + tried) % span;
        m_held.clear();
        for (int i = 0; i < count; ++i) {
            m_held.push_back(std::make_unique<PortHolder>(first + i));
            if (m_held.back()->fd < 0)
                break;
        }
        if (m_held.size() == size_t(count) && m_held.back()->fd >= 0) {
            m_first = first;
            return;
        }
    }
    m_held.clear();
}

testenv::ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const QByteArray& value)
    : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

testenv::ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

bool testenv::waitFor(const std::function<bool()>& condition, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}
