/*
 * Lets the user choose a folder, a filter and recursion, and scans for the workbooks they select.
 * The scanner's Count is the state that ties the methods together: Reset clears it on a change,
 * Scan fills it, and Preview and Validate decide by it. A successful Preview reports the change
 * first and asks for the session's sample afterwards.
 */
#include "ui/wizard/UFolderChoiceView.h"

#include "engine/wizard/UFolderChoiceCheck.h"
#include "ui/UBalloonHint.h"
#include "ui/UDirectoryComboEdit.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"
#include "ui/UWaitCursor.h"
#include "ui/wizard/UFolderChoiceUIPackage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolTip>

namespace {

void say(const QString& text, QWidget* focus)
{
    Prompter().ShowMessage(text);
    if (focus)
        focus->setFocus();
}

}  // namespace

TFolderChoiceView::TFolderChoiceView(TFolderChoiceUIPackage* package) : m_package(package)
{
    // These three controls decide what a scan finds, so a change to one of them drops the last
    // result. The move controls do not affect the scan and leave it alone.
    HookRecentEdit(package->edtDataFolder, [this](QObject*) { Reset(); });
    HookCombo(package->cbbFilter, [this](QObject*) { Reset(); });
    HookCheck(package->chkRecursive, [this](QObject*) { Reset(); });
    QObject::connect(package->btnPreview, &QAbstractButton::clicked, package->btnPreview, guarded([this] { Preview(); }));
    QObject::connect(package->chkMoveFiles, &QAbstractButton::toggled, package->chkMoveFiles,
                     guarded([this] { MoveFilesClicked(); }));
    package->edtDataFolder->SetRegKey(RecentKeys::FolderList());
    package->edtMoveToFolder->SetRegKey(RecentKeys::FolderList());
    // toggled comes only when the box changes, so the edit's enabled state is set once here to
    // match the box from the start.
    MoveFilesClicked();
}

void TFolderChoiceView::Reset()
{
    // With the scanner cleared, Validate finds a Count of 0 and scans again before it lets the
    // user go on.
    m_scanner.Clear();
    m_package->lblFileCount->setText(QStringLiteral("Files :"));
    if (m_package->lblFirstFile)
        m_package->lblFirstFile->setText(QStringLiteral("First File :"));
    ShowBalloonHint(m_package->btnPreview, QStringLiteral("Preview"), HintText());
}

void TFolderChoiceView::Scan()
{
    TWaitCursor wait;
    m_scanner.Clear();
    m_scanner.SetFolder(TFolderChoiceCheck::ScanFolder(GetDataFolder()));
    m_scanner.SetFilter(GetFilter());
    m_scanner.SetRecursive(GetRecursive());
    m_scanner.Scan();
}

void TFolderChoiceView::ShowFileCount()
{
    SetFileCount(m_scanner.Count);
}

void TFolderChoiceView::ShowFirstFile()
{
    if (m_package->lblFirstFile)
        m_package->lblFirstFile->setText(QStringLiteral("First File : ") + m_scanner.FirstFile);
}

void TFolderChoiceView::Preview()
{
    QToolTip::hideText();
    Scan();
    ShowFileCount();
    ShowFirstFile();
    if (m_scanner.Count > 0) {
        // Must come before SampleFile is asked: the controller saves the page's values into the
        // options on this report, and the sample is taken from those options.
        DoChange(m_package->btnPreview);
        // The source set chose its sample meanwhile: the page names the workbook the next page
        // takes, not a damaged one before it.
        if (SampleFile && m_package->lblFirstFile)
            if (const QString sample = SampleFile(); !sample.isEmpty())
                m_package->lblFirstFile->setText(QStringLiteral("First File : ") + sample);
    } else
        say(TFolderChoiceCheck::NoFileText(GetFilter()), m_package->cbbFilter);
}

void TFolderChoiceView::MoveFilesClicked()
{
    m_package->edtMoveToFolder->setEnabled(m_package->chkMoveFiles->isChecked());
}

bool TFolderChoiceView::Validate()
{
    using Field = TFolderChoiceCheck::Field;
    // The folder checks come before any scan, so a problem with the data folder or the move-to
    // folder is told without searching the disk.
    if (const auto problem = TFolderChoiceCheck::Problem(GetDataFolder(), GetMoveFiles(), GetMoveToFolder())) {
        say(problem.Text, problem.Control == Field::DataFolder ? static_cast<QWidget*>(m_package->edtDataFolder)
                                                               : m_package->edtMoveToFolder);
        return false;
    }
    // A Count of 0 means either no scan since the last change or a scan that found nothing; both
    // lead to a new one. After a Preview that found 3 workbooks, Next uses that result; ticking
    // the recursion box resets it to 0, and Next scans again.
    if (m_scanner.Count == 0)
        Preview();
    if (m_scanner.Count > 0) {
        // Only a folder that passed the checks and holds a workbook enters the recent list.
        m_package->edtDataFolder->AddToRecent();
        return true;
    }
    // Preview has already told the user that nothing was found and put the focus on the filter; it
    // moves to the folder here.
    m_package->edtDataFolder->setFocus();
    return false;
}

QString TFolderChoiceView::GetDataFolder() const
{
    return m_package->edtDataFolder->Directory();
}

void TFolderChoiceView::SetDataFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty()) {
        say(QStringLiteral("Please select a data folder."), m_package->edtDataFolder);
        return;
    }
    m_package->edtDataFolder->SetDirectory(folder);
}

QString TFolderChoiceView::GetFilter() const
{
    return m_package->cbbFilter->currentText();
}

void TFolderChoiceView::SetFilter(const QString& filter)
{
    m_package->cbbFilter->setEditText(filter);
}

bool TFolderChoiceView::GetRecursive() const
{
    return m_package->chkRecursive->isChecked();
}

void TFolderChoiceView::SetRecursive(bool value)
{
    m_package->chkRecursive->setChecked(value);
}

bool TFolderChoiceView::GetMoveFiles() const
{
    return m_package->chkMoveFiles->isChecked();
}

void TFolderChoiceView::SetMoveFiles(bool value)
{
    m_package->chkMoveFiles->setChecked(value);
    // setChecked sends no toggled when the value stays the same, so the edit is brought in line
    // with the box directly.
    MoveFilesClicked();
}

QString TFolderChoiceView::GetMoveToFolder() const
{
    return m_package->edtMoveToFolder->Directory();
}

void TFolderChoiceView::SetMoveToFolder(const QString& folder)
{
    m_package->edtMoveToFolder->SetDirectory(folder);
}

void TFolderChoiceView::SetFileCount(int count)
{
    m_package->lblFileCount->setText(QStringLiteral("Files : ") + QString::number(count));
}

void TFolderChoiceView::SetFirstFile(const QString& text)
{
    if (m_package->lblFirstFile)
        m_package->lblFirstFile->setText(text);
}
