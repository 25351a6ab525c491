/*
 * Leads one workbook through source, destination, summary and run pages, with a URL page in front
 * when the source is a download. Building adds the pages, names the steps and binds the UI parts
 * to the pages; after that the Next handlers validate a page before showing the following one.
 * ShowSummary and UrlNext share m_sessionOpened, which decides whether a fetched workbook keeps
 * the session's choices or starts afresh.
 */
#include "ui/wizard/U1To1Wizard.h"

#include "engine/options/UConvertTypeOptions.h"
#include "engine/options/USourceOptions.h"
#include "engine/options/USourceSetOptions.h"
#include "engine/session/UConvertSession.h"
#include "ui/wizard/UConvertDlg.h"
#include "ui/wizard/UConvertSessionViewConfiguration.h"
#include "ui/wizard/UOpenUrlDlg.h"
#include "ui/wizard/USelectSourceFileTypeDlg.h"
#include "ui/wizard/USourceSetController.h"
#include "ui/wizard/USummaryDlg.h"
#include "ui/wizard/UXTo1UIPackage.h"

T1To1Wizard::T1To1Wizard(std::unique_ptr<TConvertTypeOptions> options) : TConvertWizard(std::move(options))
{
    // Building is started here because virtual calls made from the base constructor would not
    // reach this class's overrides, such as AddSourcePages.
    Build();
}

bool T1To1Wizard::Run(const std::function<void(TConvertWizard&)>& connect)
{
    QString sourceFrom;
    {
        // The inner block destroys the selection dialog before the wizard is built and shown.
        TSelectSourceFileTypeDlg select;
        select.ShowSourceFromOnly();
        if (!select.Execute())
            return false;
        sourceFrom = select.GetSourceFrom();
    }
    std::unique_ptr<TConvertTypeOptions> options = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTable"));
    options->SourceStoreType = sourceFrom;
    T1To1Wizard wizard(std::move(options));
    if (connect)
        connect(wizard);
    // The outcome of the wizard is not passed on: true means only that a source kind was chosen.
    wizard.Execute();
    return true;
}

bool T1To1Wizard::FromUrl() const
{
    return Options()->SourceStoreType == QLatin1String("Url");
}

void T1To1Wizard::AddUrlPage()
{
    // Makes the page and sets its Next only; the caller places it, with AddPage while building or
    // InsertPage later.
    m_urlPage = new TOpenUrlDlg;
    m_urlPage->HideBack();
    m_urlPage->OnNext = [this](TWizardDlg*) { UrlNext(); };
}

void T1To1Wizard::AddSourcePages()
{
    if (FromUrl()) {
        AddUrlPage();
        AddPage(m_urlPage);
    }
    m_sourcePage = NewPage(Options()->SourceType, QStringLiteral("Source"));
    // Without a URL page the source page comes first and has nothing to go back to.
    if (!m_urlPage)
        m_sourcePage->HideBack();
    m_sourcePage->OnNext = [this](TWizardDlg*) { SourceNext(); };
}

// A URL source gives five steps (Url, Source, Target, Summary, Convert), any other four, starting
// at Source.
TWizardSteps T1To1Wizard::StepsFor(bool fromUrl)
{
    TWizardSteps steps;
    if (fromUrl)
        steps << TWizardStep{QStringLiteral("Url"), QStringLiteral("Open Url")}
              << TWizardStep{QStringLiteral("Source"), QStringLiteral("Config Source")};
    else
        steps << TWizardStep{QStringLiteral("Source"), QStringLiteral("Open Source")};
    steps << TWizardStep{QStringLiteral("Target"), QStringLiteral("Set Target")}
          << TWizardStep{QStringLiteral("Summary"), QStringLiteral("Summary")}
          << TWizardStep{QStringLiteral("Convert"), QStringLiteral("Convert Data")};
    return steps;
}

void T1To1Wizard::FillSteps(TWizardSteps& steps)
{
    steps = StepsFor(FromUrl());
}

void T1To1Wizard::BindUIPackages()
{
    // The pages must exist by now, since each part is bound to the form it is given here.
    auto* package = PartAs<TXTo1UIPackage>(UIPackage());
    package->SourceAreaUIPackage()->InitByForm(m_sourcePage);
    package->DestAreaUIPackage()->InitByForm(DestPage());
    package->FieldMapUIPackage()->InitByForm(DestPage());
    package->RowsSelectUIPackage()->InitByForm(SummaryPage());
    package->MiscUIPackage()->InitByForm(SummaryPage());
    package->PreviewUIPackage()->InitByForm(SummaryPage());
    package->ConvertExecuteUIPackage()->InitByForm(ConvertPage());
}

void T1To1Wizard::ShowSummary()
{
    if (!FromUrl()) {
        TConvertWizard::ShowSummary();
        return;
    }
    // A page that is already there, from building or from an earlier opened session, is used
    // again, so the wizard never gets a second one.
    if (!m_urlPage) {
        AddUrlPage();
        InsertPage(0, m_urlPage);
        m_urlPage->OnBack = [this](TWizardDlg* sender) { GoBack(sender); };
        m_urlPage->OnClose = [this](TWizardDlg* sender) { CloseAll(sender); };
        // Undoes the HideBack of AddSourcePages, as the URL page now stands in front.
        if (auto* back = m_sourcePage->findChild<QWidget*>(QStringLiteral("btnBack")))
            back->show();
        RefreshSteps();
    }
    TSourceOptions* source = Session()->SourceSetOptions()->SourceOptions();
    QString url, dataFile;
    source->GetOption(QStringLiteral("Url"), url);
    source->GetOption(QStringLiteral("DataFile"), dataFile);
    m_urlPage->ShowStoredSource(url, dataFile);
    // Tells UrlNext that the stored address belongs to an opened session.
    m_sessionOpened = true;
    ShowPage(m_urlPage);
    RunFrame();
}

void T1To1Wizard::UrlNext()
{
    if (!m_urlPage->ValidateDownload())
        return;
    TSourceOptions* source = Session()->SourceSetOptions()->SourceOptions();
    QString storedUrl;
    // Read before SetOption below replaces it, as the comparison needs the session's own address.
    source->GetOption(QStringLiteral("Url"), storedUrl);
    const QString fileName = m_urlPage->GetSaveToFileName();
    ShowPage(m_sourcePage);
    // Both conditions count: a session stored with address A is kept when A is fetched again,
    // while address B, or any address outside an opened session, takes the path below.
    if (m_sessionOpened && storedUrl == m_urlPage->GetUrl()) {
        // The opened session's workbook, fetched (again): the pages show it with the
        // session's sheet, header and column map, as when a session opens on its summary.
        source->SetSourceName(fileName);
        // The options take the new file name first, then finish loading, and only then are the
        // pages filled from them.
        source->AfterLoad();
        ViewConfiguration()->FormMapper().LoadSessionOptions();
        return;
    }
    // A workbook from another address: chosen afresh (its first sheet, the header guessed).
    m_sessionOpened = false;
    // With the mark cleared, later Nexts also come this way, even for an unchanged address, until
    // ShowSummary sets it again.
    ViewConfiguration()->SourceSetController()->SetDataFile(fileName);
    source->SetOption(QStringLiteral("Url"), m_urlPage->GetUrl());
}

void T1To1Wizard::SourceNext()
{
    if (ViewConfiguration()->SourceSetController()->Validate())
        ShowPage(DestPage());
}
