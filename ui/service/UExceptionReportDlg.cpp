/*
 * Builds and runs the modal error dialog and posts its contents to the configured address.
 * RunExceptionReport supplies the text and picture, then calls Execute, whose Prepare fills
 * m_fields before the dialog's event loop starts. Report and the link both go through SendReport,
 * which puts the two checkbox choices into m_fields and lets PostReport send them from a worker
 * thread. Two flags tie window and post together: m_sending disables the controls through
 * updateActions, and m_stopSending, set by reject, tells the worker to give up. SetErrorText must
 * come before Prepare, which reads m_errorText.
 */
#include "ui/service/UExceptionReportDlg.h"

#include "engine/app/UOfficeVersionSolution.h"
#include "foundation/UDebugHelper.h"
#include "foundation/UReadableText.h"
#include "foundation/UWebSettings.h"
#include "ui/UGuarded.h"
#include "ui/UHyperLink.h"
#include "ui/UPrompter.h"
#include "ui/UWaitCursor.h"
#include "ui/service/UScreenshot.h"
#include "ui/service/UWebBrowserForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <thread>

namespace {

constexpr int PictureHeight = 120;

}  // namespace

TExceptionReportDlg::TExceptionReportDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExceptionReportDlg"));
    setWindowTitle(QStringLiteral("Error Message"));

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long message scrolls in its place; the tooltip holds it whole.
    auto* messageArea = new QScrollArea(this);
    messageArea->setWidget(lblMessage);
    messageArea->setWidgetResizable(true);
    messageArea->setFrameShape(QFrame::NoFrame);
    messageArea->setFixedHeight(70);
    messageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    lblNotify = new THyperLink(this);
    lblNotify->setObjectName(QStringLiteral("lblNotify"));
    lblNotify->setText(QStringLiteral("Report error and search the solution"));
    lblNotify->setToolTip(lblNotify->text());
    lblNotify->setWordWrap(true);
    // It sends: only a click, never a key that meant to close the box.
    lblNotify->setFocusPolicy(Qt::NoFocus);

    chkScreenshot = new QCheckBox(QStringLiteral("Include Screenshot"), this);
    chkScreenshot->setObjectName(QStringLiteral("chkScreenshot"));
    chkScreenshot->setChecked(true);
    imgScreenshot = new QLabel(this);
    imgScreenshot->setObjectName(QStringLiteral("imgScreenshot"));
    imgScreenshot->setFixedHeight(PictureHeight);
    imgScreenshot->setAlignment(Qt::AlignCenter);
    imgScreenshot->setCursor(Qt::PointingHandCursor);
    imgScreenshot->setToolTip(QStringLiteral("Open the screenshot"));
    // A QLabel has no click signal, so eventFilter picks the click out of its mouse events.
    imgScreenshot->installEventFilter(this);

    chkLog = new QCheckBox(QStringLiteral("Include Log"), this);
    chkLog->setObjectName(QStringLiteral("chkLog"));
    chkLog->setChecked(true);
    memLog = new QPlainTextEdit(this);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setPlainText(TDebugHelper::GetLog());

    // Return and Enter close the box, as Escape does: the report leaves the machine only when
    // the user means it (a click on Report or the link, or Report reached by Tab).
    OKBtn = new QPushButton(QStringLiteral("Report"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Close"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setDefault(true);

    connect(OKBtn, &QPushButton::clicked, this, guarded([this] { OKBtnClick(); }));
    // reject is virtual, so this connection reaches the override below, which also stops a running
    // post.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(lblNotify, &THyperLink::Clicked, this, guarded([this] { lblNotifyClick(); }));
    connect(chkScreenshot, &QCheckBox::toggled, this, [this] { updateActions(); });
    connect(chkLog, &QCheckBox::toggled, this, [this] { updateActions(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(messageArea);
    layout->addWidget(lblNotify);
    layout->addWidget(chkScreenshot);
    layout->addWidget(imgScreenshot);
    layout->addWidget(chkLog);
    layout->addWidget(memLog, 1);
    // While the log is hidden this spacer takes the spare height, which keeps the buttons at the
    // bottom.
    layout->addStretch(0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    setFixedSize(ClientWidth, ClientHeight);
    // Must follow the creation of the widgets: it ends in updateActions, which touches both boxes,
    // the picture, the log, the link and Report.
    SetScreenshot(QString());
    CancelBtn->setFocus();
}

void TExceptionReportDlg::updateActions()
{
    // m_sending matters because PostReport keeps handling events: without it a second click could
    // start another post inside the first.
    const bool canSend = !TWebSettings::ReportUrl().isEmpty() && !m_sending;
    OKBtn->setEnabled(canSend);
    lblNotify->setEnabled(canSend);
    chkScreenshot->setEnabled(!m_screenshotFile.isEmpty() && !m_sending);
    chkLog->setEnabled(!m_sending);
    imgScreenshot->setVisible(chkScreenshot->isChecked());
    memLog->setVisible(chkLog->isChecked());
}

void TExceptionReportDlg::SetErrorText(const QString& text)
{
    // As the logs show it: the report leaves the machine, so a URL's password never goes with it.
    m_errorText = ReadableText(text);
    lblMessage->setText(TPrompter::ShownText(m_errorText));
    lblMessage->setToolTip(m_errorText);
}

void TExceptionReportDlg::SetScreenshot(const QString& fileName)
{
    m_screenshotFile = fileName;
    const QPixmap picture = fileName.isEmpty() ? QPixmap() : QPixmap(fileName);
    if (picture.isNull()) {
        // A file that does not load as a picture counts as no screenshot, so its name is neither
        // sent nor opened.
        m_screenshotFile.clear();
        imgScreenshot->clear();
    } else {
        // The width limit is 394 - 20 = 374, the space between the side margins. A 1920 x 1080
        // picture is bound by the height and becomes 213 x 120.
        imgScreenshot->setPixmap(picture.scaled(ClientWidth - 20, PictureHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    chkScreenshot->setChecked(!m_screenshotFile.isEmpty());
    // setChecked emits toggled only when the state changes, so the controls are refreshed here in
    // either case.
    updateActions();
}

void TExceptionReportDlg::SetLogText(const QString& text)
{
    memLog->setPlainText(text);
}

void TExceptionReportDlg::Prepare(const TReportFacts& facts)
{
    // Starting from empty fields drops a keyword that an earlier Prepare may have set.
    m_fields = TReportFields();
    FillReportFields(m_fields, m_errorText, facts);
    // FindSolution reads the platforms and the version from m_facts, so they are stored before it
    // runs.
    m_facts = facts;
    FindSolution();
    updateActions();
}

int TExceptionReportDlg::Execute()
{
    Prepare();
    return exec();
}

void TExceptionReportDlg::FindSolution()
{
    TOfficeVersionSolution solution(m_facts.AppPlatform, m_facts.AccessPlatform, m_facts.AccessVersion);
    // The log is searched only when the message itself gives no match. With no match in either,
    // the link keeps its text and no keyword is set.
    if (!solution.Find(m_errorText) && !solution.Find(TDebugHelper::GetLog()))
        return;
    lblNotify->setText(solution.Hint);
    lblNotify->setToolTip(solution.Hint);
    m_fields.Set(QStringLiteral("keyword"), solution.Keyword);
}

void TExceptionReportDlg::SetScreenshotField()
{
    // An unticked box writes an empty value, which also replaces one left by an earlier send.
    m_fields.Set(QStringLiteral("screenshot"), chkScreenshot->isChecked() ? m_screenshotFile : QString());
}

void TExceptionReportDlg::SetLogField()
{
    // PostReport looks at this field afterwards: when it is empty, the debug log is not cleared.
    m_fields.Set(QStringLiteral("log"), chkLog->isChecked() ? TDebugHelper::GetLog() : QString());
}

void TExceptionReportDlg::PostReport()
{
    const QString url = TWebSettings::ReportUrl();
    if (url.isEmpty())
        return;
    m_sending = true;
    // An earlier close leaves the flag set, and the new post would then stop at once.
    m_stopSending = false;
    updateActions();
    THttpResult result;
    QString reply;
    {
        // The post runs beside the window, which stays responsive; "Close" ends it.
        TWidgetWaitCursor wait(this);
        QEventLoop loop;
        std::thread worker([&] {
            // The callback returns true to go on. It reads m_stopSending while the GUI thread may
            // be writing it, hence the atomic.
            result = TReportPost::Post(url, m_fields, reply, [this] { return !m_stopSending.load(); });
            // Queued, so the quit waits in the loop's event queue. A post that ends before
            // loop.exec() starts still ends the loop; a direct quit at that moment would be lost.
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        loop.exec();
        // The worker writes result and reply through references to these locals, so they are read
        // only after the join.
        worker.join();
    }
    m_sending = false;
    m_replyHtml = reply;
    updateActions();
    // The user closed the box during the post: that is no error to show, and the log is kept.
    if (result.Aborted && m_stopSending)
        return;
    if (!result.Ok) {
        Prompter().ShowError(QStringLiteral("The error report could not be sent: ") + result.Error);
        return;
    }
    // The server has the log: the next report starts with what is logged from now on.
    if (result.Status >= 200 && result.Status < 300 && !m_fields.Value(QStringLiteral("log")).isEmpty())
        TDebugHelper::Clear();
}

void TExceptionReportDlg::SendReport()
{
    SetScreenshotField();
    SetLogField();
    PostReport();
}

void TExceptionReportDlg::OKBtnClick()
{
    SendReport();
    // Reached once the post has ended, whether it succeeded or not; a failure has already been
    // shown by PostReport.
    accept();
}

void TExceptionReportDlg::lblNotifyClick()
{
    SendReport();
    close();
}

// Escape and the close box arrive here as well as the Close button. With no post running the flag
// has no effect, since PostReport resets it before it starts a worker.
void TExceptionReportDlg::reject()
{
    // Closing while the report is being sent ends the post.
    m_stopSending = true;
    QDialog::reject();
}

bool TExceptionReportDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Without a screenshot file the click falls through to the default handling.
    if (watched == imgScreenshot && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !m_screenshotFile.isEmpty()) {
        guarded([this] { Prompter().OpenUrl(QUrl::fromLocalFile(m_screenshotFile)); })();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void RunExceptionReport(const QString& message)
{
    // Taken before the dialog exists; otherwise the dialog could be the active window and end up
    // in the picture.
    const QString screenshot = TakeScreenshot();
    // The dialog follows the picture after a short pause.
    QThread::msleep(300);
    QString reply;
    {
        TExceptionReportDlg dialog;
        dialog.SetErrorText(message);
        dialog.SetScreenshot(screenshot);
        dialog.Execute();
        // The reply is copied out so that the dialog is destroyed before the browser window opens.
        reply = dialog.ReplyHtml();
    }
    if (!reply.isEmpty())
        ShowHtml(reply);
}
