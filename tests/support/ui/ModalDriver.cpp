#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QPixmap>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QString describe(QWidget* w)
{
    QString d = w->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(w))
        d += QStringLiteral(": ") + box->text();
    return d;
}

void closeModals()
{
    for (int i = 0; i < 10; ++i) {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }
}

}  // namespace

QString& CurrentTestName()
{
    static QString name;
    return name;
}

QStringList SaveWindowGrabs(const QString& reason)
{
    QStringList written;
    const QString dir = QStringLiteral(MORVANE_UI_FAILURE_DIR);
    QDir().mkpath(dir);
    QString base = CurrentTestName().isEmpty() ? QStringLiteral("test") : CurrentTestName();
    base += u'-' + reason;
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        const QString file = QStringLiteral("%1/%2-%3.png").arg(dir, base).arg(++n);
        if (w->grab().save(file))
            written << file;
    }
    return written;
}

ModalDriver::ModalDriver(int watchdogMs) : m_watchdogMs(watchdogMs)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::Poll);
    m_timer.start();
    m_waiting.start();
}

ModalDriver::~ModalDriver()
{
    m_timer.stop();
    if (!m_steps.isEmpty())
        ADD_FAILURE() << m_steps.size() << " scripted modal step(s) never ran";
}

ModalDriver& ModalDriver::Then(Step step)
{
    if (m_steps.isEmpty())
        m_waiting.restart();
    m_steps.append(std::move(step));
    return *this;
}

void ModalDriver::Click(QWidget* modal, QMessageBox::StandardButton button)
{
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (QAbstractButton* b = box->button(button)) {
            b->click();
            return;
        }
    }
    for (auto* buttons : modal->findChildren<QDialogButtonBox*>()) {
        if (QAbstractButton* b = buttons->button(QDialogButtonBox::StandardButton(int(button)))) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no such button in " << describe(modal).toStdString();
}

void ModalDriver::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != m_current && modal->isVisible()) {
        m_current = modal;
        Seen << describe(modal);
        if (m_steps.isEmpty()) {
            ADD_FAILURE() << "an unscripted modal window appeared: " << describe(modal).toStdString();
            SaveWindowGrabs(QStringLiteral("unscripted"));
            closeModals();
            return;
        }
        ++m_handled;
        const Step step = m_steps.takeFirst();
        m_waiting.restart();
        step(modal);
        return;
    }
    if (!m_steps.isEmpty() && m_waiting.elapsed() > m_watchdogMs) {
        ADD_FAILURE() << "watchdog: a scripted modal window did not appear within " << m_watchdogMs << " ms";
        SaveWindowGrabs(QStringLiteral("watchdog"));
        m_steps.clear();
        closeModals();
    }
}
