#include "ui/wizard/UWizardFrame.h"

#include "ui/UGuarded.h"
#include "ui/wizard/UWizardDlg.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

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
