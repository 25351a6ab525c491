// Logons from a session section through the SSH tunnel, against the real sshd and
// PostgreSQL. The tunnel's local ports start at the fixed 4217 (the tests that check them
// start at ports of their own, testenv::PortRun), so these tests never run at the same time as
// each other, in this run or in another on the machine.
#include "support/PgTestSchema.h"
#include "support/TunnelLogonOption.h"

#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/logon/UDBLogonForm.h"
#include "dataaccess/logon/UDBLogonOption.h"
#include "dataaccess/logon/USSHConnection.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "foundation/URttiUtil.h"
#include "platform/Exceptions.h"
#include "platform/SshTunnel.h"
#include "platform/UniConnection.h"
#include "platform/UniQuery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <libssh/libssh.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

// The local addresses that listen on the TCP port, from the kernel's socket tables
// ("0100007F" is 127.0.0.1; any IPv6 listener shows as "v6").
QStringList listenersOn(int port)
{
    QStringList out;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (const QByteArray& line : lines.mid(1)) {
            const QList<QByteArray> cols = line.simplified().split(' ');
            if (cols.size() < 4 || cols[3] != "0A")  // LISTEN
                continue;
            const QList<QByteArray> local = cols[1].split(':');
            if (local.size() == 2 && local[1].toInt(nullptr, 16) == port)
                out << (QByteArray(table).endsWith('6') ? QStringLiteral("v6") : QString::fromLatin1(local[0]));
        }
    }
    return out;
}

// A session file whose section asks for the tunnel to the test sshd; the database is the
// test PostgreSQL as the SSH host sees it.
QString writeSection(const QTemporaryDir& dir, const testenv::PgParams& pg, const testenv::SshParams& ssh,
                     const QString& dbPassword, const QString& sshPassword)
{
    TPostgresDBLogonOption o;
    testenv::describeTunnel(o, pg, ssh);
    o.Password = dbPassword;
    o.SSHOption().Password = sshPassword;
    o.SSHOption().SavePassword = false;  // as a session's section holds it
    const QString file = dir.filePath(QStringLiteral("tunnel.xlf"));
    o.SaveToIni(file, QStringLiteral("TargetDB"));
    return file;
}

// A form without windows: "showing" it loads the option from a section and connects the way
// every logon form does.
class TScriptedLogonForm : public TDBLogonForm {
    MORVANE_OBJECT(TScriptedLogonForm)
public:
    explicit TScriptedLogonForm(TComponent* owner = nullptr) : TDBLogonForm(owner) {}
    static inline QString SectionFile;
    static inline int Shown = 0;
    static inline TFormUseMode ModeSeen = fumConfig;
    void ShowModal() override
    {
        ++Shown;
        ModeSeen = FormUseMode;
        LogonOption->LoadFromIni(SectionFile, QStringLiteral("TargetDB"));
        LogonOption->WriteTo(*Connection, *Tunnel);
        DoConnect();
    }
};

class TunnelLogon : public ::testing::Test {
protected:
    void SetUp() override { RegisterPostgresDBClasses(); }
    ScopedTestHome home;  // the known-hosts file goes below its application-data folder
    QTemporaryDir dir;
    QString knownHosts() const { return home.configHome() + QStringLiteral("/Morvane/known_hosts"); }
};

}  // namespace

TEST_F(TunnelLogon, HostKeyIsAskedOnceStoredAndAChangedKeyRefused)
{
    REQUIRE_PG(pg);
    REQUIRE_SSH(ssh);
    const QString file = writeSection(dir, pg, ssh, pg.password, ssh.password);
    const QString prefix = QStringLiteral("Can not via ini login database ") + pg.database +
                           QStringLiteral(". At SSH connect: The authenticity of server can not be verified.");
    TDBLogon logon(QStringLiteral("Postgres"));
    EXPECT_EQ(logon.GetTunnel()->KnownHostsFile(), knownHosts());

    // Refused in the box: error, nothing stored, no connection attempted.
    int asked = 0;
    SshHostKeyInfo seen;
    logon.GetTunnel()->SetHostKeyConfirmer([&](const SshHostKeyInfo& info) {
        ++asked;
        seen = info;
        return false;
    });
    QString error = errorOf([&] { logon.LogonByIni(file, QStringLiteral("TargetDB")); });
    EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(seen.keyType, QStringLiteral("ssh-ed25519"));
    EXPECT_EQ(seen.bits, 256);
    EXPECT_FALSE(QFile::exists(knownHosts()));
    EXPECT_FALSE(logon.IsConnected());
    EXPECT_FALSE(logon.GetTunnel()->IsConnected());

    // The command line has nobody to ask: the same refusal, without blocking.
    logon.GetTunnel()->SetHostKeyConfirmer(nullptr);
    error = errorOf([&] { logon.LogonByIni(file, QStringLiteral("TargetDB")); });
    EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(knownHosts()));

    // Accepted: stored; the next logon asks nothing.
    asked = 0;
    logon.GetTunnel()->SetHostKeyConfirmer([&](const SshHostKeyInfo&) {
        ++asked;
        return true;
    });
    ASSERT_TRUE(logon.LogonByIni(file, QStringLiteral("TargetDB")));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFile::exists(knownHosts()));
    logon.Logoff();
    ASSERT_TRUE(logon.LogonByIni(file, QStringLiteral("TargetDB")));
    EXPECT_EQ(asked, 1);
    logon.Logoff();

    // Another key stored for the host: refused without asking.
    ssh_key other = nullptr;
    ASSERT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &other), SSH_OK);
    char* b64 = nullptr;
    ASSERT_EQ(ssh_pki_export_pubkey_base64(other, &b64), SSH_OK);
    QFile f(knownHosts());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[%1]:%2 ssh-ed25519 %3\n").arg(ssh.host, ssh.port, QString::fromLatin1(b64)).toUtf8());
    f.close();
    ssh_string_free_char(b64);
    ssh_key_free(other);
    error = errorOf([&] { logon.LogonByIni(file, QStringLiteral("TargetDB")); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Can not via ini login database ") + pg.database +
                                 QStringLiteral(". At SSH connect: ")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("has changed"))) << error.toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(logon.IsConnected());
}

TEST_F(TunnelLogon, RowsArriveThroughTheTunnelAndLocalPortsAdvance)
{
    REQUIRE_PG(pg);
    REQUIRE_SSH(ssh);
    ScopedPgSchema schema(pg, QStringLiteral("tunnel"));
    const QString file = writeSection(dir, pg, ssh, pg.password, ssh.password);
    TDBLogon logon(QStringLiteral("Postgres"));
    logon.GetTunnel()->SetHostKeyConfirmer([](const SshHostKeyInfo&) { return true; });
    // A tunnel starts at 4217; here at two free ports of the test's own, which another
    // program or test run on the machine may hold.
    EXPECT_EQ(logon.GetTunnel()->LocalPort, 4217);
    testenv::PortRun ports(2);
    const int port = ports.First();
    ASSERT_GT(port, 0);
    ports.Release(0);
    ports.Release(1);
    logon.GetTunnel()->LocalPort = port;

    ASSERT_TRUE(logon.LogonByIni(file, QStringLiteral("TargetDB")));
    TUniConnection& conn = *logon.GetConnection();
    EXPECT_EQ(conn.Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(conn.Port, port);
    EXPECT_EQ(logon.GetTunnel()->LocalPort, port);
    EXPECT_EQ(logon.GetTunnel()->DestPort, pg.port.toInt());
    EXPECT_EQ(logon.GetEntryName(), pg.user + QStringLiteral("@127.0.0.1:%1:").arg(port) + pg.database);
    // The tunnel is reachable from this machine only.
    EXPECT_EQ(listenersOn(port), QStringList{QStringLiteral("0100007F")});

    // Rows written through the tunnel arrive.
    const QString table = schema.quoted() + QStringLiteral(".t");
    conn.ExecSQL(QStringLiteral("create table %1 (id integer, name text)").arg(table));
    TUniQuery ins(&conn);
    ins.SetSQL(QStringLiteral("insert into %1 values (:id, :name)").arg(table));
    ins.Prepare();
    for (int i = 1; i <= 200; ++i) {
        ins.ParamByName(QStringLiteral("id")).SetAsInteger(i);
        ins.ParamByName(QStringLiteral("name")).SetAsString(QStringLiteral("zeile %1 ü").arg(i));
        ins.Execute();
    }
    TUniConnection direct;
    testenv::configure(direct, pg);
    direct.Connect();
    EXPECT_EQ(direct.ExecScalar(QStringLiteral("select count(*) from %1").arg(table)), QStringLiteral("200"));
    EXPECT_EQ(direct.ExecScalar(QStringLiteral("select name from %1 where id = 7").arg(table)), QStringLiteral("zeile 7 ü"));

    // A second connection through the same tunnel at the same time.
    TUniConnection second;
    testenv::configure(second, pg);
    second.Server = QStringLiteral("127.0.0.1");
    second.Port = port;
    second.Connect();
    EXPECT_EQ(second.ExecScalar(QStringLiteral("select count(*) from %1").arg(table)), QStringLiteral("200"));
    EXPECT_EQ(logon.GetTunnel()->OpenChannels(), 2);
    second.Disconnect();

    // A probe after the server dropped the session reopens it through the same tunnel.
    const QString pid = conn.ExecScalar(QStringLiteral("select pg_backend_pid()"));
    // (pg_terminate_backend waits until the session has ended, so the probe cannot come first.)
    direct.ExecSQL(QStringLiteral("select pg_terminate_backend(%1, 10000)").arg(pid));
    EXPECT_TRUE(logon.CheckConnection());
    EXPECT_NE(conn.ExecScalar(QStringLiteral("select pg_backend_pid()")), pid);

    // Logoff closes the connection, then the tunnel: the port is free again.
    logon.Logoff();
    EXPECT_FALSE(logon.IsConnected());
    EXPECT_FALSE(logon.GetTunnel()->IsConnected());
    EXPECT_EQ(logon.GetTunnel()->OpenChannels(), 0);
    EXPECT_FALSE(SshTunnel::isLocalPortBusy(port));
    const int descriptors = openDescriptors();

    // The first port held by another program: the next; and the next tunnel starts there.
    {
        testenv::PortHolder held(port);
        ASSERT_GE(held.fd, 0);
        ASSERT_TRUE(logon.LogonByIni(file, QStringLiteral("TargetDB")));
        EXPECT_EQ(logon.GetTunnel()->LocalPort, port + 1);
        EXPECT_EQ(conn.Port, port + 1);
        EXPECT_EQ(conn.ExecScalar(QStringLiteral("select count(*) from %1").arg(table)), QStringLiteral("200"));
        logon.Logoff();
    }
    ASSERT_TRUE(logon.LogonByIni(file, QStringLiteral("TargetDB")));
    EXPECT_EQ(logon.GetTunnel()->LocalPort, port + 1);
    logon.Logoff();
    EXPECT_FALSE(SshTunnel::isLocalPortBusy(port + 1));
    // Two more tunnels came and went: no socket, channel or event descriptor is left over.
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(TunnelLogon, WrongPasswordsAndBusyPortsGiveTheTexts)
{
    REQUIRE_PG(pg);
    REQUIRE_SSH(ssh);
    const QString ini = QStringLiteral("Can not via ini login database ") + pg.database + QStringLiteral(". ");
    TDBLogon logon(QStringLiteral("Postgres"));
    logon.GetTunnel()->SetHostKeyConfirmer([](const SshHostKeyInfo&) { return true; });

    // Wrong SSH password: the SSH library's text after "At SSH connect: ".
    QString file = writeSection(dir, pg, ssh, pg.password, QStringLiteral("not-the-ssh-password"));
    QString error = errorOf([&] { logon.LogonByIni(file, QStringLiteral("TargetDB")); });
    EXPECT_TRUE(error.startsWith(ini + QStringLiteral("At SSH connect: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Access denied"))) << error.toStdString();
    EXPECT_FALSE(logon.GetTunnel()->IsConnected());

    // Wrong database password: the tunnel stands, the connection fails.
    file = writeSection(dir, pg, ssh, QStringLiteral("not-the-db-password"), ssh.password);
    error = errorOf([&] { logon.LogonByIni(file, QStringLiteral("TargetDB")); });
    EXPECT_TRUE(error.startsWith(ini)) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("At SSH connect"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("password authentication failed"))) << error.toStdString();
    logon.Logoff();

    // Every one of the 20 ports busy.
    testenv::PortRun held(20);
    const int first = held.First();
    ASSERT_GT(first, 0);
    file = writeSection(dir, pg, ssh, pg.password, ssh.password);
    logon.GetTunnel()->LocalPort = first;
    error = errorOf([&] { logon.LogonByIni(file, QStringLiteral("TargetDB")); });
    EXPECT_EQ(error, ini + QStringLiteral("At SSH connect: Can not use SSH tunneling: bing listen port error."));
    EXPECT_FALSE(logon.GetTunnel()->IsConnected());
    held.Release(19);  // the last one frees up
    ASSERT_TRUE(logon.LogonByIni(file, QStringLiteral("TargetDB")));
    EXPECT_EQ(logon.GetTunnel()->LocalPort, first + 19);
    EXPECT_TRUE(logon.GetTunnel()->IsConnected());

    // The command-line road never tunnels, and leaves no tunnel of an earlier logon behind.
    ASSERT_TRUE(logon.LogonByParams({QStringLiteral("username=") + pg.user, QStringLiteral("password=") + pg.password,
                                     QStringLiteral("server=") + pg.host, QStringLiteral("port=") + pg.port,
                                     QStringLiteral("database=") + pg.database}));
    EXPECT_FALSE(logon.GetTunnel()->IsConnected());
    EXPECT_EQ(logon.GetConnection()->Port, pg.port.toInt());
    EXPECT_FALSE(SshTunnel::isLocalPortBusy(first + 19));
    logon.Logoff();
}

TEST_F(TunnelLogon, FormRoadOpensTheTunnelFirst)
{
    REQUIRE_PG(pg);
    REQUIRE_SSH(ssh);
    TRttiUtil::RegisterFactory(QStringLiteral("UPostgresLogonForm.TPostgresLogonForm"), QStringLiteral("TPostgresLogonForm"),
                               [] { return static_cast<TObject*>(new TScriptedLogonForm(nullptr)); },
                               [](TComponent* owner) { return static_cast<TComponent*>(new TScriptedLogonForm(owner)); });
    TScriptedLogonForm::SectionFile = writeSection(dir, pg, ssh, pg.password, ssh.password);
    TDBLogon logon(QStringLiteral("Postgres"));
    logon.GetTunnel()->SetHostKeyConfirmer([](const SshHostKeyInfo&) { return true; });
    testenv::PortRun ports(1);
    const int first = ports.First();
    ASSERT_GT(first, 0);
    ports.Release(0);
    logon.GetTunnel()->LocalPort = first;
    ASSERT_TRUE(logon.ShowLogonForm());
    EXPECT_EQ(TScriptedLogonForm::Shown, 1);
    EXPECT_EQ(TScriptedLogonForm::ModeSeen, fumSingleLogon);
    EXPECT_EQ(logon.GetConnection()->Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(logon.GetConnection()->Port, first);
    EXPECT_EQ(logon.GetTunnel()->DestPort, pg.port.toInt());
    EXPECT_EQ(logon.GetConnection()->ExecScalar(QStringLiteral("select 6 * 7")), QStringLiteral("42"));
    logon.Logoff();
    EXPECT_FALSE(logon.GetTunnel()->IsConnected());
}
