#pragma once
// The start dialog "Start a task - Morvane" (529 x 372): the two import wizards and the
// reopening of saved sessions. Each link (and its picture) emits its request while the dialog
// stays open under what the request opens, then closes the dialog; the main window connects
// the requests to its actions (TMainForm::ConnectStartTask), the dialog knows no window:
//   alblWizardImportFile    importFileRequested     alblWizardImportFolder  importFolderRequested
//   alblOpenFileSession     openFileSessionRequested (also btnFileSessions' main part)
//   alblOpenFolderSession   openFolderSessionRequested (also btnFolderSessions' main part)
// The arrows of btnFileSessions / btnFolderSessions open pmFileSessions / pmFolderSessions:
// the recent-session lists "SessionList" / "NTo1SessionList" under Software\Kestavel\Morvane
// (most recent first, each path shown as it is, "&" too); an item emits
// openSessionRequested(path, folder) and closes the dialog.
// chkNotShow "Do not show on start" shows not ShowLaunch and writes "NotShowLaunch" at each
// click (TAppSettings); btnClose closes.
#include <QDialog>
#include <QLabel>

class QCheckBox;
class QMenu;
class QToolButton;

// A label that reports a left click (the links and pictures of the start dialog).
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class TStartTaskDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 529;
    static constexpr int ClientHeight = 372;

    explicit TStartTaskDlg(QWidget* parent = nullptr);

    void alblWizardImportFileClick();
    void alblWizardImportFolderClick();
    void alblOpenFileSessionClick();
    void alblOpenFolderSessionClick();
    void OpenFileSessionItem(const QString& fileName);
    void OpenFolderSessionItem(const QString& fileName);
    void chkNotShowClick();

signals:
    void importFileRequested();
    void importFolderRequested();
    void openFileSessionRequested();
    void openFolderSessionRequested();
    // A recent session: a folder session (.xln) when folder, else a one-workbook one (.xlf).
    void openSessionRequested(const QString& fileName, bool folder);

public:
    QMenu* pmFileSessions;
    QMenu* pmFolderSessions;
    QCheckBox* chkNotShow;

private:
    void FillSessions(QMenu* menu, const QString& key, bool folder);
};
