// The real program through an SSH tunnel. The tunnel's local ports start at the fixed 4217,
// so this runs apart from the other tests that open tunnels.
#include "CommandLineFixture.h"

namespace {
using e2e::CommandLineEndToEnd;
using e2e::RunResult;

TEST_F(CommandLineEndToEnd, ShellScriptAndTunnel)
{
    REQUIRE_PG(pg);
    REQUIRE_SSH(ssh);
    ScopedPgSchema schema(pg, QStringLiteral("e2e"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    createTable(conn, schema.quoted());
    // The database port is reached through the SSH server: the session names the database
    // server as seen from the SSH host.
    QString tunnel = targetDB(pg, false);
    tunnel += QStringLiteral("UseSSH=1\r\nSSHHost=%1\r\nSSHPort=%2\r\nSSHUserName=%3\r\nSSHPassword=%4\r\n"
                             "SSHPasswordEncrypted=0\r\nSSHSavePassword=1\r\n")
                  .arg(ssh.host, ssh.port, ssh.user, ssh.password);
    // A command-line run cannot ask about an unknown host key: the key is known beforehand,
    // as after a first logon from the window or an ssh-keyscan into the program's known_hosts.
    QProcess scan;
    scan.start(QStringLiteral("ssh-keyscan"), {QStringLiteral("-p"), ssh.port, ssh.host});
    ASSERT_TRUE(scan.waitForFinished(30000));
    const QByteArray keys = scan.readAllStandardOutput();
    ASSERT_FALSE(keys.isEmpty());
    QDir().mkpath(m_dir.filePath(QStringLiteral("config/Morvane")));
    writeFile(m_dir.filePath(QStringLiteral("config/Morvane/known_hosts")), QString::fromUtf8(keys));
    const QString session = m_work + QStringLiteral("/it's $tunnelled.xlf");
    writeFile(session, sessionText(schema.name(), QStringLiteral("1"), tunnel));
    TBatchOptions batch;
    batch.Program = QStringLiteral(MORVANE_BINARY);
    batch.PresetFromSession(session);
    batch.LogFile = m_work + QStringLiteral("/tunnel \"run\".log");
    ASSERT_TRUE(batch.Validate()) << batch.ErrorText.toStdString();
    batch.Save();
    const QString script = batch.BatchFile, log = batch.LogFile;
    const RunResult r = run({script}, QStringLiteral("/bin/sh"));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString() << readFile(log).toStdString();
    EXPECT_EQ(count(conn, schema.quoted() + QStringLiteral(".orders")), kGoodRows);
}

}  // namespace
