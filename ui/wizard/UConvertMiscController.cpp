#include "ui/wizard/UConvertMiscController.h"

#include "engine/options/UConvertMiscOptions.h"
#include "engine/wizard/URunLogFile.h"
#include "ui/UFilenameEdit.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"
#include "ui/wizard/UConvertMiscUIPackage.h"

#include <QSpinBox>

TConvertMiscController::~TConvertMiscController()
{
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
    m_logFile->SetDirectInput(false);
    m_logFile->DialogKind = TFileDialogKind::Save;
    m_logFile->Filter = QStringLiteral("Log File (*.log)|*.log");
    m_logFile->DefaultExt = QStringLiteral("log");
    m_logFileHook = QObject::connect(m_logFile, &TFilenameEdit::EditChange, m_logFile, guarded([this] { CheckLogFile(); }));
}

void TConvertMiscController::CheckLogFile()
{
    if (!m_logFile)
        return;
    const QString problem = RunLogFileProblem(m_logFile->FileName());
    if (problem.isEmpty())
        return;
    Prompter().ShowMessage(problem);
    m_logFile->SetFileName(QString());
}

void TConvertMiscController::DoSaveSessionOptions()
{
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
}
