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

#include <QGuiApplication>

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

void TConvertSessionExecuteController::RestoreTitle()
{
    if (m_titleBeforeStop.isEmpty())
        return;
    QGuiApplication::setApplicationDisplayName(m_titleBeforeStop);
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
    if (m_titleBeforeStop.isEmpty())
        m_titleBeforeStop = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(StoppedTitle());
}
