#pragma once
// The counters and texts of the item being converted, with five events that the outputers
// and progress displays observe. One status per converter, reused for every item.
#include "platform/Object.h"

#include <QString>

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

    TStatusEvent OnStart, OnEnd, OnError, OnStop, OnProgress;

    int TotalRows = -1;  // -1: unknown
    int ConvertedRows = 0;
    int ErrorCount = 0;
    double StartTick = 0;
    QString StopText;
    QString ErrorText;
    TConvertErrorKind ErrorKind = TConvertErrorKind::Row;
    QString ErrorLine;  // the latest error as one line (for a console)
    QString SourceDesc;
    QString DestDesc;

    double ElapsedMs() const { return CurrentTickMs() - StartTick; }

    // Counters and texts of a new item; the total and descriptions stay as set before.
    void Start();
    void Finish() { fire(OnEnd); }
    void NotifyError() { fire(OnError); }
    void NotifyStop() { fire(OnStop); }
    void NotifyProgress() { fire(OnProgress); }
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
