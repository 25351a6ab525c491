/*
 * Collects the session, log and batch file names for a script that runs a session, working
 * directly on the caller's TLogonBatchOptions. The constructor shows the logons and names found
 * there, and a change of session name updates the names derived from it. Both creating buttons go
 * through apply, which copies the fields back, validates, asks about an existing target and saves.
 * Only then do they part: one shows the script, the other schedules it.
 */
#include "ui/main/ULogonBatchFileCreateDlg.h"

#include "dataaccess/logon/UDBLogonOption.h"
#include "engine/cmdline/UBatchOptions.h"
#include "ui/UFilenameEdit.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"
#include "ui/UTaskWindows.h"
#include "ui/sql/UFileViewerForm.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A database's panel: its kind in bold over the logon text.
QWidget* newLogonPanel(QWidget* parent, const char* name, QLabel*& type, const char* typeName, QLabel*& text,
                       const char* textName)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    // Both labels go back through the reference parameters, so one call sets the panel's two label
    // members in the dialog.
    type = new QLabel(panel);
    type->setObjectName(QLatin1String(typeName));
    QFont bold = type->font();
    bold.setBold(true);
    type->setFont(bold);
    text = new QLabel(panel);
    text->setObjectName(QLatin1String(textName));
    text->setWordWrap(true);
    // Lets the user select and copy the logon text, which a plain label does not allow.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(type);
    layout->addWidget(text);
    return panel;
}

TFilenameEdit* newFileEdit(QWidget* parent, const char* name, TFileDialogKind kind, const QString& filter,
                           const QString& extension)
{
    auto* edit = new TFilenameEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->DialogKind = kind;
    edit->Filter = filter;
    edit->DefaultExt = extension;
    return edit;
}

}  // namespace

// Options must not be null and must outlive the dialog: the pointer is kept without ownership,
// read here and written again by the handlers.
TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(TLogonBatchOptions* options, QWidget* parent)
    : QDialog(parent), m_options(options)
{
    setObjectName(QStringLiteral("LogonBatchFileCreateDlg"));
    setWindowTitle(QStringLiteral("Create Batch File"));

    auto* databases = new QGroupBox(QStringLiteral("Logon stored in the session file"), this);
    databases->setObjectName(QStringLiteral("gbDatabases"));
    pnlSourceDB = newLogonPanel(databases, "pnlSourceDB", lblSourceDBType, "lblSourceDBType", lblSourceDBOptionString,
                                "lblSourceDBOptionString");
    pnlDestDB = newLogonPanel(databases, "pnlDestDB", lblDestDBType, "lblDestDBType", lblDestDBOptionString,
                              "lblDestDBOptionString");
    auto* panels = new QVBoxLayout(databases);
    panels->addWidget(pnlSourceDB);
    panels->addWidget(pnlDestDB);

    edtSessionFile = newFileEdit(this, "edtSessionFile", TFileDialogKind::Open,
                                 QStringLiteral("Session files (*.xlf;*.xln)|*.xlf;*.xln|All Files (*)|*"), QString());
    edtLogFile = newFileEdit(this, "edtLogFile", TFileDialogKind::Save, QStringLiteral("Log files (*.log)|*.log"),
                             QStringLiteral("log"));
    edtBatchFile = newFileEdit(this, "edtBatchFile", TFileDialogKind::Save, QStringLiteral("Shell scripts (*.sh)|*.sh"),
                               QStringLiteral("sh"));
    auto* files = new QFormLayout;
    const auto row = [&](const QString& text, TFilenameEdit* edit) {
        auto* label = new QLabel(text, this);
        label->setBuddy(edit->LineEdit());
        files->addRow(label, edit);
    };
    row(QStringLiteral("Session File"), edtSessionFile);
    row(QStringLiteral("Log File"), edtLogFile);
    row(QStringLiteral("Batch File"), edtBatchFile);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    // The doubled ampersand shows as one; a single one would mark a shortcut key.
    auto* schedule = new QPushButton(QStringLiteral("Create && Schedule Task"), this);
    schedule->setObjectName(QStringLiteral("btnScheduleTask"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, guarded([this] { btnOKClick(); }));
    connect(schedule, &QPushButton::clicked, this, guarded([this] { btnScheduleTaskClick(); }));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(schedule);
    buttons->addWidget(cancel);

    auto* hint = new QLabel(QStringLiteral("The batch file is a shell script that runs the session without a window "
                                           "(by hand, or as a scheduled task). The logon above is first written into "
                                           "the session file, so that the script can log on by itself."),
                            this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(databases);
    layout->addSpacing(6);
    layout->addLayout(files);
    layout->addSpacing(8);
    layout->addWidget(hint);
    layout->addStretch();
    layout->addLayout(buttons);
    // The chain names the inner line edits, the widgets that the labels and the focus calls also
    // use.
    setTabOrder(edtSessionFile->LineEdit(), edtLogFile->LineEdit());
    setTabOrder(edtLogFile->LineEdit(), edtBatchFile->LineEdit());
    setTabOrder(edtBatchFile->LineEdit(), ok);
    setTabOrder(ok, schedule);
    setTabOrder(schedule, cancel);
    setFixedSize(ClientWidth, ClientHeight);

    connect(edtSessionFile, &TFilenameEdit::UserChange, this, guarded([this] { edtSessionFileChange(); }));
    showLogons();
    edtSessionFile->SetFileName(m_options->SessionFile);
    edtLogFile->SetFileName(m_options->LogFile);
    edtBatchFile->SetFileName(m_options->BatchFile);
    edtSessionFile->LineEdit()->setFocus();
}

void TLogonBatchFileCreateDlg::showLogons()
{
    // A missing option hides its panel and blanks both labels. With a type of "Postgres" the
    // target's heading reads "Postgres (Target DB)".
    const auto show = [](TDBLogonOption* option, const QString& role, QWidget* panel, QLabel* type, QLabel* text) {
        panel->setVisible(option != nullptr);
        type->setText(option ? option->GetDBType() + role : QString());
        text->setText(option ? TLogonBatchOptions::MaskedParamsText(*option).trimmed() : QString());
    };
    show(m_options->SourceLogonOption, QStringLiteral(" (Source DB)"), pnlSourceDB, lblSourceDBType, lblSourceDBOptionString);
    show(m_options->DestLogonOption, QStringLiteral(" (Target DB)"), pnlDestDB, lblDestDBType, lblDestDBOptionString);
}

// Lets the log and batch names follow the session name without overwriting names the user typed.
// No flag records which names were typed: the names of the old session are worked out again and
// compared with the fields.
void TLogonBatchFileCreateDlg::edtSessionFileChange()
{
    // The names the session shown gave, and those the new one gives (none for no session).
    TBatchOptions before, after;
    // The options still hold the previous session name here, so this must run before the
    // assignment below; otherwise before and after would be equal and a derived name would never
    // change.
    if (!m_options->SessionFile.isEmpty())
        before.PresetFromSession(m_options->SessionFile);
    m_options->SessionFile = edtSessionFile->FileName().trimmed();
    // With the session field emptied, after keeps its initial names, and the fields that were
    // following take those.
    if (!m_options->SessionFile.isEmpty())
        after.PresetFromSession(m_options->SessionFile);
    // A name follows the session while it is empty or the one the session gave.
    const auto follow = [](TFilenameEdit* edit, const QString& was, const QString& now) {
        // If the old session gives a.log and the new one b.log, a field showing a.log becomes
        // b.log, while one showing mine.log stays as it is.
        const QString shown = edit->FileName().trimmed();
        if (shown.isEmpty() || shown == was)
            edit->SetFileName(now);
    };
    follow(edtLogFile, before.LogFile, after.LogFile);
    follow(edtBatchFile, before.BatchFile, after.BatchFile);
}

// Tells whether the batch file was saved, not how the dialog was closed. If a step after saving
// raises, accept is skipped and the dialog can still be cancelled, yet the result is true.
bool TLogonBatchFileCreateDlg::Execute()
{
    exec();
    return m_created;
}

// The part both creating buttons share. False means nothing was saved by this call and the dialog
// should stay open; the options keep the names just entered either way.
bool TLogonBatchFileCreateDlg::apply()
{
    m_options->SessionFile = edtSessionFile->FileName().trimmed();
    m_options->LogFile = edtLogFile->FileName().trimmed();
    m_options->BatchFile = edtBatchFile->FileName().trimmed();
    // A failed check leaves its message in ErrorText and the field concerned in ErrorField.
    if (!m_options->Validate()) {
        Prompter().Message(windowTitle(), m_options->ErrorText, TPrompter::Icon::Warning, TPrompter::Buttons::Ok);
        using F = TBatchOptions::TField;
        const F field = m_options->ErrorField;
        // Puts the focus on the field to correct; an error in a field without an edit here gives
        // nullptr and leaves the focus alone.
        if (TFilenameEdit* edit = field == F::SessionFile ? edtSessionFile
                                  : field == F::LogFile   ? edtLogFile
                                  : field == F::BatchFile ? edtBatchFile
                                                          : nullptr)
            edit->LineEdit()->setFocus();
        return false;
    }
    // A file or a symbolic link at the batch file's name is replaced only when the user says so.
    if (const QString question = m_options->BatchTarget().Question(); !question.isEmpty() &&
        Prompter().Message(windowTitle(), question, TPrompter::Icon::Question, TPrompter::Buttons::OkCancelDefaultCancel) !=
            TPrompter::Answer::Ok) {
        // Any answer but OK ends here, before Save, so the existing target is untouched and the
        // user can enter another name.
        edtBatchFile->LineEdit()->setFocus();
        return false;
    }
    m_options->Save();
    // Set only after Save returns: if Save raises, the flag keeps its earlier value.
    m_created = true;
    return true;
}

// Closes the dialog only after the viewer is closed, since the viewer runs modally on top of it.
// The viewer loads the file by name, so it shows what was really written.
void TLogonBatchFileCreateDlg::btnOKClick()
{
    if (!apply())
        return;
    Prompter().ShowMessage(QStringLiteral("File %1 Created.").arg(m_options->BatchFile));
    TFileViewerForm viewer(this);
    viewer.LoadFile(m_options->BatchFile);
    viewer.exec();
    accept();
}

void TLogonBatchFileCreateDlg::btnScheduleTaskClick()
{
    if (!apply())
        return;
    // No result is looked at: unless the call raises, the dialog closes and the saved script
    // remains, whatever came of the scheduling.
    TTaskWindows::ScheduleProgram(this, m_options->BatchFile);
    accept();
}

// Installs the dialog as the function the batch file creator calls. The dialog lives on the stack
// for one call, so the options it points to need to last no longer than that. With no active
// window it gets a null parent and opens as a window of its own.
void RegisterBatchFileDialog()
{
    TLogonBatchFileCreator::SetDialogFunction([](TLogonBatchOptions& options) {
        // Over the window that asked for it (the main window's Create Batch File).
        TLogonBatchFileCreateDlg dialog(&options, QApplication::activeWindow());
        return dialog.Execute();
    });
}
