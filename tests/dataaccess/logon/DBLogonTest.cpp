// The logon object against the real PostgreSQL: the command-line and section roads without a
// tunnel, their error texts, the probe with its silent reopen, and the client-encoding check.
#include "support/PgTestSchema.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/logon/UDBLogonOption.h"
#include "dataaccess/logon/USSHConnection.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "foundation/ULog.h"
#include "platform/IniFile.h"
#include "platform/UniConnection.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Turns a raised error into its text. When nothing is raised the marker comes back, so a
// comparison with the expected text fails legibly.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Builds the command-line form of a logon, one name=value entry each. Password and database are
// separate arguments so that a test can give a wrong password or a database of its own.
QStringList paramsFor(const testenv::PgParams& pg, const QString& password, const QString& database)
{
    return {QStringLiteral("postgres_username=") + pg.user, QStringLiteral("postgres_password=") + password,
            QStringLiteral("postgres_server=") + pg.host, QStringLiteral("postgres_port=") + pg.port,
            QStringLiteral("postgres_database=") + database, QStringLiteral("postgres_unicode=TRUE")};
}

// A database of the test's own, dropped again at the end.
struct ScopedDatabase {
    // Stays connected for the object's whole life, because the destructor drops the database
    // through it.
    TUniConnection admin;
    QString name;
    ScopedDatabase(const testenv::PgParams& pg, const QString& base, const QString& encoding)
    {
        testenv::configure(admin, pg);
        admin.Connect();
        // The process id keeps test runs going on at the same time on one server from using the
        // same database.
        name = base + QString::number(QCoreApplication::applicationPid());
        QString quoted = name;
        // Inside a quoted SQL identifier a double quote is written twice; an apostrophe, as in one
        // of the names below, needs nothing.
        quoted.replace(u'"', QStringLiteral("\"\""));
        // Clears away a database that a broken-off run with the same process id may have left.
        admin.ExecSQL(QStringLiteral("drop database if exists \"%1\"").arg(quoted));
        // PostgreSQL accepts an encoding that differs from the template's only with template0, and
        // the C locale goes with every encoding.
        admin.ExecSQL(QStringLiteral("create database \"%1\" encoding '%2' lc_collate 'C' lc_ctype 'C' template template0")
                          .arg(quoted, encoding));
    }
    ~ScopedDatabase()
    {
        QString quoted = name;
        quoted.replace(u'"', QStringLiteral("\"\""));
        // An error must not leave a destructor, since that would end the whole test program; a
        // failed drop therefore only leaves the database behind.
        try {
            // A plain drop is refused while a session is still open on the database; force ends
            // such sessions first.
            admin.ExecSQL(QStringLiteral("drop database if exists \"%1\" with (force)").arg(quoted));
        } catch (const Exception&) {
        }
    }
};

}  // namespace

TEST(TDBLogon, ByParamsConnectsAndNamesTheEntry)
{
    REQUIRE_PG(pg);
    RegisterPostgresDBClasses();
    TDBObjectFactory factory(QStringLiteral("Postgres"));
    TDBLogon* logon = factory.GetDBLogon();
    ASSERT_NE(logon, nullptr);
    // The factory and its logon have to share one connection, so that a logon here also serves
    // whoever asks the factory for it.
    EXPECT_EQ(factory.GetConnection(), logon->GetConnection());
    EXPECT_FALSE(logon->IsConnected());
    EXPECT_TRUE(logon->LogonByParams(paramsFor(pg, pg.password, pg.database)));
    EXPECT_TRUE(logon->IsConnected());
    // The entry name has the form user@host:port:database.
    EXPECT_EQ(logon->GetEntryName(), pg.user + u'@' + pg.host + u':' + pg.port + u':' + pg.database);
    // A query answered by the server shows that the session is real, which the state flag alone
    // would not.
    EXPECT_EQ(logon->GetConnection()->ExecScalar(QStringLiteral("select current_user")), pg.user);
    // The tunnel object exists even when the logon goes straight to the server; it just stays
    // closed.
    EXPECT_FALSE(logon->GetTunnel()->IsConnected());
    logon->Logoff();
    EXPECT_FALSE(logon->IsConnected());
}

TEST(TDBLogon, FailedLogonsGiveTheRoadsTexts)
{
    REQUIRE_PG(pg);
    RegisterPostgresDBClasses();
    TDBLogon logon(QStringLiteral("Postgres"));
    // This needs a server that checks passwords: with trust authentication the logon would succeed
    // and cmd would be the marker for no error.
    const QString cmd = errorOf([&] { logon.LogonByParams(paramsFor(pg, QStringLiteral("wrong-pw"), pg.database)); });
    EXPECT_TRUE(cmd.startsWith(QStringLiteral("Can not via cmd login database ") + pg.database + QStringLiteral(". ")))
        << cmd.toStdString();
    // The server's own message has to follow the road's prefix, so that the reason is not lost.
    EXPECT_TRUE(cmd.contains(QStringLiteral("password authentication failed"))) << cmd.toStdString();
    EXPECT_FALSE(logon.IsConnected());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.xlf"));
    TPostgresDBLogonOption o;
    o.LoadFromParams(paramsFor(pg, QStringLiteral("wrong-pw"), pg.database));
    // The section is written by the option class itself, so the password is stored in the form in
    // which LogonByIni reads it.
    o.SaveToIni(file, QStringLiteral("TargetDB"));
    const QString ini = errorOf([&] { logon.LogonByIni(file, QStringLiteral("TargetDB")); });
    EXPECT_TRUE(ini.startsWith(QStringLiteral("Can not via ini login database ") + pg.database + QStringLiteral(". ")))
        << ini.toStdString();
    // The section asks for no tunnel, so the text that marks a tunnel error must not appear.
    EXPECT_FALSE(ini.contains(QStringLiteral("At SSH connect")));

    // A section that cannot be read names itself and its file.
    TIniFile(file).WriteString(QStringLiteral("TargetDB"), QStringLiteral("Password"), QStringLiteral("not hex"));
    EXPECT_EQ(errorOf([&] { logon.LogonByIni(file, QStringLiteral("TargetDB")); }),
              QStringLiteral("Can not read the logon section [TargetDB] of ") + file +
                  QStringLiteral(": Error: not a Hex String"));

    o.Password = pg.password;
    // Saving again replaces the unreadable entry; the same logon object must then connect in spite
    // of its three failures.
    o.SaveToIni(file, QStringLiteral("TargetDB"));
    EXPECT_TRUE(logon.LogonByIni(file, QStringLiteral("TargetDB")));
    // The option was given as "TRUE" and comes back from the section as "True".
    EXPECT_EQ(logon.GetLogonOption()->UseUnicode, QStringLiteral("True"));
}

TEST(TDBLogon, ProbeReopensADroppedConnection)
{
    REQUIRE_PG(pg);
    RegisterPostgresDBClasses();
    TDBLogon logon(QStringLiteral("Postgres"));
    QStringList shown;
    // Collects what the user would be shown, so the test can tell a silent reopen from a reported
    // failure.
    logon.SetMessageShower([&](const QString& m) { shown.append(m); });
    ASSERT_TRUE(logon.LogonByParams(paramsFor(pg, pg.password, pg.database)));
    EXPECT_TRUE(logon.CheckConnection());
    // The backend's process id identifies the server session; a different one later proves that
    // the connection was opened anew.
    const QString pid = logon.GetConnection()->ExecScalar(QStringLiteral("select pg_backend_pid()"));

    // The session is ended from a second connection, which stays usable while the first one is cut
    // off.
    TUniConnection admin;
    testenv::configure(admin, pg);
    admin.Connect();
    admin.ExecSQL(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    EXPECT_TRUE(logon.CheckConnection());
    EXPECT_NE(logon.GetConnection()->ExecScalar(QStringLiteral("select pg_backend_pid()")), pid);
    EXPECT_TRUE(shown.isEmpty());

    // A reopen that fails is shown and gives false.
    admin.ExecSQL(QStringLiteral("select pg_terminate_backend(%1)")
                      .arg(logon.GetConnection()->ExecScalar(QStringLiteral("select pg_backend_pid()"))));
    // The new password has no effect on a session that is already open; it is used when the probe
    // connects again, and makes that reopen fail.
    logon.GetConnection()->Password = QStringLiteral("wrong-pw");
    EXPECT_FALSE(logon.CheckConnection());
    // Exactly one message: the probe reports the failure once, and the successful reopen before it
    // added none.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("password authentication failed"))) << shown[0].toStdString();
}

TEST(TDBLogon, ClientEncodingFollowsAUtf8Database)
{
    REQUIRE_PG(pg);
    RegisterPostgresDBClasses();
    struct Case {
        QString base, encoding, client;
        // True where the check has to change the client encoding: WIN1252 on a UTF8 database is
        // corrected, LATIN1 on a LATIN1 database is left as it is.
        bool setsClient;
    };
    // A name with a quote reaches the encoding query as a parameter.
    const Case cases[] = {{QStringLiteral("morvane_utf8_o'q_"), QStringLiteral("UTF8"), QStringLiteral("WIN1252"), true},
                          {QStringLiteral("morvane_latin1_"), QStringLiteral("LATIN1"), QStringLiteral("LATIN1"), false}};
    for (const Case& c : cases) {
        // Declared first in the round and so destroyed last, after the logon that uses the
        // database.
        ScopedDatabase db(pg, c.base, c.encoding);
        TMemoryLogAppender log;
        TLogAppenderAttachment attach(TLog::Global(), &log);
        TDBLogon logon(QStringLiteral("Postgres"));
        ASSERT_TRUE(logon.LogonByParams(paramsFor(pg, pg.password, db.name)));
        TUniConnection& conn = *logon.GetConnection();
        // The logon asks for Unicode, so the client encoding starts as UTF8 in both cases, also on
        // the LATIN1 database.
        EXPECT_EQ(conn.ExecScalar(QStringLiteral("SHOW CLIENT_ENCODING")), QStringLiteral("UTF8"));
        // Moves the session away from UTF8 by hand, to give the check below something to find.
        conn.ExecSQL(QStringLiteral("set client_encoding to '%1'").arg(c.client));
        // The lines logged during the logon go, so that the texts below can come only from the
        // direct call of AfterConnect.
        log.Clear();
        logon.GetLogonOption()->AfterConnect(conn);
        const QString text = log.GetText();
        EXPECT_TRUE(text.contains(QStringLiteral("server encoding ") + c.encoding + u'.')) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("client encoding ") + c.client + u'.')) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("use unicode true."))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("system language "))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("set client_encoding from WIN1252 to UTF8, ok.")), c.setsClient)
            << text.toStdString();
        // The shorter text catches any change of encoding: for the LATIN1 database it must be
        // missing altogether, not just differ in wording.
        EXPECT_EQ(text.contains(QStringLiteral("set client_encoding")), c.setsClient) << text.toStdString();
        EXPECT_EQ(conn.ExecScalar(QStringLiteral("SHOW CLIENT_ENCODING")),
                  c.setsClient ? QStringLiteral("UTF8") : c.client);
        logon.Logoff();
    }
    // On a closed connection nothing runs and nothing is raised.
    TDBLogon logon(QStringLiteral("Postgres"));
    // This logon was never opened; the call passes if it returns without an exception.
    logon.GetLogonOption()->AfterConnect(*logon.GetConnection());
}

TEST(TDBLogon, WithoutARegisteredFormTheFormRoadNamesTheClass)
{
    RegisterPostgresDBClasses();
    TDBLogon logon(QStringLiteral("Postgres"));
    // Holds only while no form is registered under this name in the same process. The tunnel test
    // FormRoadOpensTheTunnelFirst registers one, so the two must not run in one process with that
    // test first.
    EXPECT_EQ(errorOf([&] { logon.ShowLogonForm(); }),
              QStringLiteral("Can not find class type: UPostgresLogonForm.TPostgresLogonForm"));
}
