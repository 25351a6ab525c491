#pragma once
// The command line's progress line: rows, percent, rate, elapsed and remaining time,
// rewritten in place on standard error. Shows nothing when standard error is not a terminal
// (a redirected run keeps its error stream clean); the line is finished with a line break at
// the end of the work.
#include "engine/convert/UProgressMonitor.h"

#include <cstdio>

class TConsoleProgressMonitor : public TProgressMonitor {
    MORVANE_OBJECT(TConsoleProgressMonitor)
public:
    // stream: where the line goes (stderr by default); terminal: -1 asks isatty, 0/1 force.
    explicit TConsoleProgressMonitor(FILE* stream = stderr, int terminal = -1);

    void BeginWork(qint64 total) override;
    void Work(qint64 position) override;
    void EndWork(qint64 position) override;
    void Reset() override;
    void SetNotify(const QString&) override {}
    void SetMessage(const QString&) override {}

    bool Enabled() const { return m_enabled; }
    // Ends a drawn line, so that other text on the stream starts on a line of its own; the
    // next position starts a new one.
    void BreakLine();
    // The text the line shows at a position (no carriage return).
    QString LineText(qint64 position) const;
    // At most one redraw per this many milliseconds (the last position is always drawn).
    double MinIntervalMs = 100;

private:
    void draw(qint64 position, bool force);
    FILE* m_stream;
    bool m_enabled;
    qint64 m_total = -1;
    double m_lastDraw = -1e18;
    int m_lastLength = 0;
    bool m_drawn = false;
};
