#include "ui/wizard/UConvertWizard.h"

#include "dataaccess/db/UServerWork.h"
#include "engine/options/UConvertTypeOptions.h"
#include "engine/session/UConvertSession.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "foundation/ULog.h"
#include "foundation/URttiUtil.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"
#include "ui/wizard/UConvertDlg.h"
#include "ui/wizard/UConvertSessionUIFactory.h"
#include "ui/wizard/UConvertSessionViewConfiguration.h"
#include "ui/wizard/UConvertUIPackage.h"
#include "ui/wizard/UDestSetController.h"
#include "ui/wizard/UFieldMapController.h"
#include "ui/wizard/UItemMapController.h"
#include "ui/wizard/USummaryDlg.h"
#include "ui/wizard/UWizardFrame.h"

TConvertWizard::TConvertWizard(std::unique_ptr<TConvertTypeOptions> options)
    : m_ownOptions(std::move(options)), m_options(m_ownOptions.get()), m_frame(std::make_unique<TWizardFrame>())
{
}

// The members are freed in the reverse order of their declaration: the UI package, the
// session, the view configuration, the frame with its pages.
TConvertWizard::~TConvertWizard() = default;

TWizardDlg* TConvertWizard::AddPage(TWizardDlg* page)
{
    m_frame->AddPage(page);
    m_pages.append(page);
    return page;
}

TWizardDlg* TConvertWizard::InsertPage(int index, TWizardDlg* page)
{
    m_frame->AddPage(page);
    m_pages.insert(index, page);
    return page;
}

void TConvertWizard::RefreshSteps()
{
    m_steps.clear();
    FillSteps(m_steps);
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->ShowSteps(m_steps, i);
}

TWizardDlg* TConvertWizard::NewPage(const QString& itemType, const QString& dlgType)
{
    std::unique_ptr<TWizardDlg> page =
        TRttiUtil::CastTo<TWizardDlg>(TConvertSessionUIFactory::Engine().NewWizardDlg(itemType, dlgType));
    return AddPage(page.release());
}

void TConvertWizard::Build()
{
    TConvertSessionUIFactory& factory = SessionUIFactory();
    AddSourcePages();
    m_destPage = NewPage(m_options->DestType, m_options->IsNToN() ? QStringLiteral("DestSet") : QStringLiteral("Dest"));
    AddMiddlePages();
    m_summaryPage = TRttiUtil::CastTo<TSummaryDlg>(NewPage(m_options->DestType, QStringLiteral("Summary")));
    m_convertPage = TRttiUtil::CastTo<TConvertDlg>(NewPage(m_options->SourceType, QStringLiteral("Convert")));
    m_destPage->OnNext = [this](TWizardDlg*) { DestNext(); };
    m_summaryPage->OnNext = [this](TWizardDlg*) { SummaryNext(); };
    for (TWizardDlg* page : m_pages)
        page->OnBack = [this](TWizardDlg* sender) { GoBack(sender); };
    for (TWizardDlg* page : m_pages)
        page->OnClose = [this](TWizardDlg* sender) { CloseAll(sender); };
    m_convertPage->OnStop = [this](TWizardDlg*) { Stop(); };
    m_convertPage->OnSaveSession = [this](TWizardDlg*) { SaveSession(); };
    m_convertPage->OnCanClose = [this](TWizardDlg*, bool& canClose) { CanClose(canClose); };
    m_convertPage->OnView = [this](TWizardDlg*) { ViewData(); };

    m_uiPackage = factory.NewConvertUIPackage(m_options);
    BindUIPackages();
    m_session = TConvertSessionUIFactory::Engine().NewSession(std::move(m_ownOptions));
    m_viewConfiguration = factory.NewViewConfiguration(m_session.get(), m_uiPackage.get());
    if (m_options->IsNToN())
        m_uiPackage->ConvertExecuteUIPackage()->HideView();
    RefreshSteps();
}

void TConvertWizard::Execute()
{
    ShowPage(m_pages.first());
    RunFrame();
}

void TConvertWizard::RunFrame()
{
    m_frame->exec();
}

void TConvertWizard::LoadSession(const QString& fileName)
{
    TLog::Global()->Debug(QStringLiteral("Load session file: ") + fileName);
    try {
        m_viewConfiguration->Load(fileName);
    } catch (const ECancelledWork& e) {
        // A wait for the server the user cancelled (the table's columns while another session
        // holds a lock on it): the session is not opened, and the message says which.
        QString what = e.message();
        if (!what.isEmpty())
            what[0] = what[0].toLower();
        throw ECancelledWork(QStringLiteral("The session %1 was not opened: %2").arg(fileName, what));
    }
    ShowSummary();
}

void TConvertWizard::ShowSummary()
{
    m_summaryPage->ShowSession(m_session.get());
    ShowPage(m_summaryPage);
    RunFrame();
}

void TConvertWizard::ShowPage(TWizardDlg* page)
{
    m_frame->ShowPage(page);
}

void TConvertWizard::GoBack(TWizardDlg* sender)
{
    const int p = int(m_pages.indexOf(sender));
    if (p > 0)
        ShowPage(m_pages[p - 1]);
}

void TConvertWizard::CloseAll(TWizardDlg* sender)
{
    if (m_closing)
        return;
    m_closing = true;
    struct TClear {
        bool& flag;
        ~TClear() { flag = false; }
    } clear{m_closing};
    for (TWizardDlg* page : m_pages)
        if (page != sender)
            page->Close();
    m_frame->CloseFrame();
}

void TConvertWizard::DestNext()
{
    if (!m_viewConfiguration->DestSetController()->Validate())
        return;
    if (TFieldMapController* fieldMap = m_viewConfiguration->FieldMapController()) {
        if (!fieldMap->Validate())
            return;
        fieldMap->NotifyChanged();
    }
    m_summaryPage->ShowSession(m_session.get());
    ShowPage(m_summaryPage);
}

void TConvertWizard::SummaryNext()
{
    // A saved folder session opens whatever became of its folders since; it runs only on
    // folders that are there (Back leads to the folder page).
    if (const QString folders = m_session->FoldersProblem(); !folders.isEmpty()) {
        Prompter().ShowMessage(folders);
        return;
    }
    // A column without a field would reach the server as an empty name.
    if (TFieldMapController* fieldMap = m_viewConfiguration->FieldMapController(); fieldMap && !fieldMap->Validate())
        return;
    // The summary's own fields: a log file that is a file the session reads keeps the page
    // open, named.
    if (!m_viewConfiguration->MiscController()->Validate())
        return;
    ShowPage(m_convertPage);
    Convert();
}

void TConvertWizard::Convert()
{
    m_viewConfiguration->SaveSessionOptions();
    m_convertPage->SaveSessionEnabled = m_viewConfiguration->CanSave();
    m_convertPage->SetRunningState();
    try {
        m_viewConfiguration->Execute();
    } catch (...) {
        FinishConvert();  // the page is reset before the error goes on to the caller
        throw;
    }
    FinishConvert();
}

void TConvertWizard::FinishConvert()
{
    m_convertPage->SetFinishedState();
    if (TItemMapController* itemMap = m_viewConfiguration->ItemMapController())
        itemMap->AfterConvert();
}

void TConvertWizard::Stop()
{
    m_viewConfiguration->Stop();
}

void TConvertWizard::SaveSession()
{
    m_viewConfiguration->Save();
}

void TConvertWizard::CanClose(bool& canClose)
{
    canClose = m_viewConfiguration->CanClose();
}

void TConvertWizard::ViewData()
{
    m_viewConfiguration->ViewData();
}
