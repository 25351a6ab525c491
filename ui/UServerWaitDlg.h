#pragma once
// "Waiting for the server" (ClientWidth x ClientHeight), and the windows' runner of every wait for
// the server (TServerWork, dataaccess/db/UServerWork.h; installed by registerUiClasses, and what
// the windows call themselves): Run does the work on a thread of its own (RunInBackground) in a
// stop of its own (TUniStop), while the window thread stays live: it repaints, its timers run,
// and what is posted to it is handled.
//
// For the first ShowAfterMs nothing opens, so that a quick read looks as it always did: the
// hourglass shows, and a click, a key or a window's close box goes nowhere (dropped, never kept
// to be carried out later). Then this box opens, application modal, over the active window:
// what the program does (lblDoing: "Reading the columns of table "public"."orders""), what it
// waits for (lblWait: "Waiting for the server", and once the server tells, asked on a second
// session of the logon as the convert page asks it (TServerWaitProbe), "Waiting for a lock held
// by another session (server process 4711)"), and since when (lblTime: "Running for 5 s; Cancel
// or Esc cancels the statement"). Every other window is blocked by it and drops what the user
// does there. Cancel (btnCancel), Esc and the close box cancel the statement on the server at
// once (libpq's cancel, sent by the waiting thread) and say "Cancelling..." until it has ended;
// Run then raises ECancelledWork ("<doing> was cancelled."), which the windows show as
// information once the page is as it was (UGuarded). The box goes when the work ends.
//
// Run does the work here and now when it is not called on the window thread of a QApplication,
// or inside a TUniStop scope (the convert page's run). One work at a time: a second Run while
// one waits raises (the windows let nothing start one meanwhile).
//
// Object names: ServerWaitDlg, lblDoing, lblWait, lblTime, btnCancel.
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TServerWaitProbe;
class TUniConnection;
class TUniStop;

class TServerWaitDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 480;
    static constexpr int ClientHeight = 150;
    // How long a work runs before the box opens.
    static constexpr int ShowAfterMs = 500;

    // `doing` and `on` as TServerWork::Run takes them; `stop` is what Cancel requests.
    TServerWaitDlg(const QString& doing, const TUniConnection& on, std::shared_ptr<TUniStop> stop, QWidget* parent = nullptr);
    ~TServerWaitDlg() override;

    // The runner (see above).
    static void Run(const TUniConnection& on, const QString& doing, const std::function<void()>& work);
    // Whether a Run waits now.
    static bool Waiting();

    // Shows how long the work runs and what it waits for (the ticks of the box; the gallery).
    void ShowState(qint64 seconds, const QString& waitingFor);
    void CancelWork();
    bool Cancelling() const;

    QLabel* lblDoing;
    QLabel* lblWait;
    QLabel* lblTime;
    QPushButton* btnCancel;

public slots:
    // Esc: cancels the work; the box stays until the work has ended.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Tick();

    const TUniConnection& m_on;
    std::shared_ptr<TUniStop> m_stop;
    std::unique_ptr<TServerWaitProbe> m_probe;  // from the first tick the box is shown
    QElapsedTimer m_since;
    QTimer m_ticker;
};
