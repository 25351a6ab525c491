#pragma once
// The outputer of a run started from a window: the run log's lines go to the convert page's
// memo as well as to the log file (when one is set), and the run moves the page's progress
// display (a TGUIProgressMonitor it owns, unit "records").
//
// | status event | what the page shows                                                      |
// |--------------|--------------------------------------------------------------------------|
// | OnStart      | the monitor restarted on the total, its step from the total (every row   |
// |              | below 100, about a hundred updates up to 10,000, every 100th above)      |
// | OnProgress   | nothing: a row handed to the writer is not yet taken by the server       |
// | OnTick       | the rows the server has taken (TakenRows) of the total, the clock, and   |
// |              | what the run waits for in place of the remaining time (WaitText); before |
// |              | the item's start (a wait to read the table's columns) the wait alone,   |
// |              | gone at the first tick without one (the run's last tick has none)      |
// | OnError      | the error text, as a line                                                |
// | OnStop       | nothing yet (the stop text comes with the end)                           |
// | OnEnd        | the bar at the rows done (DoneRows: stored or rejected, so a run that    |
// |              | went through its rows ends at 100 %); the summary "<n> records,    Elapsed:|
// |              | hh:mm:ss" [".    <source>,    <destination>"] ".    " ["<e> rows can not |
// |              | convert."] as message and line; the notify label "Error, please see      |
// |              | log.    " when an error was recorded, followed by the stop text          |
//
// Clear empties the memo and resets the monitor (before each run). The controls belong to the
// page: the outputer only points at them and touches nothing once they are gone. A log file
// that cannot take a line (a full disk) is said in the memo, which goes on with the lines the
// log no longer takes; the run ends at its next rejected row, as on the command line.
#include "engine/convert/UConvertOutputer.h"
#include "ui/UGUIProgressMonitor.h"

#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

class TProgressConvertOutputer : public TConvertOutputer {
    MORVANE_OBJECT(TProgressConvertOutputer)
public:
    TProgressConvertOutputer() = default;

    void SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent, QPlainTextEdit* memo);

    void Clear() override;
    void Output(const QString& text) override;

    void OnError() override;
    void OnStop() override {}
    void OnStart() override;
    void OnEnd() override;
    void OnProgress() override {}
    void OnTick() override;

    // The summary line of an item's end, as above.
    static QString SummaryText(const TConvertStatus& status);
    // The notify text of an item's end ('' when nothing went wrong and nothing stopped it).
    static QString NotifyText(const TConvertStatus& status);

    TGUIProgressMonitor& Monitor() { return m_monitor; }

protected:
    void LogFailed(const QString& text) override;

private:
    TGUIProgressMonitor m_monitor;
    QPointer<QPlainTextEdit> m_memo;
    bool m_started = false;  // the item's OnStart came, its OnEnd not yet
    bool m_waitShown = false;  // the message is a wait from before the item's start
};
