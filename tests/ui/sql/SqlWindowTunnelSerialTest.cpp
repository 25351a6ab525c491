// A SQL window after a logon through the SSH tunnel: its own session goes through the
// tunnel's local port like the logon's. The tunnel's local ports start at the fixed 4217, so
// this runs apart from the other tunnel tests.
#include "ui/sql/SqlWindowFixture.h"
#include "support/TunnelLogonOption.h"

#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/logon/USSHConnection.h"
#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "ui/UWindowMode.h"

#include <QTemporaryDir>

TEST(SqlWindowTunnel, TheWindowsSessionGoesThroughTheTunnelsLocalPort)
{
    REQUIRE_PG(pg)
    REQUIRE_SSH(ssh)
    ScopedTestHome home;
    TScriptedPrompter prompter;  // answers OK to the host key
    TScopedPrompter use(&prompter);
    RegisterPostgresDBClasses();
    TDBObjectFactory factory(QStringLiteral("Postgres"));
    InstallLogonHooks(*factory.GetDBLogon());

    TPostgresDBLogonOption section;
    testenv::describeTunnel(section, pg, ssh);
    section.Password = pg.password;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tunnel.xlf"));
    section.SaveToIni(file, QStringLiteral("TargetDB"));
    ASSERT_TRUE(factory.GetDBLogon()->LogonByIni(file, QStringLiteral("TargetDB")));
    const int localPort = factory.GetDBLogon()->GetTunnel()->LocalPort;
    ASSERT_NE(localPort, pg.port.toInt());

    QPointer<TSqlForm> form = new TSqlForm;
    form->SetDBObjectFactory(&factory);
    form->SetSqlText(QStringLiteral("select current_database() as db, g from generate_series(1, 3) g"));
    form->Execute();
    ASSERT_TRUE(QTest::qWaitFor([&form] { return !form->IsRunning(); }, 60000));
    EXPECT_TRUE(form->GridShown()) << form->InfoText().toStdString();
    EXPECT_EQ(form->Connection()->Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(form->Connection()->Port, localPort);
    EXPECT_EQ(form->Model()->rowCount(), 3);
    EXPECT_EQ(form->Model()->Text(0, 0), pg.database);
    EXPECT_NE(form->Connection()->ExecScalar(QStringLiteral("select pg_backend_pid()")),
              factory.GetConnection()->ExecScalar(QStringLiteral("select pg_backend_pid()")));
    delete form.data();
    factory.GetDBLogon()->Logoff();
}
