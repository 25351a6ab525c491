#include "dataaccess/db/UDBObjectFactory.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UTableCreator.h"
#include "dataaccess/db/UUniSqlExecutor.h"
#include "platform/UniConnection.h"

TDBObjectFactory::TDBObjectFactory(const QString& kind) : m_dbName(kind)
{
    m_connection = NewConnection(kind);
    m_dictionary = NewDBDictionary(m_connection.get());
    m_executor = NewSqlExecutor(m_connection.get());
}

TDBObjectFactory::~TDBObjectFactory()
{
    m_executor.reset();
    m_dictionary.reset();
    m_connection.reset();
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::NewDBDictionary(TUniConnection* connection)
{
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
    connection->LoginPrompt = false;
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
