/*
 * Carries progress calls from a working thread to a monitor on the window thread, each as a queued
 * function. Positions share one atomic slot, so that at most one Work call waits at a time.
 */
#include "ui/UQueuedProgressMonitor.h"

#include <QMetaObject>

TQueuedProgressMonitor::TQueuedProgressMonitor(TProgressMonitor& display) : m_display(display)
{
    UnitWord = display.UnitWord;
    Step = display.Step;
}

void TQueuedProgressMonitor::post(std::function<void(TProgressMonitor&)> call)
{
    // Copied on the calling thread, since the caller may change both before the queued call runs.
    const double startTick = StartTick;
    const int step = Step;
    QMetaObject::invokeMethod(
        &m_context,
        [this, startTick, step, call = std::move(call)] {
            m_display.StartTick = startTick;
            m_display.Step = step;
            call(m_display);
        },
        Qt::QueuedConnection);
}

void TQueuedProgressMonitor::BeginWork(qint64 total)
{
    post([total](TProgressMonitor& m) { m.BeginWork(total); });
}

// If 10, 20 and 30 arrive before the queued call runs, the first posts it, the others only replace
// the value, and the display gets 30.
void TQueuedProgressMonitor::Work(qint64 position)
{
    // One queued call shows the latest position that came before it ran.
    if (m_pendingWork.exchange(position) != kNoPosition)
        return;
    // Emptying the slot as the value is read makes the next position post a new call.
    post([this](TProgressMonitor& m) { m.Work(m_pendingWork.exchange(kNoPosition)); });
}

void TQueuedProgressMonitor::EndWork(qint64 position)
{
    post([position](TProgressMonitor& m) { m.EndWork(position); });
}

void TQueuedProgressMonitor::Reset()
{
    post([](TProgressMonitor& m) { m.Reset(); });
}

void TQueuedProgressMonitor::SetNotify(const QString& text)
{
    post([text](TProgressMonitor& m) { m.SetNotify(text); });
}

void TQueuedProgressMonitor::SetMessage(const QString& text)
{
    post([text](TProgressMonitor& m) { m.SetMessage(text); });
}
