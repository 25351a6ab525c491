#pragma once
// A progress monitor that work on another thread drives, for a display that lives on the
// window thread: each call is carried out on the window's monitor by the window thread's event
// loop, in the order made, with the StartTick and Step the caller set. Work positions that come
// faster than the window shows them are merged (the latest one is shown), so a fast download
// does not flood the window with repaints.
//
//   TQueuedProgressMonitor queued(page.ProgressMonitor());   // made on the window thread
//   downloader.SetProgressMonitor(&queued);
//   RunInBackground([&] { downloader.Download(url, file); });  // calls arrive as it runs
//
// The calls reach the display only while the window thread runs its event loop (RunInBackground
// does); calls still queued when this object goes are dropped. It must outlive the work that
// drives it. Costs one posted event per call (Work: per shown position).
#include "engine/convert/UProgressMonitor.h"

#include <QObject>

#include <atomic>
#include <functional>

class TQueuedProgressMonitor : public TProgressMonitor {
    MORVANE_OBJECT(TQueuedProgressMonitor)
public:
    // The window's monitor (not owned); this object belongs to the thread that makes it.
    explicit TQueuedProgressMonitor(TProgressMonitor& display);

    void BeginWork(qint64 total) override;
    void Work(qint64 position) override;
    void EndWork(qint64 position) override;
    void Reset() override;
    void SetNotify(const QString& text) override;
    void SetMessage(const QString& text) override;

private:
    // Runs the call on the display's thread with the caller's StartTick and Step.
    void post(std::function<void(TProgressMonitor&)> call);

    static constexpr qint64 kNoPosition = -1;
    TProgressMonitor& m_display;
    QObject m_context;  // lives on the display's thread; queued calls die with it
    std::atomic<qint64> m_pendingWork{kNoPosition};
};
