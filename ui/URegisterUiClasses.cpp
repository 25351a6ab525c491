#include "ui/URegisterUiClasses.h"

#include "engine/session/UConvertSessionObjectFactory.h"
#include "engine/app/UConvertApp.h"
#include "engine/app/UTollark.h"
#include "engine/session/UTollarkSessionObjectFactory.h"
#include "ui/main/ULoadOptionDlg.h"
#include "ui/main/ULogonBatchFileCreateDlg.h"
#include "ui/main/UPostgresLogonForm.h"
#include "ui/sql/USqlForm.h"
#include "ui/wizard/UExcelSourceController.h"
#include "ui/wizard/UExcelSourceUIPackage.h"
#include "ui/wizard/UFolderChoiceController.h"
#include "ui/wizard/UFolderChoiceUIPackage.h"
#include "ui/wizard/UOpenFolderDlg.h"
#include "ui/wizard/UOutputAllDlg.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UOutputDlg.h"
#include "ui/wizard/UPreviewSummaryDlg.h"
#include "ui/wizard/USessionManager.h"
#include "ui/wizard/USetTableDlg.h"
#include "ui/wizard/UTableDestController.h"

namespace {

// The Excel source part of the wizards, under the names the session object factory's role
// registrations ask for.
void RegisterExcelSourceClasses()
{
    TRttiUtil::RegisterType<TExcelSourceUIPackage>(QStringLiteral("UExcelSourceUIPackage"));
    TRttiUtil::RegisterType<TExcelSourceController>(QStringLiteral("UExcelSourceController"));
}

// The folder choice of the folder wizard, likewise.
void RegisterFolderChoiceClasses()
{
    TRttiUtil::RegisterType<TFolderChoiceUIPackage>(QStringLiteral("UFolderChoiceUIPackage"));
    TRttiUtil::RegisterType<TFolderChoiceController>(QStringLiteral("UFolderChoiceController"));
}

}  // namespace

void registerUiClasses()
{
    RegisterLogonFormClasses();
    TSqlForm::InstallValuePrompt();
    RegisterExcelSourceClasses();
    RegisterFolderChoiceClasses();
    RegisterTableDestClasses();
    TTollark::SetOptionsDialogCreator([] { return std::make_unique<TLoadOptionDlg>(); });
    RegisterBatchFileDialog();
    TSessionManager::Install(std::make_unique<TSessionManager>([] { return ConvertApp()->BatchFileCreator(); }));
}

void RegisterWizardPages(TConvertSessionObjectFactory& factory)
{
    factory.RegisterFormClass(QStringLiteral("TOpenExcelDlg"), [] { return static_cast<TObject*>(new TOpenExcelDlg); });
    factory.RegisterFormClass(QStringLiteral("TSetTableDlg"), [] { return static_cast<TObject*>(new TSetTableDlg); });
    factory.RegisterFormClass(QStringLiteral("TPreviewSummaryDlg"),
                              [] { return static_cast<TObject*>(new TPreviewSummaryDlg); });
    factory.RegisterFormClass(QStringLiteral("TSimpleSummaryDlg"),
                              [] { return static_cast<TObject*>(new TSimpleSummaryDlg); });
    factory.RegisterFormClass(QStringLiteral("TOutputDlg"), [] { return static_cast<TObject*>(new TOutputDlg); });
    factory.RegisterFormClass(QStringLiteral("TOpenFolderDlg"), [] {
        auto* page = new TOpenFolderDlg;
        page->SetFilters(TTollarkSessionObjectFactory::FolderFilters());
        return static_cast<TObject*>(page);
    });
    factory.RegisterFormClass(QStringLiteral("TOutputAllDlg"), [] { return static_cast<TObject*>(new TOutputAllDlg); });
}
