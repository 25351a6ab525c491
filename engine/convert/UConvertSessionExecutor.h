#pragma once
// Runs a conversion session: for every item the session's convert item is configured and
// the converter runs it; the result of each item and, for several items, a summary go to the
// run log. The counts of the last run are kept for the caller (the command line's exit
// status).
//
// Errors go to the outputer as errors (OutputError: the command line shows them on stderr
// too): a failed item ("Convert Failed: <reason>"), an item with rejected rows ("<n> rows
// rejected, see <bad-row file>"), rejected rows that could not be recorded, a converted
// workbook that could not be moved. A stop request from outside (the command line's stop
// signals, SetInterruptSource) is polled between rows and before every item: the current
// item ends as after the stop button (the writer decides what stays), no further item
// starts, and the run log says "Interrupted by signal <name>: <n> rows committed, last
// source row <r>". An item a stop ends before its first row (a wait for the server cancelled:
// reading the table's columns, a lock held elsewhere) is stopped, not failed: its log says
// "The run was stopped. <what was cancelled>", as information. A failure says what failed in
// the user's words; the step of the program that failed goes to the debug log only.
//
// In window mode the error report ("Convert Has Exception.") opens after a run that logged an
// error itself: what was logged before the run is cleared as it starts, and a replace undone
// because the user stopped it is logged as information, not as an error.
//
// While it runs, every wait for the server (a lock held elsewhere, a statement, the rows in
// flight) goes in slices that let the window handle its events and look at the stop request
// (TUniStop): Stop, or a stop signal, cancels the statement waited for, so that a stop ends
// the run within moments, whatever each row costs the server, and the window stays live.
//
// A window's run (SetProcessMessages) also ticks the status before each pump (OnTick): the
// rows still on their way to the server (UnsettledRows), and, once a wait for the server has
// lasted WaitMomentMs without a row read in between, the question what it waits for, asked on a
// second session of the logon (TServerWaitProbe, opened at the first such wait and closed with
// the run): a lock another session holds, named by its server process, or the server's own
// work. While the server runs a COPY of the run's rows, the rows it has taken of it count as
// taken too (never more than it has: see Tick). What it waits for is said (WaitText) only once
// nothing moved for WaitMomentMs, neither a row read nor a row the server took (TWaitWatch): a
// steady slow run shows its remaining time. The run's last tick, once it is over, has nothing
// on its way and says no wait.
#include "engine/convert/USessionExecutor.h"
#include "engine/convert/UWaitWatch.h"

#include <QStringList>

#include <functional>
#include <memory>

class TBatchOutputer;
class TConvertOutputer;
class TServerWaitProbe;
class TConvertSession;
class TGridDataConverter;
class TUniStop;

// What a run did.
struct TConvertRunResult {
    int Items = 0;      // items of the session
    int Started = 0;    // items begun
    int Succeeded = 0;  // converted without any error
    int Partly = 0;     // converted with row errors, stopped, or with a failed final step
    int Failed = 0;     // could not be configured or converted at all
    qint64 RowsRead = 0;      // rows passed through the loop
    qint64 RowsWritten = 0;   // rows converted
    qint64 RowsRejected = 0;  // rows counted as errors
    qint64 RowsInBadFiles = 0;  // rejected rows recorded in the items' bad-row files
    int BadFilesIncomplete = 0; // items whose rejected rows could not all be recorded
    int MovesFailed = 0;        // converted workbooks that could not be moved
    bool RunFailed = false;   // the run failed outside the items
    bool Stopped = false;
    int Signal = 0;           // the stop signal that ended the run (0: none)
    // True when every item of the session was converted without error.
    bool AllSucceeded() const { return !RunFailed && !Stopped && Succeeded == Items; }
};

class TConvertSessionExecutor : public TSessionExecutor {
    MORVANE_OBJECT(TConvertSessionExecutor)
public:
    TConvertSessionExecutor();
    ~TConvertSessionExecutor() override;

    void SetSession(TTaskSession* session) override;
    bool Execute() override;
    void Stop() override;
    virtual void ExecuteItems();

    void SetBatchOutputer(TBatchOutputer* outputer) { BatchOutputer = outputer; }
    // Window runs first write the whole session into "recent.<ext>" in the product's folder.
    void SetWindowMode(bool value) { WindowMode = value; }
    // Lets the window's pending events run during the loop (nothing on the command line).
    void SetProcessMessages(std::function<void()> pump);
    // The number of a signal that asks the run to stop, 0 while none did (the command line).
    void SetInterruptSource(std::function<int()> source);

    TGridDataConverter* Converter() const { return m_converter.get(); }
    // How the "Convert Failed" line of the item that just failed ends, after its reason (with
    // its leading blank; '' when nothing of it was written or stays): what the writer undid
    // when the run ended at a rejected row the bad-row file could not take, or the rows that
    // stay and where a later run goes on, " The rows written before it stay: <n> rows
    // committed, last source row <r>.", and the source rows the server may have committed all
    // the same when the connection was lost with commits on their way. Every failure of an
    // item that began its rows ends with it.
    QString FailedItemEnding() const;
    const TConvertRunResult& Result() const { return m_result; }
    // The folder that receives the recent-session file ("<appdata>/Morvane/").
    static QString RecentSessionFolder();
    // How long a wait for the server lasts before the status says what it waits for.
    static constexpr double WaitMomentMs = 1000;

protected:
    void Output(const QString& text);
    void DumpRecentSession();
    // "Convert Failed" and the reason's lines (an exception's lines()) to the run log, and the
    // reason at error level (info level for an item the user's stop undid); the step's name to
    // the debug log only.
    void ReportItemFailure(const QStringList& message, const QString& step, bool stopped = false);
    // An item a stop ended before its first row: what the stop cancelled ("The run was
    // stopped. <reason>") goes to the run log as information, no error; the item is partly done.
    void ReportItemStopped(const QString& reason);
    void BatchItemResult(const QString& word);
    // The rejected rows of the item just converted: count and file, or why some are missing.
    void ReportBadFile();
    // Between rows (inWait false) and between the slices of a wait for the server: the status
    // ticked (a window's run), the window's events, then the stop request from outside.
    void Pump(bool inWait = false);
    void PollInterrupt();
    // The status's UnsettledRows and WaitText, then its OnTick.
    void Tick(bool inWait);
    // A window's run, once over: a last tick with nothing on its way and nothing waited for.
    void EndTicks();

private:
    std::unique_ptr<TGridDataConverter> m_converter;
    // The run's stop, for its waits for the server (TUniStop): Stop and a stop signal request it.
    std::shared_ptr<TUniStop> m_stop;
    // "Start Convert" waits while the one workbook of the session, which its loading began to
    // read, is not settled: a workbook found unreadable then ends the run as the loading of the
    // session ends for it (m_failsAsLoaded: the failure leaves Execute).
    void showStart();
    bool m_startHeld = false;
    bool m_startShown = false;
    bool m_failsAsLoaded = false;
    TConvertSession* m_session = nullptr;  // not owned
    TConvertOutputer* m_convertOutputer = nullptr;
    TBatchOutputer* BatchOutputer = nullptr;
    bool WindowMode = false;
    int m_itemCount = 0;
    qint64 m_totalRecords = 0;
    TConvertRunResult m_result;
    std::function<void()> m_pump;
    std::function<int()> m_interruptSource;
    // What the run waits for (a window's run, from its first wait of WaitMomentMs).
    std::unique_ptr<TServerWaitProbe> m_probe;
    TWaitWatch m_watch{WaitMomentMs};  // whether the run is held by the server
    int m_inFlight = 0;             // at the last tick
    double m_inFlightSince = 0;     // when that count last changed
    qint64 m_lastSourceRow = 0;   // of the item that ran last
    QString m_lastItemName;
    // The item that ran last was undone whole (a replace stopped early): it is to run again
    // from where it began, which m_lastSourceRow then names.
    bool m_lastRolledBack = false;
    bool m_lastSkipped = false;   // and it began after skipped rows (LoadRowsType=Part)
    int m_lastSkipRows = 0;       // the rows it skipped
};

// Makes the executor known to the session object factory and the option models of the Excel
// source, the table destination and the folder choice known by their qualified names;
// called once at start-up.
void RegisterConvertRunClasses();
