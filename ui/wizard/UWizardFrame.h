#pragma once
// The one window of a wizard: a modal dialog whose stack holds the wizard's pages and shows
// one of them at a time. A dialog per page would end its modal run at the page's first hide,
// so the pages are widgets of this frame instead.
//
//   frame.AddPage(page);   // the frame's stack owns the page from here on
//   frame.ShowPage(page);  // current page; the frame's title is the page's caption, and the
//                          // keyboard focus its first control unless it is in the page already
//   frame.exec();          // until a page closes (TWizardDlg::Close ends the frame)
//
// The close box and Escape ask the current page's CloseQuery, then close the page (which
// raises its OnClose and ends the frame). The frame takes the size of its largest page.
#include <QDialog>

class QStackedWidget;
class TWizardDlg;

class TWizardFrame : public QDialog {
    Q_OBJECT
public:
    explicit TWizardFrame(QWidget* parent = nullptr);

    void AddPage(TWizardDlg* page);
    // Takes the page out of the stack again; the caller owns it from then on.
    void TakePage(TWizardDlg* page);
    void ShowPage(TWizardDlg* page);
    TWizardDlg* CurrentPage() const;
    // Ends the modal run; nothing while the frame is not shown.
    void CloseFrame(int result = QDialog::Rejected);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // The user closes the frame: the current page may refuse, else it is closed.
    void UserClose();

    QStackedWidget* m_stack;
    bool m_ending = false;
};
