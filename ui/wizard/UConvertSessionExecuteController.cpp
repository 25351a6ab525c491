#include "ui/wizard/UConvertSessionExecuteController.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/logon/UDBLogon.h"
#include "engine/convert/UConvertSessionExecutor.h"
#include "engine/options/UConvertMiscOptions.h"
#include "engine/options/UTableDestOptions.h"
#include "engine/session/UConvertSession.h"
#include "ui/UProcessMessages.h"
#include "ui/UProgressConvertOutputer.h"
#include "ui/wizard/UConvertExecuteUIPackage.h"

#include <QPlainTextEdit>
#include <QWidget>

TConvertSessionExecuteController::TConvertSessionExecuteController()
    : m_outputer(std::make_unique<TProgressConvertOutputer>()), m_executor(std::make_unique<TConvertSessionExecutor>())
{
    m_executor->SetOutputer(m_outputer.get());
    m_executor->SetWindowMode(true);
    m_executor->SetProcessMessages(ProcessMessagesPump());
}

// The outputer first, then the executor (the executor unbinds it after every run already).
TConvertSessionExecuteController::~TConvertSessionExecuteController()
{
    m_outputer.reset();
    m_executor.reset();
}

void TConvertSessionExecuteController::CreateView()
{
    auto* package = PartAs<TConvertExecuteUIPackage>(UIPackage());
    if (!package)
        return;
    const TOutputUIPackage& out = package->OutputUIPackage;
    m_page = out.memOutput;
    m_outputer->SetControls(out.pbConvert, out.lblMessage, out.lblNotify, out.lblPercent, out.memOutput);
}

void TConvertSessionExecuteController::SetSession(TConvertSession* session)
{
    TExecuteController::SetSession(session);
    m_executor->SetSession(session);
}

bool TConvertSessionExecuteController::CheckConnections()
{
    TDBObjectFactory* dest = TTableDestOptions::DestDBObjectFactory();
    if (!dest || !dest->GetDBLogon())
        return true;
    return dest->GetDBLogon()->CheckConnection();
}

QWidget* TConvertSessionExecuteController::RunWindow() const
{
    return m_page ? m_page->window() : nullptr;
}

void TConvertSessionExecuteController::RestoreTitle()
{
    if (!m_stopped)
        return;
    m_stopped = false;
    if (QWidget* window = RunWindow(); window && window->windowTitle() == StoppedTitle())
        window->setWindowTitle(m_titleBeforeStop);
    m_titleBeforeStop.clear();
}

void TConvertSessionExecuteController::Execute()
{
    RestoreTitle();
    if (!CheckConnections())
        return;
    m_outputer->SetLogFile(Session() ? Session()->MiscOptions()->LogFile : QString());
    m_outputer->Clear();
    m_outputer->Output(QStringLiteral("Converting..."));
    // The stopped title lasts while the run winds down: every window opened after it (the
    // error report, the question on closing) would carry it in its caption.
    struct TTitleBack {
        TConvertSessionExecuteController* controller;
        ~TTitleBack() { controller->RestoreTitle(); }
    } titleBack{this};
    m_executor->Execute();
}

void TConvertSessionExecuteController::Stop()
{
    m_executor->Stop();
    // The window the run shows in carries the title, not the application: a display name
    // set on the application is added to the title of every window it shows from then on.
    QWidget* window = RunWindow();
    if (!window || m_stopped)
        return;
    m_titleBeforeStop = window->windowTitle();
    m_stopped = true;
    window->setWindowTitle(StoppedTitle());
}
