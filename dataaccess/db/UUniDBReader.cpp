/*
 * Runs a source statement and walks its rows one at a time. Open builds a new query, lets the
 * script fill it, counts the rows through a second query and sets Index to 1; Next then moves the
 * query and Index together, and the value getters read the current row through FieldText.
 * SetConnection has to come before Open, because the new query and the count both use the stored
 * connection. Each Open destroys the previous query, so references to it or its fields must not be
 * kept.
 */
#include "dataaccess/db/UUniDBReader.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBUtil.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "platform/UniSavepoint.h"

#include <QFile>

#include <optional>

TUniDBReader::TUniDBReader() : Query(std::make_unique<TUniQuery>()), Script(std::make_unique<TUniScript>())
{
    Query->UniDirectional = true;
    Query->FetchRows = m_fetchRows;
    Script->DataSet = Query.get();
    // The handler only logs: it leaves the error action as the script set it.
    Script->OnError = [](const QString& statement, const EUniError& error, TErrorAction&) {
        // The statement on a line, the server's message below it.
        TLog::Global()->LogLines(llDebug, {QStringLiteral("Script Error: ") + statement, error.message()});
        TLog::GetLogger(QStringLiteral("cmdline"))->LogLines(llError, {QStringLiteral("Run sql error: ") + statement, error.message()});
    };
}

TUniDBReader::~TUniDBReader() = default;

void TUniDBReader::SetConnection(TUniConnection* connection)
{
    m_connection = connection;
    Query->SetConnection(connection);
    Query->SpecificOptions.SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
    Script->Connection = connection;
    DBHelper = TDBObjectFactory::NewDBHelper(connection ? connection->ProviderName : QString());
}

void TUniDBReader::SetFetchRows(int count)
{
    // Kept in the member as well, because Open replaces the query and RecreateQuery copies the
    // batch size from here.
    m_fetchRows = count;
    Query->FetchRows = count;
}

void TUniDBReader::RecreateQuery()
{
    auto q = std::make_unique<TUniQuery>(m_connection);
    q->FetchRows = m_fetchRows;
    q->QueryRecCount = Query->QueryRecCount;
    q->SpecificOptions.SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
    Query = std::move(q);
    // The script holds a plain pointer to the query just destroyed, so it must be pointed at the
    // new one before it runs.
    Script->DataSet = Query.get();
}

void TUniDBReader::Open()
{
    TLog::Global()->Debug(QStringLiteral("TUniDBReader.Open"));
    TLog::Global()->Debug(Sql);
    Query->Close();
    RecreateQuery();
    // A plain text search in any letter case: "DECLARE c CURSOR" turns forward-only reading off.
    // It follows RecreateQuery, which does not carry this setting over.
    Query->UniDirectional = !Sql.toLower().contains(QLatin1String("declare "));
    Script->Connection = m_connection;
    Script->SetSQL(Sql);
    Script->Execute();
    // Names already present are kept; Close empties them, so the next opening takes them from the
    // query again.
    if (ColumnNames.isEmpty())
        ColumnNames = Query->FieldNames();
    CalcRecordCount();
    Index = 1;
}

void TUniDBReader::OpenFirst(int count)
{
    // A reader of this kind runs its statement whole, ignoring count; the others skip the script
    // and the row count.
    if (Kind == QLatin1String("Query")) {
        Open();
        return;
    }
    // Only this preview is limited; the reader's statement stays as it is, so a later Open
    // reads every row.
    const QString limited = DBHelper ? DBHelper->GetLimitSql(Sql, count) : Sql;
    TLog::Global()->Debug(QStringLiteral("TUniDBReader.OpenFirst"));
    TLog::Global()->Debug(limited);
    Query->Close();
    Query->UniDirectional = true;
    Query->SetSQL(limited);
    Query->Open();
    if (ColumnNames.isEmpty())
        ColumnNames = Query->FieldNames();
}

void TUniDBReader::CalcRecordCount()
{
    // The count runs as a statement of its own: the open rows may be read through a cursor
    // inside a transaction, which a failing count must not break.
    CountRecords();
}

void TUniDBReader::CountRecords()
{
    // The statement becomes a subquery, so text that is valid alone can fail here: "select 1;"
    // puts a semicolon inside the parentheses. The handler below then sets TotalRows to -1,
    // meaning unknown, and reading goes on.
    const QString sql = QStringLiteral("select count(1) from (") + Sql + QStringLiteral(") a");
    try {
        // Inside a transaction a failing count is undone alone.
        std::optional<TUniSavepoint> point;
        if (m_connection && m_connection->InTransaction())
            point.emplace(*m_connection, "morvane_count");
        TUniQuery q(m_connection);
        q.SetSQL(sql);
        q.Open();
        TotalRows = q.FieldCount() > 0 && !q.Eof() ? int(q.Fields(0).AsLargeInt()) : 0;
        q.Close();
        if (point)
            point->Release();
    } catch (const Exception& e) {
        TLog::Global()->LogLines(llDebug, {QStringLiteral("count query error: ") + sql, e.message()});
        TotalRows = -1;
    }
}

void TUniDBReader::GotoIndex(int index)
{
    TLog::Global()->Debug(QStringLiteral("TUniDBReader.GotoIndex, param index: ") + QString::number(index) +
                          QStringLiteral(", self index: ") + QString::number(Index) + QStringLiteral(", RecNo: ") +
                          QString::number(Query ? Query->RecNo() : 0));
    if (index == 1 && Index != 1) {
        if (!Query)
            throw Exception(QStringLiteral("Query is nil"));
        if (!Query->Active())
            throw Exception(QStringLiteral("Query is not active"));
        if (Query->Eof())
            throw Exception(QStringLiteral("Query is end"));
    }
    // From row 1, a target of 4 takes three steps. A target at or before the current row moves
    // nothing, and running out of rows ends the loop early without an error.
    while (Index < index && HasNext())
        Next();
}

bool TUniDBReader::HasNext()
{
    return Query->Active() && !Query->Eof();
}

void TUniDBReader::Next()
{
    ++Index;
    Query->Next();
}

QString TUniDBReader::GetColumnName(int column)
{
    return Query->Fields(column).Name();
}

QString TUniDBReader::FieldText(int column, bool unload)
{
    TUniField& f = Query->Fields(column);
    const TFieldType type = f.DataType();
    if (type == ftBytes || type == ftVarBytes) {
        const QByteArray bytes = f.AsBytes();
        // Two hex digits per byte, so the bytes 10 and 255 give "0AFF".
        return QString::fromLatin1(bytes.toHex().toUpper());
    }
    if (IsDateTimeFieldType(type) && ReadDatesAsIsoText)
        return FieldValueToText(f);
    if (!IsLobFieldType(type) || !unload)
        return f.AsString();
    if (!IsBinaryLobFieldType(type) || !LobOptions || !LobOptions->UnloadToSeparateFile())
        return f.AsString();
    // The row number and field name both go into the path, keeping values of different columns
    // apart; the folders must exist before the file is opened, since QFile does not create them.
    const QString path = LobOptions->GetFilePath(Index) + u'.' + f.Name() + QStringLiteral(".blob");
    LobOptions->ForceFolders(Index);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(f.AsBytes()) < 0)
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
    return path;
}

QString TUniDBReader::GetValue(int column)
{
    return FieldText(column, false);
}

QString TUniDBReader::FilteredValue(int column)
{
    return FieldText(column, true);
}

void TUniDBReader::Close()
{
    ColumnNames.clear();
    Query->Close();
    TotalRows = 0;
}
