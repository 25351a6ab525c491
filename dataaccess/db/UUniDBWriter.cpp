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

// Inside the replace's transaction every group of rows (one row at a time: every row) ends at
// this savepoint, so that a failing one is undone alone.
constexpr char kSavepoint[] = "SAVEPOINT morvane_rows";
constexpr char kReleaseSavepoint[] = "RELEASE SAVEPOINT morvane_rows";
constexpr char kRollbackToSavepoint[] = "ROLLBACK TO SAVEPOINT morvane_rows";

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
    Abandon();
}

void TUniDBWriter::SetConnection(TUniConnection* connection)
{
    Abandon();
    m_copy.reset();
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
    Abandon();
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
    m_replacing = GetWriteMode().toLower() == QLatin1String("replace");
    m_updating = SqlCreator->IsUpdateMode();
    m_road = TRoad::Insert;
    m_runLost.clear();
    m_keysSeen.clear();
    m_keysRepeated.clear();
    m_rowsRepeatingKey = 0;
    m_notes.clear();
    // The statements are built and prepared before anything is deleted: a statement that cannot
    // be prepared leaves the table as it was.
    Prepare();
    if (Flow != wfOneByOne)
        PrepareMultiRow();
    m_road = ChooseRoad();
    m_chunkRows = qMax(1, ChunkRows);
    bool set = false;
    const int chunkRows = qEnvironmentVariableIntValue("MORVANE_COPY_CHUNK_ROWS", &set);
    if (set && chunkRows > 0)
        m_chunkRows = chunkRows;
    BeginRun();
    try {
        DoAfterClearTable();
        if (m_road == TRoad::Copy) {
            m_copy = std::make_unique<TCopyRoad>(*conn);
            m_copy->Start(QStringLiteral("copy ") + SqlCreator->GetQualifiedTableName() + QStringLiteral(" (") +
                          DBHelper->GetQuotedNameList(TableStruct->FieldNames) + QStringLiteral(") from stdin"));
        } else if (Flow != wfOneByOne) {
            BeginPipeline();
        }
    } catch (...) {
        EndRun(false);
        throw;
    }
}

TUniDBWriter::TRoad TUniDBWriter::ChooseRoad()
{
    if (Flow == wfOneByOne || m_updating || PreferredRoad == TRoad::Insert ||
        qEnvironmentVariable("MORVANE_TABLE_ROAD").toLower() == QLatin1String("insert"))
        return TRoad::Insert;
    // The COPY's columns are the statement's parameters, one field each, and the server reads
    // each as it reads the parameter: a bare parameter of the INSERT, never bytes bound in
    // binary form.
    if (Query->ParamCount() != FieldCount)
        return TRoad::Insert;
    for (int i = 0; i < FieldCount; ++i) {
        const TUniParam* param = m_paramOfField[size_t(i)];
        if (!param || param != &Query->Param(i))
            return TRoad::Insert;
        if (IsBinaryLobFieldType(m_typeOfField[size_t(i)]))  // bound as bytes
            return TRoad::Insert;
        if (SqlCreator->GetValueExprWith(i, QStringLiteral("$1")) != QLatin1String("$1"))
            return TRoad::Insert;
    }
    return TCopyRoad::TakesTable(*Connection(), SqlCreator->GetQualifiedTableName()) ? TRoad::Copy : TRoad::Insert;
}

void TUniDBWriter::BeginRun()
{
    if (!m_replacing && m_road != TRoad::Copy)
        return;
    // One transaction from here to AfterWork. A replace locks the table, which keeps other
    // writers out until it ends, so that two replaces at once end as one of them, never as
    // both, and empties it.
    TUniConnection* conn = Connection();
    const QString lock = QStringLiteral("lock table ") + SqlCreator->GetQualifiedTableName() +
                         QStringLiteral(" in share row exclusive mode");
    const QString clear = SqlCreator->GetDeleteSql();
    QString sql = QStringLiteral("begin");
    try {
        conn->StartTransaction();
        m_runOpen = true;
        if (!m_replacing)
            return;
        sql = lock;
        conn->ExecSQL(lock);
        sql = clear;
        conn->ExecSQL(clear);
    } catch (const Exception& e) {
        EndRun(false);
        throw EDatabaseError(sql + QStringLiteral("\r\n") + e.message());
    }
}

QString TUniDBWriter::EndRun(bool commit)
{
    if (!m_runOpen)
        return commit ? m_runLost : QString();
    m_runOpen = false;
    TUniConnection* conn = Connection();
    QString cause = m_runLost;
    if (commit && cause.isEmpty()) {
        PGconn* pg = conn->Handle();
        const PGTransactionStatusType st = pg ? PQtransactionStatus(pg) : PQTRANS_UNKNOWN;
        if (st == PQTRANS_INTRANS) {
            try {
                conn->Commit();
                return QString();
            } catch (const Exception& e) {
                cause = e.message();
            }
        } else {
            // A COMMIT would only roll back.
            cause = st == PQTRANS_INERROR ? QStringLiteral("A statement of the replace failed.")
                                          : QStringLiteral("The connection to the server was lost.");
        }
    }
    try {
        if (conn->Connected() && conn->InTransaction())
            conn->Rollback();
    } catch (const Exception&) {
        // The server ends the transaction with the connection.
    }
    if (m_runLost.isEmpty())
        m_runLost = cause;
    return commit ? cause : QString();
}

QString TUniDBWriter::RolledBackText(const QString& cause) const
{
    QString text = cause.trimmed();
    if (!text.isEmpty() && !text.endsWith(u'.'))
        text += u'.';
    if (!text.isEmpty())
        text += u' ';
    return text + (m_replacing ? QStringLiteral("The replace was rolled back: ") : QStringLiteral("The append was rolled back: ")) +
           SqlCreator->GetQualifiedTableName() +
           QStringLiteral(" holds the rows it had before the run.");
}

void TUniDBWriter::ThrowIfRolledBack()
{
    if (m_runLost.isEmpty())
        return;
    EndRun(false);  // the lock goes at once
    throw EWriteRolledBack(RolledBackText(m_runLost));
}

void TUniDBWriter::Abandon()
{
    try {
        if (m_copy)
            m_copy->Abort();  // the run's transaction goes below
        FlushRows();
        EndPipeline();
        EndRun(false);
        ReleaseStatements();
    } catch (...) {
        // Nothing is left to report to.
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
    m_keyField = m_updating ? SqlCreator->KeyFieldIndex() : -1;
    m_keyParam = -1;
    for (int i = 0; m_keyField >= 0 && i < Query->ParamCount(); ++i)
        if (&Query->Param(i) == m_paramOfField[size_t(m_keyField)])
            m_keyParam = i;
    m_stmtName = Query->StatementName().toUtf8();
}

void TUniDBWriter::PrepareMultiRow()
{
    m_multiName.clear();
    if (m_updating)
        return;
    // Rows of a group travel kMultiRows to a statement; a failing statement is settled row by
    // row with the one-row statement, so the outcome and its texts stay the same. Prepared
    // before a replace begins: one the server refuses (too many parameters) costs nothing.
    TUniConnection* conn = Connection();
    conn->CheckConnected();
    const QByteArray name = conn->NextStatementName().toUtf8();
    const QByteArray text = SqlCreator->GetMultiRowInsertSql(kMultiRows).toUtf8();
    PGresult* res = PQprepare(conn->Handle(), name.constData(), text.constData(), 0, nullptr);
    if (PQresultStatus(res) == PGRES_COMMAND_OK)
        m_multiName = name;
    PQclear(res);
}

void TUniDBWriter::ReleaseStatements()
{
    TUniConnection* conn = Connection();
    if (!m_multiName.isEmpty()) {
        if (conn && conn->Handle() && !m_piping) {
            const QByteArray sql = "DEALLOCATE \"" + m_multiName + '"';
            PQclear(PQexec(conn->Handle(), sql.constData()));
        }
        m_multiName.clear();
    }
    if (Query->Prepared())
        Query->Unprepare();
}

void TUniDBWriter::Finish()
{
    if (DBHelper && DBHelper->UseTransaction() && !m_runOpen && Connection() && Connection()->InTransaction())
        Connection()->Commit();
    const QString failure = EndRun(true);
    ReleaseStatements();
    if (!failure.isEmpty())
        throw EWriteRolledBack(RolledBackText(failure));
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
    FlushRows();
    EndPipeline();
    if (m_rowsRepeatingKey > 0) {
        const qsizetype keys = qsizetype(m_keysRepeated.size());
        m_notes << QStringLiteral("Update by key %1: %2 came in more than one row (%3 after the first of each); the "
                                  "last row of each key wins.")
                       .arg(TableStruct->FieldNames.value(m_keyField),
                            keys == 1 ? QStringLiteral("1 key") : QStringLiteral("%1 keys").arg(keys),
                            m_rowsRepeatingKey == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(m_rowsRepeatingKey));
    }
    m_keysSeen = {};
    m_keysRepeated = {};
    m_rowsRepeatingKey = 0;
    Finish();
    Cleanup();
    DateLog.clear();
}

void TUniDBWriter::AfterStop()
{
    if (!m_replacing) {
        AfterWork();
        return;
    }
    RollBackRun();
}

void TUniDBWriter::AfterError()
{
    if (!m_replacing && !m_runOpen && m_runLost.isEmpty()) {
        AfterWork();
        return;
    }
    RollBackRun();
}

void TUniDBWriter::RollBackRun()
{
    if (m_copy)
        m_copy->Abort();
    FlushRows();
    EndPipeline();
    EndRun(false);
    ReleaseStatements();
    Cleanup();
    DateLog.clear();
    throw EWriteRolledBack(RolledBackText(m_runLost));
}

QStringList TUniDBWriter::TakeRunNotes()
{
    QStringList out;
    out.swap(m_notes);
    return out;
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

QString TUniDBWriter::NoRowText(const QByteArray& key, bool null) const
{
    QString value = QStringLiteral("NULL");
    if (!null) {
        value = QString::fromUtf8(key);
        const TValueField field = SqlCreator->Values.FieldAt(m_keyField);
        if (field != TValueField::Integer && field != TValueField::Real && field != TValueField::Boolean)
            value = u'\'' + value.replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    return QStringLiteral("no row with ") + TableStruct->FieldNames.value(m_keyField) + QStringLiteral(" = ") + value;
}

void TUniDBWriter::CountKey()
{
    if (m_keyField < 0)
        return;
    const TUniParam* key = m_paramOfField[size_t(m_keyField)];
    if (!key || key->IsNull())
        return;
    const QByteArray& bytes = key->Data();
    const quint64 hash = quint64(qHashBits(bytes.constData(), size_t(bytes.size()), 0));
    if (!m_keysSeen.insert(hash).second) {
        ++m_rowsRepeatingKey;
        m_keysRepeated.insert(hash);
    }
}

void TUniDBWriter::WriteOneByOne()
{
    const QString dateLog = DateLog;
    DateLog.clear();
    QString error = NulCheck();
    bool changedNothing = false;
    if (error.isEmpty()) {
        TUniConnection* conn = Connection();
        try {
            if (m_runOpen)
                conn->ExecSQL(QLatin1String(kSavepoint));
            Query->Execute();
            if (m_runOpen)
                conn->ExecSQL(QLatin1String(kReleaseSavepoint));
            changedNothing = m_updating && Query->RowsAffected() == 0;
            if (DBHelper->UseTransaction() && !m_runOpen && CommitInterval > 0 && RecordCount % CommitInterval == 0) {
                conn->Commit();
                conn->StartTransaction();
            }
        } catch (const Exception& e) {
            error = e.message();
            if (m_runOpen) {
                try {
                    conn->ExecSQL(QLatin1String(kRollbackToSavepoint));
                    conn->ExecSQL(QLatin1String(kReleaseSavepoint));
                } catch (const Exception& lost) {
                    m_runLost = lost.message();
                }
            }
        }
    }
    ThrowIfRolledBack();
    if (error.isEmpty()) {
        if (changedNothing) {
            const TUniParam* key = m_paramOfField[size_t(m_keyField)];
            throw EDatabaseError(NoRowText(key->Data(), key->IsNull()));
        }
        return;
    }
    if (RecordCount <= 20 && !dateLog.isEmpty())
        TLog::Global()->Error(QStringLiteral("In TUniDBWriter.Write, All Date: ") + dateLog);
    throw EDatabaseError(FailureText(error));
}

void TUniDBWriter::Write()
{
    ++RecordCount;
    ThrowIfRolledBack();
    CountKey();
    if (Flow == wfOneByOne) {
        WriteOneByOne();
        return;
    }
    if (m_road == TRoad::Copy) {
        WriteCopy();
        ThrowIfRolledBack();
        return;
    }
    if (!m_piping) {
        // The connection broke earlier in this run: the row's outcome is reported like the others.
        try {
            WriteOneByOne();
        } catch (const EWriteRolledBack&) {
            throw;
        } catch (const Exception& e) {
            m_failures.push_back({RecordCount, e.message()});
        }
        return;
    }
    const QString nul = NulCheck();
    if (!nul.isEmpty()) {
        // Earlier rows first, so failures stay in row order.
        FlushRows();
        ThrowIfRolledBack();
        ReportFailure(RecordCount, DateLog, FailureText(nul));
        DateLog.clear();
        return;
    }
    Row row;
    if (!m_spare.empty()) {
        row = std::move(m_spare.back());
        m_spare.pop_back();
    }
    WriteGrouped(row);
    ThrowIfRolledBack();
}

std::vector<TWriteFailure> TUniDBWriter::TakeFailures()
{
    std::vector<TWriteFailure> out;
    out.swap(m_failures);
    return out;
}

qint64 TUniDBWriter::SettledThrough() const
{
    if (m_copy && m_copy->OpenRows() > 0)
        return m_copy->FirstOpen() - 1;
    return m_open.empty() ? RecordCount : m_open.front().recordNo - 1;
}

void TUniDBWriter::WriteCopy()
{
    const QString nul = NulCheck();
    if (!nul.isEmpty()) {
        // Earlier rows first, so failures stay in row order.
        SettleChunk();
        if (m_runLost.isEmpty())
            ReportFailure(RecordCount, DateLog, FailureText(nul));
        DateLog.clear();
        return;
    }
    if (!m_runLost.isEmpty())
        return;
    try {
        m_copy->AddRow(m_paramOfField, RecordCount, DateLog);
    } catch (const EUniError& e) {
        FailAllOpen(e.message());
        m_copy->Clear();
        return;
    }
    // The error allowance: rows left open could all fail, so no more of them than may fail.
    const int open = m_copy->OpenRows();
    if (open >= m_chunkRows || (m_allowance >= 0 && open > m_allowance))
        SettleChunk();
}

void TUniDBWriter::SettleChunk()
{
    if (!m_copy || m_copy->OpenRows() == 0)
        return;
    QString refusal;
    try {
        if (m_copy->EndChunk(refusal))
            return;
    } catch (const EUniError& e) {
        m_copy->Clear();
        FailAllOpen(e.message());
        return;
    }
    ResendChunk();
}

void TUniDBWriter::ResendChunk()
{
    // The rows again, one statement each, as the INSERT road sends them: it finds the rows the
    // server refuses, with their texts, and stores the others. All of them were written already,
    // so the allowance holds no row back.
    const qint64 recordCount = RecordCount;
    const int allowance = m_allowance;
    m_allowance = -1;
    try {
        BeginPipeline();
        for (size_t i = 0; i < size_t(m_copy->OpenRows()) && m_runLost.isEmpty(); ++i) {
            m_copy->TakeValues(i, m_copyValues, m_copyNull);
            for (int f = 0; f < FieldCount; ++f) {
                TUniParam& param = *m_paramOfField[size_t(f)];
                if (m_copyNull[size_t(f)]) {
                    BindNull(param, m_typeOfField[size_t(f)]);
                } else {
                    m_valueText = QString::fromUtf8(m_copyValues[size_t(f)]);
                    param.SetAsString(m_valueText);
                }
            }
            RecordCount = m_copy->RecordNoAt(i);
            DateLog = m_copy->DateLogAt(i);
            Row row;
            if (!m_spare.empty()) {
                row = std::move(m_spare.back());
                m_spare.pop_back();
            }
            WriteGrouped(row);
        }
        FlushRows();
        EndPipeline();
    } catch (const Exception& e) {
        FailAllOpen(e.message());
    }
    RecordCount = recordCount;
    m_allowance = allowance;
    DateLog.clear();
    m_copy->Clear();
}

void TUniDBWriter::FlushRows()
{
    if (m_road == TRoad::Copy && !m_piping) {
        SettleChunk();
        return;
    }
    if (!m_piping)
        return;
    try {
        FlushStream();
    } catch (const EUniError& e) {
        FailAllOpen(e.message());
    }
}

void TUniDBWriter::Flush()
{
    FlushRows();
    ThrowIfRolledBack();
}

// ---- pipeline ----

void TUniDBWriter::BeginPipeline()
{
    TUniConnection* conn = Connection();
    conn->CheckConnected();
    if (!Query->Prepared())
        Query->Prepare();
    m_stmtName = Query->StatementName().toUtf8();
    try {
        m_link.Begin(conn);
    } catch (const EUniError& e) {
        throw EDatabaseError(FailureText(e.message()));
    }
    m_piping = true;
    m_syncErrored = false;
    m_segmentFailed = false;
    m_unsentRows = 0;
    m_inGroup = false;
    m_groupRows = 0;
}

void TUniDBWriter::EndPipeline()
{
    if (!m_piping)
        return;
    m_piping = false;
    m_link.End();  // answers still due (the run ended on a lost transaction) are dropped
    m_sent.clear();
}

// The row being written as it stands in the statement's parameters, kept until its answer.
void TUniDBWriter::CaptureRow(Row& row)
{
    row.recordNo = RecordCount;
    row.dateLog = DateLog;
    DateLog.clear();
    row.error.clear();
    row.state = RowState::Sent;
    row.changedNothing = false;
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
    row.state = RowState::Sent;
    row.changedNothing = false;
    row.error.clear();
    m_link.SendPrepared(m_stmtName, int(n), m_values.data(), m_lengths.data(), m_formats.data());
    m_sent.push_back({false, &row});
}

void TUniDBWriter::SendSync()
{
    m_link.Sync();
    m_sent.push_back({true, nullptr});
}

void TUniDBWriter::Pump(bool wait)
{
    for (;;) {
        const bool progressed = m_link.Read([this] { return !m_sent.empty(); }, [this](PGresult* res) { takeAnswer(res); });
        if (!m_runLost.isEmpty())
            throw EUniError(m_runLost);
        if (!wait || progressed || m_sent.empty())
            return;
        m_link.Wait();
    }
}

void TUniDBWriter::takeAnswer(PGresult* res)
{
    TUniConnection* conn = Connection();
    const ExecStatusType st = PQresultStatus(res);
    const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    Sent& front = m_sent.front();
    if (front.sync) {
        if (st == PGRES_PIPELINE_SYNC) {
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
        for (int i = 0; i < front.multi; ++i)
            front.rows[size_t(i)]->state = ok ? RowState::Executed : RowState::Aborted;
        if (!ok && st != PGRES_PIPELINE_ABORTED)
            m_segmentFailed = true;
        PQclear(res);
        m_sent.pop_front();
        return;
    }
    if (!front.row) {
        // The begin or end of a group, or its undoing.
        const int groupRows = front.commitRows;
        if (ok && groupRows >= 0) {
            // The group is done: its rows are the oldest open ones.
            for (int i = 0; i < groupRows && !m_open.empty(); ++i)
                SettleFront();
        } else if (!ok && st != PGRES_PIPELINE_ABORTED) {
            if (m_runOpen) {
                // Inside the replace a command fails only when its transaction is lost.
                m_runLost = conn->ErrorText(res);
            } else if (groupRows >= 0) {
                m_syncErrored = true;
                m_syncError = conn->ErrorText(res);
                m_segmentFailed = true;
            }
        }
        PQclear(res);
        m_sent.pop_front();
        return;
    }
    Row* r = front.row;
    if (ok) {
        r->state = RowState::Executed;
        r->changedNothing = m_updating && std::strcmp(PQcmdTuples(res), "0") == 0;
    } else if (st == PGRES_PIPELINE_ABORTED) {
        r->state = RowState::Aborted;
    } else {
        r->state = RowState::Failed;
        r->error = conn->ErrorText(res);
        m_segmentFailed = true;
    }
    PQclear(res);
    m_sent.pop_front();
}

void TUniDBWriter::WaitAll()
{
    if (m_link.Unsynced() > 0)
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

void TUniDBWriter::SettleFront(const QString* failure)
{
    Row& r = m_open.front();
    if (failure) {
        ReportFailure(r.recordNo, r.dateLog, FailureText(*failure));
    } else if (r.changedNothing && m_keyParam >= 0) {
        const Value& key = r.values[size_t(m_keyParam)];
        ReportFailure(r.recordNo, QString(), NoRowText(key.data, key.null));
    }
    PopFront();
}

void TUniDBWriter::RunRange(size_t from, size_t to)
{
    m_syncErrored = false;
    m_segmentFailed = false;
    if (m_runOpen)
        SendCommand(kSavepoint);
    for (size_t i = from; i < to; ++i)
        SendRow(m_open[i]);
    if (m_runOpen)
        SendCommand(kReleaseSavepoint);
    SendSync();
    WaitAll();
    if (m_runOpen && m_segmentFailed) {
        // The replace goes on without the rows of the failed group.
        UndoGroup();
        WaitAll();
    }
}

void TUniDBWriter::SettleSingly()
{
    while (!m_open.empty()) {
        RunRange(0, 1);
        const Row& r = m_open.front();
        if (r.state != RowState::Executed || m_syncErrored) {
            const QString error = r.state == RowState::Failed ? r.error : m_syncError;
            SettleFront(&error);
        } else {
            SettleFront();
        }
    }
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
        while (j < n && m_open[j].state == RowState::Executed)
            ++j;
        if (j == n) {
            if (m_syncErrored) {
                // The group's commit failed as a whole: every row alone.
                SettleSingly();
                break;
            }
            while (!m_open.empty())
                SettleFront();
            m_groupLimit = qMin(qMax(1, CommitInterval), m_groupLimit * 2);
            break;
        }
        m_groupLimit = qMax(1, m_groupLimit / 4);
        if (m_open[j].state != RowState::Failed) {
            // No row names the failure: all again, each row a statement of its own.
            RunRange(0, n);
            if (m_syncErrored && !m_segmentFailed) {
                SettleSingly();
                break;
            }
            continue;
        }
        if (j == 0) {
            const QString error = m_open.front().error;
            SettleFront(&error);
            if (!m_open.empty())
                RunRange(0, m_open.size());
            continue;
        }
        // Rows before the failing one were rolled back with it: send them again as a group;
        // when they commit, the failing row has the outcome it had, and the rows after it go again.
        const QString error = m_open[j].error;
        RunRange(0, j);
        bool prefixOk = !m_syncErrored;
        for (size_t i = 0; i < j && prefixOk; ++i)
            prefixOk = m_open[i].state == RowState::Executed;
        if (prefixOk) {
            for (size_t i = 0; i < j; ++i)
                SettleFront();
            SettleFront(&error);
        }
        if (!m_open.empty())
            RunRange(0, m_open.size());
    }
    m_segmentFailed = false;
}

void TUniDBWriter::FailAllOpen(const QString& message)
{
    if (m_runOpen || !m_runLost.isEmpty()) {
        // The rows of a replace go with its transaction: none of them is a rejected row.
        if (m_runLost.isEmpty())
            m_runLost = message;
    } else {
        // The connection broke: rows whose outcome was open did not reach the table.
        for (Row& r : m_open)
            ReportFailure(r.recordNo, r.dateLog, FailureText(message));
    }
    m_open.clear();
    EndPipeline();
    m_inGroup = false;
    m_groupRows = 0;
    m_unsentRows = 0;
}

// ---- groups ----

void TUniDBWriter::SendCommand(const char* sql, int commitRows)
{
    m_link.SendCommand(sql);
    m_sent.push_back({false, nullptr, commitRows});
}

void TUniDBWriter::BeginGroup()
{
    SendCommand(m_runOpen ? kSavepoint : "BEGIN");
    m_inGroup = true;
    m_groupRows = 0;
}

void TUniDBWriter::EndGroup()
{
    if (!m_inGroup)
        return;
    SendUnsentSingly();
    SendCommand(m_runOpen ? kReleaseSavepoint : "COMMIT", m_groupRows);
    m_inGroup = false;
    m_groupRows = 0;
}

void TUniDBWriter::UndoGroup()
{
    if (m_runOpen) {
        SendCommand(kRollbackToSavepoint);
        SendCommand(kReleaseSavepoint);
    } else {
        SendCommand("ROLLBACK");
    }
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
        row.state = RowState::Sent;
        sent.rows[size_t(r)] = &row;
        for (const Value& v : row.values) {
            m_values[k] = v.null ? nullptr : v.data.constData();
            m_lengths[k] = int(v.data.size());
            m_formats[k] = v.binary ? 1 : 0;
            ++k;
        }
    }
    m_link.SendPrepared(m_multiName, int(k), m_values.data(), m_lengths.data(), m_formats.data());
    m_sent.push_back(sent);
    m_unsentRows = 0;
}

void TUniDBWriter::FlushStream()
{
    if (m_open.empty() && m_sent.empty() && !m_inGroup)
        return;
    EndGroup();
    WaitAll();
    if (!m_open.empty() || m_segmentFailed || m_syncErrored)
        Recover();
    m_segmentFailed = false;
}

void TUniDBWriter::Recover()
{
    // Everything after the failure was skipped up to the next Sync, and the failing group is
    // left failed (its transaction, or the replace's transaction at its savepoint): end both,
    // then settle the open rows in order.
    m_inGroup = false;
    m_groupRows = 0;
    m_unsentRows = 0;  // held-back rows are settled with the others
    WaitAll();
    UndoGroup();
    WaitAll();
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
            // Rows of groups already ended are settled by their answers; the open group ends
            // early only when it holds every open row (ending it sends its held-back rows one
            // by one, which costs the server far more than a several-row statement).
            if (int(m_open.size()) <= m_groupRows)
                EndGroup();
            while (int(m_open.size()) >= Window && !m_sent.empty() && !m_segmentFailed)
                Pump(true);
            if (int(m_open.size()) >= Window || m_segmentFailed)
                FlushStream();
        }
    } catch (const EUniError& e) {
        FailAllOpen(e.message());
    }
    if (!m_piping) {
        m_spare.push_back(std::move(spare));
        if (!m_runLost.isEmpty())
            return;  // the caller raises it
        try {
            WriteOneByOne();
        } catch (const Exception& e) {
            m_failures.push_back({RecordCount, e.message()});
        }
        return;
    }
    Row& row = m_open.emplace_back(std::move(spare));
    CaptureRow(row);
    try {
        if (!m_inGroup)
            BeginGroup();
        ++m_groupRows;
        if (m_multiName.isEmpty() || m_allowance >= 0) {
            SendRow(row);
        } else if (++m_unsentRows == kMultiRows) {
            SendMulti();
        }
        if (m_groupRows >= qMax(1, qMin(m_groupLimit, Window)))
            EndGroup();
        if (++m_sinceRead >= 32 || m_allowance >= 0) {
            m_sinceRead = 0;
            Pump(false);
        }
        if (m_segmentFailed)
            Recover();
        // The error allowance: if every row still open failed, the run must not pass its
        // error limit, so that the engine never writes a row that a one-row-at-a-time run
        // would not have reached. Failures found meanwhile use the allowance up.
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
