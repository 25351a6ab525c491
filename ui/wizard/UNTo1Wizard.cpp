/*
 * Drives the import of a workbook set into one table through five pages. The base class builds the
 * wizard and relies on the overrides here for the source pages, the step texts and the binding of
 * UI parts to pages. Both source pages validate the same source set before they let the user go
 * on.
 */
#include "ui/wizard/UNTo1Wizard.h"

#include "engine/options/UConvertTypeOptions.h"
#include "ui/wizard/UConvertDlg.h"
#include "ui/wizard/UConvertSessionViewConfiguration.h"
#include "ui/wizard/UNItemSourceSetUIPackage.h"
#include "ui/wizard/USourceSetController.h"
#include "ui/wizard/USummaryDlg.h"
#include "ui/wizard/UXTo1UIPackage.h"

TNTo1Wizard::TNTo1Wizard(std::unique_ptr<TConvertTypeOptions> options) : TConvertWizard(std::move(options))
{
    // Called from this constructor because virtual calls made in the base constructor would not
    // reach the overrides of this class.
    Build();
}

void TNTo1Wizard::Run(const std::function<void(TConvertWizard&)>& connect)
{
    // The wizard is a local object, so connect must not leave anything behind that uses it after
    // Run returns.
    TNTo1Wizard wizard(TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelSetToTable")));
    if (connect)
        connect(wizard);
    wizard.Execute();
}

void TNTo1Wizard::AddSourcePages()
{
    m_sourceSetPage = NewPage(Options()->SourceType, QStringLiteral("SourceSet"));
    m_sourceSetPage->HideBack();
    m_sourceSetPage->OnNext = [this](TWizardDlg*) { SourceSetNext(); };
    m_sourceFirstPage = NewPage(Options()->SourceType, QStringLiteral("SourceFirst"));
    m_sourceFirstPage->OnNext = [this](TWizardDlg*) { SourceFirstNext(); };
}

TWizardSteps TNTo1Wizard::StepsFor()
{
    // One entry per page in page order: the two source pages come first, then target, summary and
    // convert.
    return {TWizardStep{QStringLiteral("Open Source"), QStringLiteral("Open Source Set")},
            TWizardStep{QStringLiteral("Source Config"), QStringLiteral("Config Source")},
            TWizardStep{QStringLiteral("Target"), QStringLiteral("Set Target")},
            TWizardStep{QStringLiteral("Summary"), QStringLiteral("Summary")},
            TWizardStep{QStringLiteral("Convert"), QStringLiteral("Convert Data")}};
}

void TNTo1Wizard::FillSteps(TWizardSteps& steps)
{
    steps = StepsFor();
}

void TNTo1Wizard::BindUIPackages()
{
    auto* package = PartAs<TXTo1UIPackage>(UIPackage());
    auto* sourceSet = PartAs<TNItemSourceSetUIPackage>(package->SourceAreaUIPackage());
    // The two source parts are bound one by one, not through the package's own InitByForm, because
    // their widgets sit on different pages.
    sourceSet->SetChoiceUIPackage()->InitByForm(m_sourceSetPage);
    if (sourceSet->SourceUIPackage())
        sourceSet->SourceUIPackage()->InitByForm(m_sourceFirstPage);
    package->DestAreaUIPackage()->InitByForm(DestPage());
    package->FieldMapUIPackage()->InitByForm(DestPage());
    package->MiscUIPackage()->InitByForm(SummaryPage());
    package->RowsSelectUIPackage()->InitByForm(SummaryPage());
    package->PreviewUIPackage()->InitByForm(SummaryPage());
    package->ConvertExecuteUIPackage()->InitByForm(ConvertPage());
}

void TNTo1Wizard::SourceSetNext()
{
    // Validation also loads the sample workbook when the first item has changed, so the next page
    // is up to date before it appears.
    if (ViewConfiguration()->SourceSetController()->Validate())
        ShowPage(m_sourceFirstPage);
}

void TNTo1Wizard::SourceFirstNext()
{
    // This checks the set choice again as well as the sample, so a folder that has become invalid
    // since the first page stops the user here.
    if (ViewConfiguration()->SourceSetController()->Validate())
        ShowPage(DestPage());
}
