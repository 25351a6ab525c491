#include "dataaccess/db/UUniDBWriter.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBUtil.h"
#include "foundation/ULog.h"
#include "foundation/UStringUtil.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "platform/UniSavepoint.h"
#include "platform/UniStop.h"

#include <cmath>
#include <optional>

namespace {

constexpr char kConstraintsAtEachStatement[] = "set constraints all immediate";

}  // namespace

TUniDBWriter::TUniDBWriter() : Query(std::make_unique<TUniQuery>()), m_insert(*Query, m_run, *this)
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

QString TUniDBWriter::StepFailure(const QString& step, const QString& sql, const QString& reason) const
{
    // The statement is the program's, not the user's: the debug log has it.
    TLog::Global()->Debug(QStringLiteral("TUniDBWriter: ") + sql);
    return step.arg(SqlCreator->GetQualifiedTableName()) + QStringLiteral(" failed: ") + reason.trimmed();
}

QString TUniDBWriter::NulText() const
{
    QString fault = Query->NulFault();
    if (fault.isEmpty())
        return fault;  // every row but a faulty one: one look at the parameters
    for (int i = 0; i < FieldCount; ++i) {
        const TUniParam* param = m_paramOfField[size_t(i)];
        if (param && !param->NulFault().isEmpty())
            return QStringLiteral("The value of field \"%1\" contains a NUL character, which cannot be stored.")
                .arg(TableStruct->FieldNames.value(i));
    }
    return fault;  // a parameter of no field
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
    if (Flow != wfOneByOne && !m_sink)
        throw EDatabaseError(QStringLiteral("TUniDBWriter: no failure sink is set."));
    m_endedAt = 0;
    m_settledAlone = 0;
    m_keptThrough = -1;
    m_commitInDoubt = false;
    m_serverProcess = 0;
    m_stopped = false;
    m_queuedThrough = 0;
    m_insert.StartRun(CommitInterval);
    FieldCount = TableStruct ? int(TableStruct->FieldNames.size()) : 0;
    if (FieldCount == 0)
        throw EDatabaseError(QStringLiteral("FieldNames is not init."));
    DoBeforeWork();
    UseUnicode = StrToBoolDef(conn->SpecificOptions.Value(QStringLiteral("UseUnicode")), false);
    SqlCreator->Refresh();
    m_replacing = GetWriteMode().toLower() == QLatin1String("replace");
    m_updating = SqlCreator->IsUpdateMode();
    m_road = TRoad::Insert;
    m_run.lost.clear();
    m_keysSeen.clear();
    m_keysRepeated.clear();
    m_rowsRepeatingKey = 0;
    m_notes.clear();
    // The statements are built and prepared before anything is deleted: a statement that cannot
    // be prepared leaves the table as it was.
    Prepare();
    if (Flow != wfOneByOne)
        m_insert.PrepareMultiRow(m_updating ? QString() : SqlCreator->GetMultiRowInsertSql(TInsertRoad::kMultiRows));
    m_road = ChooseRoad();
    m_chunkRows = qMax(1, ChunkRows);
    // The chunks on their way (two ended, one being made) stay within what the engine keeps.
    if (m_openRowsLimit > 0)
        m_chunkRows = qMin(m_chunkRows, qMax(1, (m_openRowsLimit - 1) / 3));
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
    if (Flow == wfOneByOne || m_updating || PreferredRoad == TRoad::Insert)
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
    QString step = QStringLiteral("Writing into %1");
    try {
        conn->StartTransaction();
        m_run.open = true;
        if (!m_replacing) {
            // The append's rows are checked against deferred constraints as each chunk ends, as the
            // INSERT road's groups are at their commits: a row that breaks one is refused with its
            // chunk and found when the chunk goes again row by row, instead of refusing the whole
            // run at its commit.
            sql = QLatin1String(kConstraintsAtEachStatement);
            conn->ExecSQL(sql);
            return;
        }
        sql = lock;
        step = QStringLiteral("Locking table %1 for the replace");
        conn->ExecSQL(lock);
        sql = clear;
        step = QStringLiteral("Emptying table %1 for the replace");
        conn->ExecSQL(clear);
    } catch (const Exception& e) {
        EndRun(false);
        throw EDatabaseError(StepFailure(step, sql, e.message()));
    }
}

QString TUniDBWriter::EndRun(bool commit)
{
    if (!m_run.open)
        return commit ? m_run.lost : QString();
    m_run.open = false;
    if (m_copy)
        m_copy->Stop();  // the connection is this thread's again
    TUniConnection* conn = Connection();
    QString cause = m_run.lost;
    if (commit && cause.isEmpty()) {
        using Status = TUniConnection::TTransactionStatus;
        const Status st = conn->TransactionStatus();
        if (st == Status::InTransaction) {
            try {
                conn->Commit();
                return QString();
            } catch (const Exception& e) {
                cause = e.message();
                // The connection broke without the server's answer: it may have committed.
                const auto* db = dynamic_cast<const EUniError*>(&e);
                m_commitInDoubt = (!db || db->sqlState().isEmpty()) && !conn->Connected();
            }
        } else {
            // A COMMIT would only roll back.
            cause = st == Status::Failed ? QStringLiteral("A statement of the replace failed.")
                                          : QStringLiteral("The connection to the server was lost.");
        }
    }
    try {
        if (conn->Connected() && conn->InTransaction())
            conn->Rollback();
    } catch (const Exception&) {
        // The server ends the transaction with the connection.
    }
    if (m_run.lost.isEmpty())
        m_run.lost = cause;
    return commit ? cause : QString();
}

QString TUniDBWriter::RolledBackText(const QString& cause) const
{
    QString text = cause.trimmed();
    if (!text.isEmpty() && !text.endsWith(u'.'))
        text += u'.';
    if (!text.isEmpty())
        text += u' ';
    if (m_commitInDoubt)
        return text + QStringLiteral("The connection was lost while the server committed the %1: %2 holds either the rows it "
                                     "had before the run or %3, as the server finished; see which before running it again.")
                          .arg(m_replacing ? QStringLiteral("replace") : QStringLiteral("append"), SqlCreator->GetQualifiedTableName(),
                               m_replacing ? QStringLiteral("the rows of this run") : QStringLiteral("those and the rows of this run"));
    return text + (m_replacing ? QStringLiteral("The replace was rolled back: ") : QStringLiteral("The append was rolled back: ")) +
           SqlCreator->GetQualifiedTableName() +
           QStringLiteral(" holds the rows it had before the run.");
}

void TUniDBWriter::ThrowIfRunLost()
{
    if (m_run.lost.isEmpty())
        return;
    if (!UndoesWholeRun()) {
        if (m_keptThrough < 0)
            m_keptThrough = qMax(m_insert.LastSettled(), m_settledAlone);
        QString cause = m_run.lost.trimmed();
        if (!cause.endsWith(u'.'))
            cause += u'.';
        throw EWriteFailed(QStringLiteral("Writing into %1 failed: %2").arg(SqlCreator->GetQualifiedTableName(), cause));
    }
    EndRun(false);  // the lock goes at once
    throw EWriteRolledBack(RolledBackText(m_run.lost));
}

void TUniDBWriter::EndBrokenRun()
{
    if (m_copy)
        m_copy->Stop();
    m_insert.End();
    EndRun(false);
    try {
        ReleaseStatements();
        Cleanup();
    } catch (const Exception&) {
        // The connection may be gone with the run.
    }
    DateLog.clear();
}

void TUniDBWriter::Abandon()
{
    try {
        if (m_copy)
            m_copy->Stop();  // the run's transaction goes below
        FlushRows();
        m_insert.End();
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
    TLog::Global()->Debug(QStringLiteral("TUniDBWriter writes with: ") + sql);
    try {
        Query->SetSQL(sql);
        if (CanPrepare())
            Query->Prepare();
        if (DBHelper->UseTransaction())
            Connection()->StartTransaction();
    } catch (const Exception& e) {
        throw EDatabaseError(StepFailure(QStringLiteral("Writing into %1"), sql, e.message()));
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
}

void TUniDBWriter::ReleaseStatements()
{
    m_insert.ReleaseMultiRow();
    if (Query->Prepared())
        Query->Unprepare();
}

void TUniDBWriter::Finish()
{
    if (DBHelper && DBHelper->UseTransaction() && !m_run.open && Connection() && Connection()->InTransaction())
        Connection()->Commit();
    const QString failure = EndRun(true);
    ReleaseStatements();
    if (!failure.isEmpty()) {
        ThrowIfRunLost();  // a run that keeps its groups cannot go on
        throw EWriteRolledBack(RolledBackText(failure));
    }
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
    m_insert.End();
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
    if (!UndoesWholeRun()) {
        if (m_run.lost.isEmpty())
            AfterWork();
        else
            EndBrokenRun();
        return;
    }
    RollBackRun();
}

void TUniDBWriter::RollBackRun()
{
    if (m_copy)
        m_copy->Stop();
    FlushRows();
    m_insert.End();
    EndRun(false);
    ReleaseStatements();
    Cleanup();
    DateLog.clear();
    throw EWriteRolledBack(RolledBackText(m_run.lost));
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
        switch (SqlCreator->Values.ConvertToBind(index, value, text, m_valueText, m_valueBytes)) {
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
        case TFieldValueConverter::TResult::Utf8:
            param.SetAsUtf8(m_valueBytes.constData(), m_valueBytes.size());
            break;
        }
    } catch (const Exception& e) {
        throw EConvertError(QStringList{QStringLiteral("Set value to field ") + TableStruct->FieldNames.at(index)} + e.lines());
    }
    // Only the first rows' failures show their dates (see ReportFailure): the text of a date
    // value, or what was bound for a cell's date/time value.
    if (RecordCount < 20 && SqlCreator->Values.IsDateAt(index)) {
        DateLog += TableStruct->FieldNames.at(index);
        DateLog += QLatin1String("=>\"");
        DateLog += SqlCreator->Values.TakesValue(index, value) && !param.IsNull() ? param.AsString() : text;
        DateLog += QLatin1String("\"    ");
    }
}

// The dates of a failing row among the first ones, to the debug log (the row's failure says
// the rest).
void TUniDBWriter::LogDates(qint64 recordNo, const QString& dateLog)
{
    if (recordNo <= 20 && !dateLog.isEmpty())
        TLog::Global()->Debug(QStringLiteral("In TUniDBWriter.Write, All Date: ") + dateLog);
}

bool TUniDBWriter::ReportFailure(qint64 recordNo, const QString& dateLog, const QString& message)
{
    LogDates(recordNo, dateLog);
    m_settledAlone = qMax(m_settledAlone, recordNo);
    if (m_sink->RowFailed({recordNo, message}))
        return true;
    m_endedAt = recordNo;
    return false;
}

bool TUniDBWriter::TakenValueText(int index, const TCellValue& value, const QString& text, QString& out)
{
    return SqlCreator->Values.TakenValueText(index, value, text, out);
}

QString TUniDBWriter::NoRowText(const QByteArray& key, bool null) const
{
    QString value = QStringLiteral("NULL");
    if (!null) {
        value = QString::fromUtf8(key);
        const TValueField field = SqlCreator->Values.FieldAt(m_keyField);
        if (field != TValueField::Integer && field != TValueField::Real && field != TValueField::Boolean)
            value = SqlStringLiteral(value);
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
    QString error = NulText();
    bool changedNothing = false;
    if (error.isEmpty()) {
        TUniConnection* conn = Connection();
        // Inside the run's transaction the row goes alone into a savepoint, so that its failure
        // costs only itself.
        std::optional<TUniSavepoint> point;
        try {
            if (m_run.open)
                point.emplace(*conn, TInsertRoad::kSavepointName);
            Query->Execute();
            if (point)
                point->Release();
            changedNothing = m_updating && Query->RowsAffected() == 0;
            if (DBHelper->UseTransaction() && !m_run.open && CommitInterval > 0 && RecordCount % CommitInterval == 0) {
                conn->Commit();
                conn->StartTransaction();
            }
        } catch (const Exception& e) {
            error = e.message();
            const auto* db = dynamic_cast<const EUniError*>(&e);
            if (IsRunError(db ? db->sqlState() : QString()) || !conn->Connected() || (m_run.open && !point))
                m_run.lost = error;  // not the row's (nor a savepoint the session refused): the run ends
            if (point && m_run.lost.isEmpty()) {
                try {
                    point->RollBack();
                } catch (const Exception& lost) {
                    m_run.lost = lost.message();
                }
            } else if (point) {
                point->Forget();
            }
        }
    }
    ThrowIfRunLost();
    m_settledAlone = RecordCount;
    if (error.isEmpty()) {
        if (changedNothing) {
            const TUniParam* key = m_paramOfField[size_t(m_keyField)];
            throw EDatabaseError(NoRowText(key->Data(), key->IsNull()));
        }
        return;
    }
    LogDates(RecordCount, dateLog);
    throw EDatabaseError(error);
}

void TUniDBWriter::Write()
{
    ++RecordCount;
    if (m_endedAt > 0 || m_stopped)
        return;  // the run ended at an earlier row, or was stopped: nothing after it is stored
    ThrowIfRunLost();
    CountKey();
    if (Flow == wfOneByOne) {
        WriteOneByOne();
        return;
    }
    // A stop sends no further row, and ends what is on its way (StopRows).
    if (!TUniStop::RequestedHere()) {
        if (m_road == TRoad::Copy)
            WriteCopy();
        else if (!m_insert.Piping())
            WriteAlone();
        else
            WriteInsert();
    }
    if (TUniStop::RequestedHere())
        StopRows();
    ThrowIfRunLost();
}

void TUniDBWriter::WriteInsert()
{
    const QString nul = NulText();
    if (!nul.isEmpty()) {
        // Earlier rows first, so failures stay in row order.
        FlushRows();
        ThrowIfRunLost();
        if (m_endedAt == 0 && !m_stopped)
            ReportFailure(RecordCount, DateLog, nul);
        DateLog.clear();
        return;
    }
    // Only an update's rows are held back by the error allowance: a key that is not there undoes
    // nothing sent after it, where a failed row of an insert undoes every row after it.
    if (!m_insert.Add(RecordCount, DateLog, m_updating ? m_allowance : -1))
        WriteAlone();
}

void TUniDBWriter::WriteAlone()
{
    // The connection broke earlier in this run: the row's outcome is reported like the others.
    if (!m_run.lost.isEmpty())
        return;  // the caller raises it
    if (TUniStop::RequestedHere())
        return;  // the run was stopped: nothing more is written
    try {
        WriteOneByOne();
    } catch (const EWriteRolledBack&) {
        throw;
    } catch (const EWriteFailed&) {
        throw;
    } catch (const Exception& e) {
        ReportFailure(RecordCount, QString(), e.message());
    }
}

qint64 TUniDBWriter::InDoubtThrough() const
{
    return UndoesWholeRun() ? 0 : m_insert.InDoubtThrough();
}

QString TUniDBWriter::InDoubtText(qint64 first, qint64 last) const
{
    // The server learns of the loss only when it next answers: until then it runs what it
    // received, and a later run that overtook it could be undone by it.
    QString text = QStringLiteral("Source rows %1 to %2 were on their way when the connection was lost: the server may "
                                  "have %3 some or all of them, in order from row %1, and goes on with them until it ends "
                                  "the lost session (server process %4). Once pg_stat_activity no longer lists that "
                                  "process, ")
                       .arg(first)
                       .arg(last)
                       .arg(m_updating ? QStringLiteral("updated") : QStringLiteral("committed"))
                       .arg(m_serverProcess);
    if (m_updating)
        return text + QStringLiteral("go on after row %1: an update repeated with the same values changes nothing.").arg(first - 1);
    return text + QStringLiteral("find the last of those rows %1 holds and go on after it (after row %2 when it holds none "
                                 "of them).")
                      .arg(SqlCreator->GetQualifiedTableName(), QString::number(first - 1));
}

qint64 TUniDBWriter::SettledThrough() const
{
    if (m_keptThrough >= 0)
        return m_keptThrough;  // the run broke or was stopped: rows after it have no outcome
    if (m_endedAt > 0)
        return RecordCount;    // rows after the end are not stored
    if (m_copy && m_copy->OpenRows() > 0)
        return m_copy->FirstOpen() - 1;
    return m_insert.OpenRows() > 0 ? m_insert.FirstOpen() - 1 : RecordCount;
}

void TUniDBWriter::WriteCopy()
{
    const QString nul = NulText();
    if (!nul.isEmpty()) {
        // Earlier rows first, so failures stay in row order.
        SettleChunks();
        if (m_run.lost.isEmpty() && m_endedAt == 0 && !m_stopped && !ReportFailure(RecordCount, DateLog, nul))
            m_copy->Stop();  // the rows after it are not sent
        DateLog.clear();
        return;
    }
    if (!m_run.lost.isEmpty() || m_endedAt > 0)
        return;
    m_copy->AddRow(m_paramOfField, RecordCount, DateLog);
    m_queuedThrough = RecordCount;
    // Rows in flight are never held back for the error limit: a refused chunk goes again row by
    // row, and nothing after the row that ends the run is stored.
    if (m_copy->ChunkRows() >= m_chunkRows || m_copy->ChunkBytes() >= ChunkBytes)
        m_copy->EndChunk();
    // Two ended chunks on their way are enough to keep the server busy.
    TakeVerdicts(m_copy->EndedChunks() > 2);
}

void TUniDBWriter::SettleChunks()
{
    if (!m_copy)
        return;
    m_copy->EndChunk();
    while (m_copy->EndedChunks() > 0)
        TakeVerdicts(true);
}

void TUniDBWriter::TakeVerdicts(bool wait)
{
    for (;; wait = false) {
        QString error;
        switch (m_copy->TakeVerdict(wait, error)) {
        case TCopyRoad::TVerdict::None:
            return;
        case TCopyRoad::TVerdict::Stored:
            break;
        case TCopyRoad::TVerdict::Refused:
            if (!TUniStop::RequestedHere())
                ResendChunk();
            if (TUniStop::RequestedHere()) {
                StopRows();  // the chunk's rows again are work a stop ends
                return;
            }
            if (m_endedAt > 0 || !m_run.lost.isEmpty()) {
                m_copy->Stop();  // nothing after the end is sent
                return;
            }
            m_copy->DropFront();
            break;
        case TCopyRoad::TVerdict::Stopped:
            StopRows();
            return;
        case TCopyRoad::TVerdict::Failed:  // not the rows' failure: the run ends, rolled back
        case TCopyRoad::TVerdict::Lost:    // the run's transaction is gone
            m_insert.FailAllOpen(error);
            return;
        }
    }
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
        for (size_t i = 0; i < m_copy->FrontRows() && m_run.lost.isEmpty() && !m_insert.Ended(); ++i) {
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
            if (!m_insert.Add(RecordCount, DateLog, m_allowance))
                WriteAlone();
        }
        m_insert.Flush();
        m_insert.End();
    } catch (const Exception& e) {
        m_insert.FailAllOpen(e.message());
    }
    RecordCount = recordCount;
    m_allowance = allowance;
    DateLog.clear();
}

void TUniDBWriter::FlushRows()
{
    if (m_road == TRoad::Copy && !m_insert.Piping())
        SettleChunks();
    else
        m_insert.Flush();
    if (TUniStop::RequestedHere())
        StopRows();
}

void TUniDBWriter::StopRows()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_insert.HaltIfStopped();
    // Rows are stored in order: those before the first without an outcome.
    qint64 kept = qMax(m_insert.LastSettled(), m_settledAlone);
    if (m_copy && m_road == TRoad::Copy) {
        // The chunks on their way get their verdict: stored before the stop reached them, or
        // stopped, after which the road sends nothing.
        m_copy->EndChunk();
        QString error;
        TCopyRoad::TVerdict verdict = TCopyRoad::TVerdict::Stored;
        while (verdict == TCopyRoad::TVerdict::Stored && m_copy->EndedChunks() > 0)
            verdict = m_copy->TakeVerdict(true, error);
        if (verdict == TCopyRoad::TVerdict::Lost)
            m_insert.FailAllOpen(error);  // the run's transaction is gone
        kept = qMax(kept, m_copy->OpenRows() > 0 ? m_copy->FirstOpen() - 1 : m_queuedThrough);
        m_copy->Stop();
    }
    m_keptThrough = m_endedAt > 0 ? RecordCount : kept;
}

void TUniDBWriter::Flush()
{
    FlushRows();
    ThrowIfRunLost();
}

void TUniDBWriter::BeginPipeline()
{
    Connection()->CheckConnected();
    if (!Query->Prepared())
        Query->Prepare();
    // No more rows open than the engine keeps for rows in flight (a wide row costs it as much).
    const int window = m_openRowsLimit > 1 ? qMin(Window, m_openRowsLimit - 1) : Window;
    try {
        m_insert.Begin(window, m_keyParam);
    } catch (const EUniError& e) {
        throw EDatabaseError(StepFailure(QStringLiteral("Writing into %1"), Query->SQL(), e.message()));
    }
    m_serverProcess = Connection()->BackendPid();
}

bool TUniDBWriter::RowFailed(qint64 recordNo, const QString& dateLog, const QString& message)
{
    return ReportFailure(recordNo, dateLog, message);
}

bool TUniDBWriter::NoRowChanged(qint64 recordNo, const QByteArray& key, bool null)
{
    return ReportFailure(recordNo, QString(), NoRowText(key, null));
}
