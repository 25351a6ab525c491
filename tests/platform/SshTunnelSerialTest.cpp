// The SSH tunnel against the real test sshd and PostgreSQL on loopback.
#include "platform/Exceptions.h"
#include "platform/SshTunnel.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <libssh/libssh.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

// Checks host key confirmation, password failure, forwarding and the choice of a local port.
// Settings built here point to a known-hosts file in a temporary folder, so keys stored by one
// test do not reach another. A forwarded query runs from libpq to the tunnel's local port and on
// to PostgreSQL. The forwarding test shows the order of calls: connect, listen, start, and stop at
// the end; listen alone works without a connection.
SshTunnelSettings settingsFor(const testenv::SshParams& p, const QString& knownHosts)
{
    SshTunnelSettings s;
    s.host = p.host;
    s.port = p.port.toInt();
    s.user = p.user;
    s.password = p.password;
    s.knownHostsFile = knownHosts;
    return s;
}

// Opens a connection of its own on each call, so several threads can run it at once. Failures come
// back as text starting with "ERROR " and show up when the caller compares the result.
QString queryThrough(int port, const testenv::PgParams& pg, const char* sql)
{
    testenv::PgParams via = pg;
    via.host = QStringLiteral("127.0.0.1");
    via.port = QString::number(port);
    const QByteArray info = testenv::pgConnInfo(via).toUtf8();
    PGconn* c = PQconnectdb(info.constData());
    QString out;
    // PQconnectdb hands back an object even when connecting fails; its message is read here,
    // before PQfinish frees it.
    if (PQstatus(c) != CONNECTION_OK) {
        out = QStringLiteral("ERROR ") + QString::fromUtf8(PQerrorMessage(c));
    } else {
        PGresult* r = PQexec(c, sql);
        // The field's bytes belong to the result, so they are copied into a QString before
        // PQclear.
        out = PQresultStatus(r) == PGRES_TUPLES_OK ? QString::fromUtf8(PQgetvalue(r, 0, 0))
                                                   : QStringLiteral("ERROR ") + QString::fromUtf8(PQerrorMessage(c));
        PQclear(r);
    }
    PQfinish(c);
    return out;
}

}  // namespace

// The blocks run in order on one known-hosts file, and each relies on what the one before left
// there: nothing, then the accepted key, then a foreign one.
TEST(SshTunnel, UnknownKeyAskedOnceThenKnownAndChangedKeyRefused)
{
    REQUIRE_SSH(ssh);
    QTemporaryDir dir;
    // The subfolder does not exist yet, so storing the accepted key also has to create it.
    const QString knownHosts = dir.filePath(QStringLiteral("Morvane/known_hosts"));

    // Refused: error, nothing stored.
    {
        SshTunnel t;
        int asked = 0;
        try {
            t.connect(settingsFor(ssh, knownHosts), [&](const SshHostKeyInfo&) { ++asked; return false; });
            FAIL() << "an unaccepted key must not connect";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The authenticity of server can not be verified.")))
                << e.message().toStdString();
        }
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(QFile::exists(knownHosts));
        EXPECT_FALSE(t.isConnected());
    }
    // No confirmer at all (command line): refused the same way.
    {
        SshTunnel t;
        EXPECT_THROW(t.connect(settingsFor(ssh, knownHosts), nullptr), Exception);
    }
    // Accepted: stored; the next connect asks nothing.
    SshHostKeyInfo seen;
    {
        SshTunnel t;
        t.connect(settingsFor(ssh, knownHosts), [&](const SshHostKeyInfo& i) { seen = i; return true; });
        EXPECT_TRUE(t.isConnected());
        EXPECT_TRUE(QFile::exists(knownHosts));
        EXPECT_EQ(seen.keyType, QStringLiteral("ssh-ed25519"));
        EXPECT_EQ(seen.bits, 256);
        // 31 colons separate 32 groups.
        EXPECT_EQ(seen.fingerprint.count(u':'), 31);
        EXPECT_TRUE(SshTunnel::hostKeyPromptText(seen).contains(QStringLiteral("Key length: 256 bits.")));
    }
    {
        SshTunnel t;
        int asked = 0;
        // The confirmer would accept, so the connection alone proves nothing; the count shows that
        // the stored key was enough.
        t.connect(settingsFor(ssh, knownHosts), [&](const SshHostKeyInfo&) { ++asked; return true; });
        EXPECT_EQ(asked, 0);
    }
    // Changed: another key stored for this host is refused without asking.
    {
        ssh_key other = nullptr;
        // The key has the same type as the server's, so the stored entry contradicts the server's
        // key instead of merely naming another type.
        ASSERT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &other), SSH_OK);
        char* b64 = nullptr;
        ASSERT_EQ(ssh_pki_export_pubkey_base64(other, &b64), SSH_OK);
        QFile f(knownHosts);
        // Truncating removes the key accepted above; with it still in the file, the server's key
        // would match.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[%1]:%2 ssh-ed25519 %3\n").arg(ssh.host, ssh.port, QString::fromLatin1(b64)).toUtf8());
        // Closing flushes the line to the file, which connect then reads by its path.
        f.close();
        ssh_string_free_char(b64);
        ssh_key_free(other);
        SshTunnel t;
        int asked = 0;
        try {
            // This confirmer says yes to everything, so the refusal has to come from the tunnel
            // itself.
            t.connect(settingsFor(ssh, knownHosts), [&](const SshHostKeyInfo&) { ++asked; return true; });
            FAIL() << "a changed key must be refused";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("has changed"))) << e.message().toStdString();
        }
        EXPECT_EQ(asked, 0);
    }
}

TEST(SshTunnel, WrongPasswordIsAnAuthenticationError)
{
    REQUIRE_SSH(ssh);
    QTemporaryDir dir;
    SshTunnelSettings s = settingsFor(ssh, dir.filePath(QStringLiteral("known_hosts")));
    s.password = QStringLiteral("not-the-password");
    SshTunnel t;
    try {
        // The host key is accepted, so the attempt gets as far as the password and fails there.
        t.connect(s, [](const SshHostKeyInfo&) { return true; });
        FAIL() << "wrong password connected";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("authentication"))) << e.message().toStdString();
    }
}

TEST(SshTunnel, ForwardsSeveralConnectionsAndStopsCleanly)
{
    REQUIRE_SSH(ssh);
    REQUIRE_PG(pg);
    QTemporaryDir dir;
    testenv::PortRun ports(2);
    const int first = ports.First();
    ASSERT_GT(first, 0);
    // Frees the second port of the run while the first stays held, so listen has to step over
    // exactly one port.
    ports.Release(1);

    SshTunnel t;
    t.connect(settingsFor(ssh, dir.filePath(QStringLiteral("known_hosts"))), [](const SshHostKeyInfo&) { return true; });
    // The first port is busy: the next one is taken, and only on the loopback interface.
    ASSERT_EQ(t.listen(first, 20), first + 1);
    t.start(pg.host, pg.port.toInt());

    EXPECT_EQ(queryThrough(first + 1, pg, "select 40 + 2"), QStringLiteral("42"));
    // Concurrent connections and a reply far larger than one SSH window.
    std::vector<std::thread> threads;
    // Sized before the threads start: each writes only its own element, so no lock is needed, and
    // the strings are read only after the joins.
    std::vector<QString> results(4);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { results[size_t(i)] = queryThrough(first + 1, pg, "select length(repeat('x', 3000000))"); });
    for (auto& th : threads)
        th.join();
    for (const QString& r : results)
        EXPECT_EQ(r, QStringLiteral("3000000"));

    // Channels may close a little after PQfinish returns, so this waits up to 50 times 20 ms,
    // about one second, before the count must be zero.
    for (int i = 0; i < 50 && t.openChannels() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(t.openChannels(), 0);
    t.stop();
    EXPECT_FALSE(t.isConnected());
    // After stop the port must be free again, not just the SSH session closed.
    EXPECT_FALSE(SshTunnel::isLocalPortBusy(first + 1));
    t.stop();  // twice is harmless
}

TEST(SshTunnel, AllPortsBusyGivesNoPort)
{
    testenv::PortRun ports(2);
    const int first = ports.First();
    ASSERT_GT(first, 0);
    SshTunnel t;
    // Both ports of the run are held and listen may try only two, so it reports -1 instead of
    // throwing.
    EXPECT_EQ(t.listen(first, 2), -1);
    EXPECT_TRUE(SshTunnel::isLocalPortBusy(first));
}
