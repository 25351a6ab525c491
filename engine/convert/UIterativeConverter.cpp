#include "engine/convert/UIterativeConverter.h"

#include "dataaccess/io/UDataReader.h"
#include "foundation/ULog.h"

#include <exception>

namespace {

// Whether the failure is an E.
template <typename E>
bool Holds(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

TIterativeConverter::TIterativeConverter() : m_status(std::make_unique<TConvertStatus>()) {}

TIterativeConverter::~TIterativeConverter() = default;

bool TIterativeConverter::Execute()
{
    // A stop asked from here on is this item's, also while it is prepared (its waits for the
    // server see it too): it reaches the loop.
    Stopped = false;
    // A source that handed over rows before its whole input was read may find that they were
    // not the whole read's: nothing of that try stayed (the failure is settled before anything
    // of it showed), and the item runs again from the whole read, once.
    for (int attempt = 1;; ++attempt) {
        m_rowsDone = 0;  // also for an item that fails before its first row
        try {
            Init();
            StartConvert();
            ConvertLoop();
            EndConvert();
        } catch (...) {
            std::exception_ptr failure = std::current_exception();
            try {
                BeforeFailure();
            } catch (...) {
                failure = std::current_exception();  // what the whole read says comes first
            }
            try {
                Finalize();
            } catch (...) {
                // the first failure is the one reported
            }
            if (Holds<ESourceUnreadable>(failure))
                m_rowsDone = 0;  // it fails as a plain read fails, before its first row
            // A run asked to stop is not run again: it fails, and its writer undoes it.
            if (attempt == 1 && !Stopped && Holds<ESourceReadAgain>(failure)) {
                TLog::Global()->Debug(QStringLiteral("TIterativeConverter.Execute: the source is read again"));
                continue;
            }
            std::rethrow_exception(failure);
        }
        Finalize();
        return true;
    }
}

void TIterativeConverter::StartConvert()
{
    LoggedErrors = 0;
    CalcTotalRows();
    m_status->Start();
}

void TIterativeConverter::EndConvert()
{
    if (!Stopped)
        m_status->AdjustTotal();
    m_status->Finish();
}

void TIterativeConverter::ConvertLoop()
{
    m_rowsDone = 0;
    m_lastPump = -1e18;
    m_stepName = QStringLiteral("HasNext");
    while (HasNext() && !StopCondition()) {
        m_stepName = QStringLiteral("ConvertOneRecord");
        ConvertOneRecord();
        m_stepName = QStringLiteral("DoAfterConvertOneRecord");
        DoAfterConvertOneRecord();
        m_stepName = QStringLiteral("Next");
        Next();
        ++m_rowsDone;
    }
    AfterLoop();
}

bool TIterativeConverter::StopCondition()
{
    if (Stopped)
        return true;
    if (ErrorLimitPassed()) {
        StopAtErrorLimit();
        return true;
    }
    if (m_status->TotalRows != -1 && CurrentRowNumber() > m_status->TotalRows)
        return true;
    return false;
}

void TIterativeConverter::StopAtErrorLimit()
{
    m_status->StopText = QStringLiteral("Maxinum error count (") + QString::number(ErrorsToAllow) + QStringLiteral(") exceeded. ");
    TLog::Global()->Info(m_status->StopText);
    m_status->NotifyStop();
}

void TIterativeConverter::DoAfterConvertOneRecord()
{
    const int converted = CurrentRowNumber() - m_status->ErrorCount;
    m_status->ConvertedRows = converted < 0 ? 0 : converted;
    m_status->NotifyProgress();
    if (ProcessMessages) {
        const double now = CurrentTickMs();
        if (now - m_lastPump >= ProcessMessagesIntervalMs) {
            m_lastPump = now;
            ProcessMessages();
        }
    }
}

void TIterativeConverter::RecordError(const QStringList& where, const QStringList& message)
{
    m_status->ErrorLines = where + message;
    m_status->ErrorKind = TConvertErrorKind::Row;
    m_status->ErrorLine = TConvertStatus::OneLine(where.value(0)) + QStringLiteral(": ") + TConvertStatus::OneLine(message.join(u' '));
    m_status->NotifyError();
    if (LoggedErrors < 5) {
        TLog::Global()->Error(m_status->ErrorLine);  // where the row is, and why it was rejected
        ++LoggedErrors;
    }
}

void TIterativeConverter::RecordException(const QStringList& message, TConvertErrorKind kind)
{
    m_status->ErrorLines = Prefixed(QStringLiteral("On record index ") + QString::number(CurrentRowNumber()) + QStringLiteral(", "), message);
    m_status->ErrorKind = kind;
    m_status->ErrorLine = TConvertStatus::OneLine(message.join(u' '));
    m_status->NotifyError();
    TLog::Global()->LogLines(llError, message);
}
