#pragma once
// The counters and texts of the item being converted, with five events that the outputers
// and progress displays observe. One status per converter, reused for every item.
#include "platform/Object.h"

#include <QString>
#include <QStringList>

#include <functional>

// Milliseconds of a monotonic clock; only differences mean anything.
double CurrentTickMs();

// What the latest error is: a rejected row, a failure of the item's run (its first or final
// step), or the notice that names the bad-row file at the end.
enum class TConvertErrorKind { Row, Run, BadFileNotice };

class TConvertStatus : public TObject {
    MORVANE_OBJECT(TConvertStatus)
public:
    using TStatusEvent = std::function<void(TConvertStatus*)>;

    // OnTick: a window's run only (its executor has a pump), between rows and between the
    // slices of a wait for the server, at most every ProcessMessagesIntervalMs: the rows the
    // server has taken (TakenRows), what the run waits for (WaitText) and the clock move, also
    // while no row does.
    TStatusEvent OnStart, OnEnd, OnError, OnStop, OnProgress, OnTick;

    int TotalRows = -1;  // -1: unknown
    int ConvertedRows = 0;
    // Of them, rows on their way to the server whose outcome (stored, or refused) it has not
    // given yet; 0 once the writer settled every row. Set at each tick.
    int UnsettledRows = 0;
    int ErrorCount = 0;
    double StartTick = 0;
    QString StopText;
    // The latest error as the run log's lines: where it happened (a row that failed as a whole:
    // then one line per column with its value), then why. A value's own line breaks stay inside
    // its line (a log shows them escaped); the lines are the program's.
    QStringList ErrorLines;
    TConvertErrorKind ErrorKind = TConvertErrorKind::Row;
    QString ErrorLine;  // the latest error as one line (for a console)
    QString SourceDesc;
    QString DestDesc;
    // What the run waits for once it has waited for the server more than a moment ("Waiting
    // for the server", "Waiting for a lock held by another session (server process 4711)");
    // '' while rows move. Set at each tick.
    QString WaitText;
    // Why the run log takes no more lines (its outputer sets it; Start keeps it): the run ends
    // at its next rejected row, whose message the log cannot keep.
    QString LogFailure;

    double ElapsedMs() const { return CurrentTickMs() - StartTick; }
    // The latest error as one text, its lines joined by CR LF (empty when none).
    QString ErrorText() const { return ErrorLines.join(QStringLiteral("\r\n")); }
    // The rows converted that the server has taken (stored in the run's transaction, or
    // committed), not those still on their way: what a progress display counts.
    int TakenRows() const { return ConvertedRows > UnsettledRows ? ConvertedRows - UnsettledRows : 0; }
    // The rows the item is done with: converted or rejected (never above a known total). A run
    // that went through all its rows is done with its total, whatever it rejected.
    int DoneRows() const
    {
        const int done = ConvertedRows + ErrorCount;
        return TotalRows >= 0 && done > TotalRows ? TotalRows : done;
    }

    // Counters and texts of a new item; the total and descriptions stay as set before.
    void Start();
    void Finish() { fire(OnEnd); }
    void NotifyError() { fire(OnError); }
    void NotifyStop() { fire(OnStop); }
    void NotifyProgress() { fire(OnProgress); }
    void NotifyTick() { fire(OnTick); }
    // The total becomes the converted rows when they differ and no error was counted.
    void AdjustTotal();
    // The text with its line breaks as blanks, without blanks at either end (ErrorLine).
    static QString OneLine(const QString& text);

private:
    void fire(const TStatusEvent& event)
    {
        if (event)
            event(this);
    }
};
