#include "engine/convert/UConvertSessionExecutor.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UServerWaitProbe.h"
#include "dataaccess/io/UBadFileCreator.h"
#include "dataaccess/io/UDataReader.h"
#include "dataaccess/io/UDataWriter.h"
#include "engine/convert/UBatchOutputer.h"
#include "engine/convert/UConvertItem.h"
#include "engine/convert/UGridDataConverter.h"
#include "engine/convert/ULogConvertOutputer.h"
#include "engine/options/UConvertRowsSelectOptions.h"
#include "engine/options/UConvertTypeOptions.h"
#include "engine/options/UDataConvertModel.h"
#include "engine/options/UExcelSourceOptions.h"
#include "engine/options/UFolderChoiceOptions.h"
#include "engine/options/UTableDestOptions.h"
#include "foundation/URttiUtil.h"
#include "engine/options/USourceOptions.h"
#include "engine/options/USourceSetOptions.h"
#include "engine/session/UConvertSession.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "foundation/UExceptionStat.h"
#include "foundation/UFileUtil.h"
#include "foundation/ULog.h"
#include "foundation/UReadableText.h"
#include "foundation/USystemUtil.h"
#include "platform/Exceptions.h"
#include "platform/StopSignals.h"
#include "platform/UniConnection.h"
#include "platform/UniStop.h"

#include <QRegularExpression>

#include <algorithm>


TConvertSessionExecutor::TConvertSessionExecutor()
    : m_converter(std::make_unique<TGridDataConverter>()), m_stop(std::make_shared<TUniStop>())
{
}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TTaskSession* session)
{
    TSessionExecutor::SetSession(session);
    m_session = dynamic_cast<TConvertSession*>(session);
    if (session && !m_session)
        throw EInvalidCast(QStringLiteral("Cast Error: TTaskSession to TConvertSession, Real type: ") + session->className());
    m_converter->SetItem(m_session ? m_session->ConvertItem() : nullptr);
}

void TConvertSessionExecutor::SetProcessMessages(std::function<void()> pump)
{
    m_pump = std::move(pump);
    m_converter->ProcessMessages = [this] { Pump(); };
}

void TConvertSessionExecutor::SetInterruptSource(std::function<int()> source)
{
    m_interruptSource = std::move(source);
    m_converter->ProcessMessages = [this] { Pump(); };
}

void TConvertSessionExecutor::Pump(bool inWait)
{
    if (m_pump)
        Tick(inWait);
    if (m_pump)
        m_pump();
    PollInterrupt();
}

void TConvertSessionExecutor::Tick(bool inWait)
{
    TConvertStatus* status = m_converter->Status();
    const double now = CurrentTickMs();
    int unsettled = m_converter->RowsInFlight();
    if (unsettled != m_inFlight) {
        m_inFlight = unsettled;
        m_inFlightSince = now;
    }
    // A row read ends the wait: the run is not held by the server.
    if (inWait)
        m_watch.Waiting(now);
    else
        m_watch.RowRead(now);
    TServerWaitProbe::TAnswer answer;
    if (m_watch.Asks(now)) {
        TDBObjectFactory* factory = TTableDestOptions::DestDBObjectFactory();
        const TUniConnection* conn = factory ? factory->GetConnection() : nullptr;
        const int pid = conn ? conn->BackendPid() : 0;
        if (pid > 0 && (!m_probe || m_probe->WatchedPid() != pid))
            m_probe = std::make_unique<TServerWaitProbe>(*conn);
        if (m_probe) {
            m_probe->Ask();
            answer = m_probe->Latest();
        }
        // An answer from before this wait says nothing about it.
        if (answer.What == TServerWaitProbe::TAnswer::Kind::Unknown || !m_watch.AboutThisWait(answer.AskedAtMs))
            answer = TServerWaitProbe::TAnswer();
        else
            m_watch.Answered(answer.AskedAtMs);
        // The COPY the server runs holds the oldest rows on their way (chunks run in order, and
        // the server ends one before the run learns of it): what it has taken of it is taken.
        // Only from a question sent after the count on its way last changed, so that no chunk
        // is counted twice.
        if (answer.CopiedRows > 0 && answer.AskedAtMs > m_inFlightSince)
            unsettled -= int(std::min<qint64>(answer.CopiedRows, unsettled));
    }
    // Rows the server took are the run moving: only a wait in which nothing moved for a moment
    // is said (a steady slow run shows its remaining time).
    m_watch.Taken(qint64(status->ConvertedRows) - unsettled, now);
    status->UnsettledRows = unsettled;
    status->WaitText = m_watch.Held(now) ? TServerWaitProbe::WaitText(answer) : QString();
    status->NotifyTick();
}

void TConvertSessionExecutor::EndTicks()
{
    if (!m_pump)
        return;
    // The run is over: nothing is on its way and nothing is waited for, and the window's
    // display hears it (a wait it showed before the item began goes).
    TConvertStatus* status = m_converter->Status();
    status->UnsettledRows = 0;
    status->WaitText.clear();
    status->NotifyTick();
}

void TConvertSessionExecutor::PollInterrupt()
{
    if (m_result.Signal != 0 || !m_interruptSource)
        return;
    if (const int signal = m_interruptSource()) {
        m_result.Signal = signal;
        StopFlag = true;
        m_converter->Stop();
        m_stop->Request();
    }
}

void TConvertSessionExecutor::Output(const QString& text)
{
    if (Outputer)
        Outputer->Output(text);
    TLog::Global()->Debug(text);
}

QString TConvertSessionExecutor::RecentSessionFolder()
{
    return GetAppDataSubFolder(QStringLiteral("Morvane"));
}

void TConvertSessionExecutor::DumpRecentSession()
{
    if (!WindowMode || !m_session)
        return;
    const QString path = RecentSessionFolder() + QStringLiteral("recent.") + m_session->DefaultExt();
    const QString error = TryWriteTextFile(path);
    if (!error.isEmpty()) {
        TLog::Global()->Debug(QStringLiteral("Cannot create template session file \"") + path + QStringLiteral("\": ") + error);
        return;
    }
    try {
        m_session->SaveOptions(path);
        // The session file as it stands, a line each, but the password of its URL: a URL
        // without a scheme ("bob:secret@host/b.xlsx") is not known as one inside a text.
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
        QStringList lines = LoadTextFile(path).split(lineEnd);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (QString& line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String("SourceUrl"), Qt::CaseInsensitive) == 0)
                line = line.left(eq + 1) + ReadableUrl(line.mid(eq + 1));
        }
        TLog::Global()->LogLines(llDebug, lines);
    } catch (const std::exception& e) {
        TLog::Global()->Debug(QStringLiteral("Cannot dump session file: ") + MessageOf(e));
    }
}

bool TConvertSessionExecutor::Execute()
{
    m_result = TConvertRunResult();
    // The error report after the run is for what the run logs: errors that an earlier run or a
    // window logged without reporting them (a workbook a page could not read) are not the run's.
    TExceptionStat::Clear();
    // Every wait of the run for the server lets the window handle its events and looks at
    // the stop request, which cancels the statement waited for.
    m_stop->Clear();
    m_watch.Begin(CurrentTickMs());
    m_inFlight = 0;
    m_inFlightSince = CurrentTickMs();
    // The question of what a wait waits for ends with the run.
    struct TEndProbe {
        std::unique_ptr<TServerWaitProbe>& probe;
        ~TEndProbe() { probe.reset(); }
    } endProbe{m_probe};
    TUniStop::TScope stopScope(m_stop, [this] { Pump(true); });
    DumpRecentSession();
    bool ok = true;
    try {
        if (!m_session)
            throw Exception(QStringLiteral("No session to convert"));
        m_itemCount = m_session->ItemCount();
        m_result.Items = m_itemCount;
        if (BatchOutputer) {
            BatchOutputer->Clear();
            BatchOutputer->SetItemCount(m_itemCount);
        }
        m_convertOutputer = dynamic_cast<TConvertOutputer*>(Outputer);
        if (!m_convertOutputer)
            throw EInvalidCast(QStringLiteral("Cast Error: TOutputer to TConvertOutputer, Real type: ") +
                               (Outputer ? Outputer->className() : QStringLiteral("nil")));
        m_convertOutputer->SetStatus(m_converter->Status());
        m_convertOutputer->Bind();
        ExecuteItems();
    } catch (const std::exception& e) {
        if (m_failsAsLoaded) {
            m_failsAsLoaded = false;
            if (m_convertOutputer) {
                m_convertOutputer->Unbind();
                m_convertOutputer = nullptr;
            }
            throw;
        }
        const QStringList message = MessageLinesOf(e);
        try {
            if (Outputer)
                Outputer->OutputError(message);
        } catch (...) {
        }
        TLog::Global()->Debug(QStringLiteral("In TConvertSessionExecutor.Execute:"));
        TLog::Global()->LogLines(llError, message);
        m_result.RunFailed = true;
        ok = false;
    }
    try {
        EndTicks();
    } catch (...) {
    }
    // The run is over: the status no longer calls the outputer, so either may be freed first.
    if (m_convertOutputer) {
        m_convertOutputer->Unbind();
        m_convertOutputer = nullptr;
    }
    // In window mode an error logged during the run opens the error report once.
    TExceptionStat::ReportErrors(QStringLiteral("Convert Has Exception."));
    return ok;
}

void TConvertSessionExecutor::ExecuteItems()
{
    const QString word = ItemsWord(m_session->ConvertTypeOptions()->SourceType);
    m_totalRecords = 0;
    int started = 0;
    QStringList failed, succeeded;
    m_startShown = false;
    m_failsAsLoaded = false;
    m_startHeld = false;
    if (m_itemCount == 1) {
        TSourceOptions* source = m_session->SourceSetOptions()->SourceOptions();
        m_startHeld = source && source->Reader()->InputUnsettled();
    }
    m_converter->OnSourceSettled = [this] { showStart(); };
    if (!m_startHeld)
        showStart();
    // A folder without workbooks is a session of no items: say so rather than end silently.
    if (m_itemCount == 0) {
        const QString text = QStringLiteral("No ") + word + QStringLiteral(" found in ") +
                             m_session->SourceSetOptions()->SourceText() + u'.';
        Output(text);
        TLog::Global()->Info(text);
    }
    TConvertStatus* status = m_converter->Status();
    m_lastSourceRow = 0;
    m_lastItemName.clear();
    m_lastRolledBack = m_lastSkipped = false;
    m_lastSkipRows = 0;
    for (int i = 0; i < m_itemCount; ++i) {
        PollInterrupt();
        if (StopFlag)
            break;
        ++started;
        auto failedName = [&] {
            QString name;
            try {
                name = m_session->SourceSetOptions()->SourceOptions()->SourceText();
            } catch (...) {
            }
            return name.isEmpty() ? QStringLiteral("Item on index: ") + QString::number(i) : name;
        };
        // An item a stop ended before its first row (its waits for the server are cancelled:
        // reading the table's columns, a lock held elsewhere) was stopped, as in its row loop.
        auto stoppedBeforeRows = [&](const std::exception& e) {
            showStart();
            ReportItemStopped(MessageOf(e));
            failed << failedName();
            ++m_result.Partly;
        };
        auto failAtConfig = [&](const std::exception& e) {
            PollInterrupt();
            if (StopFlag) {
                stoppedBeforeRows(e);
                return;
            }
            showStart();
            ReportItemFailure(MessageLinesOf(e), QStringLiteral("ConvertSession.ConfigOne(") + QString::number(i) + QLatin1Char(')'));
            failed << failedName();
            ++m_result.Failed;
        };
        // Set when configuring the item read its workbook's first rows before the workbook was
        // read whole: a workbook found unreadable later fails the item as if configuring it had.
        bool readWhileConfigured = false;
        try {
            m_session->ConfigOne(i);
            TSourceOptions* source = m_session->SourceSetOptions()->SourceOptions();
            readWhileConfigured = source && source->Reader()->InputUnsettled();
        } catch (const std::exception& e) {
            failAtConfig(e);
            continue;
        }
        TConvertItem* item = m_converter->GetItem();
        // Where a run goes on: after the last row read, or, for an item undone whole, where it began.
        auto noteLastRow = [&](bool rolledBack = false) {
            const TConvertRowsSelectOptions* rows = item ? item->RowsSelectOptions : nullptr;
            const int skipped = rows && rows->LimitsRows() ? rows->SkipRows : 0;
            m_lastSourceRow = (rolledBack ? 0 : m_converter->RowsDone()) + skipped;
            m_lastRolledBack = rolledBack;
            m_lastSkipped = skipped > 0;
            m_lastSkipRows = skipped;
            m_lastItemName = failedName();
        };
        try {
            m_converter->Execute();
        } catch (const std::exception& e) {
            const bool rolledBack = dynamic_cast<const EWriteRolledBack*>(&e) != nullptr;
            PollInterrupt();
            if ((StopFlag || m_converter->IsStopped()) && !rolledBack && m_converter->RowsDone() == 0) {
                noteLastRow();
                stoppedBeforeRows(e);
                continue;
            }
            const bool unreadable = dynamic_cast<const ESourceUnreadable*>(&e) != nullptr;
            if (unreadable && m_startHeld && !m_startShown) {
                m_failsAsLoaded = true;  // as the session's loading fails for it
                throw;
            }
            if (unreadable && readWhileConfigured) {
                failAtConfig(e);
                continue;
            }
            showStart();
            noteLastRow(rolledBack);
            const QString reason = m_converter->StepName().isEmpty() ? MessageOf(e) : m_converter->StepName();
            TLog::Global()->Debug(QString::asprintf("MaybeExceptReason: %s , DataIndex: %d. ", reason.toUtf8().constData(),
                                                    m_converter->RowsDone()));
            QStringList message = MessageLinesOf(e);
            message.last() += FailedItemEnding();
            if (m_converter->KeptRowsOnFailure()) {
                m_totalRecords += status->ConvertedRows;
                m_result.RowsWritten += status->ConvertedRows;
            }
            // A replace undone because the user stopped it is what was asked for, no error to report.
            ReportItemFailure(message, QStringLiteral("GridDataConverter.Execute"), rolledBack && m_converter->IsStopped());
            if (m_converter->RowsDone() > 0)
                ReportBadFile();  // rows it rejected before it failed
            failed << failedName();
            ++m_result.Failed;
            m_result.RowsRead += m_converter->RowsDone();
            continue;
        }
        showStart();
        noteLastRow();
        m_session->ItemConverted();
        if (item && item->DataWriter)
            for (const QString& note : item->DataWriter->TakeRunNotes())
                Output(note);
        ReportBadFile();
        m_totalRecords += status->ConvertedRows;
        m_result.RowsRead += m_converter->RowsDone();
        m_result.RowsWritten += status->ConvertedRows;
        m_result.RowsRejected += status->ErrorCount;
        TSourceOptions* source = m_session->SourceSetOptions()->SourceOptions();
        if (item && !item->BadFileCreator()->WriteFailure.isEmpty()) {
            // Rejected rows went nowhere: the item did not do what it was asked.
            BatchItemResult(QStringLiteral("Failed"));
            failed << source->SourceText();
            ++m_result.Failed;
        } else if (m_converter->IsStopped() || status->ErrorCount > 0) {
            BatchItemResult(QStringLiteral("Partly"));
            failed << source->SourceText();
            ++m_result.Partly;
        } else {
            BatchItemResult(QStringLiteral("Success"));
            QString dataFile;
            source->GetOption(QStringLiteral("datafile"), dataFile);
            succeeded << dataFile;
            ++m_result.Succeeded;
        }
    }
    showStart();
    m_result.Started = started;
    m_result.Stopped = StopFlag;
    StopFlag = false;
    m_session->EndItems();
    if (m_result.Signal != 0) {
        QString text = QStringLiteral("Interrupted by signal %1: %2 rows committed, last source row %3")
                           .arg(TStopSignals::Name(m_result.Signal))
                           .arg(m_totalRecords)
                           .arg(m_lastSourceRow);
        if (m_itemCount > 1 && !m_lastItemName.isEmpty())
            text += QStringLiteral(" of ") + m_lastItemName;
        if (m_lastRolledBack)
            text += m_lastSkipped ? QStringLiteral(" (rolled back: run the session again)")
                                  : QStringLiteral(" (rolled back: run the whole workbook again)");
        if (Outputer)
            Outputer->OutputError(text);
        TLog::Global()->Info(text);
    }
    Output(QStringLiteral("Total Convert Records: ") + QString::number(m_totalRecords));
    Output(QStringLiteral("End Convert"));
    if (m_itemCount > 1) {
        const int f = int(failed.size());
        Output(QStringLiteral("Total ") + QString::number(m_itemCount) + QLatin1Char(' ') + word);
        Output(QStringLiteral("Converted ") + QString::number(started) + QLatin1Char(' ') + word);
        Output(QStringLiteral("Succeeded ") + QString::number(started - f) + QLatin1Char(' ') + word);
        Output(QStringLiteral("Failed (partly) ") + QString::number(f) + QLatin1Char(' ') + word);
        if (f > 0) {
            Output(QStringLiteral("Failed (partly) ") + word + QLatin1Char(':'));
            for (const QString& name : failed)
                Output(name);
        }
    }
    if (BatchOutputer)
        BatchOutputer->Finish(m_totalRecords);
    for (const QString& failure : m_session->SourceSetOptions()->ProcessSucceeded(succeeded)) {
        ++m_result.MovesFailed;
        if (Outputer)
            Outputer->OutputError(failure);
        TLog::Global()->Error(failure);
    }
}

void TConvertSessionExecutor::showStart()
{
    if (m_startShown)
        return;
    m_startShown = true;
    Output(QStringLiteral("Start Convert"));
}

void TConvertSessionExecutor::ReportBadFile()
{
    TConvertItem* item = m_converter->GetItem();
    if (!item || !Outputer)
        return;
    const TBadFileCreator* bad = item->BadFileCreator();
    m_result.RowsInBadFiles += bad->RowCount;
    if (!bad->WriteFailure.isEmpty()) {
        // The run ended at the row the file could not take (its failure names the row).
        ++m_result.BadFilesIncomplete;
        Outputer->OutputError(QStringLiteral("%1 rows rejected, %2 of them in %3 (%4)")
                                  .arg(m_converter->Status()->ErrorCount)
                                  .arg(bad->RowCount)
                                  .arg(bad->FileName, bad->WriteFailure));
        return;
    }
    if (bad->RowCount > 0) {
        if (!bad->FallbackReason.isEmpty())
            Outputer->Output(QStringLiteral("The bad-row file is not beside the workbook (") + bad->FallbackReason + QStringLiteral(")."));
        Outputer->OutputError(QStringLiteral("%1 rows rejected, see %2").arg(bad->RowCount).arg(bad->FileName));
    }
}

void TConvertSessionExecutor::ReportItemFailure(const QStringList& message, const QString& step, bool stopped)
{
    // The step that failed is for the debug log; the run log and the logs get the reason.
    TLog::Global()->Debug(QStringLiteral("ConvertSessionExecutor.Convert ") + step + QStringLiteral(" Exception"));
    if (Outputer) {
        Outputer->Output(QStringLiteral("Convert Failed"));
        const QString oneLine = message.join(u' ');
        QString line = QStringLiteral("Convert Failed: ");
        if (m_itemCount > 1) {
            QString name;
            try {
                name = m_session->SourceSetOptions()->SourceOptions()->SourceText();
            } catch (...) {
            }
            if (!name.isEmpty() && !oneLine.contains(name))
                line += name + QStringLiteral(": ");
        }
        Outputer->OutputError(message, line + oneLine);
    }
    BatchItemResult(QStringLiteral("Failed"));
    TLog::Global()->LogLines(stopped ? llInfo : llError, Prefixed(QStringLiteral("Convert Failed: "), message));
}

QString TConvertSessionExecutor::FailedItemEnding() const
{
    if (!m_converter->UndoneOnFailure().isEmpty())
        return u' ' + m_converter->UndoneOnFailure();
    if (!m_converter->KeptRowsOnFailure())
        return QString();
    // Where a later run goes on, as after a signal.
    QString text = QStringLiteral(" The rows written before it stay: %1 rows committed, last source row %2.")
                       .arg(m_converter->Status()->ConvertedRows)
                       .arg(m_lastSourceRow);
    const qint64 inDoubt = m_converter->InDoubtRows() + m_lastSkipRows;
    if (m_converter->InDoubtRows() > 0 && inDoubt > m_lastSourceRow && m_converter->DataWriter) {
        // The server may still have committed the groups whose commit it got without answering:
        // neither "stored" nor "not stored" would be true of them.
        text += u' ' + m_converter->DataWriter->InDoubtText(m_lastSourceRow + 1, inDoubt);
    }
    return text;
}

void TConvertSessionExecutor::ReportItemStopped(const QString& reason)
{
    const QString stopped = TGridDataConverter::StoppedText();
    const QString text = reason.startsWith(stopped) ? reason : stopped + u' ' + reason;
    if (Outputer)
        Outputer->Output(text);
    TLog::Global()->Info(text);
    BatchItemResult(QStringLiteral("Partly"));
}

void TConvertSessionExecutor::BatchItemResult(const QString& word)
{
    if (!BatchOutputer)
        return;
    BatchOutputer->SelectItem(m_session->CurrentItemName());
    BatchOutputer->SetStatus(word);
    if (word != QLatin1String("Failed"))
        BatchOutputer->SetRecordCount(m_converter->Status()->ConvertedRows);
    BatchOutputer->SetDestName(m_session->CurrentDestName());
}

void TConvertSessionExecutor::Stop()
{
    StopFlag = true;
    m_converter->Stop();
    m_stop->Request();
    if (Outputer)
        Outputer->Output(QStringLiteral("Stopped"));
}

void RegisterConvertRunClasses()
{
    TConvertSessionObjectFactory::RegisterExecutorCreator([](const QString&) { return new TConvertSessionExecutor(); });
    // The option models this product's factory names for "Excel", "Table" and the folder.
    TRttiUtil::RegisterType<TExcelSourceOptions>(QStringLiteral("UExcelSourceOptions"));
    TRttiUtil::RegisterType<TTableDestOptions>(QStringLiteral("UTableDestOptions"));
    TRttiUtil::RegisterType<TFolderChoiceOptions>(QStringLiteral("UFolderChoiceOptions"));
}
