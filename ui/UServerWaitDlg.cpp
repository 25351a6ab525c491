/*
 * Runs blocking work on a background thread while the window thread goes on handling events, and
 * turns a cancel into an exception. Run creates the stop, the box and the input filter, then waits
 * in RunInBackground; a one-shot timer shows the box and starts its ticker if the work is still
 * going. CancelWork only places a request on the shared stop. Run examines that request after the
 * work has ended, and so decides between a normal return, the work's own exception and
 * ECancelledWork.
 */
#include "ui/UServerWaitDlg.h"

#include "dataaccess/db/UServerWaitProbe.h"
#include "dataaccess/db/UServerWork.h"
#include "foundation/ULog.h"
#include "platform/UniStop.h"
#include "ui/UBackgroundCall.h"
#include "ui/UWaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

namespace {

const QString kWaitingForTheServer = QStringLiteral("Waiting for the server");

// What the work that waits now does; '' while none waits.
QString g_waiting;

// While a work runs: what the user does in any window but the box is dropped (a click, a key,
// the wheel, a shortcut, a window's close box), and until the box opens the hourglass shows.
class TInputBlock : public QObject {
public:
    explicit TInputBlock(const QDialog& box) : m_box(box)
    {
        m_cursor.emplace();
        qApp->installEventFilter(this);
    }
    ~TInputBlock() override { qApp->removeEventFilter(this); }
    // The box is shown: its own cursor, and the windows it blocks say the rest.
    void BoxShown() { m_cursor.reset(); }

protected:
    // Installed on the application, so it sees events before their receivers do; true drops the
    // event. Painting, timers and posted calls fall to the default and pass, which keeps the
    // windows live.
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Drop:
            return !InBox(receiver);
        case QEvent::Close:
            // Only a close that comes from the window system is dropped; a close() called in code
            // still works.
            return event->spontaneous() && !InBox(receiver);
        default:
            return false;
        }
    }

private:
    bool InBox(QObject* receiver) const
    {
        // The same click can reach a QWindow first and then a QWidget, so both are recognised. A
        // child such as btnCancel counts through its window(). Other receivers, a QShortcut for
        // instance, count as outside the box.
        if (const auto* widget = qobject_cast<const QWidget*>(receiver))
            return widget->window() == &m_box;
        if (const auto* window = qobject_cast<const QWindow*>(receiver))
            return m_box.windowHandle() == window;
        return false;
    }

    const QDialog& m_box;
    std::optional<TWaitCursor> m_cursor;
};

}  // namespace

// Keeps `on` by reference, so the connection must outlive the box. The ticker is only prepared
// here; Run starts it when the box is shown.
TServerWaitDlg::TServerWaitDlg(const QString& doing, const TUniConnection& on, std::shared_ptr<TUniStop> stop, QWidget* parent)
    : QDialog(parent), m_on(on), m_stop(std::move(stop))
{
    setObjectName(QStringLiteral("ServerWaitDlg"));
    setWindowTitle(kWaitingForTheServer);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(ClientWidth, ClientHeight);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    lblDoing = label("lblDoing");
    lblDoing->setText(doing);
    QFont bold = lblDoing->font();
    bold.setBold(true);
    lblDoing->setFont(bold);
    lblWait = label("lblWait");
    lblTime = label("lblTime");
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter meant for the window before does not cancel: only a click, Space or Esc.
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelWork(); });

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(lblDoing);
    texts->addWidget(lblWait);
    texts->addWidget(lblTime);
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    m_since.start();
    ShowState(0, kWaitingForTheServer);
    m_ticker.setInterval(250);
    connect(&m_ticker, &QTimer::timeout, this, [this] { Tick(); });
}

TServerWaitDlg::~TServerWaitDlg() = default;

bool TServerWaitDlg::Waiting()
{
    // The description doubles as the flag, so `doing` must not be empty while a work runs.
    return !g_waiting.isEmpty();
}

void TServerWaitDlg::ShowState(qint64 seconds, const QString& waitingFor)
{
    lblWait->setText(waitingFor);
    lblTime->setText(Cancelling() ? QStringLiteral("Cancelling...")
                                  : QStringLiteral("Running for %1 s; Cancel or Esc cancels the statement").arg(seconds));
}

bool TServerWaitDlg::Cancelling() const
{
    return m_stop && m_stop->Requested();
}

void TServerWaitDlg::CancelWork()
{
    if (m_stop)
        m_stop->Request();
    // A request is made once and not taken back, so the button goes dead; the Tick below shows
    // "Cancelling..." at once instead of up to 250 ms later.
    btnCancel->setEnabled(false);
    Tick();
}

void TServerWaitDlg::reject()
{
    CancelWork();
}

void TServerWaitDlg::closeEvent(QCloseEvent* event)
{
    // The box goes when the work has ended: Run closes it.
    CancelWork();
    event->ignore();
}

void TServerWaitDlg::Tick()
{
    // Unknown (before the box shows, until the server told): "Waiting for the server".
    TServerWaitProbe::TAnswer answer;
    // The probe is created only for a visible box, so work that ends within ShowAfterMs never
    // causes one to be made.
    if (isVisible()) {
        if (!m_probe)
            m_probe = std::make_unique<TServerWaitProbe>(m_on);
        m_probe->Ask();
        answer = m_probe->Latest();
    }
    // Whole seconds, rounded down: 5300 ms shows as 5.
    ShowState(m_since.elapsed() / 1000, TServerWaitProbe::WaitText(answer));
}

void TServerWaitDlg::Run(const TUniConnection& on, const QString& doing, const std::function<void()>& work)
{
    const QCoreApplication* app = QCoreApplication::instance();
    // The order counts: without an application object the cast gives null and the test stops
    // before app->thread() is reached.
    if (!qobject_cast<const QApplication*>(app) || QThread::currentThread() != app->thread() || TUniStop::InScope()) {
        work();
        return;
    }
    if (Waiting())
        throw Exception(QStringLiteral("%1 cannot start while the program waits for the server: %2.").arg(doing, g_waiting));
    g_waiting = doing;
    // Clears the flag on every way out, exceptions included. Declared before the box and the
    // filter, it is destroyed after them, so Waiting() stays true until both are gone.
    struct TEnd {
        ~TEnd() { g_waiting.clear(); }
    } end;

    auto stop = std::make_shared<TUniStop>();
    QWidget* over = QApplication::activeModalWidget();
    if (!over)
        over = QApplication::activeWindow();
    TServerWaitDlg box(doing, on, stop, over);
    TInputBlock block(box);
    // The box is the timer's context object: when the work ends earlier, destroying the box drops
    // the pending shot, and the captured references are not used after Run has returned.
    QTimer::singleShot(ShowAfterMs, &box, [&box, &block] {
        block.BoxShown();
        box.show();
        box.Tick();
        box.m_ticker.start();
    });
    try {
        RunInBackground([&] {
            // Opened inside the background function so that the scope belongs to the thread that
            // does the work.
            TUniStop::TScope scope(stop);
            work();
        });
    } catch (...) {
        // After a cancel, whatever the work raised is dropped in favour of ECancelledWork below;
        // otherwise it goes on to the caller unchanged.
        if (!stop->Requested())
            throw;
    }
    // Also reached when the work finished normally just as the cancel came, so ECancelledWork does
    // not prove that the work had no effect.
    if (stop->Requested()) {
        const QString text = TServerWork::CancelledText(doing);
        TLog::Global()->Info(text);
        throw ECancelledWork(text);
    }
}
