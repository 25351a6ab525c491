// Logons through the SSH tunnel from the window: the host-key question in a real message box
// answered by the modal driver, the key stored and not asked for again, Cancel refusing the
// key. The tunnel's local ports start at the fixed 4217, so these tests run one at a time.
#include "support/PgTestSchema.h"
#include "support/TunnelLogonOption.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/ScriptedPrompter.h"

#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/logon/USSHConnection.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "engine/app/UApp.h"
#include "foundation/UExceptionStat.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "ui/UComponentLookup.h"
#include "ui/service/UExceptionReport.h"
#include "ui/main/UPostgresLogonForm.h"
#include "ui/UWindowMode.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LogonTunnel : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPostgresDBClasses();
        RegisterLogonFormClasses();
        InstallExceptionReport();
        logon = std::make_unique<TDBLogon>(QStringLiteral("Postgres"));
        InstallLogonHooks(*logon);
    }
    void TearDown() override
    {
        logon.reset();
        TApp::SetExceptionReporter(nullptr);
        TExceptionStat::SetReporter(nullptr);
    }
    QString knownHosts() const { return TSSHConnection::DefaultKnownHostsFile(); }

    ScopedTestHome home;
    std::unique_ptr<TDBLogon> logon;
};

}  // namespace

TEST_F(LogonTunnel, AnAcceptedHostKeyIsStoredAndTheNextLogonAsksNothing)
{
    REQUIRE_PG(pg)
    REQUIRE_SSH(ssh)
    TPostgresDBLogonOption entry;
    testenv::describeTunnel(entry, pg, ssh);
    entry.SaveToRegistry(QStringLiteral("through the tunnel"));

    auto* form = dynamic_cast<TPostgresLogonForm*>(logon->GetLogonForm());
    ASSERT_NE(form, nullptr);
    // Shown without being modal: the one modal window is then the host-key question, which
    // opens over the form while it connects.
    form->setWindowModality(Qt::NonModal);
    form->SetConnection(logon->GetConnection());
    form->SetFormUseMode(fumSingleLogon);
    form->show();
    FindComponentOrRaise<QLineEdit>(form, QStringLiteral("edPassword"))->setText(pg.password);

    // The real message box of the real prompter, answered OK.
    ModalDriver driver;
    driver.Then([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->windowTitle().startsWith(QStringLiteral("Confirm - ")));
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("The authenticity of server can not be verified.")));
        EXPECT_TRUE(box->text().contains(QStringLiteral("Fingerprint for the key received from server: ")));
        ModalDriver::Click(modal, QMessageBox::Ok);
    });
    FindComponentOrRaise<QPushButton>(form, QStringLiteral("btnConnect"))->click();
    EXPECT_TRUE(driver.Done());
    ASSERT_TRUE(logon->IsConnected());
    EXPECT_TRUE(logon->GetTunnel()->IsConnected());
    EXPECT_EQ(logon->GetConnection()->Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(logon->GetConnection()->Port, logon->GetTunnel()->LocalPort);
    EXPECT_EQ(logon->GetConnection()->ExecScalar(QStringLiteral("select current_database()")), pg.database);
    EXPECT_TRUE(testenv::readTextFile(knownHosts()).contains(QStringLiteral("ssh-ed25519")));
    // The entry is named by the server and port typed, not by the tunnel's local end.
    const QString name = QStringLiteral("%1@%2:%3:%4").arg(pg.user, pg.host, pg.port, pg.database);
    EXPECT_TRUE(TPostgresDBLogonOption().GetEntryNames().contains(name));
    EXPECT_EQ(TPostgresDBLogonOption().GetLastEntry(QString()), name);

    // The next logon knows the key: no question (an unscripted box would fail the test).
    logon->Logoff();
    form->SetConnection(logon->GetConnection());
    form->SetFormUseMode(fumSingleLogon);
    form->show();
    FindComponentOrRaise<QLineEdit>(form, QStringLiteral("edPassword"))->setText(pg.password);
    FindComponentOrRaise<QPushButton>(form, QStringLiteral("btnConnect"))->click();
    EXPECT_TRUE(logon->IsConnected());
    EXPECT_EQ(driver.Handled(), 1);
    logon->Logoff();
}

TEST_F(LogonTunnel, ACancelledHostKeyEndsInTheSshMessageAndStoresNothing)
{
    REQUIRE_PG(pg)
    REQUIRE_SSH(ssh)
    TScriptedPrompter prompter;
    TScopedPrompter use(&prompter);
    prompter.Answers << TPrompter::Answer::Cancel;
    QTemporaryDir dir;
    TPostgresDBLogonOption section;
    testenv::describeTunnel(section, pg, ssh);
    section.Password = pg.password;
    const QString file = dir.filePath(QStringLiteral("tunnel.xlf"));
    section.SaveToIni(file, QStringLiteral("TargetDB"));
    QString message;
    try {
        logon->LogonByIni(file, QStringLiteral("TargetDB"));
    } catch (const Exception& e) {
        message = e.message();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("Can not via ini login database %1. At SSH connect: ").arg(pg.database)))
        << message.toStdString();
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(prompter.Messages[0].Title, QStringLiteral("Confirm - %1:%2").arg(ssh.host, ssh.port));
    EXPECT_FALSE(logon->IsConnected());
    EXPECT_TRUE(testenv::readTextFile(knownHosts()).isEmpty());
}
