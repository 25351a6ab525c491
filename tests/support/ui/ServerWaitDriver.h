#pragma once
// Drives a wait of the windows for the server (TServerWaitDlg) from the window thread's own
// events, and records what it looked like from inside:
//
//   ServerWaitDriver::Seen seen;
//   {
//       ServerWaitDriver driver(seen, wizardCancelButton, holder.Pid);
//       choose(cbbDestTable, "slow_orders");  // returns once the wait has ended
//   }
//   EXPECT_GT(seen.Ticks, 10);  EXPECT_TRUE(seen.SinceCancel.isValid());
//
// Every 20 ms a tick is counted (the window thread handles its events while it waits). At the
// first tick `busy` (the waiting window's control, may be null) is clicked, before the box has
// opened; once the box names `holder` (the server process holding the lock) in what it waits
// for (0: once it is shown), `busy` is clicked again behind the box, and then the box's Cancel.
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

class QWidget;
class TServerWaitDlg;

class ServerWaitDriver {
public:
    struct Seen {
        int Ticks = 0;
        QString Doing, Waiting;     // the box's lblDoing and lblWait when Cancel was clicked
        bool ClickedBehind = false;  // `busy` clicked while the box stood over it
        QElapsedTimer SinceCancel;   // valid once Cancel was clicked
    };

    ServerWaitDriver(Seen& seen, QWidget* busy, int holder);

    // The wait box shown now; null when none.
    static TServerWaitDlg* Box();

private:
    Seen& m_seen;
    QTimer m_timer;
};
