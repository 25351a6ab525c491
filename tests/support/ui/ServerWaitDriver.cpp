/*
 * Finds the wait box from a timer on the window thread, which fires only while that thread handles
 * events, and cancels it once. The Seen object and the busy widget must outlive the driver.
 */
#include "ServerWaitDriver.h"

#include "ui/UServerWaitDlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

TServerWaitDlg* ServerWaitDriver::Box()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<TServerWaitDlg*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

ServerWaitDriver::ServerWaitDriver(Seen& seen, QWidget* busy, int holder) : m_seen(seen)
{
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this, busy, holder] {
        ++m_seen.Ticks;
        if (m_seen.Ticks == 1 && busy)
            QTest::mouseClick(busy, Qt::LeftButton);  // before the box has opened
        TServerWaitDlg* box = Box();
        // After Cancel, ticks are only counted, so the recorded texts stay those of that moment.
        if (!box || m_seen.SinceCancel.isValid())
            return;
        m_seen.Doing = box->lblDoing->text();
        m_seen.Waiting = box->lblWait->text();
        if (holder > 0 && !m_seen.Waiting.contains(QString::number(holder)))
            return;
        if (busy) {
            QTest::mouseClick(busy, Qt::LeftButton);  // behind the box
            m_seen.ClickedBehind = true;
        }
        // Started before the click, so the time includes what the click itself sets off.
        m_seen.SinceCancel.start();
        QTest::mouseClick(box->btnCancel, Qt::LeftButton);
    });
    m_timer.start();
}
