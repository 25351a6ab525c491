/*
 * Runs SQL with named parameters and gives access to the rows by position and field. SetSQL turns
 * the names into positions and makes the TUniParam objects, whose bytes ParamArrays lays out for
 * libpq. Open either reads the result whole through Execute or declares a server cursor in a
 * transaction of its own and fetches batch by batch as Next needs rows. Each batch owns one libpq
 * result, and TUniRowSet numbers the rows across batches. Fields hold no values: they read the
 * query's current row, so what they return changes with Next, and pointers to values last only as
 * long as their batch.
 */
#include "platform/UniQuery.h"

#include "platform/Exceptions.h"
#include "platform/SqlLexer.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>

// ---- TUniParam ---------------------------------------------------------------------------

namespace {

// The bytes into the buffer; its memory is reused when no one else holds it (a value is set
// once per row, and rows are many).
void PutBytes(QByteArray& out, const char* data, qsizetype size)
{
    // Resizing a shared buffer would first copy its old bytes, only for them to be overwritten, so
    // a new one is made instead.
    if (!out.isDetached()) {
        out = QByteArray(data, size);
        return;
    }
    out.resize(size);
    if (size)
        std::memcpy(out.data(), data, size_t(size));
}

void PutUtf8(QByteArray& out, const QString& value)
{
    const qsizetype n = value.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(value.utf16());
    qsizetype i = 0;
    // Below 0x80 a UTF-16 unit and its UTF-8 byte have the same value, so pure ASCII such as "AB1"
    // is copied unit by unit into the existing buffer. One other character, such as "é" with its
    // two bytes, sends the whole text through toUtf8.
    while (i < n && s[i] < 0x80)
        ++i;
    if (i < n || !out.isDetached()) {
        out = value.toUtf8();
        return;
    }
    out.resize(n);
    char* d = out.data();
    for (qsizetype k = 0; k < n; ++k)
        d[k] = char(s[k]);
}

}  // namespace

QString TUniParam::nulText() const
{
    return QStringLiteral("The value of parameter \"%1\" contains a NUL character, which cannot be stored.").arg(m_name);
}

void TUniParam::Clear()
{
    // An unshared buffer is emptied in place, ready for the next value; a shared one is let go,
    // and its other holder keeps the bytes.
    if (m_data.isDetached())
        m_data.resize(0);
    else
        m_data.clear();
    m_null = true;
    m_binary = false;
    m_hasNul = false;
}

void TUniParam::SetAsString(const QString& value)
{
    PutUtf8(m_data, value);
    m_null = false;
    m_binary = false;
    // Only noted here: the setter does not raise, and the fault comes up when the query checks its
    // parameters before sending.
    m_hasNul = m_data.contains('\0');
}

void TUniParam::SetAsUtf8(const char* data, qsizetype size)
{
    PutBytes(m_data, data, size);
    m_null = false;
    m_binary = false;
    m_hasNul = size > 0 && std::memchr(data, 0, size_t(size)) != nullptr;
}

void TUniParam::SetAsInteger(qint64 value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    PutBytes(m_data, buf, qsizetype(r.ptr - buf));
    m_null = false;
    m_binary = false;
    m_hasNul = false;
}

void TUniParam::SetAsFloat(double value)
{
    char buf[64];
    // std::to_chars writes the shortest text that reads back as the same double, with a point
    // whatever the locale; that is at most 24 characters.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    m_data = QByteArray(buf, int(r.ptr - buf));
    m_null = false;
    m_binary = false;
    m_hasNul = false;
}

void TUniParam::SetAsBoolean(bool value)
{
    m_data = value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    m_null = false;
    m_binary = false;
    m_hasNul = false;
}

void TUniParam::SetAsBytes(const QByteArray& value)
{
    // Shares the caller's buffer until one side changes. The Put functions above check for this,
    // so a later value does not write into the caller's bytes.
    m_data = value;
    m_null = false;
    m_binary = true;
    // Zero bytes are allowed in a binary value, which is sent with its length.
    m_hasNul = false;
}

QString TUniParam::AsString() const
{
    if (m_null)
        return QString();
    // Binary bytes become one character each through Latin-1, so no byte is lost to UTF-8
    // decoding.
    return m_binary ? QString::fromLatin1(m_data) : QString::fromUtf8(m_data);
}

// ---- TUniRowBatch, TUniRowSet --------------------------------------------------------------

TUniRowBatch::TUniRowBatch(pg_result* res) : m_res(res) {}

TUniRowBatch::~TUniRowBatch()
{
    // The batch owns its result: pointers from Value are invalid from here on.
    PQclear(m_res);
}

int TUniRowBatch::RowCount() const
{
    return PQntuples(m_res);
}

int TUniRowBatch::FieldCount() const
{
    return PQnfields(m_res);
}

TUniFieldInfo TUniRowBatch::Field(int col) const
{
    return {QString::fromUtf8(PQfname(m_res, col)), PQftype(m_res, col), PQftable(m_res, col),
            PQftablecol(m_res, col)};
}

bool TUniRowBatch::IsNull(int row, int col) const
{
    return PQgetisnull(m_res, row, col) != 0;
}

const char* TUniRowBatch::Value(int row, int col) const
{
    return PQgetvalue(m_res, row, col);
}

int TUniRowBatch::Length(int row, int col) const
{
    return PQgetlength(m_res, row, col);
}

void TUniRowSet::Clear()
{
    m_batches.clear();
    m_ends.clear();
    m_first = 0;
    m_end = 0;
}

// m_ends holds the row number just past each batch. Batches of 100, 100 and 40 rows give 100, 200
// and 240.
void TUniRowSet::Append(TUniRowBatchPtr batch)
{
    m_end += batch->RowCount();
    m_batches.push_back(std::move(batch));
    m_ends.push_back(m_end);
}

// Raises m_first and leaves m_ends as it is for the other batches, so the remaining rows keep
// their numbers.
void TUniRowSet::DropFirst()
{
    if (m_batches.empty())
        return;
    m_first += m_batches.front()->RowCount();
    m_batches.erase(m_batches.begin());
    m_ends.erase(m_ends.begin());
}

// With ends 100, 200 and 240, row 150 finds the end 200; that batch has 100 rows and starts at
// 100, so inBatch is 50. Row 100 is the first of the same batch, as the search wants an end
// greater than the row. An empty batch repeats the previous end and is therefore never chosen.
const TUniRowBatch* TUniRowSet::locate(qint64 row, int& inBatch) const
{
    if (row < m_first || row >= m_end)
        return nullptr;
    // the first batch ending after the row
    const auto it = std::upper_bound(m_ends.begin(), m_ends.end(), row);
    if (it == m_ends.end())
        return nullptr;
    const size_t i = size_t(it - m_ends.begin());
    inBatch = int(row - (*it - m_batches[i]->RowCount()));
    return m_batches[i].get();
}

bool TUniRowSet::IsNull(qint64 row, int col) const
{
    int r = 0;
    const TUniRowBatch* b = locate(row, r);
    // A row outside the kept range, dropped or not fetched yet, reads as NULL; Value and Length
    // then give a null pointer and 0.
    return !b || b->IsNull(r, col);
}

const char* TUniRowSet::Value(qint64 row, int col) const
{
    int r = 0;
    const TUniRowBatch* b = locate(row, r);
    return b ? b->Value(r, col) : nullptr;
}

int TUniRowSet::Length(qint64 row, int col) const
{
    int r = 0;
    const TUniRowBatch* b = locate(row, r);
    return b ? b->Length(r, col) : 0;
}

// ---- TUniField ---------------------------------------------------------------------------

TUniField::TUniField(TUniQuery* owner, int index, QString name, unsigned oid, unsigned tableOid, int tableColumn)
    : m_owner(owner),
      m_index(index),
      m_name(std::move(name)),
      m_oid(oid),
      m_type(FieldTypeOfPgOid(oid)),
      m_tableOid(tableOid),
      m_tableColumn(tableColumn)
{
}

bool TUniField::IsNull() const
{
    return m_owner->ValueIsNull(m_index);
}

QString TUniField::AsString() const
{
    const char* p = m_owner->ValuePtr(m_index);
    // libpq gives an empty text for NULL, so NULL and '' both come out empty here; IsNull tells
    // them apart.
    return p ? QString::fromUtf8(p, m_owner->ValueLength(m_index)) : QString();
}

QByteArray TUniField::AsBytes() const
{
    const char* p = m_owner->ValuePtr(m_index);
    if (!p || m_owner->ValueIsNull(m_index))
        return QByteArray();
    // The server sends bytea as escaped text: \x4142 becomes the two bytes "AB". libpq allocates
    // the decoded bytes, so they are copied and then freed with PQfreemem.
    if (m_oid == pgoid::Bytea) {
        size_t len = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &len);
        if (!raw)
            return QByteArray();
        QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(len));
        PQfreemem(raw);
        return out;
    }
    return QByteArray(p, m_owner->ValueLength(m_index));
}

qint64 TUniField::AsLargeInt() const
{
    const char* p = m_owner->ValuePtr(m_index);
    if (!p || m_owner->ValueIsNull(m_index))
        return 0;
    qint64 v = 0;
    const int len = m_owner->ValueLength(m_index);
    // Parsing stops at the first character that does not fit an integer, so "12.7" gives 12. Text
    // that does not begin with an integer goes through AsFloat, which gives 0 when it is no number
    // either.
    const auto r = std::from_chars(p, p + len, v);
    return r.ec == std::errc() ? v : qint64(AsFloat());
}

double TUniField::AsFloat() const
{
    const char* p = m_owner->ValuePtr(m_index);
    if (!p || m_owner->ValueIsNull(m_index))
        return 0;
    double v = 0;
    const int len = m_owner->ValueLength(m_index);
    const auto r = std::from_chars(p, p + len, v);
    return r.ec == std::errc() ? v : 0.0;
}

bool TUniField::AsBoolean() const
{
    const char* p = m_owner->ValuePtr(m_index);
    if (!p || m_owner->ValueIsNull(m_index))
        return false;
    // The server writes a true boolean as "t"; the other two forms serve text and number columns.
    // strcmp can be used because libpq ends each value with a zero byte.
    return std::strcmp(p, "t") == 0 || std::strcmp(p, "true") == 0 || std::strcmp(p, "1") == 0;
}

// ---- TUniQuery ---------------------------------------------------------------------------

namespace {
// The libpq view of a parameter list: value pointers (null = NULL), lengths, formats.
struct ParamArrays {
    // The pointers lead into the parameters' buffers, so the arrays are good only until a
    // parameter is set again. A null pointer stands for NULL, while an empty text keeps a pointer
    // and length 0. libpq uses the lengths for binary values and reads text up to its zero byte.
    explicit ParamArrays(const std::vector<std::unique_ptr<TUniParam>>& params)
    {
        const size_t n = params.size();
        values.resize(n);
        lengths.resize(n);
        formats.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const TUniParam& p = *params[i];
            values[i] = p.IsNull() ? nullptr : p.Data().constData();
            lengths[i] = int(p.Data().size());
            formats[i] = p.IsBinary() ? 1 : 0;
        }
    }
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};
}  // namespace

TUniQuery::TUniQuery(TUniConnection* connection) : m_connection(connection)
{
}

TUniQuery::~TUniQuery()
{
    // Both calls may run statements on the connection and raise; the destructor lets nothing out.
    try {
        Close();
        Unprepare();
    } catch (...) {
    }
}

void TUniQuery::SetConnection(TUniConnection* connection)
{
    if (connection == m_connection)
        return;
    // The cursor and the prepared statement belong to the old connection, so they are ended before
    // the pointer changes.
    Close();
    Unprepare();
    m_connection = connection;
}

void TUniQuery::SetSQL(const QString& sql)
{
    Close();
    Unprepare();
    m_sql = sql;
    QStringList names;
    // With ParamCheck off the text goes to the server unchanged and the query ends up without
    // parameters.
    m_serverSql = ParamCheck ? TSqlLexer::ToPositional(sql, names) : sql;
    std::vector<std::unique_ptr<TUniParam>> params;
    params.reserve(size_t(names.size()));
    for (const QString& name : names) {
        std::unique_ptr<TUniParam> kept;
        // A parameter whose name, whatever its case, is also in the new text is moved over with
        // its value; the others are destroyed with the old list. A moved entry leaves a null
        // pointer behind, hence the test of old.
        for (auto& old : m_params) {
            if (old && old->Name().compare(name, Qt::CaseInsensitive) == 0) {
                kept = std::move(old);
                break;
            }
        }
        params.push_back(kept ? std::move(kept) : std::make_unique<TUniParam>(name));
    }
    m_params = std::move(params);
}

TUniParam* TUniQuery::FindParam(const QString& name)
{
    for (auto& p : m_params)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TUniParam& TUniQuery::ParamByName(const QString& name)
{
    if (TUniParam* p = FindParam(name))
        return *p;
    throw EUniError(QStringLiteral("Parameter '%1' not found").arg(name));
}

bool TUniQuery::Prepared() const
{
    // A prepared statement lives in one server session. The generation noted by Prepare must still
    // be the connection's, or the name is treated as gone and Prepare makes a new one.
    return !m_stmtName.isEmpty() && m_connection && m_connection->Connected()
        && m_connection->Generation() == m_stmtGeneration;
}

void TUniQuery::Prepare()
{
    if (Prepared())
        return;
    if (!m_connection)
        throw EUniError(QStringLiteral("Connection is not defined."));
    m_connection->CheckConnected();
    const QString name = m_connection->NextStatementName();
    const QByteArray text = m_serverSql.toUtf8();
    PGresult* res = m_connection->RunPrepare(name.toUtf8(), text, int(m_params.size()));
    m_connection->CheckResult(res);
    PQclear(res);
    // Noted only after the check passed, so a refused statement leaves the query unprepared.
    m_stmtName = name;
    m_stmtGeneration = m_connection->Generation();
}

void TUniQuery::Unprepare()
{
    // A statement of another generation is not deallocated, only its name is forgotten. The result
    // of DEALLOCATE is freed without a check.
    if (Prepared()) {
        PQclear(m_connection->Run("DEALLOCATE \"" + m_stmtName.toUtf8() + '"', TUniConnection::TStatement::Ending));
    }
    m_stmtName.clear();
}

QString TUniQuery::NulFault() const
{
    for (const auto& p : m_params) {
        if (QString fault = p->NulFault(); !fault.isEmpty())
            return fault;
    }
    return QString();
}

void TUniQuery::checkParams() const
{
    if (QString fault = NulFault(); !fault.isEmpty())
        throw EUniError(fault);
}

// Open takes the length of this text off error positions, so the statement must follow it
// directly.
QByteArray TUniQuery::cursorPrefix() const
{
    return "DECLARE \"" + m_cursorName.toUtf8() + "\" NO SCROLL CURSOR FOR ";
}

// Returns the result unchecked, and the caller must free it or pass it on. The parameters are
// checked before anything is sent. A cursor's declaration is a statement text of its own, so it
// does not use the prepared statement.
pg_result* TUniQuery::run(bool forCursor)
{
    if (!m_connection)
        throw EUniError(QStringLiteral("Connection is not defined."));
    m_connection->CheckConnected();
    checkParams();
    const int n = int(m_params.size());
    ParamArrays a(m_params);
    auto& values = a.values;
    auto& lengths = a.lengths;
    auto& formats = a.formats;
    if (forCursor) {
        const QByteArray text = cursorPrefix() + m_serverSql.toUtf8();
        return m_connection->RunParams(text, n, values.data(), lengths.data(), formats.data());
    }
    if (Prepared())
        return m_connection->RunPrepared(m_stmtName.toUtf8(), n, values.data(), lengths.data(), formats.data());
    return m_connection->RunParams(m_serverSql.toUtf8(), n, values.data(), lengths.data(), formats.data());
}

void TUniQuery::clearResults()
{
    m_rows.Clear();
    m_fields.clear();
    m_curBatch = 0;
    m_curRow = 0;
    // True while nothing is open, which keeps fetchBatch, FetchMore and Next from asking the
    // server for rows.
    m_allFetched = true;
    // -1 means that RecordCount has not asked the server yet.
    m_serverCount = -1;
    m_active = false;
}

void TUniQuery::finishCursor()
{
    if (m_cursorName.isEmpty())
        return;
    const QString cursor = m_cursorName;
    // The name and the flag are cleared before statements run, so if one of them raises, a later
    // Close does not try to end the same cursor again.
    m_cursorName.clear();
    const bool own = m_ownTransaction;
    m_ownTransaction = false;
    if (!m_connection || !m_connection->Connected())
        return;
    using TStatement = TUniConnection::TStatement;
    PQclear(m_connection->Run("CLOSE \"" + cursor.toUtf8() + '"', TStatement::Ending));
    // Ends the transaction that Open began for the cursor.
    if (own)
        PQclear(m_connection->Run("COMMIT", TStatement::Ending));
}

void TUniQuery::Close()
{
    finishCursor();
    clearResults();
}

// A cursor needs FetchAll set to false explicitly, a positive FetchRows, an open connection with
// no transaction running, and a statement that begins like a query. The first keyword cannot tell
// a data-changing WITH from a reading one; Open sorts that out from the server's answer.
bool TUniQuery::useCursor() const
{
    if (SpecificOptions.Value(QStringLiteral("FetchAll")).compare(QLatin1String("false"), Qt::CaseInsensitive) != 0)
        return false;
    if (FetchRows <= 0 || !m_connection || !m_connection->Connected() || m_connection->InTransaction())
        return false;
    const QString kw = TSqlLexer::FirstKeyword(m_sql);
    return kw == QLatin1String("select") || kw == QLatin1String("with") || kw == QLatin1String("values")
        || kw == QLatin1String("table");
}

void TUniQuery::buildFields(const TUniRowBatch& batch)
{
    m_fields.clear();
    const int nf = batch.FieldCount();
    m_fields.reserve(size_t(nf));
    for (int i = 0; i < nf; ++i) {
        TUniFieldInfo f = batch.Field(i);
        // A field keeps its column number and this query, not a value. Rebuilding the list
        // destroys the old fields, so pointers to them do not outlast a new Open or Execute.
        m_fields.push_back(std::make_unique<TUniField>(this, i, std::move(f.Name), f.TypeOid, f.TableOid, f.TableColumn));
    }
}

std::vector<TUniFieldInfo> TUniQuery::FieldInfos() const
{
    std::vector<TUniFieldInfo> out;
    out.reserve(m_fields.size());
    for (const auto& f : m_fields)
        out.push_back({f->Name(), f->TypeOid(), f->TableOid(), f->TableColumn()});
    return out;
}

// Takes ownership of the result: the batch frees it, and the caller must not. The whole result is
// one batch, so nothing is left to fetch.
void TUniQuery::AdoptResult(pg_result* res)
{
    Close();
    auto batch = std::make_shared<const TUniRowBatch>(res);
    buildFields(*batch);
    m_rows.Append(std::move(batch));
    m_allFetched = true;
    m_active = true;
}

void TUniQuery::Execute()
{
    Close();
    PGresult* res = run(false);
    m_connection->CheckResult(res);
    // Read before the result is freed below, as the text belongs to it. For a SELECT this is the
    // number of rows returned.
    m_rowsAffected = QByteArray(PQcmdTuples(res)).toLongLong();
    if (PQresultStatus(res) == PGRES_TUPLES_OK)
        AdoptResult(res);
    else
        PQclear(res);
}

void TUniQuery::Open()
{
    Close();
    if (useCursor()) {
        // A cursor declared without WITH HOLD exists only inside a transaction, so one is opened
        // here; finishCursor commits it when the cursor ends.
        m_connection->StartTransaction();
        m_ownTransaction = true;
        m_cursorName = m_connection->NextStatementName() + QStringLiteral("_cur");
        PGresult* res = run(true);
        if (PQresultStatus(res) == PGRES_COMMAND_OK) {
            PQclear(res);
            m_allFetched = false;
            m_active = true;
            try {
                fetchBatch();
            } catch (...) {
                // The first rows failed (an error in one of them): nothing is open.
                clearResults();
                throw;
            }
            // The columns come from the first batch, which describes them even when it has no
            // rows.
            if (m_rows.BatchCount() > 0)
                buildFields(m_rows.Batch(0));
            return;
        }
        // Not a statement a cursor can hold (a data-changing WITH: 0A000; SELECT INTO: 42601, as
        // is a slip of the user's, whose position then points into the user's own text): read
        // it whole instead. Any other failure is the statement's own (a cancel while it waited
        // for a lock, a lock time-out, a table that is not there): said as it is, and the
        // statement is not sent a second time.
        const QString state = TUniConnection::SqlState(res);
        // Kept until the ROLLBACK has run, so that the caller gets the error with the connection
        // out of the failed transaction.
        std::exception_ptr failure;
        if (PQresultStatus(res) == PGRES_FATAL_ERROR && state != QLatin1String("0A000") &&
            state != QLatin1String("42601")) {
            try {
                m_connection->CheckResult(res);  // raises, and clears the result
            } catch (EUniError& e) {
                // The server counts the position from the start of the cursor's declaration
                // (ASCII: a character a byte); the user's statement begins after it.
                const int before = int(cursorPrefix().size());
                // With a cursor name of six characters the prefix is 38 long, so position 45
                // becomes 7 in the user's text. A position not past the prefix stays as it is.
                if (e.Position > before)
                    e.Position -= before;
                failure = std::make_exception_ptr(e);
            }
        } else {
            PQclear(res);
        }
        // Cleared so that the Close inside Execute does not try to end a cursor that was never
        // made.
        m_cursorName.clear();
        m_ownTransaction = false;
        // The failed declaration aborted the transaction, and the server would refuse other
        // statements until it is rolled back.
        PQclear(m_connection->Run("ROLLBACK", TUniConnection::TStatement::Ending));
        if (failure)
            std::rethrow_exception(failure);
    }
    Execute();
}

void TUniQuery::fetchBatch()
{
    if (m_allFetched || m_cursorName.isEmpty())
        return;
    const QByteArray sql = "FETCH FORWARD " + QByteArray::number(FetchRows) + " FROM \""
                           + m_cursorName.toUtf8() + '"';
    PGresult* res = m_connection->RunParams(sql, 0, nullptr, nullptr, nullptr);
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        // Set before the error is raised, so a later Next does not fetch again from the failed
        // cursor.
        m_allFetched = true;
        // The server's error, taken before the cursor's end runs statements of its own.
        try {
            m_connection->CheckResult(res);
        } catch (const EUniError&) {
            finishCursor();
            throw;
        }
    }
    if (UniDirectional) {
        // keep only the batch being read and the new one
        while (m_rows.BatchCount() > 1 && m_curBatch > 0) {
            // The batches before the current one go. m_curBatch moves down with each, so it still
            // names the same batch: with two batches and the second current, one is dropped and
            // the index becomes 0.
            m_rows.DropFirst();
            --m_curBatch;
        }
    }
    auto batch = std::make_shared<const TUniRowBatch>(res);
    const int n = batch->RowCount();
    m_rows.Append(std::move(batch));
    // A short batch means the cursor is used up, and its transaction ends at once while the rows
    // stay in memory. With FetchRows 100, 240 rows take three fetches. 200 rows take three as
    // well, and the last batch is empty.
    if (n < FetchRows) {
        m_allFetched = true;
        finishCursor();
    }
}

// Adds a batch without moving the current row, and gives 0 when nothing is left to fetch.
int TUniQuery::FetchMore()
{
    if (m_allFetched || m_cursorName.isEmpty())
        return 0;
    const qint64 before = m_rows.RowCount();
    fetchBatch();
    return int(m_rows.RowCount() - before);
}

bool TUniQuery::ValueIsNullAt(qint64 row, int col) const
{
    return m_rows.IsNull(row, col);
}

const char* TUniQuery::ValuePtrAt(qint64 row, int col) const
{
    return m_rows.Value(row, col);
}

int TUniQuery::ValueLengthAt(qint64 row, int col) const
{
    return m_rows.Length(row, col);
}

// Gives null before a result exists and once the position is past the last row; Eof and the value
// readers rest on this.
const TUniRowBatch* TUniQuery::current() const
{
    if (m_curBatch < m_rows.BatchCount() && m_curRow < m_rows.Batch(m_curBatch).RowCount())
        return &m_rows.Batch(m_curBatch);
    return nullptr;
}

bool TUniQuery::Eof() const
{
    return current() == nullptr;
}

bool TUniQuery::IsEmpty() const
{
    return m_rows.RowCount() == 0;
}

void TUniQuery::Next()
{
    if (m_rows.BatchCount() == 0)
        return;
    // At the end the row number stays where it is, so repeated calls of Next do not run past it.
    if (current())
        ++m_curRow;
    // Goes on until the position is on a row or nothing is left. After row 100 of a batch of 100
    // it moves to the next batch, fetching it if needed; an empty last batch is entered too, has
    // no row, and so Eof becomes true.
    for (;;) {
        if (m_curRow < m_rows.Batch(m_curBatch).RowCount())
            return;
        if (m_curBatch + 1 < m_rows.BatchCount()) {
            ++m_curBatch;
            m_curRow = 0;
            continue;
        }
        if (m_allFetched)
            return;
        fetchBatch();
        // No further batch came, so the position stays at the end.
        if (m_curBatch + 1 >= m_rows.BatchCount())
            return;
    }
}

void TUniQuery::First()
{
    if (m_rows.BatchCount() == 0)
        return;
    // Batches dropped in forward-only reading cannot be fetched again, because the cursor is NO
    // SCROLL.
    if (m_rows.FirstRow() != 0)
        throw EUniError(QStringLiteral("The query reads forward only and cannot return to its first row."));
    m_curBatch = 0;
    m_curRow = 0;
    // Steps over an empty first batch, or ends at Eof when there are no rows.
    if (m_rows.Batch(0).RowCount() == 0)
        Next();
}

// Counts from 1, and 0 means no current row. With 100 rows dropped, one kept batch of 100 before
// the current one and m_curRow 4, this is 100 + 100 + 4 + 1 = 205.
qint64 TUniQuery::RecNo() const
{
    if (Eof())
        return 0;
    qint64 n = m_rows.FirstRow();
    for (size_t i = 0; i < m_curBatch; ++i)
        n += m_rows.Batch(i).RowCount();
    return n + m_curRow + 1;
}

// While rows are still to be fetched and QueryRecCount is set, the server counts them by running
// the statement as a subquery. The number is kept until the results are cleared, so that query
// runs once per opening.
qint64 TUniQuery::RecordCount()
{
    if (m_allFetched || !QueryRecCount)
        return m_rows.RowCount();
    if (m_serverCount < 0) {
        const QByteArray sql = "select count(*) from (" + m_serverSql.toUtf8() + ") morvane_count";
        const int n = int(m_params.size());
        ParamArrays a(m_params);
        auto& values = a.values;
        auto& lengths = a.lengths;
        auto& formats = a.formats;
        PGresult* res = m_connection->RunParams(sql, n, values.data(), lengths.data(), formats.data());
        m_connection->CheckResult(res);
        m_serverCount = QByteArray(PQgetvalue(res, 0, 0)).toLongLong();
        PQclear(res);
    }
    return m_serverCount;
}

// When two columns share a name, ignoring case, the first one is found; the other can be reached
// only by its position.
TUniField* TUniQuery::FindField(const QString& name)
{
    for (auto& f : m_fields)
        if (f->Name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TUniField& TUniQuery::FieldByName(const QString& name)
{
    if (TUniField* f = FindField(name))
        return *f;
    throw EUniError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList TUniQuery::FieldNames() const
{
    QStringList out;
    for (const auto& f : m_fields)
        out << f->Name();
    return out;
}

bool TUniQuery::ValueIsNull(int col) const
{
    const TUniRowBatch* b = current();
    // Without a current row a column reads as NULL, so fields can be asked after the last row
    // without touching a result.
    return !b || b->IsNull(m_curRow, col);
}

const char* TUniQuery::ValuePtr(int col) const
{
    const TUniRowBatch* b = current();
    return b ? b->Value(m_curRow, col) : nullptr;
}

int TUniQuery::ValueLength(int col) const
{
    const TUniRowBatch* b = current();
    return b ? b->Length(m_curRow, col) : 0;
}
