#pragma once
// Turns positions into a progress display: bar, percentage, elapsed and remaining time.
// Driven as Reset, StartTick set, BeginWork, Work..., EndWork; SetMessage/SetNotify any time.
#include "platform/Object.h"

#include <QString>

class TProgressMonitor : public TObject {
    MORVANE_OBJECT(TProgressMonitor)
public:
    TProgressMonitor() = default;

    double StartTick = 0;
    int Step = 1;
    QString UnitWord;

    virtual void BeginWork(qint64 total) = 0;  // -1: unknown
    virtual void Work(qint64 position) = 0;
    virtual void EndWork(qint64 position) = 0;
    virtual void Reset() = 0;
    virtual void SetNotify(const QString& text) = 0;
    virtual void SetMessage(const QString& text) = 0;

    void SetStep(int n) { Step = n == 0 ? 1 : n; }

    // Step of the conversion display for a total: below 100 every row, up to 10,000 about
    // one hundred updates, above that every 100th row.
    static int ConvertStepFor(qint64 total)
    {
        if (total < 100)
            return 1;
        if (total <= 10000)
            return int((total + 99) / 100);
        return 100;
    }

    // The texts of a progress display. WorkText: "<p> <unit> / <t> <unit>    Elapsed:
    // hh:mm:ss    Remaining: hh:mm:ss", the remaining time estimated from the share done
    // (0 for a total of 0); while nothing of a total is done, no remaining time ("0 records /
    // 200 records    Elapsed: 00:00:01": none can be told yet). With no total (below 0: a download of
    // unknown length) only what is known: "<p> <unit>    <rate> <unit>/s    Elapsed:
    // hh:mm:ss" (RateText). PercentText: p * 100 / t as "%.0f %%"
    // ("50 %"); empty when the total is not above 0. RateText: "<rate> <unit>/s", the
    // positions per second over the whole time so far (0 before any time has passed).
    static QString WorkText(qint64 position, qint64 total, const QString& unit, double elapsedMs);
    // WorkText while the work waits (note: what it waits for): no remaining time is made up,
    // the note stands in its place ("0 records / 300 records    Elapsed: 00:00:04    Waiting
    // for the server"); an empty note gives WorkText.
    static QString WaitingText(qint64 position, qint64 total, const QString& unit, double elapsedMs, const QString& note);
    static QString PercentText(qint64 position, qint64 total);
    static QString RateText(qint64 position, const QString& unit, double elapsedMs);
};
