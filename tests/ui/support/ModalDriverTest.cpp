// The modal driver of the window tests on stacked modals: a step whose click opens a nested
// modal, the return to a modal handled already, a dialog shown again, and the watchdog while a
// step is still running.
#include "support/ui/ModalDriver.h"

#include <QDialog>
#include <QPushButton>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A dialog whose button asks a question in a nested message box and keeps the answer.
struct AskingDialog {
    AskingDialog()
    {
        dialog.setWindowTitle(QStringLiteral("Outer"));
        ask = new QPushButton(QStringLiteral("Ask"), &dialog);
        QObject::connect(ask, &QPushButton::clicked, &dialog, [this] {
            QMessageBox box(QMessageBox::Question, QStringLiteral("Inner"), QStringLiteral("Go on?"),
                            QMessageBox::Yes | QMessageBox::No, &dialog);
            answers << (box.exec() == QMessageBox::Yes ? QStringLiteral("yes") : QStringLiteral("no"));
        });
    }
    QDialog dialog;
    QPushButton* ask;
    QStringList answers;
};

}  // namespace

TEST(ModalDriver, AStepGoesOnAfterTheModalItsClickOpenedAndTheModalUnderItTakesNoNewStep)
{
    AskingDialog d;
    ModalDriver driver;
    driver
        .Then([&](QWidget* modal) {
            EXPECT_EQ(modal, &d.dialog);
            d.ask->click();  // the box opens and is answered before click() returns
            EXPECT_EQ(d.answers, QStringList{"yes"});
            d.ask->click();  // a second box: the next step
            d.dialog.accept();
        })
        .Then([](QWidget* modal) { ModalDriver::Click(modal, QMessageBox::Yes); })
        .Then([](QWidget* modal) { ModalDriver::Click(modal, QMessageBox::No); });
    EXPECT_EQ(d.dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(driver.Handled(), 3);  // the outer dialog once, although it became active again twice
    EXPECT_EQ(d.answers, QStringList({"yes", "no"}));
    EXPECT_EQ(driver.Seen, QStringList({"Outer", "Inner: Go on?", "Inner: Go on?"}));
}

TEST(ModalDriver, ADialogShownAgainIsANewModal)
{
    QDialog dialog;
    ModalDriver driver;
    driver.Then([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); })
        .Then([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);  // shown at once again, before any poll
    EXPECT_TRUE(driver.Done());
}

TEST(ModalDriver, TheWatchdogFiresWhileAStepStillRunsAndClosesEveryModal)
{
    AskingDialog d;
    EXPECT_NONFATAL_FAILURE(
        {
            ModalDriver driver(300);
            driver.Then([&](QWidget*) { d.ask->click(); })  // blocked in the box's exec
                .Then([](QWidget*) {});                     // which nobody answers
            d.dialog.exec();
        },
        "watchdog: nothing moved for 300 ms");
    EXPECT_FALSE(d.dialog.isVisible());
    EXPECT_EQ(d.answers, QStringList{"no"});  // the box was closed by the watchdog
}
