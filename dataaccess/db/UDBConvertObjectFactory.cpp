#include "dataaccess/db/UDBConvertObjectFactory.h"

#include "dataaccess/db/UDBReadSettings.h"
#include "dataaccess/db/UDBUtil.h"
#include "platform/UniConnection.h"

QString TDBConvertObjectFactory::GetDBKind() const
{
    return ::GetDBKind(m_connection ? m_connection->ProviderName : QString());
}

int TDBConvertObjectFactory::ReaderFetchRows()
{
    return TDBReadSettings::ClampedReadBuffer();
}
