#pragma once
// The URL page ("Url", 624 x 442), first page of the one-workbook wizard when the workbook
// comes from a web address: it downloads the workbook into a local file, which the Excel
// source page then opens. Made directly by the wizard.
//
// Object names: edtUrl ("Url:"), edtSaveToFileName ("Save To: ", a file-name edit),
// btnSaveFile "Save File", btnStopSave "Stop" (tooltip "Stop Save", disabled while idle),
// pgSaveFile, lblPercent, lblMessage, lblNotify, and the frame's wimg1, btnBack, btnNext,
// btnCancel.
//
// Each change of the URL proposes Save To: the folder "Morvane" of the application data
// ($XDG_CONFIG_HOME/Morvane/) and the name DownloadFileName gives ("a.xls" for an address
// ending "/", "get.xls" for ".../get.php?id=3", "r.xlsx" for ".../r.xlsx").
//
// Before a download replaces anything at the Save To name, the user is asked (TDownloadTarget,
// "Save File", Cancel the default): "File "<f>" already exists.\r\nReplace it?", for a symbolic
// link whether the link is to be replaced by the file. Cancel downloads nothing, leaves the file
// as it was and the focus on Save To, waiting for another name; a folder there is said ("File
// "<f>" is a folder, not a file."). Not asked: the page's own download there, the opened
// session's file (ShowStoredSource), a name picked with the browse button (its dialog asked),
// and an answered name again, while the same file is there. This holds for Next too.
//
// Save File (CheckInput, then Download) runs TFileDownloader on a thread of its own
// (RunInBackground): the window stays live, "Save File" disabled, "Stop" enabled and the
// hourglass until it ends, restored on every path; Stop ends the transfer within a second. The
// progress goes through a TQueuedProgressMonitor to a TGUIProgressMonitor in "bytes" over
// pgSaveFile and the labels: of a known length the bytes of the total, percent, elapsed and
// remaining time; of an unknown length (a chunked reply) a busy bar and the bytes so far, the
// rate and the elapsed time, no total, percent or remaining time. It ends with "Download
// Complete." (the bar full, "100 %"), "Download Stopped." or "Download Failed." (the bar
// empty). The file written is shown in Save To: a workbook package served under an ".xls"
// name is saved as ".xlsx". A stop is no error; a failure reaches the exception hook (the
// "Error Message" box) once the buttons and cursor are back: also a body that is no workbook
// and the time and size limits of config.ini's [Download], each keeping an earlier file
// (TFileDownloader says what came). While it runs, Next, Back, Url and Save To are disabled; the wizard
// closing (Cancel, the close box) stops it.
//
// ShowStoredSource (an opened session's address and file): when the file is not there, the
// notify label says "The workbook has not been downloaded yet: Save File fetches it.".
//
// ValidateDownload (the wizard's Next): CheckInput ("Please enter URL.", "Please enter
// "Save To" filename."); before any download the Save To file must exist ("File <name> not
// exists."); a download that is not complete (stopped, failed, or none yet over an existing
// file, asked about first as Save File asks) runs again, and when it still does not complete:
// "Download not complete, please try again."; an answer that keeps the file ends there. Every message leaves the page open with the focus on its field. Typing another URL
// or Save To name forgets the last download.
#include "engine/excelsource/UFileDownloader.h"
#include "engine/wizard/UDownloadTarget.h"
#include "ui/UGUIProgressMonitor.h"
#include "ui/UQueuedProgressMonitor.h"
#include "ui/wizard/UWizardDlg.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TFilenameEdit;

class TOpenUrlDlg : public TWizardDlg {
    Q_OBJECT
    MORVANE_OBJECT(TOpenUrlDlg)
public:
    enum class TDownloadState { None, Complete, Incomplete };

    explicit TOpenUrlDlg(QWidget* parent = nullptr);
    ~TOpenUrlDlg() override;

    QString GetUrl() const;
    void SetUrl(const QString& url);
    QString GetSaveToFileName() const;
    void SetSaveToFileName(const QString& fileName);

    void ShowStoredSource(const QString& url, const QString& fileName);
    bool CheckInput();
    // False when it did not start: no file can be saved at the name, or the user kept what is
    // there (MayReplace).
    bool Download();
    bool ValidateDownload();
    TDownloadState DownloadState() const { return m_state; }

    void edtUrlChange();
    void btnSaveFileClick();
    void btnStopSaveClick();

    TFileDownloader& Downloader() { return m_downloader; }
    TGUIProgressMonitor& ProgressMonitor() { return m_monitor; }

    QLineEdit* edtUrl;
    TFilenameEdit* edtSaveToFileName;
    QPushButton* btnSaveFile;
    QPushButton* btnStopSave;
    QProgressBar* pgSaveFile;
    QLabel* lblPercent;
    QLabel* lblMessage;
    QLabel* lblNotify;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void Say(const QString& text, QWidget* focus);
    // Whether the download may go to the name: TDownloadTarget's refusal said, its question asked.
    bool MayReplace(const QString& fileName);
    void SetDownloading(bool on);
    bool m_downloading = false;
    TFileDownloader m_downloader;
    TGUIProgressMonitor m_monitor;
    TQueuedProgressMonitor m_queuedMonitor{m_monitor};  // the downloader's calls, shown by m_monitor
    TDownloadState m_state = TDownloadState::None;
    TDownloadTarget m_target;  // what at which names the user has let a download replace
};
