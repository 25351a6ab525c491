/*
 * Moves the error limit and the log name between two page fields and the session's options,
 * vetting the log name on the way. CreateView picks up the fields; a finished edit, a load and a
 * validation then all end in LogFileProblem. That method uses the log edit unchecked, so
 * CheckLogFile and CheckOptions test it first.
 */
#include "ui/wizard/UConvertMiscController.h"

#include "engine/options/UConvertMiscOptions.h"
#include "engine/session/UConvertSession.h"
#include "engine/wizard/URunLogFile.h"
#include "ui/UFilenameEdit.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"
#include "ui/wizard/UConvertMiscUIPackage.h"

#include <QLineEdit>
#include <QSpinBox>

TConvertMiscController::~TConvertMiscController()
{
    // The connection's context object is the edit, not this controller, so the lambda could still
    // fire with a dead "this" if it were not cut here.
    QObject::disconnect(m_logFileHook);
}

void TConvertMiscController::SetModel(TDataConvertModel* model)
{
    TDataConvertController::SetModel(model);
    m_options = ModelAs<TConvertMiscOptions>(model);
}

void TConvertMiscController::CreateView()
{
    auto* package = PartAs<TConvertMiscUIPackage>(UIPackage());
    if (!package)
        return;
    m_errorsToAllow = package->edtErrorsToAllow;
    m_logFile = package->edtLogFile;
    m_logFile->SetDirectInput(true);
    m_logFile->SetReturnTakesName(true);  // checked before the page's Next can run with it
    m_logFile->DialogKind = TFileDialogKind::Save;
    m_logFile->Filter = QStringLiteral("Log File (*.log)|*.log");
    m_logFile->DefaultExt = QStringLiteral("log");
    m_logFileHook = QObject::connect(m_logFile, &TFilenameEdit::EditDone, m_logFile, guarded([this] { CheckLogFile(); }));
}

QString TConvertMiscController::LogFileProblem()
{
    const QString name = m_logFile->FileName();
    // Before anything is created: a name the session reads must not be made a log.
    const QString clash = m_session ? m_session->RunLogClash(name) : QString();
    if (!clash.isEmpty())
        return QStringLiteral("Log File \"%1\" is %2: the run would write its log lines into it. Please select another file.")
            .arg(name, clash);
    return RunLogFileProblem(name);
}

void TConvertMiscController::CheckLogFile()
{
    if (!m_logFile)
        return;
    // Trimmed before the check, so " run.log " is tested, shown and later saved as "run.log".
    const QString trimmed = m_logFile->FileName().trimmed();
    if (trimmed != m_logFile->FileName())
        m_logFile->SetFileName(trimmed);
    // A refused name goes: the run writes no log until another file is chosen.
    if (!CheckOptions())
        m_logFile->SetFileName(QString());
}

bool TConvertMiscController::CheckOptions()
{
    if (!m_logFile)
        return true;
    const QString problem = LogFileProblem();
    if (problem.isEmpty())
        return true;
    Prompter().ShowMessage(problem);
    m_logFile->LineEdit()->setFocus();
    return false;
}

void TConvertMiscController::DoSaveSessionOptions()
{
    // CreateView assigns the two fields together, so testing the log edit stands for both.
    if (!m_options || !m_logFile)
        return;
    m_options->ErrorsToAllow = m_errorsToAllow->value();
    m_options->LogFile = m_logFile->FileName();
}

void TConvertMiscController::DoLoadSessionOptions()
{
    if (!m_options || !m_logFile)
        return;
    m_errorsToAllow->setValue(m_options->ErrorsToAllow);
    m_logFile->SetFileName(m_options->LogFile);
    // A refusal here empties the field only; m_options->LogFile keeps the refused name until the
    // next save copies the field back.
    CheckLogFile();
}
