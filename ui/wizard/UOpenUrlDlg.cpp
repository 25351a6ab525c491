#include "ui/wizard/UOpenUrlDlg.h"

#include "foundation/USystemUtil.h"
#include "platform/Exceptions.h"
#include "ui/UBackgroundCall.h"
#include "ui/UComponentLookup.h"
#include "ui/UFilenameEdit.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"
#include "ui/UWaitCursor.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

TOpenUrlDlg::TOpenUrlDlg(QWidget* parent) : TWizardDlg(parent)
{
    setObjectName(QStringLiteral("OpenUrlDlg"));
    QWidget* work = BuildPageFrame();

    auto* lblUrl = new QLabel(QStringLiteral("Url:"), work);
    edtUrl = new QLineEdit(work);
    edtUrl->setObjectName(QStringLiteral("edtUrl"));
    lblUrl->setBuddy(edtUrl);
    auto* lblSaveTo = new QLabel(QStringLiteral("Save To: "), work);
    edtSaveToFileName = new TFilenameEdit(work);
    edtSaveToFileName->setObjectName(QStringLiteral("edtSaveToFileName"));
    edtSaveToFileName->DialogKind = TFileDialogKind::Save;
    edtSaveToFileName->Filter = QStringLiteral("Excel files (*.xls,*.xlsx)|*.xls;*.xlsx");
    edtSaveToFileName->DefaultExt = QStringLiteral("xls");
    lblSaveTo->setBuddy(edtSaveToFileName);
    btnSaveFile = new QPushButton(QStringLiteral("Save File"), work);
    btnSaveFile->setObjectName(QStringLiteral("btnSaveFile"));
    btnStopSave = new QPushButton(QStringLiteral("Stop"), work);
    btnStopSave->setObjectName(QStringLiteral("btnStopSave"));
    btnStopSave->setToolTip(QStringLiteral("Stop Save"));
    btnStopSave->setEnabled(false);
    pgSaveFile = new QProgressBar(work);
    pgSaveFile->setObjectName(QStringLiteral("pgSaveFile"));
    pgSaveFile->setTextVisible(false);
    lblPercent = new QLabel(work);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    lblPercent->setMinimumWidth(44);
    lblPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblMessage = new QLabel(work);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblNotify = new QLabel(work);
    lblNotify->setObjectName(QStringLiteral("lblNotify"));
    lblNotify->setWordWrap(true);

    auto* grid = new QGridLayout(work);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->addWidget(lblUrl, 0, 0);
    grid->addWidget(edtUrl, 0, 1, 1, 3);
    grid->addWidget(lblSaveTo, 1, 0);
    grid->addWidget(edtSaveToFileName, 1, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSaveFile);
    buttons->addWidget(btnStopSave);
    grid->addLayout(buttons, 2, 1, 1, 3);
    grid->addWidget(pgSaveFile, 3, 0, 1, 3);
    grid->addWidget(lblPercent, 3, 3);
    grid->addWidget(lblMessage, 4, 0, 1, 4);
    grid->addWidget(lblNotify, 5, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(6, 1);

    m_monitor.SetControls(pgSaveFile, lblMessage, lblNotify, lblPercent);
    m_monitor.UnitWord = QStringLiteral("bytes");
    // The download runs on a thread of its own; its progress reaches the page's monitor here.
    m_downloader.SetProgressMonitor(&m_queuedMonitor);

    connect(edtUrl, &QLineEdit::textChanged, this, guarded([this] { edtUrlChange(); }));
    connect(edtSaveToFileName, &TFilenameEdit::UserChange, this, [this] { m_state = TDownloadState::None; });
    // The save dialog asked before an existing file was picked.
    connect(edtSaveToFileName, &TFilenameEdit::Picked, this, [this] { m_target.AllowFile(GetSaveToFileName()); });
    connect(btnSaveFile, &QPushButton::clicked, this, guarded([this] { btnSaveFileClick(); }));
    connect(btnStopSave, &QPushButton::clicked, this, guarded([this] { btnStopSaveClick(); }));
}

TOpenUrlDlg::~TOpenUrlDlg() = default;

QString TOpenUrlDlg::GetUrl() const
{
    return edtUrl->text();
}

void TOpenUrlDlg::SetUrl(const QString& url)
{
    edtUrl->setText(url);
}

QString TOpenUrlDlg::GetSaveToFileName() const
{
    return edtSaveToFileName->FileName();
}

void TOpenUrlDlg::SetSaveToFileName(const QString& fileName)
{
    edtSaveToFileName->SetFileName(fileName);
}

void TOpenUrlDlg::ShowStoredSource(const QString& url, const QString& fileName)
{
    SetUrl(url);
    SetSaveToFileName(fileName);
    // The session's own download file is fetched again without a question, as the command line does.
    m_target.AllowFile(fileName);
    if (!QFileInfo(fileName).isFile())
        m_monitor.SetNotify(QStringLiteral("The workbook has not been downloaded yet: Save File fetches it."));
}

void TOpenUrlDlg::edtUrlChange()
{
    SetSaveToFileName(DownloadFileName(GetAppDataSubFolder(QStringLiteral("Morvane")), GetUrl()));
    m_state = TDownloadState::None;
}

void TOpenUrlDlg::Say(const QString& text, QWidget* focus)
{
    Prompter().ShowMessage(text);
    focus->setFocus();
}

bool TOpenUrlDlg::CheckInput()
{
    if (GetUrl().trimmed().isEmpty()) {
        Say(QStringLiteral("Please enter URL."), edtUrl);
        return false;
    }
    if (GetSaveToFileName().trimmed().isEmpty()) {
        Say(QStringLiteral("Please enter \"Save To\" filename."), edtSaveToFileName);
        return false;
    }
    return true;
}

void TOpenUrlDlg::btnSaveFileClick()
{
    if (CheckInput())
        Download();
}

void TOpenUrlDlg::btnStopSaveClick()
{
    m_downloader.Stop();
}

void TOpenUrlDlg::SetDownloading(bool on)
{
    m_downloading = on;
    btnSaveFile->setEnabled(!on);
    btnStopSave->setEnabled(on);
    // The address and file of the download under way stay as they are until it ends.
    edtUrl->setEnabled(!on);
    edtSaveToFileName->setEnabled(!on);
    // Next and Back would start a second download inside this one, or leave it running.
    for (const char* name : {"btnNext", "btnBack"})
        if (auto* button = FindComponentOrNil<QPushButton>(this, QLatin1String(name)))
            button->setEnabled(!on);
    if (on)
        return;
    // The keyboard goes on where the user goes next: Next after a complete download, Save File
    // after a stopped or failed one. Disabling the button that had it handed it on to Cancel,
    // so that Return closed the wizard.
    QWidget* next = FindComponentOrNil<QPushButton>(this, QStringLiteral("btnNext"));
    (m_state == TDownloadState::Complete && next ? next : static_cast<QWidget*>(btnSaveFile))->setFocus();
}

void TOpenUrlDlg::hideEvent(QHideEvent* event)
{
    // The wizard closed (Cancel, the close box) while the workbook was coming.
    if (m_downloading)
        m_downloader.Stop();
    TWizardDlg::hideEvent(event);
}

bool TOpenUrlDlg::MayReplace(const QString& fileName)
{
    const TDownloadTarget::TCheck check = m_target.Check(fileName);
    if (!check.Refusal.isEmpty()) {
        Say(check.Refusal, edtSaveToFileName);
        return false;
    }
    if (check.Question.isEmpty())
        return true;
    if (Prompter().Message(QStringLiteral("Save File"), check.Question, TPrompter::Icon::Question,
                           TPrompter::Buttons::OkCancelDefaultCancel) != TPrompter::Answer::Ok) {
        edtSaveToFileName->setFocus();  // the file stays; the page waits for another name
        return false;
    }
    m_target.Allow(fileName);
    return true;
}

bool TOpenUrlDlg::Download()
{
    if (m_downloading || !MayReplace(GetSaveToFileName()))
        return false;
    // Idle again on every way out: the buttons as before, the cursor restored.
    struct TIdle {
        TOpenUrlDlg* page;
        ~TIdle() { page->SetDownloading(false); }
    };
    SetDownloading(true);
    TIdle idle{this};
    TWaitCursor wait;
    m_state = TDownloadState::Incomplete;
    const QString url = GetUrl();
    const QString fileName = GetSaveToFileName();
    m_downloader.ClearStop();
    try {
        // Off the window thread: the window repaints, shows the progress and takes Stop.
        RunInBackground([&] { m_downloader.Download(url, fileName); });
    } catch (const EDownloadStopped&) {
        return true;  // no error: "Download Stopped." on the page, the earlier file kept
    }
    // A failure went on to the caller above: the monitor says "Download Failed."; the hook shows why.
    m_state = TDownloadState::Complete;
    m_target.AllowFile(fileName);  // the page's own file from now on
    return true;
}

bool TOpenUrlDlg::ValidateDownload()
{
    if (!CheckInput())
        return false;
    const auto missing = [this] {
        if (QFileInfo(GetSaveToFileName()).isFile())
            return false;
        Say(QStringLiteral("File ") + GetSaveToFileName() + QStringLiteral(" not exists."), edtSaveToFileName);
        return true;
    };
    if (m_state == TDownloadState::None && missing())
        return false;
    if (m_state != TDownloadState::Complete) {
        if (!Download())
            return false;  // the user kept what is at the name, or no file can be saved there
        if (m_state != TDownloadState::Complete) {
            Say(QStringLiteral("Download not complete, please try again."), edtSaveToFileName);
            return false;
        }
    }
    return !missing();
}
