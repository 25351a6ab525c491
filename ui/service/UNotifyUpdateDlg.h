#pragma once
// The update check of the windows and its dialog (460 x 163, cream): caption "Upgrade Notify"
// at the start of the window, "Check Update" from the Help menu. The check itself is
// TUpdateCheck (engine/app/UUpdateCheck.h: settings, request, texts).
//
//   NotifyUpdate   installed as the application's update-check starter: loads config.ini's
//                  "[Web]" (TWebSettings) and, while "VersionCheckUrl" is set, starts the
//                  automatic check; it never waits for the network.
//   CheckUpdate    "Help > Check Update" (TDialogFactory::CheckUpdate): the same with the menu's
//                  check, on the addresses the main window loaded.
//   WaitForChecks  at the end of window mode: running requests are ended, their workers joined.
//
// Each check runs on a worker thread of its own that reads and writes the settings store and
// asks the server, and touches no widget: it posts the notice to the GUI thread, which builds
// the dialog, shows it (modal, without a nested event loop) and deletes it once it is closed.
// A check that finds nothing to show posts nothing.
//
// Object names: NotifyUpdateDlg, lblHeader, lblNotify, lblLink (a THyperLink under lblNotify whose
// caption and URL are the page's address, a long one shortened in its middle on the label;
// hidden with lblNotify when config.ini names no page), chkNotShow
// "Do not remind me again" (writes "NotNotifyUpdate" "-1" / "0" at each click), btnClose "Close"
// (default, and the focus at the start: Return and Escape close the notice; the link opens on a
// click, or Return or Space once Tab has reached it).
#include "engine/app/UUpdateCheck.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class THyperLink;

class TNotifyUpdateDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 460;
    static constexpr int ClientHeight = 163;

    explicit TNotifyUpdateDlg(QWidget* parent = nullptr);
    void SetNotice(const TUpdateNotice& notice);

    QLabel* lblHeader;
    QLabel* lblNotify;
    THyperLink* lblLink;
    QCheckBox* chkNotShow;
    QPushButton* btnClose;

    void chkNotShowClick();

    enum class Kind { Automatic, Menu };

    static void NotifyUpdate();
    static void CheckUpdate();
    // Starts a check of the kind with the settings given (NotifyUpdate and CheckUpdate fill
    // them from TWebSettings); returns at once. Its KeepGoing is set here.
    static void StartCheck(Kind kind, TUpdateCheckSettings settings);
    static void WaitForChecks();
    // GUI thread: a dialog for the notice, shown and deleted on close; null when there is
    // nothing to show. It opens in front, over FrontWindow() (its parent, so it stays above
    // it), and takes the focus.
    static TNotifyUpdateDlg* ShowNotice(const TUpdateNotice& notice);
    // The window in front: the modal one (the logon), else the active one, else the visible
    // window shown last; null when none is shown.
    static QWidget* FrontWindow();
};
