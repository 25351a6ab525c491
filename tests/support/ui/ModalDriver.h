#pragma once
// The one driver of modal dialogs for every window test. A timer polls
// QApplication::activeModalWidget(); each modal that appears gets the next scripted step
// (fill, click, close), in order. A modal that appears with no step left, or nothing moving
// for the watchdog's time while steps wait or a modal is open, fails the test, saves PNGs of
// the open windows and closes the modals, so a test never hangs.
//
//   ModalDriver driver;
//   driver.Then([](QWidget* modal) { ModalDriver::Click(modal, QMessageBox::Ok); });
//   logon->ShowLogonForm();   // returns once the steps closed the dialog
//   EXPECT_TRUE(driver.Done());
//
// Stacked modals: a step runs from the event loop, not inside the poll, so a step whose click
// opens another modal (a wizard's Next showing a message box, exec() inside exec()) goes on
// once that modal is closed by its own step, and the step can drive the rest of its window
// afterwards. A modal that was handled and is still shown takes no new step when the modal
// over it closes; one that is hidden and shown again counts as new. A modal counts once it is
// still the active one at the next poll (20 ms later). The box of a wait for the server
// ("ServerWaitDlg", a slow read) is no question and takes no step, nor does a modal window that
// was open already when the driver was made (the test's own dialog under test): the windows
// handle their events while they wait for the server, so the driver sees it then.
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class ModalDriver : public QObject {
    Q_OBJECT
public:
    using Step = std::function<void(QWidget* modal)>;

    explicit ModalDriver(int watchdogMs = 20000);
    ~ModalDriver() override;

    ModalDriver& Then(Step step);
    // True when every step ran to its end.
    bool Done() const { return m_steps.isEmpty() && m_pending == 0; }
    int Handled() const { return m_handled; }
    // Window title and text of each modal handled (text of message boxes only).
    QStringList Seen;

    // Clicks the standard button of a message box (or of a QDialogButtonBox in the modal).
    static void Click(QWidget* modal, QMessageBox::StandardButton button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Poll();
    void Run(const Step& step, const QPointer<QWidget>& modal);
    bool IsHandled(QWidget* modal) const;
    QTimer m_timer;
    QElapsedTimer m_quiet;  // since the last step began or ended, or a modal appeared
    QList<Step> m_steps;
    QList<QPointer<QWidget>> m_shown;  // modals handled and still shown
    QPointer<QWidget> m_candidate;     // a new modal seen at the last poll
    int m_handled = 0;
    int m_pending = 0;  // steps taken and not yet ended
    int m_watchdogMs;
};

// Saves a PNG of every visible top-level window into the build's ui-failures folder, named
// after the running test and the reason; returns the files written.
QStringList SaveWindowGrabs(const QString& reason);
// "Suite.Test" of the running test, set by the test main's listener (gtest's own accessor
// cannot be called while a failure is being recorded).
QString& CurrentTestName();
