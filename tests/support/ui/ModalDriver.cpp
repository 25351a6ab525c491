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
    // A modal window the test showed itself before (a dialog under test, shown with show())
    // did not appear: only one shown from here on takes a step.
    if (QWidget* open = QApplication::activeModalWidget(); open && open->isVisible()) {
        m_shown.append(open);
        open->installEventFilter(this);
    }
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::Poll);
    m_timer.start();
    m_quiet.start();
}

ModalDriver::~ModalDriver()
{
    m_timer.stop();
    for (const QPointer<QWidget>& w : m_shown)
        if (w)
            w->removeEventFilter(this);
    if (!m_steps.isEmpty())
        ADD_FAILURE() << m_steps.size() << " scripted modal step(s) never ran";
}

ModalDriver& ModalDriver::Then(Step step)
{
    if (m_steps.isEmpty())
        m_quiet.restart();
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

bool ModalDriver::eventFilter(QObject* watched, QEvent* event)
{
    // A handled modal that hides is done with: shown again, it is a new modal.
    if (event->type() == QEvent::Hide) {
        m_shown.removeIf([watched](const QPointer<QWidget>& w) { return !w || w == watched; });
        watched->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
}

bool ModalDriver::IsHandled(QWidget* modal) const
{
    for (const QPointer<QWidget>& w : m_shown)
        if (w == modal)
            return true;
    return false;
}

void ModalDriver::Run(const Step& step, const QPointer<QWidget>& modal)
{
    m_quiet.restart();
    if (!modal)
        ADD_FAILURE() << "a modal window closed before its step ran";
    else
        step(modal);
    --m_pending;
    m_quiet.restart();
}

void ModalDriver::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // The box of a wait for the server is the program at work, not a question: a slow read
    // shows it for a moment, and a test of the wait drives it itself.
    if (modal && modal->objectName() == QLatin1String("ServerWaitDlg")) {
        m_quiet.restart();
        return;
    }
    const bool fresh = modal && modal->isVisible() && !IsHandled(modal);
    // A modal counts once it is still the active one at the next poll: right after a step
    // closed a nested modal, the one under it is active for a moment before its own code
    // goes on (and often closes it).
    if (fresh && modal != m_candidate) {
        m_candidate = modal;
        return;
    }
    m_candidate = nullptr;
    if (fresh) {
        m_shown.append(modal);
        modal->installEventFilter(this);
        m_quiet.restart();
        Seen << describe(modal);
        if (m_steps.isEmpty()) {
            ADD_FAILURE() << "an unscripted modal window appeared: " << describe(modal).toStdString();
            SaveWindowGrabs(QStringLiteral("unscripted"));
            closeModals();
            return;
        }
        ++m_handled;
        ++m_pending;
        // Queued, so that this timer's slot returns first: Qt does not fire a timer again
        // while its slot runs, and a step that opens a nested modal must find the poll alive.
        QMetaObject::invokeMethod(
            this, [this, step = m_steps.takeFirst(), target = QPointer<QWidget>(modal)] { Run(step, target); },
            Qt::QueuedConnection);
        return;
    }
    const bool waiting = !m_steps.isEmpty() || m_pending > 0 || modal;
    if (waiting && m_quiet.elapsed() > m_watchdogMs) {
        ADD_FAILURE() << "watchdog: nothing moved for " << m_watchdogMs << " ms ("
                      << (m_steps.isEmpty() ? "no step left, " : "steps waiting, ") << m_pending
                      << " step(s) running, " << (modal ? "a modal still open: " + describe(modal).toStdString() : std::string("no modal"))
                      << ")";
        SaveWindowGrabs(QStringLiteral("watchdog"));
        m_steps.clear();
        m_quiet.restart();
        closeModals();
    }
}
