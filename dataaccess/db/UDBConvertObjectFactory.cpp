/*
 * Chooses the reader, writer and date-format parser classes by database kind. The kind is worked
 * out anew from the connection's provider name at each call, so a new connection affects only the
 * objects made after it.
 */
#include "dataaccess/db/UDBConvertObjectFactory.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBReadSettings.h"
#include "dataaccess/db/UDBReader.h"
#include "dataaccess/db/UDBUtil.h"
#include "dataaccess/db/UUniDBReader.h"
#include "dataaccess/db/UDBWriter.h"
#include "dataaccess/db/UUniDBWriter.h"
#include "foundation/UDateFormatParser.h"
#include "platform/UniConnection.h"

QString TDBConvertObjectFactory::GetDBKind() const
{
    // The leading :: is needed: without it the name would find this method, which takes no
    // argument, and not the free function.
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

std::unique_ptr<TUniDBWriter> TDBConvertObjectFactory::NewDataWriter() const
{
    const QString kind = GetDBKind();
    std::unique_ptr<TUniDBWriter> writer;
    // The look-up yields the base writer type, so ownership passes through TObject to the checked
    // cast, which gives back a TUniDBWriter.
    if (kind == QLatin1String("Oracle") || kind == QLatin1String("MsSql") || kind == QLatin1String("Mysql"))
        writer = TRttiUtil::CastTo<TUniDBWriter>(
            std::unique_ptr<TObject>(TDBObjectFactory::NewByRole<TDBWriter>(kind, QStringLiteral("Writer"))));
    else
        writer = std::make_unique<TUniDBWriter>();
    // Without a connection the writer is still returned, and the caller must give it one.
    if (m_connection)
        writer->SetConnection(m_connection);
    return writer;
}

std::unique_ptr<TUniDBReader> TDBConvertObjectFactory::NewDataReader() const
{
    std::unique_ptr<TUniDBReader> reader;
    if (GetDBKind() == QLatin1String("DB2"))
        reader = TRttiUtil::CastTo<TUniDBReader>(
            std::unique_ptr<TObject>(TDBObjectFactory::NewByRole<TDBReader>(QStringLiteral("DB2"), QStringLiteral("Reader"))));
    else
        reader = std::make_unique<TUniDBReader>();
    if (m_connection)
        reader->SetConnection(m_connection);
    // Set on both kinds of reader, with or without a connection.
    reader->SetFetchRows(ReaderFetchRows());
    return reader;
}
