/*
 * Asks which file a session goes into and records the answer; writing the session is left to the
 * caller. SetSession fills the dialog, Execute clears the result flags and runs it, and both
 * accepting buttons must pass CheckFileName before they set m_result and close. The check can
 * rewrite the name in the edit and create the file, so FileName, Batch and CreatedFile are to be
 * read after Execute.
 */
#include "ui/wizard/USessionSaveDlg.h"

#include "engine/wizard/USessionFileName.h"
#include "foundation/UFileUtil.h"
#include "foundation/USystemUtil.h"
#include "foundation/UWriteTarget.h"
#include "ui/UFilenameEdit.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TSessionSaveDlg::TSessionSaveDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SessionSaveDlg"));
    setWindowTitle(QStringLiteral("Save Session"));
    resize(ClientWidth, ClientHeight);
    lblSessionDesc = new QLabel(this);
    lblSessionDesc->setObjectName(QStringLiteral("lblSessionDesc"));
    lblSessionDesc->setWordWrap(true);
    lblSessionFile = new QLabel(QStringLiteral("Session File"), this);
    lblSessionFile->setObjectName(QStringLiteral("lblSessionFile"));
    edtSessionFile = new TFilenameEdit(this);
    edtSessionFile->setObjectName(QStringLiteral("edtSessionFile"));
    edtSessionFile->DialogKind = TFileDialogKind::Save;
    lblSessionFile->setBuddy(edtSessionFile->LineEdit());
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(80);
        return b;
    };
    btnSave = button("btnSave", QStringLiteral("OK"));
    btnSave->setDefault(true);
    // The doubled ampersand shows as one; a single one would be taken as the mark of a shortcut
    // key.
    btnBatch = button("btnBatch", QStringLiteral("Save && Make Batch File"));
    btnCancel = button("btnCancel", QStringLiteral("Cancel"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setVerticalSpacing(8);
    grid->addWidget(lblSessionDesc, 0, 0, 1, 2);
    grid->addWidget(lblSessionFile, 1, 0);
    grid->addWidget(edtSessionFile, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnBatch);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    setTabOrder(edtSessionFile->LineEdit(), edtSessionFile->BrowseButton());
    setTabOrder(edtSessionFile->BrowseButton(), btnSave);
    setTabOrder(btnSave, btnBatch);
    setTabOrder(btnBatch, btnCancel);
    edtSessionFile->LineEdit()->setFocus();

    connect(btnSave, &QPushButton::clicked, this, guarded([this] { btnSaveClick(); }));
    connect(btnBatch, &QPushButton::clicked, this, guarded([this] { btnBatchClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, guarded([this] { btnCancelClick(); }));
}

QString TSessionSaveDlg::DescriptionOf(const QString& title)
{
    QString t = title;
    // Only the pair "\r\n" is replaced: the title "A\r\nB" gives "Save Session (A  B)", while a
    // lone "\n" stays a line break.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
    return QStringLiteral("Save Session (") + t + u')';
}

void TSessionSaveDlg::SetSession(const QString& title, const QString& fileName, const QString& filter,
                                 const QString& defaultExt)
{
    lblSessionDesc->setText(DescriptionOf(title));
    // Kept apart from the edit, whose text the user can change, so CheckFileName can still tell
    // the session's own file from another one.
    m_sessionFile = fileName;
    edtSessionFile->SetFileName(fileName);
    edtSessionFile->Filter = filter;
    edtSessionFile->DefaultExt = defaultExt;
}

bool TSessionSaveDlg::Execute()
{
    // Reset here because the close box and Escape do not pass through btnCancelClick; they leave
    // these values as the answer. The return value of exec is not used.
    m_result = false;
    m_batch = false;
    exec();
    return m_result;
}

QString TSessionSaveDlg::FileName() const
{
    return edtSessionFile->FileName();
}

// Resolves the typed name and decides whether the dialog may close on it. The tests run from cheap
// to intrusive: an unusable name, a file just created, a target that cannot be replaced, the
// session's own file, and last the question to the user.
bool TSessionSaveDlg::CheckFileName()
{
    const TSessionFileName name =
        ResolveSessionFileName(edtSessionFile->FileName(), GetMyDocumentsFolder(), edtSessionFile->DefaultExt);
    // Put back even when the name is then refused, so the user corrects the resolved name and not
    // the typed one.
    if (!name.FileName.isEmpty())
        edtSessionFile->SetFileName(name.FileName);
    m_created = name.Created;
    // Shared way out for every refusal: an optional message, focus back to the edit, and false,
    // which keeps the dialog open.
    const auto refuse = [this](const QString& problem) {
        if (!problem.isEmpty())
            Prompter().ShowMessage(problem);
        edtSessionFile->LineEdit()->setFocus();
        return false;
    };
    if (!name)
        return refuse(name.Problem);
    // The file was made by the resolving step above, so without this return the user would be
    // asked about replacing a file that was not there before.
    if (m_created)
        return true;
    // What is there is replaced only when the user says so; the session's own file is saved
    // again without a question.
    const TWriteTarget target = TWriteTarget::Of(QStringLiteral("Session file"), name.FileName);
    if (!target.Refusal().isEmpty())
        return refuse(target.Refusal());
    // The kind is tested as well as the path, so a target that is not a plain file still leads to
    // the question even if it is the session's own file.
    if (target.kind() == TWriteTarget::Kind::File && IsSameFile(name.FileName, m_sessionFile))
        return true;
    if (Prompter().Message(windowTitle(), target.Question(), TPrompter::Icon::Question,
                           TPrompter::Buttons::OkCancelDefaultCancel) != TPrompter::Answer::Ok)
        return refuse(QString());
    // Reached only after OK to the question. Cancel passes an empty problem to refuse, so no
    // second message follows.
    return true;
}

void TSessionSaveDlg::btnSaveClick()
{
    if (!CheckFileName())
        return;
    m_result = true;
    accept();
}

void TSessionSaveDlg::btnBatchClick()
{
    if (!CheckFileName())
        return;
    // Set together with m_batch, so a batch request also counts as a save; both are set only after
    // the check has passed.
    m_result = true;
    m_batch = true;
    accept();
}

void TSessionSaveDlg::btnCancelClick()
{
    m_result = false;
    reject();
}
