#include "dataaccess/db/UCopyRoad.h"

#include "dataaccess/db/UInsertRoad.h"
#include "platform/UniConnection.h"
#include "platform/UniQuery.h"

namespace {

// Bytes of rows handed to the stream at once: the server parses while more rows are made.
constexpr qsizetype kSendBytes = 64 * 1024;

}  // namespace

bool TCopyRoad::TakesTable(TUniConnection& conn, const QString& table)
{
    // COPY applies no rules and refuses a table under row security; a view or a foreign table
    // is left to INSERT as well, and so is a table with a statement trigger, which COPY fires
    // once per chunk where the INSERT road fires it once per row. (An identity column
    // GENERATED ALWAYS or a generated column among the fields, which COPY would fill or
    // refuse otherwise, never gets here: the INSERT is refused when it is prepared.)
    TUniQuery q(&conn);
    q.SetSQL(QStringLiteral(
        "select c.relkind in ('r', 'p') and not c.relhasrules and not c.relrowsecurity "
        "and not exists (select 1 from pg_trigger t where t.tgrelid = c.oid and not t.tgisinternal and t.tgtype & 1 = 0) "
        "from pg_class c where c.oid = to_regclass(:name)"));
    q.ParamByName(QStringLiteral("name")).SetAsString(table);
    try {
        q.Open();
        return !q.Eof() && q.Fields(0).AsBoolean();
    } catch (const Exception&) {
        return false;  // the INSERT road names whatever is wrong
    }
}

void TCopyRoad::Start(const QString& copySql)
{
    m_copySql = copySql.toUtf8();
    m_releasePending = false;
    Clear();
}

void TCopyRoad::AddRow(const std::vector<TUniParam*>& values, qint64 recordNo, QString& dateLog)
{
    if (m_rows.empty())
        m_chunk.resize(0);
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_chunk.append('\t');
        const TUniParam& p = *values[i];
        if (p.IsNull()) {
            AppendCopyNull(m_chunk);
        } else if (p.IsBinary()) {
            // bytea's hex form, its backslash escaped
            m_chunk.append("\\\\x", 3);
            m_chunk.append(p.Data().toHex());
        } else
            AppendCopyField(m_chunk, p.Data().constData(), p.Data().size());
    }
    m_chunk.append('\n');
    Row& row = m_rows.emplace_back();
    row.recordNo = recordNo;
    row.dateLog.swap(dateLog);
    dateLog.resize(0);
    row.end = m_chunk.size();
    if (m_chunk.size() - m_sent >= kSendBytes)
        SendPending();
}

void TCopyRoad::SendPending()
{
    if (!m_stream.Active()) {
        // The chunk's savepoint (after the release of the last one) and its COPY in one round trip.
        QByteArray sql;
        if (m_releasePending) {
            sql += TInsertRoad::kReleaseSavepoint;
            sql += "; ";
        }
        sql += TInsertRoad::kSavepoint;
        sql += "; ";
        sql += m_copySql;
        m_releasePending = false;
        m_stream.Begin(sql);
    }
    m_stream.Put(m_chunk.constData() + m_sent, m_chunk.size() - m_sent);
    m_sent = m_chunk.size();
}

bool TCopyRoad::EndChunk(QString& error)
{
    if (m_rows.empty())
        return true;
    SendPending();
    if (m_stream.End(error)) {
        m_releasePending = true;
        Clear();
        return true;
    }
    m_conn.ExecSQL(QLatin1String(TInsertRoad::kRollbackToSavepoint));
    m_conn.ExecSQL(QLatin1String(TInsertRoad::kReleaseSavepoint));
    return false;
}

void TCopyRoad::TakeValues(size_t i, std::vector<QByteArray>& values, std::vector<bool>& null) const
{
    const qsizetype start = i == 0 ? 0 : m_rows[i - 1].end;
    const qsizetype end = m_rows[i].end - 1;  // without its '\n'
    SplitCopyRow(m_chunk.constData() + start, end - start, values, null);
}

void TCopyRoad::Clear()
{
    m_rows.clear();
    m_chunk.resize(0);
    m_sent = 0;
}

void TCopyRoad::Abort()
{
    if (m_stream.Active()) {
        m_stream.Abort("the run was given up");
        try {
            m_conn.ExecSQL(QLatin1String(TInsertRoad::kRollbackToSavepoint));
        } catch (...) {
        }
    }
    Clear();
}
