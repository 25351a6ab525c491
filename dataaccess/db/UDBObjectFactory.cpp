/*
 * Builds the objects that serve one database kind. The role-based creators turn kind and role into
 * a class name and have the registered class instantiated; the executor, the connection and the
 * logon object are created directly. An instance ties dictionary and executor to the connection of
 * its logon object.
 */
#include "dataaccess/db/UDBObjectFactory.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UTableCreator.h"
#include "dataaccess/db/UUniSqlExecutor.h"
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/logon/UDBLogonForm.h"
#include "dataaccess/logon/UDBLogonOption.h"
#include "platform/UniConnection.h"

TDBObjectFactory::TDBObjectFactory(const QString& kind) : m_dbName(kind)
{
    // The logon object must come first, because GetConnection reads the connection from it.
    m_logon = NewDBLogon(kind);
    m_dictionary = NewDBDictionary(GetConnection());
    m_executor = NewSqlExecutor(GetConnection());
}

TDBObjectFactory::~TDBObjectFactory()
{
    // Users of the connection go before the logon object that owns it.
    m_executor.reset();
    m_dictionary.reset();
    m_logon.reset();
}

TUniConnection* TDBObjectFactory::GetConnection() const
{
    return m_logon->GetConnection();
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::NewDBDictionary(TUniConnection* connection)
{
    // The class is chosen by the connection's provider name, so ProviderName must be set before
    // this call.
    auto dictionary = NewByRole<TDBDictionary>(connection->ProviderName, QStringLiteral("DBDictionary"));
    dictionary->SetConnection(connection);
    return dictionary;
}

std::unique_ptr<TUniSqlExecutor> TDBObjectFactory::NewSqlExecutor(TUniConnection* connection)
{
    auto executor = std::make_unique<TUniSqlExecutor>();
    executor->SetConnection(connection);
    return executor;
}

std::unique_ptr<TUniConnection> TDBObjectFactory::NewConnection(const QString& kind)
{
    auto connection = std::make_unique<TUniConnection>();
    // Keeps the connection from showing its own login dialog when it opens.
    connection->LoginPrompt = false;
    // The name is reduced to its kind first, then mapped to the provider.
    connection->ProviderName = GetProviderNameOfKind(GetDBKind(kind));
    return connection;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::NewDBHelper(const QString& kindOrProvider)
{
    return NewByRole<TDBHelper>(kindOrProvider, QStringLiteral("DBHelper"));
}

std::unique_ptr<TTableCreator> TDBObjectFactory::NewTableCreator(const QString& kind)
{
    return NewByRole<TTableCreator>(kind, QStringLiteral("TableCreator"));
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::NewDBLogonOption(const QString& kind)
{
    return NewByRole<TDBLogonOption>(kind, QStringLiteral("DBLogonOption"));
}

TDBLogonForm* TDBObjectFactory::NewLogonForm(const QString& kind)
{
    return NewComponentByRole<TDBLogonForm>(kind, QStringLiteral("LogonForm"));
}

std::unique_ptr<TDBLogon> TDBObjectFactory::NewDBLogon(const QString& kind)
{
    return std::make_unique<TDBLogon>(kind);
}
