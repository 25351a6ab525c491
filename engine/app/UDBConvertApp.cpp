/*
 * Connects a converter application to its source and destination databases. CreateDBFactories
 * turns the short names into kinds, builds the factories and publishes plain pointers to them;
 * FreeDBFactories withdraws these before the objects go. When both sides are the same database,
 * one factory and one connection serve both. The command-line run and the information texts work
 * on these same objects.
 */
#include "engine/app/UDBConvertApp.h"

#include "dataaccess/db/UDBConvertObjectFactory.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBUtil.h"
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/logon/USSHConnection.h"
#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "engine/cmdline/UDBConvertCmdLineProcessor.h"
#include "engine/options/UFileSourceOptions.h"
#include "engine/options/UTableDestOptions.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "foundation/URttiUtil.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"

namespace {
// Borrowed copies of the application's pointers for the static getters; the unique_ptr members own
// the objects.
TDBObjectFactory* g_sourceDB = nullptr;
TDBObjectFactory* g_destDB = nullptr;
TDBConvertObjectFactory* g_sourceConvert = nullptr;
TDBConvertObjectFactory* g_destConvert = nullptr;
}  // namespace

TDBConvertApp::TDBConvertApp(const QString& executablePath) : TConvertApp(executablePath) {}

TDBConvertApp::~TDBConvertApp()
{
    // Must happen in this destructor: by the time the base destructor runs, the members and this
    // override are gone.
    FreeDBFactories();
}

void TDBConvertApp::InitSourceDBType(const QString& shortName)
{
    m_sourceKind = GetKindOfShortName(shortName);
}

void TDBConvertApp::InitDestDBType(const QString& shortName)
{
    m_destKind = GetKindOfShortName(shortName);
}

void TDBConvertApp::CreateDBFactories()
{
    // Both kinds are set before IsSameDB is asked and before any factory is built.
    InitSourceDBType(SourceDBShortName());
    InitDestDBType(DestDBShortName());
    if (!m_sourceKind.isEmpty())
        m_sourceDB = std::make_unique<TDBObjectFactory>(m_sourceKind);
    // For the same database no second factory is made, and DestDBFactory then returns the
    // source's. An empty kind leaves its side without a factory.
    if (!IsSameDB() && !m_destKind.isEmpty())
        m_destDB = std::make_unique<TDBObjectFactory>(m_destKind);
    m_sourceConvert = std::make_unique<TDBConvertObjectFactory>();
    m_destConvert = std::make_unique<TDBConvertObjectFactory>();
    if (m_sourceDB)
        m_sourceConvert->SetConnection(m_sourceDB->GetConnection());
    // Asked through DestDBFactory, so with a shared database both convert factories get the same
    // connection.
    if (TDBObjectFactory* dest = DestDBFactory())
        m_destConvert->SetConnection(dest->GetConnection());
    g_sourceDB = m_sourceDB.get();
    g_destDB = DestDBFactory();
    g_sourceConvert = m_sourceConvert.get();
    g_destConvert = m_destConvert.get();
    TTableDestOptions::DestDBObjectFactory() = g_destDB;
}

void TDBConvertApp::FreeDBFactories()
{
    // Compared while g_destDB still holds its value; a pointer that someone else has put there
    // since is left in place.
    if (TTableDestOptions::DestDBObjectFactory() == g_destDB)
        TTableDestOptions::DestDBObjectFactory() = nullptr;
    g_sourceDB = g_destDB = nullptr;
    g_sourceConvert = g_destConvert = nullptr;
    // The convert factories hold connections that belong to the database factories, so they go
    // first. A repeated call finds only null pointers and does nothing more.
    m_sourceConvert.reset();
    m_destConvert.reset();
    m_destDB.reset();
    m_sourceDB.reset();
}

TDBObjectFactory* TDBConvertApp::DestDBFactory() const
{
    return IsSameDB() ? m_sourceDB.get() : m_destDB.get();
}

bool TDBConvertApp::RunCommandLine()
{
    // A workbook given by URL is fetched afresh before a command-line run reads it.
    TFileSourceOptions::DownloadUrlSources() = true;
    // The processor lives only for this run and borrows the factories. If Run raises, the exit
    // code is not copied here and TApp::Run sets 2 instead.
    TDBConvertCmdLineProcessor processor;
    processor.SetArguments(Arguments());
    processor.SetSourceDBFactory(SourceDBFactory());
    processor.SetDestDBFactory(DestDBFactory());
    processor.SetSourceConvertFactory(m_sourceConvert.get());
    processor.SetDestConvertFactory(m_destConvert.get());
    processor.SetSessionFactory(SessionObjectFactory());
    const bool result = processor.Run();
    SetExitCode(processor.ExitCode());
    return result;
}

// Gives an empty text unless the factory has an open connection, so callers need no check of their
// own.
QString TDBConvertApp::DBInfo(TDBObjectFactory* factory)
{
    if (!factory || !factory->GetConnection() || !factory->GetConnection()->Connected())
        return QString();
    const TUniConnection* c = factory->GetConnection();
    QStringList lines = {QStringLiteral("DB Type: ") + factory->GetDBName(), QStringLiteral("Version: ") + c->ServerVersion()};
    // Where the session goes: through a tunnel the connection ends on its local port, so the
    // server and port are the ones the logon was given.
    const TDBLogon* logon = factory->GetDBLogon();
    const TSSHConnection* tunnel = logon ? logon->GetTunnel() : nullptr;
    const auto* option = logon ? dynamic_cast<const TPostgresDBLogonOption*>(logon->GetLogonOption()) : nullptr;
    // All three are needed for the tunnel form: a tunnel, its being connected, and a PostgreSQL
    // option to take the server from. Otherwise the connection's own values are shown.
    if (tunnel && tunnel->IsConnected() && option) {
        lines << QStringLiteral("Host: ") + option->Server << QStringLiteral("Port: ") + QString::number(option->PortNumber())
              << QStringLiteral("SSH Tunnel: %1@%2:%3").arg(tunnel->UserName, tunnel->HostName).arg(tunnel->Port);
    } else {
        // Unset values are shown as defaults: an empty server as localhost, and a port of 0 or
        // less as 5432.
        lines << QStringLiteral("Host: ") + (c->Server.isEmpty() ? QStringLiteral("localhost") : c->Server)
              << QStringLiteral("Port: ") + QString::number(c->Port > 0 ? c->Port : 5432);
    }
    lines << QStringLiteral("Database: ") + c->EffectiveDatabase() << QStringLiteral("User: ") + c->Username
          << QStringLiteral("Server Encoding: ") + c->ServerEncoding();
    return lines.join(QStringLiteral("\r\n"));
}

QString TDBConvertApp::SourceDBInfo() const
{
    return DBInfo(m_sourceDB.get());
}

QString TDBConvertApp::DestDBInfo() const
{
    return DBInfo(DestDBFactory());
}

// Adds a version line for each side that is connected. With one shared database both lines appear
// and show the same version.
QString TDBConvertApp::GetSystemInfo() const
{
    QString text = TConvertApp::GetSystemInfo();
    auto add = [&text](TDBObjectFactory* f, const char* label) {
        if (f && f->GetConnection() && f->GetConnection()->Connected())
            text += QStringLiteral("\r\n") + QLatin1String(label) + f->GetConnection()->ServerVersion();
    };
    add(m_sourceDB.get(), "Source DB Version: ");
    add(DestDBFactory(), "Dest DB Version: ");
    return text;
}

// Null when the source has no factory, as with an empty kind; callers must allow for that.
TDBLogonOption* TDBConvertApp::SourceLogonOption() const
{
    return m_sourceDB ? m_sourceDB->GetDBLogon()->GetLogonOption() : nullptr;
}

TDBLogonOption* TDBConvertApp::DestLogonOption() const
{
    TDBObjectFactory* dest = DestDBFactory();
    return dest ? dest->GetDBLogon()->GetLogonOption() : nullptr;
}

TDBObjectFactory* TDBConvertApp::GlobalSourceDBFactory() { return g_sourceDB; }
TDBObjectFactory* TDBConvertApp::GlobalDestDBFactory() { return g_destDB; }
TDBConvertObjectFactory* TDBConvertApp::GlobalSourceConvertFactory() { return g_sourceConvert; }
TDBConvertObjectFactory* TDBConvertApp::GlobalDestConvertFactory() { return g_destConvert; }

TDBConvertApp* DBConvertApp()
{
    if (!TApp::Exists())
        throw Exception(QStringLiteral("TDBConvertApp not create."));
    // The existence check above gives the error this class's name; the cast then narrows the
    // single instance to the database converter.
    return TRttiUtil::CastTo<TDBConvertApp>(TApp::Instance());
}
