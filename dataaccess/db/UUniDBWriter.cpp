#include "dataaccess/db/UUniDBWriter.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBUtil.h"
#include "foundation/ULog.h"
#include "foundation/UStringUtil.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"

#include <libpq-fe.h>

#include <cmath>
#include <cstring>

namespace {

enum RowState { rsSent = 0, rsExecuted = 1, rsFailed = 2, rsAborted = 3 };

// A copy of the bytes in the target's own memory, reused from row to row, so that the
// parameter's buffer stays its own as well.
void CopyBytes(QByteArray& target, const QByteArray& source)
{
    if (!target.isDetached()) {
        target = QByteArray(source.constData(), source.size());
        return;
    }
    target.resize(source.size());
    if (!source.isEmpty())
        std::memcpy(target.data(), source.constData(), size_t(source.size()));
}

}  // namespace

TUniDBWriter::TUniDBWriter() : Query(std::make_unique<TUniQuery>())
{
}

TUniDBWriter::~TUniDBWriter()
{
    try {
        EndPipeline();
    } catch (...) {
    }
}

void TUniDBWriter::SetConnection(TUniConnection* connection)
{
    Query->SetConnection(connection);
    DBHelper = TDBObjectFactory::NewDBHelper(connection ? connection->ProviderName : QString());
}

QString TUniDBWriter::GetDesc()
{
    return QStringLiteral("To Table: ") + (TableStruct ? SqlCreator->GetQualifiedTableName() : QString());
}

QString TUniDBWriter::FailureText(const QString& serverMessage) const
{
    return Query->SQL() + QStringLiteral("\r\n") + serverMessage;
}

void TUniDBWriter::BeforeWork()
{
    TUniConnection* conn = Connection();
    if (!conn)
        throw EDatabaseError(QStringLiteral("TUniDBWriter: no connection is set."));
    if (!DBHelper)
        DBHelper = TDBObjectFactory::NewDBHelper(conn->ProviderName);
    EndPipeline();
    ProviderName = conn->ProviderName.toLower();
    DateLog.clear();
    RecordCount = 0;
    CommitInterval = DBHelper->GetCommitInterval();
    m_failures.clear();
    m_open.clear();
    m_sent.clear();
    m_groupLimit = qMax(1, CommitInterval);
    FieldCount = TableStruct ? int(TableStruct->FieldNames.size()) : 0;
    if (FieldCount == 0)
        throw EDatabaseError(QStringLiteral("FieldNames is not init."));
    DoBeforeWork();
    const QString unicode = conn->SpecificOptions.Value(QStringLiteral("UseUnicode")).trimmed();
    UseUnicode = unicode.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || unicode == QLatin1String("-1") ||
                 unicode == QLatin1String("1");
    SqlCreator->Refresh();
    // The statement is built and prepared before anything is deleted: a statement that cannot
    // be prepared leaves the table as it was.
    Prepare();
    ClearTable();
    DoAfterClearTable();
    if (Flow != wfOneByOne)
        BeginPipeline();
}

void TUniDBWriter::ClearTable()
{
    if (GetWriteMode().toLower() != QLatin1String("replace"))
        return;
    const QString sql = SqlCreator->GetDeleteSql();
    try {
        Connection()->ExecSQL(sql);
    } catch (const Exception& e) {
        throw EDatabaseError(sql + QStringLiteral("\r\n") + e.message());
    }
}

void TUniDBWriter::Prepare()
{
    Cleanup();
    const QString sql = SqlCreator->GetWriteSql();
    try {
        Query->SetSQL(sql);
        if (CanPrepare())
            Query->Prepare();
        if (DBHelper->UseTransaction())
            Connection()->StartTransaction();
    } catch (const Exception& e) {
        throw EDatabaseError(sql + QStringLiteral("\r\n") + e.message());
    }
    m_paramOfField.assign(size_t(FieldCount), nullptr);
    m_typeOfField.assign(size_t(FieldCount), ftUnknown);
    for (int i = 0; i < FieldCount; ++i) {
        m_paramOfField[size_t(i)] = Query->FindParam(SqlCreator->GetParamNameAt(i));
        m_typeOfField[size_t(i)] = SqlCreator->GetFieldType(i);  // the converter's type of the field
    }
    m_stmtName = Query->StatementName().toUtf8();
}

void TUniDBWriter::Finish()
{
    if (DBHelper && DBHelper->UseTransaction() && Connection() && Connection()->InTransaction())
        Connection()->Commit();
    if (Query->Prepared())
        Query->Unprepare();
}

void TUniDBWriter::Cleanup()
{
    TUniConnection* conn = Connection();
    if (DBHelper && DBHelper->UseTransaction() && conn && conn->Connected() && conn->InTransaction())
        conn->Rollback();
    if (Query->Prepared())
        Query->Unprepare();
}

void TUniDBWriter::AfterWork()
{
    Flush();
    EndPipeline();
    Finish();
    Cleanup();
    DateLog.clear();
}

void TUniDBWriter::BindNull(TUniParam& param, TFieldType type)
{
    param.Clear();
    param.DataType = type;
}

TCellKinds TUniDBWriter::ValueKinds(int index)
{
    return SqlCreator->Values.ValueKinds(index);
}

void TUniDBWriter::SetValue(int index, const QString& value)
{
    SetCellValue(index, TCellValue(), value);
}

void TUniDBWriter::SetCellValue(int index, const TCellValue& value, const QString& text)
{
    if (index < 0 || index >= FieldCount || !m_paramOfField[size_t(index)])
        throw EConvertError(QStringLiteral("Column %1 is not among the %2 fields of ").arg(index).arg(FieldCount) + GetDesc());
    TUniParam& param = *m_paramOfField[size_t(index)];
    param.Clear();
    try {
        switch (SqlCreator->Values.Convert(index, value, text, m_valueText, m_valueBytes)) {
        case TFieldValueConverter::TResult::Null:
            BindNull(param, m_typeOfField[size_t(index)]);
            break;
        case TFieldValueConverter::TResult::Bytes:
            param.DataType = m_typeOfField[size_t(index)];
            param.SetAsBytes(m_valueBytes);
            break;
        case TFieldValueConverter::TResult::Text:
            param.SetAsString(m_valueText);
            break;
        }
    } catch (const Exception& e) {
        throw EConvertError(QStringLiteral("Set value to field ") + TableStruct->FieldNames.at(index) + QStringLiteral("\r\n") +
                            e.message());
    }
    // Only the first rows' failures show their dates (see ReportFailure): the text of a date
    // value, or what was bound for a cell's date/time value.
    if (RecordCount < 20 && SqlCreator->Values.IsDateAt(index)) {
        DateLog += TableStruct->FieldNames.at(index);
        DateLog += QLatin1String("=>\"");
        DateLog += SqlCreator->Values.TakesValue(index, value) && !param.IsNull() ? m_valueText : text;
        DateLog += QLatin1String("\"    ");
    }
}

QString TUniDBWriter::NulCheck() const
{
    for (int i = 0; i < Query->ParamCount(); ++i) {
        const TUniParam& p = Query->Param(i);
        if (!p.IsNull() && !p.IsBinary() && p.HasNul())
            return QStringLiteral("The value of parameter \"%1\" contains a NUL character, which cannot be stored.").arg(p.Name());
    }
    return QString();
}

void TUniDBWriter::ReportFailure(qint64 recordNo, const QString& dateLog, const QString& message)
{
    if (recordNo <= 20 && !dateLog.isEmpty())
        TLog::Global()->Error(QStringLiteral("In TUniDBWriter.Write, All Date: ") + dateLog);
    m_failures.push_back({recordNo, message});
}

void TUniDBWriter::WriteOneByOne()
{
    const QString dateLog = DateLog;
    DateLog.clear();
    const QString nul = NulCheck();
    QString error;
    if (!nul.isEmpty()) {
        error = nul;
    } else {
        try {
            Query->Execute();
            if (DBHelper->UseTransaction() && CommitInterval > 0 && RecordCount % CommitInterval == 0) {
                Connection()->Commit();
                Connection()->StartTransaction();
            }
            return;
        } catch (const Exception& e) {
            error = e.message();
        }
    }
    if (RecordCount <= 20 && !dateLog.isEmpty())
        TLog::Global()->Error(QStringLiteral("In TUniDBWriter.Write, All Date: ") + dateLog);
    throw EDatabaseError(FailureText(error));
}

void TUniDBWriter::Write()
{
    ++RecordCount;
    if (Flow == wfOneByOne) {
        WriteOneByOne();
        return;
    }
    if (!m_piping) {
        // The connection broke earlier in this run: the row's outcome is reported like the others.
        try {
            WriteOneByOne();
        } catch (const Exception& e) {
            m_failures.push_back({RecordCount, e.message()});
        }
        return;
    }
    const QString nul = NulCheck();
    if (!nul.isEmpty()) {
        // Earlier rows first, so failures stay in row order.
        Flush();
        ReportFailure(RecordCount, DateLog, FailureText(nul));
        DateLog.clear();
        return;
    }
    if (Flow == wfPipelineGrouped) {
        Row row;
        if (!m_spare.empty()) {
            row = std::move(m_spare.back());
            m_spare.pop_back();
        }
        WriteGrouped(row);
        return;
    }
    const size_t failuresBefore = m_failures.size();
    if (Flow == wfPipelineRowSync) {
        ResolveRowSyncUntil(qMax(0, Window - 1));
    } else if (int(m_open.size()) >= OpenLimit()) {
        try {
            ResolveGroup();
        } catch (const EUniError& e) {
            FailAllOpen(e.message());
        }
    }
    if (!m_piping) {  // the connection broke while waiting
        try {
            WriteOneByOne();
        } catch (const Exception& e) {
            m_failures.push_back({RecordCount, e.message()});
        }
        return;
    }
    Row row;
    if (!m_spare.empty()) {
        row = std::move(m_spare.back());
        m_spare.pop_back();
    }
    CaptureRow(row);
    m_open.push_back(std::move(row));
    try {
        SendRow(m_open.back());
        if (Flow == wfPipelineRowSync)
            SendSync();
        // Answers are read every few rows (each read is a system call); libpq sends its
        // buffer by itself when it fills.
        if (++m_sinceRead >= 32 || m_allowance >= 0) {
            m_sinceRead = 0;
            Pump(false);
        }
        if (Flow == wfPipelineRowSync)
            SettleRowSync();
        else if (m_segmentFailed)
            ResolveGroup();
        // The error allowance: if every row still open failed, the run must not pass its
        // error limit, so that the engine never writes a row that a one-row-at-a-time run
        // would not have reached. Failures found meanwhile use the allowance up.
        for (;;) {
            if (m_allowance < 0)
                break;
            const int allowed = qMax(0, m_allowance - int(m_failures.size() - failuresBefore));
            if (int(m_open.size()) <= allowed)
                break;
            if (Flow == wfPipelineRowSync) {
                Pump(true);
                SettleRowSync();
            } else {
                ResolveGroup();
            }
        }
    } catch (const EUniError& e) {
        FailAllOpen(e.message());
    }
}

int TUniDBWriter::OpenLimit() const
{
    return qMax(1, qMin(m_groupLimit, Window));
}

std::vector<TWriteFailure> TUniDBWriter::TakeFailures()
{
    std::vector<TWriteFailure> out;
    out.swap(m_failures);
    return out;
}

void TUniDBWriter::Flush()
{
    if (!m_piping)
        return;
    try {
        if (Flow == wfPipelineRowSync)
            ResolveRowSyncUntil(0);
        else
            FlushStream();
    } catch (const EUniError& e) {
        FailAllOpen(e.message());
    }
}

// ---- pipeline ----

void TUniDBWriter::BeginPipeline()
{
    TUniConnection* conn = Connection();
    conn->CheckConnected();
    if (!Query->Prepared())
        Query->Prepare();
    m_stmtName = Query->StatementName().toUtf8();
    PGconn* pg = conn->Handle();
    m_multiName.clear();
    m_unsentRows = 0;
    m_inGroup = false;
    m_groupRows = 0;
    if (Flow == wfPipelineGrouped && !SqlCreator->IsUpdateMode()) {
        // Rows of a group travel kMultiRows to a statement; a failing statement is settled
        // row by row with the one-row statement, so the outcome and its texts stay the same.
        const QByteArray name = conn->NextStatementName().toUtf8();
        const QByteArray text = SqlCreator->GetMultiRowInsertSql(kMultiRows).toUtf8();
        PGresult* res = PQprepare(pg, name.constData(), text.constData(), 0, nullptr);
        if (PQresultStatus(res) == PGRES_COMMAND_OK)
            m_multiName = name;
        PQclear(res);
    }
    if (PQenterPipelineMode(pg) != 1)
        throw EDatabaseError(FailureText(conn->ErrorText(nullptr)));
    PQsetnonblocking(pg, 1);
    m_piping = true;
    m_answers.Reset();
    m_syncErrored = false;
    m_segmentFailed = false;
    m_segmentRows.clear();
    m_unsynced = 0;
    m_inGroup = false;
    m_groupRows = 0;
}

void TUniDBWriter::EndPipeline()
{
    if (!m_piping)
        return;
    // Rows still on their way (a run that ended without AfterWork) get their outcome first, so
    // that the connection leaves pipeline mode clean and no sent row is silently rolled back.
    if (!m_open.empty() || !m_sent.empty() || m_inGroup) {
        try {
            Flush();
        } catch (...) {
        }
        if (!m_piping)
            return;
    }
    m_piping = false;
    TUniConnection* conn = Connection();
    PGconn* pg = conn ? conn->Handle() : nullptr;
    if (!pg)
        return;
    while (PGresult* res = PQgetResult(pg))
        PQclear(res);
    PQexitPipelineMode(pg);
    PQsetnonblocking(pg, 0);
    if (!m_multiName.isEmpty()) {
        const QByteArray sql = "DEALLOCATE \"" + m_multiName + '"';
        PQclear(PQexec(pg, sql.constData()));
        m_multiName.clear();
    }
}

// The row being written as it stands in the statement's parameters, kept until its answer.
void TUniDBWriter::CaptureRow(Row& row)
{
    row.recordNo = RecordCount;
    row.dateLog = DateLog;
    DateLog.clear();
    row.error.clear();
    row.state = rsSent;
    row.synced = false;
    const int n = Query->ParamCount();
    row.values.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const TUniParam& p = Query->Param(i);
        Value& v = row.values[size_t(i)];
        v.null = p.IsNull();
        v.binary = p.IsBinary();
        CopyBytes(v.data, p.Data());
    }
}

void TUniDBWriter::SendRow(Row& row)
{
    const size_t n = row.values.size();
    m_values.resize(n);
    m_lengths.resize(n);
    m_formats.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Value& v = row.values[i];
        m_values[i] = v.null ? nullptr : v.data.constData();
        m_lengths[i] = int(v.data.size());
        m_formats[i] = v.binary ? 1 : 0;
    }
    row.state = rsSent;
    row.synced = false;
    row.error.clear();
    PGconn* pg = Connection()->Handle();
    if (PQsendQueryPrepared(pg, m_stmtName.constData(), int(n), m_values.data(), m_lengths.data(), m_formats.data(), 0) != 1)
        throw EUniError(Connection()->ErrorText(nullptr));
    m_sent.push_back({false, &row});
    ++m_unsynced;
    m_flushRequested = false;
}

void TUniDBWriter::SendSync()
{
    if (PQpipelineSync(Connection()->Handle()) != 1)
        throw EUniError(Connection()->ErrorText(nullptr));
    m_sent.push_back({true, nullptr});
    m_unsynced = 0;
}

void TUniDBWriter::Pump(bool wait)
{
    TUniConnection* conn = Connection();
    for (;;) {
        const bool progressed =
            m_answers.Read(conn, [this] { return !m_sent.empty(); }, [this](PGresult* res) { takeAnswer(res); });
        if (!wait || progressed || m_sent.empty())
            return;
        // The server sends what it holds only at a Sync or when asked to: ask before waiting
        // for answers that no Sync follows yet.
        if (m_unsynced > 0 && !m_flushRequested) {
            if (PQsendFlushRequest(conn->Handle()) != 1)
                throw EUniError(conn->ErrorText(nullptr));
            m_flushRequested = true;
            continue;
        }
        m_answers.Wait(conn);
    }
}

void TUniDBWriter::takeAnswer(PGresult* res)
{
    TUniConnection* conn = Connection();
    const ExecStatusType st = PQresultStatus(res);
    Sent& front = m_sent.front();
    if (front.sync) {
        if (st == PGRES_PIPELINE_SYNC) {
            for (Row* r : m_segmentRows)
                r->synced = true;
            m_segmentRows.clear();
            m_sent.pop_front();
        } else {
            // An error answering the Sync itself: the group's commit failed.
            m_syncErrored = true;
            m_syncError = conn->ErrorText(res);
        }
        PQclear(res);
        return;
    }
    if (front.multi > 0) {
        // Several rows in one statement: a failure does not tell which row failed, so
        // every one of them counts as not executed and is settled one by one.
        const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        for (int i = 0; i < front.multi; ++i)
            front.rows[size_t(i)]->state = ok ? rsExecuted : rsAborted;
        if (!ok && st != PGRES_PIPELINE_ABORTED)
            m_segmentFailed = true;
        PQclear(res);
        m_sent.pop_front();
        return;
    }
    if (!front.row) {
        // BEGIN, COMMIT or ROLLBACK of the grouped flow.
        const int commitRows = front.commitRows;
        if (commitRows >= 0 && (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)) {
            // The group is committed: its rows are the oldest open ones.
            for (int i = 0; i < commitRows && !m_open.empty(); ++i)
                PopFront();
            m_segmentRows.clear();
        } else if (commitRows >= 0 && st != PGRES_PIPELINE_ABORTED) {
            m_syncErrored = true;
            m_syncError = conn->ErrorText(res);
            m_segmentFailed = true;
        }
        PQclear(res);
        m_sent.pop_front();
        return;
    }
    Row* r = front.row;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
        r->state = rsExecuted;
    } else if (st == PGRES_PIPELINE_ABORTED) {
        r->state = rsAborted;
    } else {
        r->state = rsFailed;
        r->error = conn->ErrorText(res);
        m_segmentFailed = true;
    }
    PQclear(res);
    m_segmentRows.push_back(r);
    m_sent.pop_front();
}

void TUniDBWriter::WaitAll()
{
    if (m_unsynced > 0)
        SendSync();
    while (!m_sent.empty())
        Pump(true);
}

void TUniDBWriter::PopFront()
{
    Row& r = m_open.front();
    r.dateLog.clear();
    m_spare.push_back(std::move(r));
    m_open.pop_front();
}

void TUniDBWriter::SettleRowSync()
{
    while (!m_open.empty() && m_open.front().synced) {
        Row& r = m_open.front();
        if (r.state != rsExecuted)
            ReportFailure(r.recordNo, r.dateLog, FailureText(r.state == rsFailed ? r.error : m_syncError));
        PopFront();
    }
}

void TUniDBWriter::ResolveRowSyncUntil(int maxOpen)
{
    try {
        while (int(m_open.size()) > maxOpen) {
            Pump(true);
            SettleRowSync();
        }
    } catch (const EUniError& e) {
        FailAllOpen(e.message());
    }
}

void TUniDBWriter::SendRange(size_t from, size_t to)
{
    m_syncErrored = false;
    m_segmentFailed = false;
    for (size_t i = from; i < to; ++i)
        SendRow(m_open[i]);
    SendSync();
}

void TUniDBWriter::ResolveGroup()
{
    if (m_open.empty())
        return;
    WaitAll();
    for (;;) {
        if (m_open.empty())
            break;
        const size_t n = m_open.size();
        size_t j = 0;
        while (j < n && m_open[j].state == rsExecuted)
            ++j;
        if (j == n) {
            if (!m_syncErrored) {
                while (!m_open.empty())
                    PopFront();
                m_groupLimit = qMin(qMax(1, CommitInterval), m_groupLimit * 2);
                break;
            }
            // The group's commit failed as a whole: every row alone.
            const QString commitError = m_syncError;
            while (!m_open.empty()) {
                SendRange(0, 1);
                WaitAll();
                Row& r = m_open.front();
                if (r.state != rsExecuted || m_syncErrored)
                    ReportFailure(r.recordNo, r.dateLog, FailureText(r.state == rsFailed ? r.error : m_syncError));
                PopFront();
            }
            Q_UNUSED(commitError);
            break;
        }
        m_groupLimit = qMax(1, m_groupLimit / 4);
        if (m_open[j].state != rsFailed) {
            // No row names the failure: all again, each row a statement of its own.
            SendRange(0, n);
            WaitAll();
            if (m_syncErrored && !m_segmentFailed) {
                while (!m_open.empty()) {
                    SendRange(0, 1);
                    WaitAll();
                    Row& r = m_open.front();
                    if (r.state != rsExecuted || m_syncErrored)
                        ReportFailure(r.recordNo, r.dateLog,
                                      FailureText(r.state == rsFailed ? r.error : m_syncError));
                    PopFront();
                }
                break;
            }
            continue;
        }
        if (j == 0) {
            Row& r = m_open.front();
            ReportFailure(r.recordNo, r.dateLog, FailureText(r.error));
            PopFront();
            if (!m_open.empty()) {
                SendRange(0, m_open.size());
                WaitAll();
            }
            continue;
        }
        // Rows before the failing one were rolled back with it: send them again as a group;
        // when they commit, the failing row has the outcome it had, and the rows after it go again.
        const QString error = m_open[j].error;
        SendRange(0, j);
        WaitAll();
        bool prefixOk = !m_syncErrored;
        for (size_t i = 0; i < j && prefixOk; ++i)
            prefixOk = m_open[i].state == rsExecuted;
        if (prefixOk) {
            for (size_t i = 0; i < j; ++i)
                PopFront();
            Row& r = m_open.front();
            ReportFailure(r.recordNo, r.dateLog, FailureText(error));
            PopFront();
        }
        if (!m_open.empty()) {
            SendRange(0, m_open.size());
            WaitAll();
        }
    }
    m_segmentFailed = false;
}

void TUniDBWriter::FailAllOpen(const QString& message)
{
    // The connection broke: rows whose outcome was open did not reach the table.
    for (Row& r : m_open)
        ReportFailure(r.recordNo, r.dateLog, FailureText(message));
    m_open.clear();
    m_sent.clear();
    m_segmentRows.clear();
    m_unsynced = 0;
    m_inGroup = false;
    m_groupRows = 0;
    m_unsentRows = 0;
    m_piping = false;
    if (TUniConnection* conn = Connection())
        if (PGconn* pg = conn->Handle()) {
            PQexitPipelineMode(pg);
            PQsetnonblocking(pg, 0);
        }
}

// ---- grouped flow ----

void TUniDBWriter::SendCommand(const char* sql, int commitRows)
{
    if (PQsendQueryParams(Connection()->Handle(), sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 1)
        throw EUniError(Connection()->ErrorText(nullptr));
    m_sent.push_back({false, nullptr, commitRows});
    ++m_unsynced;
    m_flushRequested = false;
}

void TUniDBWriter::SendUnsentSingly()
{
    const size_t n = m_open.size();
    for (size_t i = n - size_t(m_unsentRows); i < n; ++i)
        SendRow(m_open[i]);
    m_unsentRows = 0;
}

void TUniDBWriter::SendMulti()
{
    const size_t n = m_open.size();
    const size_t first = n - size_t(kMultiRows);
    const size_t params = m_open[first].values.size();
    m_values.resize(params * kMultiRows);
    m_lengths.resize(params * kMultiRows);
    m_formats.resize(params * kMultiRows);
    Sent sent;
    sent.multi = kMultiRows;
    size_t k = 0;
    for (int r = 0; r < kMultiRows; ++r) {
        Row& row = m_open[first + size_t(r)];
        row.state = rsSent;
        sent.rows[size_t(r)] = &row;
        for (const Value& v : row.values) {
            m_values[k] = v.null ? nullptr : v.data.constData();
            m_lengths[k] = int(v.data.size());
            m_formats[k] = v.binary ? 1 : 0;
            ++k;
        }
    }
    if (PQsendQueryPrepared(Connection()->Handle(), m_multiName.constData(), int(k), m_values.data(), m_lengths.data(),
                            m_formats.data(), 0) != 1)
        throw EUniError(Connection()->ErrorText(nullptr));
    m_sent.push_back(sent);
    ++m_unsynced;
    m_flushRequested = false;
    m_unsentRows = 0;
}

void TUniDBWriter::SendCommit()
{
    if (!m_inGroup)
        return;
    SendUnsentSingly();
    SendCommand("COMMIT", m_groupRows);
    m_inGroup = false;
    m_groupRows = 0;
}

void TUniDBWriter::FlushStream()
{
    if (m_open.empty() && m_sent.empty() && !m_inGroup)
        return;
    SendCommit();
    WaitAll();
    if (!m_open.empty() || m_segmentFailed || m_syncErrored)
        Recover();
    m_segmentFailed = false;
}

void TUniDBWriter::Recover()
{
    // Everything after the failure was skipped up to the next Sync, and the failing group's
    // transaction is left failed: end both, then settle the open rows in order.
    m_inGroup = false;
    m_groupRows = 0;
    m_unsentRows = 0;  // held-back rows are settled with the others
    WaitAll();
    SendCommand("ROLLBACK");
    WaitAll();
    m_segmentRows.clear();
    for (Row& r : m_open)
        r.synced = true;
    ResolveGroup();
    m_segmentFailed = false;
}

void TUniDBWriter::WriteGrouped(Row& spare)
{
    const size_t failuresBefore = m_failures.size();
    try {
        if (m_segmentFailed)
            Recover();
        if (int(m_open.size()) >= Window) {
            // Rows of groups already committed are settled by their answers; the open group
            // ends early only when it holds every open row (ending it sends its held-back rows
            // one by one, which costs the server far more than a several-row statement).
            if (int(m_open.size()) <= m_groupRows)
                SendCommit();
            while (int(m_open.size()) >= Window && !m_sent.empty() && !m_segmentFailed)
                Pump(true);
            if (int(m_open.size()) >= Window || m_segmentFailed)
                FlushStream();
        }
    } catch (const EUniError& e) {
        FailAllOpen(e.message());
    }
    if (!m_piping) {
        try {
            WriteOneByOne();
        } catch (const Exception& e) {
            m_failures.push_back({RecordCount, e.message()});
        }
        m_spare.push_back(std::move(spare));
        return;
    }
    Row& row = m_open.emplace_back(std::move(spare));
    CaptureRow(row);
    try {
        if (!m_inGroup) {
            SendCommand("BEGIN");
            m_inGroup = true;
            m_groupRows = 0;
        }
        ++m_groupRows;
        if (m_multiName.isEmpty() || m_allowance >= 0) {
            SendRow(row);
        } else if (++m_unsentRows == kMultiRows) {
            SendMulti();
        }
        if (m_groupRows >= qMax(1, qMin(m_groupLimit, Window)))
            SendCommit();
        if (++m_sinceRead >= 32 || m_allowance >= 0) {
            m_sinceRead = 0;
            Pump(false);
        }
        if (m_segmentFailed)
            Recover();
        // The error allowance, as in the other flows.
        while (m_allowance >= 0) {
            const int allowed = qMax(0, m_allowance - int(m_failures.size() - failuresBefore));
            if (int(m_open.size()) <= allowed)
                break;
            FlushStream();
        }
    } catch (const EUniError& e) {
        FailAllOpen(e.message());
    }
}
