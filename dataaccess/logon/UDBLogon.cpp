/*
 * Opens, checks and closes the session of one database kind, with one connection, tunnel and
 * option shared by every road. A logon loads the option, copies it into connection and tunnel with
 * WriteTo, connects, and then runs the option's AfterConnect hook; the form road leaves the
 * loading and connecting to the form. When a tunnel is used, the connection's server and port are
 * redirected to its local end, so the tunnel has to stand before the connection opens and is
 * closed after it.
 */
#include "dataaccess/logon/UDBLogon.h"

#include "dataaccess/db/UDBHelper.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBUtil.h"
#include "dataaccess/db/UServerWork.h"
#include "dataaccess/logon/UDBLogonForm.h"
#include "dataaccess/logon/UDBLogonOption.h"
#include "dataaccess/logon/USSHConnection.h"
#include "foundation/ULog.h"
#include "foundation/URttiUtil.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "platform/UniProvider.h"
#include "platform/UniQuery.h"

namespace {

// "Postgres" -> "PostgreSQL", "Mysql" -> "MySQL", "MsSql" -> "SQLServer", "Sqlite" -> "SQLite".
QString providerComponentName(const QString& kindName)
{
    // A kind without a case below is returned as GetDBKind gives it, and so becomes part of the
    // class name looked up by the constructor.
    const QString kind = GetDBKind(kindName);
    if (kind == QLatin1String("Postgres"))
        return QStringLiteral("PostgreSQL");
    if (kind == QLatin1String("Mysql"))
        return QStringLiteral("MySQL");
    if (kind == QLatin1String("MsSql"))
        return QStringLiteral("SQLServer");
    if (kind == QLatin1String("Sqlite"))
        return QStringLiteral("SQLite");
    return kind;
}

}  // namespace

TDBLogon::TDBLogon(const QString& kindName) : m_kindName(kindName)
{
    const QString p = providerComponentName(kindName);
    // The qualified name repeats the provider: "PostgreSQL" gives
    // "PostgreSQLUniProvider.TPostgreSQLUniProvider". The null owner leaves m_provider as the sole
    // owner.
    m_provider.reset(TRttiUtil::CreateComponentAs<TUniProvider>(p + QStringLiteral("UniProvider.T") + p +
                                                                    QStringLiteral("UniProvider"),
                                                                nullptr));
    m_connection = TDBObjectFactory::NewConnection(kindName);
    m_tunnel = std::make_unique<TSSHConnection>();
    // The form belongs to the windows; a command-line build has none registered.
    if (TRttiUtil::IsRegistered(GetDBClassName(kindName, QStringLiteral("LogonForm"))))
        GetLogonForm();
    m_option = TDBObjectFactory::NewDBLogonOption(kindName);
    // A form made above was given a null LogonOption, because the option did not exist yet; it is
    // filled in here. A form created later gets it from GetLogonForm.
    if (m_form)
        m_form->LogonOption = m_option.get();
    m_option->BeforeConnect(*m_connection);
}

TDBLogon::~TDBLogon()
{
    // The form goes first because it holds plain pointers to the option, the tunnel and the
    // connection. The connection is released last, after the provider.
    m_form.reset();
    m_option.reset();
    if (m_tunnel)
        m_tunnel->Disconnect();
    m_tunnel.reset();
    m_provider.reset();
    m_connection.reset();
}

TDBLogonForm* TDBLogon::GetLogonForm()
{
    if (!m_form) {
        m_form.reset(TDBObjectFactory::NewLogonForm(m_kindName));
        m_form->Tunnel = m_tunnel.get();
        m_form->LogonOption = m_option.get();
    }
    return m_form.get();
}

void TDBLogon::CloseOpenTunnel()
{
    if (m_tunnel->IsConnected()) {
        // The session may run through the tunnel, so it is ended before the tunnel under it.
        // Without an open tunnel nothing happens here, and a direct session stays as it is.
        m_connection->Disconnect();
        m_tunnel->Disconnect();
    }
}

bool TDBLogon::LogonByIni(const QString& fileName, const QString& section)
{
    try {
        // Read before anything is closed: a section that cannot be read raises while the earlier
        // session and tunnel are still untouched.
        m_option->LoadFromIni(fileName, section);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not read the logon section [%1] of %2: %3").arg(section, fileName, e.message()));
    }
    // A tunnel of an earlier logon is not left standing beside the new one.
    CloseOpenTunnel();
    m_option->WriteTo(*m_connection, *m_tunnel);
    if (m_option->UseSSH) {
        try {
            m_tunnel->DestPort = m_connection->Port;
            m_tunnel->Connect();
            m_connection->Server = QStringLiteral("127.0.0.1");
            m_connection->Port = m_tunnel->LocalPort;
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Can not via ini login database ") + m_connection->Database +
                            QStringLiteral(". At SSH connect: ") + e.message());
        }
    }
    try {
        m_connection->Connect();
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not via ini login database ") + m_connection->Database +
                        QStringLiteral(". ") + e.message());
    }
    // Taken before the hook runs, so the result tells the state right after Connect, whatever
    // AfterConnect does to the session.
    const bool connected = m_connection->Connected();
    m_option->AfterConnect(*m_connection);
    return connected;
}

bool TDBLogon::LogonByParams(const QStringList& params)
{
    // Here the old tunnel closes before the pairs are parsed, so bad parameters also end a session
    // that ran through one. WriteTo still fills the tunnel's settings, but the tunnel is not
    // connected.
    CloseOpenTunnel();
    try {
        m_option->LoadFromParams(params);
        m_option->WriteTo(*m_connection, *m_tunnel);
        m_connection->Connect();
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not via cmd login database ") + m_connection->Database +
                        QStringLiteral(". ") + e.message());
    }
    const bool connected = m_connection->Connected();
    m_option->AfterConnect(*m_connection);
    return connected;
}

bool TDBLogon::ShowLogonForm()
{
    TDBLogonForm* form = GetLogonForm();
    // A window's session outlives a server restart: the next statement opens it again.
    m_connection->ReopenIfLost = true;
    // SetConnection also runs InitForm, so the form is filled from the connection before it is
    // shown.
    form->SetConnection(m_connection.get());
    form->SetFormUseMode(fumSingleLogon);
    form->ShowModal();
    const bool connected = m_connection->Connected();
    // The session's settings are checked (and its encoding set) as on the other roads, but as
    // work the window does not wait for; the check is advisory, so a Cancel only skips it.
    if (connected) {
        // Only EAbort is swallowed, and the result stays true after a Cancel; another exception
        // from the check leaves this method.
        try {
            TServerWork::Run(*m_connection, QStringLiteral("Reading the settings of the new session"),
                             [this] { m_option->AfterConnect(*m_connection); });
        } catch (const EAbort&) {
        }
    }
    return connected;
}

void TDBLogon::Logoff()
{
    m_connection->Disconnect();
    m_tunnel->Disconnect();
}

bool TDBLogon::IsConnected() const
{
    return m_connection->Connected();
}

bool TDBLogon::CheckConnection()
{
    QString testSql;
    {
        std::unique_ptr<TDBHelper> helper = TDBObjectFactory::NewDBHelper(m_connection->ProviderName);
        testSql = helper->GetTestSql();
    }
    bool good = false;
    // A kind with an empty test statement is judged by the connection's own Connected state,
    // without a round trip to the server.
    if (!testSql.isEmpty()) {
        try {
            TServerWork::Run(*m_connection, QStringLiteral("Checking the connection to the server"), [&] {
                TUniQuery query(m_connection.get());
                query.SetSQL(testSql);
                query.Open();
            });
            good = true;
        } catch (const EAbort&) {
            throw;  // the user's Cancel: the session is not opened again
        } catch (const Exception&) {
            good = false;
        }
    } else {
        good = m_connection->Connected();
    }
    if (good)
        return true;
    try {
        m_connection->Connect();
    } catch (const Exception& e) {
        if (m_showMessage)
            m_showMessage(e.message());
        else
            TLog::Global()->Log(llError, e.message());
    }
    return m_connection->Connected();
}

QString TDBLogon::GetEntryName() const
{
    return m_option->GetEntryName(*m_connection);
}
