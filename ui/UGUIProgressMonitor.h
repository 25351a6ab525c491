#pragma once
// The progress display of a window: a progress bar and three labels (message, notify,
// percent), driven as every TProgressMonitor is (Reset, StartTick, BeginWork, Work...,
// EndWork). It serves a run on the convert page ("records") and a download on the URL page
// ("bytes", set after SetControls).
//
// | call         | bar                                          | labels                          |
// |--------------|----------------------------------------------|---------------------------------|
// | BeginWork(t) | maximum t; t = -1 (unknown): busy (range 0-0) |                                 |
// | Work(p)      | only every Step-th p: value p (unknown total: | percent "%.0f %%" when t > 0;   |
// |              | stays busy)                                  | message WorkText: of t, elapsed,|
// |              |                                              | remaining; unknown t: p, rate,  |
// |              |                                              | elapsed, no percent             |
// | Show(p, note)| as Work, whatever the step (a tick of the     | as Work; with a note (what the  |
// |              | clock)                                       | work waits for) WaitingText     |
// | EndWork(p)   | value p (unknown total: full, maximum p)      | percent as Work; message kept   |
// | Reset        | value 0, no longer busy                      | all three emptied               |
//
// SetMessage and SetNotify show their text also as the label's tooltip; the notify label is
// blue. The controls belong to the page; the monitor only points at them and touches nothing
// once they are gone. Texts come from TProgressMonitor::WorkText/PercentText; the labels are
// repainted by the window's pump, which the long runs call between rows and blocks.
#include "engine/convert/UProgressMonitor.h"

#include <QPointer>

class QLabel;
class QProgressBar;

class TGUIProgressMonitor : public TProgressMonitor {
    MORVANE_OBJECT(TGUIProgressMonitor)
public:
    TGUIProgressMonitor() = default;

    // Points at the controls, the unit word "records", then Reset.
    void SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent);

    void BeginWork(qint64 total) override;
    void Work(qint64 position) override;
    void EndWork(qint64 position) override;
    void Show(qint64 position, const QString& note = QString());
    void Reset() override;
    void SetNotify(const QString& text) override;
    void SetMessage(const QString& text) override;
    // The message with four blanks and the text after it.
    void AppendMessage(const QString& text);

    qint64 Total() const { return m_total; }
    bool TotalUnknown() const { return m_totalUnknown; }

private:
    void Position(qint64 position);
    void SetMaximum(qint64 maximum);
    void ShowPercent(qint64 position);

    QPointer<QProgressBar> m_bar;
    QPointer<QLabel> m_message;
    QPointer<QLabel> m_notify;
    QPointer<QLabel> m_percent;
    qint64 m_scale = 1;  // bar units per position
    qint64 m_total = 0;
    bool m_totalUnknown = false;
};
