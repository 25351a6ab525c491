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
//
// The click that shows a page never acts on it: the second press of a double click whose first
// click led to the page shown now (it lands on the new page's button at the same place, such
// as the summary's Next after the destination page's) is dropped with its release, and so is a
// held key's repeated Return or Enter. A click on the new page after the double-click time is
// the user's own. Events are watched on the frame's window before any control gets them.
//
// The pages' requests to the window that runs the wizard (the main window connects them; a
// wizard made without one hears no answer): tableCreated after a page created a table (the
// object tree lists it), viewTableRequested to show a table's rows (RequestViewTable: false
// when nobody took the request).
#include <QDialog>

class QMouseEvent;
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

    // A page asks for a table's rows (the statement and a caption); false when no window took it.
    bool RequestViewTable(const QString& sql, const QString& caption);
    // The frame that shows the widget (a page or a control of one); null outside a wizard.
    static TWizardFrame* Of(const QWidget* widget);

signals:
    void tableCreated(const QString& schema, const QString& table);
    void viewTableRequested(const QString& sql, const QString& caption);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The user closes the frame: the current page may refuse, else it is closed.
    void UserClose();

    // Whether a mouse press belongs to the click that showed the page shown now.
    bool PressFromPageBefore(const QMouseEvent& press) const;

    QStackedWidget* m_stack;
    bool m_ending = false;
    // The last press the frame's window got, and whether another page was shown after it.
    quint64 m_pressAt = 0;
    int m_pressButton = 0;
    bool m_shownSincePress = false;
    // The button whose press was dropped: its double click and release go too.
    int m_droppedButton = 0;
};
