#pragma once
// The conversion objects of one connection: the database kind of the connection, its row
// reader and writer, the fetch size of its readers, and by kind the date-format parser.
#include "platform/Object.h"

#include <QString>

#include <memory>

class TDateFormatParser;
class TUniConnection;
class TUniDBReader;
class TUniDBWriter;

class TDBConvertObjectFactory : public TObject {
    MORVANE_OBJECT(TDBConvertObjectFactory)
public:
    TDBConvertObjectFactory() = default;

    void SetConnection(TUniConnection* connection) { m_connection = connection; }
    TUniConnection* Connection() const { return m_connection; }
    // GetDBKind of the connection's provider name.
    QString GetDBKind() const;
    // Rows per fetch for a new reader: the "ReadBuffer" setting when it lies from 1 to
    // 65535, else 50.
    static int ReaderFetchRows();
    // The row writer of the connection, given the connection; the caller owns it. The kinds
    // "Oracle", "MsSql" and "Mysql" take the class of role "Writer" by name (it must be a
    // TUniDBWriter, else EInvalidCast); any other kind a TUniDBWriter without a look-up.
    std::unique_ptr<TUniDBWriter> NewDataWriter() const;
    // The row reader of the connection, given the connection and ReaderFetchRows() rows per
    // fetch; the caller owns it. The kind "DB2" takes the class of role "Reader" by name (it
    // must be a TUniDBReader, else EInvalidCast); any other kind a TUniDBReader.
    std::unique_ptr<TUniDBReader> NewDataReader() const;
    // The date-format parser of a kind (role "DateFormatParser"); the caller owns it.
    static std::unique_ptr<TDateFormatParser> NewDateFormatParser(const QString& kind);

private:
    TUniConnection* m_connection = nullptr;
};
