#pragma once
// The one driver of modal dialogs for every window test. A timer polls
// QApplication::activeModalWidget(); each modal that appears gets the next scripted step
// (fill, click, close), in order. A modal that appears with no step left, or a step still
// waiting when the watchdog runs out, fails the test, saves PNGs of the open windows and
// closes the modals, so a test never hangs.
//
//   ModalDriver driver;
//   driver.Then([](QWidget* modal) { ModalDriver::Click(modal, QMessageBox::Ok); });
//   logon->ShowLogonForm();   // returns once the steps closed the dialog
//   EXPECT_TRUE(driver.Done());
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
    // True when every step ran.
    bool Done() const { return m_steps.isEmpty(); }
    int Handled() const { return m_handled; }
    // Window title and text of each modal handled (text of message boxes only).
    QStringList Seen;

    // Clicks the standard button of a message box (or of a QDialogButtonBox in the modal).
    static void Click(QWidget* modal, QMessageBox::StandardButton button);

private:
    void Poll();
    QTimer m_timer;
    QElapsedTimer m_waiting;
    QList<Step> m_steps;
    QPointer<QWidget> m_current;
    int m_handled = 0;
    int m_watchdogMs;
};

// Saves a PNG of every visible top-level window into the build's ui-failures folder, named
// after the running test and the reason; returns the files written.
QStringList SaveWindowGrabs(const QString& reason);
// "Suite.Test" of the running test, set by the test main's listener (gtest's own accessor
// cannot be called while a failure is being recorded).
QString& CurrentTestName();
