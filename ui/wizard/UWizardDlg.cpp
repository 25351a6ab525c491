/*
 * Builds the common layout of a wizard page and turns its buttons into the page's events. Back and
 * Next only call their handlers, leaving navigation to whoever assigned them, whereas Cancel goes
 * through Close, which also ends the surrounding frame. A page can also run alone in a temporary
 * frame that must hand it back before being destroyed.
 */
#include "ui/wizard/UWizardDlg.h"

#include "ui/UComponentLookup.h"
#include "ui/UGuarded.h"
#include "ui/UStepList.h"
#include "ui/wizard/UWizardFrame.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TWizardDlg::TWizardDlg(QWidget* parent) : QWidget(parent) {}

QWidget* TWizardDlg::BuildPageFrame(bool navigation)
{
    setFixedSize(ClientWidth, ClientHeight);
    auto* stepList = new TStepList(this);
    // Disabled, the list only displays progress: the user cannot jump to a step by clicking it.
    stepList->setEnabled(false);
    SetStepImage(stepList);

    auto* right = new QWidget(this);
    auto* work = new QWidget(right);
    work->setObjectName(QStringLiteral("pnlWork"));
    auto* line = new QFrame(right);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* bottom = new QWidget(right);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    auto button = [bottom](const char* name, const QString& text) {
        auto* b = new QPushButton(text, bottom);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(80);
        return b;
    };
    QPushButton* back = button("btnBack", QStringLiteral("Back"));
    m_buttonRow = new QHBoxLayout(bottom);
    m_buttonRow->setContentsMargins(0, 0, 0, 0);
    m_buttonRow->addStretch();
    // The stretch added before the first button pushes the whole row to the right edge.
    m_buttonRow->addWidget(back);
    connect(back, &QPushButton::clicked, this, guarded([this] { DoBack(); }));
    if (navigation) {
        QPushButton* next = button("btnNext", QStringLiteral("Next"));
        QPushButton* cancel = button("btnCancel", QStringLiteral("Cancel"));
        m_buttonRow->addWidget(next);
        m_buttonRow->addSpacing(12);
        m_buttonRow->addWidget(cancel);
        SetDefaultButton(next);
        connect(next, &QPushButton::clicked, this, guarded([this] { DoNext(); }));
        connect(cancel, &QPushButton::clicked, this, guarded([this] { Close(); }));
    }

    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(14, 12, 12, 10);
    column->setSpacing(8);
    // Only the work panel stretches, so it takes all height left by the line and the buttons. Its
    // width is 624 - 137 for the step list - 26 for the side margins = 461 pixels.
    column->addWidget(work, 1);
    column->addWidget(line);
    column->addWidget(bottom);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(stepList);
    row->addWidget(right, 1);
    return work;
}

void TWizardDlg::ShowSteps(const TWizardSteps& steps, int index)
{
    if (m_stepImage) {
        m_stepImage->Clear();
        for (const TWizardStep& step : steps)
            m_stepImage->AddItem(step.Name, {step.Comment});
        m_stepImage->SetItemIndex(index);
    }
    // An index outside the list yields a default step, hence an empty title, instead of failing.
    setWindowTitle(steps.value(index).Name);
}

void TWizardDlg::HideBack()
{
    FindComponentOrRaise<QPushButton>(this, QStringLiteral("btnBack"))->hide();
}

void TWizardDlg::DoBack()
{
    if (OnBack)
        OnBack(this);
}

void TWizardDlg::DoNext()
{
    if (OnNext)
        OnNext(this);
}

void TWizardDlg::Close()
{
    if (OnClose)
        OnClose(this);
    // The handler has run by now, while the frame was still open. The cast gives null for a page
    // outside a wizard frame, and CloseFrame ignores a frame that is hidden or already ending, so
    // closing several pages in turn ends it once.
    if (auto* frame = qobject_cast<TWizardFrame*>(window()))
        frame->CloseFrame();
}

void TWizardDlg::ShowModal()
{
    TWizardFrame frame(QApplication::activeWindow());
    frame.AddPage(this);
    // Declared after the frame, this guard is destroyed before it, even when exec throws.
    // Otherwise the frame's stack would delete a page that belongs to the caller.
    struct TGiveBack {
        TWizardFrame& frame;
        TWizardDlg* page;
        ~TGiveBack() { frame.TakePage(page); }
    } giveBack{frame, this};
    frame.ShowPage(this);
    frame.exec();
}
