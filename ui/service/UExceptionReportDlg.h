#pragma once
// The error report: the dialog "Error Message" (394 x 433) with the error, a screenshot of the
// window it happened in and the debug log, which sends all of it, with facts about the system,
// to config.ini's "[Web] ReportUrl" (engine/app/UErrorReport.h: the fields and the post) and
// shows the server's reply in the "Web Browser" window.
//
//   RunExceptionReport(message)   what TQtPrompter::ExceptionReport shows: the screenshot
//                                 (UScreenshot.h), the dialog, then the reply when not empty
//
// Object names: ExceptionReportDlg; lblMessage (the message, its tooltip the whole message);
// lblNotify "Report error and search the solution" (a link that sends and closes; the hint
// for an error about Access files when one is found, TOfficeVersionSolution, on the message
// and then on the debug log); chkScreenshot "Include Screenshot" with imgScreenshot (a click
// opens the picture; the box is off and disabled when no screenshot was taken); chkLog
// "Include Log" with memLog (the debug log); OKBtn "Report"; CancelBtn "Close" (default, and
// the focus at the start). Return, Enter and Escape close the box without sending, wherever
// the focus is but on Report: a report leaves the machine only on a click on Report or the link
// (which takes no keyboard focus), or Space or Return on Report reached by Tab.
// "Report" and lblNotify are disabled while config.ini names no ReportUrl.
//
// Sending: the post runs on a thread of its own while the dialog stays responsive; "Close"
// ends it. A failed post shows its reason in an "Error" box, then the dialog closes. The debug
// log is cleared once the server took it (a 2xx status), so a second report sends only what
// was logged after the first; a failed post keeps it.
#include "engine/app/UErrorReport.h"

#include <QDialog>
#include <QString>

#include <atomic>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class THyperLink;

class TExceptionReportDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 394;
    static constexpr int ClientHeight = 433;

    explicit TExceptionReportDlg(QWidget* parent = nullptr);

    void SetErrorText(const QString& text);
    // The picture to show and send; empty: none (the box off and disabled).
    void SetScreenshot(const QString& fileName);
    // The text of memLog (the debug log at creation).
    void SetLogText(const QString& text);
    // Fills the fields and the hint (FillReportFields, FindSolution) without showing.
    void Prepare(const TReportFacts& facts = TReportFacts::OfThisSystem());
    // Prepare, then modal.
    int Execute();

    void SendReport();
    void FindSolution();
    void SetScreenshotField();
    void SetLogField();
    void PostReport();

    const TReportFields& ReportFields() const { return m_fields; }
    const QString& ReplyHtml() const { return m_replyHtml; }

    QLabel* lblMessage;
    THyperLink* lblNotify;
    QCheckBox* chkScreenshot;
    QLabel* imgScreenshot;
    QCheckBox* chkLog;
    QPlainTextEdit* memLog;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void OKBtnClick();
    void lblNotifyClick();
    void updateActions();

    QString m_errorText;
    QString m_screenshotFile;
    QString m_replyHtml;
    TReportFields m_fields;
    TReportFacts m_facts;
    bool m_sending = false;
    std::atomic<bool> m_stopSending{false};
};

void RunExceptionReport(const QString& message);
