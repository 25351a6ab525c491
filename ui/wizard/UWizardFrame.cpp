#include "ui/wizard/UWizardFrame.h"

#include "ui/UGuarded.h"
#include "ui/wizard/UWizardDlg.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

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
