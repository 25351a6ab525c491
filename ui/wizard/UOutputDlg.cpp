/*
 * Builds the convert page and switches its buttons around a run. SetRunningState and
 * SetFinishedState bracket each run and keep m_running, which decides what a click on Close does.
 * While it is set, Close only records the wish in m_closeWhenFinished, and SetFinishedState
 * carries it out once the run is over. The Stop, Save Session and View buttons pass their clicks
 * on to the base class, and guarded wraps every click handler.
 */
#include "ui/wizard/UOutputDlg.h"

#include "ui/UComponentLookup.h"
#include "ui/UGuarded.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

TOutputDlg::TOutputDlg(QWidget* parent) : TConvertDlg(parent)
{
    setObjectName(QStringLiteral("OutputDlg"));
    QWidget* work = BuildPageFrame(false);
    auto label = [work](const char* name, const QString& text = QString()) {
        auto* l = new QLabel(text, work);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lblNotify = label("lblNotify");
    lblNotify->setWordWrap(true);
    pbConvert = new QProgressBar(work);
    pbConvert->setObjectName(QStringLiteral("pbConvert"));
    pbConvert->setTextVisible(false);
    pbConvert->setValue(0);
    lblPercent = label("lblPercent");
    lblMessage = label("lblMessage");
    lblMessage->setWordWrap(true);
    lbl1 = label("lbl1", QStringLiteral("Output"));
    memOutput = new QPlainTextEdit(work);
    memOutput->setObjectName(QStringLiteral("memOutput"));
    memOutput->setReadOnly(true);
    memOutput->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* bar = new QHBoxLayout;
    bar->addWidget(pbConvert, 1);
    bar->addWidget(lblPercent);
    // Room for the widest text is reserved at once, so the bar beside the label keeps its length
    // while the percentage grows from one digit to three.
    lblPercent->setMinimumWidth(lblPercent->fontMetrics().horizontalAdvance(QStringLiteral("100 %")) + 4);
    lblPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* column = new QVBoxLayout(work);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(lblNotify);
    column->addLayout(bar);
    column->addWidget(lblMessage);
    column->addSpacing(4);
    column->addWidget(lbl1);
    column->addWidget(memOutput, 1);

    // btnBack comes from BuildPageFrame, so that call has to be made first. Its parent also
    // becomes the parent of the four buttons made here, which puts them all in the same bottom
    // area.
    btnBack = FindComponentOrRaise<QPushButton>(this, QStringLiteral("btnBack"));
    QWidget* bottom = btnBack->parentWidget();
    auto button = [bottom](const char* name, const QString& text) {
        auto* b = new QPushButton(text, bottom);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(80);
        b->setAutoDefault(false);
        return b;
    };
    btnStop = button("btnStop", QStringLiteral("Stop"));
    btnClose = button("btnClose", QStringLiteral("Close"));
    btnClose->setToolTip(QStringLiteral("Close wizard and see import results"));
    btnSaveConfig = button("btnSaveConfig", QStringLiteral("Save Session"));
    btnView = button("btnView", QStringLiteral("View"));
    btnView->setToolTip(QStringLiteral("The rows of the destination table"));
    ButtonRow()->addWidget(btnStop);
    ButtonRow()->addSpacing(12);
    ButtonRow()->addWidget(btnClose);
    ButtonRow()->addWidget(btnSaveConfig);
    ButtonRow()->addWidget(btnView);
    btnStop->setEnabled(false);
    btnView->setEnabled(false);

    connect(btnStop, &QPushButton::clicked, this, guarded([this] { btnStopClick(); }));
    connect(btnClose, &QPushButton::clicked, this, guarded([this] { btnCloseClick(); }));
    connect(btnSaveConfig, &QPushButton::clicked, this, guarded([this] { btnSaveConfigClick(); }));
    connect(btnView, &QPushButton::clicked, this, guarded([this] { btnViewClick(); }));
}

void TOutputDlg::SetRunningState()
{
    m_running = true;
    // A wish to close left over from an earlier run must not close the wizard at the end of this
    // one.
    m_closeWhenFinished = false;
    for (QPushButton* b : {btnBack, btnClose, btnSaveConfig, btnView})
        b->setEnabled(false);
    btnStop->setEnabled(true);
    btnStop->setFocus();
}

void TOutputDlg::SetFinishedState()
{
    m_running = false;
    btnBack->setEnabled(true);
    btnClose->setEnabled(true);
    btnSaveConfig->setEnabled(SaveSessionEnabled);
    btnView->setEnabled(true);
    btnStop->setEnabled(false);
    btnClose->setFocus();
    if (m_closeWhenFinished) {
        // Cleared before the close is queued, so one wish gives one close. By then m_running is
        // false, so btnCloseClick goes on to DoCanClose instead of waiting again.
        m_closeWhenFinished = false;
        // Once the run's calls have returned to the event loop.
        QTimer::singleShot(0, this, guarded([this] { btnCloseClick(); }));
    }
}

void TOutputDlg::btnStopClick()
{
    // Comes before the test of the output, so a "Stopped" line written during this call is seen
    // and not added twice. Only the last line counts.
    DoStop();
    // The run writes "Stopped" into the output itself; a page without a run says it here.
    if (memOutput->document()->lastBlock().text() != QLatin1String("Stopped"))
        memOutput->appendPlainText(QStringLiteral("Stopped"));
    btnStop->setEnabled(false);  // asked once; the run ends at its next row
    // m_running is still true if the run has not returned yet, so a click on Close now takes the
    // waiting branch of btnCloseClick.
    btnClose->setEnabled(true);
}

void TOutputDlg::btnCloseClick()
{
    if (m_running) {
        m_closeWhenFinished = true;
        // One request is enough; SetFinishedState enables the button again, which matters when
        // DoCanClose then refuses and the page stays open.
        btnClose->setEnabled(false);
        return;
    }
    if (DoCanClose())
        Close();
}
