#include "dataaccess/db/UDBConvertObjectFactory.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBReadSettings.h"
#include "dataaccess/db/UDBUtil.h"
#include "foundation/UDateFormatParser.h"
#include "platform/UniConnection.h"

QString TDBConvertObjectFactory::GetDBKind() const
{
    return ::GetDBKind(m_connection ? m_connection->ProviderName : QString());
}

int TDBConvertObjectFactory::ReaderFetchRows()
{
    return TDBReadSettings::ClampedReadBuffer();
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::NewDateFormatParser(const QString& kind)
{
    return TDBObjectFactory::NewByRole<TDateFormatParser>(kind, QStringLiteral("DateFormatParser"));
}
