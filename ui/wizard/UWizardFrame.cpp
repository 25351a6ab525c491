#include "ui/wizard/UWizardFrame.h"

#include "ui/UGuarded.h"
#include "ui/wizard/UWizardDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleHints>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The first control of the page's work panel that the Tab key reaches (its bottom buttons are
// made before it, so they come first in the chain).
QWidget* firstControl(QWidget* page, const QWidget* work)
{
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (work->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(page) && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

}  // namespace

TWizardFrame::TWizardFrame(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WizardFrame"));
    m_stack = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_stack);
}

void TWizardFrame::AddPage(TWizardDlg* page)
{
    m_stack->addWidget(page);
    // The size a page asks for, within the limits it sets itself (a long label does not
    // widen a page of fixed size).
    const QSize size = page->sizeHint().expandedTo(page->minimumSize()).boundedTo(page->maximumSize());
    m_stack->setMinimumSize(m_stack->minimumSize().expandedTo(size));
    m_stack->setMaximumSize(m_stack->minimumSize());
}

void TWizardFrame::TakePage(TWizardDlg* page)
{
    m_stack->removeWidget(page);
    page->setParent(nullptr);
}

void TWizardFrame::ShowPage(TWizardDlg* page)
{
    if (m_stack->currentWidget() != page)
        m_shownSincePress = true;
    m_stack->setCurrentWidget(page);
    adjustSize();
    setWindowTitle(page->Caption());
    if (QPushButton* button = page->DefaultButton())
        button->setDefault(true);
    // Typing goes into the page's controls, not to a button or a control of the page before.
    const QWidget* work = page->findChild<QWidget*>(QStringLiteral("pnlWork"));
    if (!work || work->isAncestorOf(focusWidget()))
        return;
    if (QWidget* first = firstControl(page, work))
        first->setFocus(Qt::TabFocusReason);
}

TWizardDlg* TWizardFrame::CurrentPage() const
{
    return qobject_cast<TWizardDlg*>(m_stack->currentWidget());
}

void TWizardFrame::CloseFrame(int result)
{
    if (m_ending || !isVisible())
        return;
    m_ending = true;
    done(result);
    m_ending = false;
}

bool TWizardFrame::RequestViewTable(const QString& sql, const QString& caption)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&TWizardFrame::viewTableRequested)))
        return false;
    emit viewTableRequested(sql, caption);
    return true;
}

TWizardFrame* TWizardFrame::Of(const QWidget* widget)
{
    return widget ? qobject_cast<TWizardFrame*>(widget->window()) : nullptr;
}

void TWizardFrame::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);  // once: a second install only moves it to the front
}

bool TWizardFrame::PressFromPageBefore(const QMouseEvent& press) const
{
    // As the toolkit tells a double click: the same button again within the double-click time.
    return m_shownSincePress && int(press.button()) == m_pressButton &&
           press.timestamp() - m_pressAt < quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

bool TWizardFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != windowHandle())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        const bool drop = PressFromPageBefore(*press);
        m_pressAt = press->timestamp();
        m_pressButton = int(press->button());
        m_shownSincePress = false;
        if (!drop)
            return false;
        m_droppedButton = int(press->button());
        return true;
    }
    case QEvent::MouseButtonDblClick:
        return m_droppedButton != 0 && int(static_cast<QMouseEvent*>(event)->button()) == m_droppedButton;
    case QEvent::MouseButtonRelease:
        if (m_droppedButton == 0 || int(static_cast<QMouseEvent*>(event)->button()) != m_droppedButton)
            return false;
        m_droppedButton = 0;
        return true;
    case QEvent::MouseMove:
        return m_droppedButton != 0;
    case QEvent::KeyPress: {
        // A held Return would go on through the pages, past the summary into the run.
        const auto* key = static_cast<QKeyEvent*>(event);
        return key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
    }
    default:
        return false;
    }
}

void TWizardFrame::UserClose()
{
    TWizardDlg* page = CurrentPage();
    if (!page) {
        CloseFrame();
        return;
    }
    if (page->CloseQuery())
        page->Close();
}

void TWizardFrame::closeEvent(QCloseEvent* event)
{
    event->ignore();
    guarded([this] { UserClose(); })();
}

void TWizardFrame::reject()
{
    guarded([this] { UserClose(); })();
}
