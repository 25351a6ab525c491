/*
 * Connects names and hooks to the window classes, so that code which knows only a name or a
 * callback can open them. registerUiClasses fills program-wide registries and installs creators;
 * RegisterWizardPages fills the one factory it is given. What is registered here is mostly a
 * recipe: the lambdas build their objects when they are called, not when they are registered. The
 * two functions are separate because the second needs a factory that already exists, while the
 * first has to work without the application object.
 */
#include "ui/URegisterUiClasses.h"

#include "dataaccess/db/UServerWork.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "engine/app/UConvertApp.h"
#include "engine/app/UTollark.h"
#include "engine/session/UTollarkSessionObjectFactory.h"
#include "ui/UServerWaitDlg.h"
#include "ui/main/ULoadOptionDlg.h"
#include "ui/main/ULogonBatchFileCreateDlg.h"
#include "ui/main/UPostgresLogonForm.h"
#include "ui/sql/USqlForm.h"
#include "ui/wizard/UDestFileController.h"
#include "ui/wizard/UDestFileUIPackage.h"
#include "ui/wizard/UDestFolderController.h"
#include "ui/wizard/UDestFolderUIPackage.h"
#include "ui/wizard/UExcelSourceController.h"
#include "ui/wizard/UExcelSourceUIPackage.h"
#include "ui/wizard/UFileDestController.h"
#include "ui/wizard/UFileDestUIPackage.h"
#include "ui/wizard/UFileExportController.h"
#include "ui/wizard/UFolderChoiceController.h"
#include "ui/wizard/UFolderChoiceUIPackage.h"
#include "ui/wizard/UFolderContainController.h"
#include "ui/wizard/UFolderContainUIPackage.h"
#include "ui/wizard/UNullFieldMapController.h"
#include "ui/wizard/UOpenFolderDlg.h"
#include "ui/wizard/UOutputAllDlg.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UOutputDlg.h"
#include "ui/wizard/UPreviewSummaryDlg.h"
#include "ui/wizard/USessionManager.h"
#include "ui/wizard/USetTableDlg.h"
#include "ui/wizard/UShowDataSourceController.h"
#include "ui/wizard/UShowDataSourceUIPackage.h"
#include "ui/wizard/UTableDestController.h"

namespace {

// The Excel source part of the wizards, under the names the session object factory's role
// registrations ask for.
void RegisterExcelSourceClasses()
{
    // The string is the part of the lookup name before the dot; the part after it goes with the
    // template argument, giving "UExcelSourceUIPackage.TExcelSourceUIPackage". A change to either
    // half must be matched wherever the name is asked for.
    TRttiUtil::RegisterType<TExcelSourceUIPackage>(QStringLiteral("UExcelSourceUIPackage"));
    TRttiUtil::RegisterType<TExcelSourceController>(QStringLiteral("UExcelSourceController"));
}

// The folder choice of the folder wizard, likewise.
void RegisterFolderChoiceClasses()
{
    TRttiUtil::RegisterType<TFolderChoiceUIPackage>(QStringLiteral("UFolderChoiceUIPackage"));
    TRttiUtil::RegisterType<TFolderChoiceController>(QStringLiteral("UFolderChoiceController"));
}

// The parts of the session kinds this program registers no type for (a generic source page, a
// file or a folder of files as the destination, the column map of items into destinations of
// their own), under the names a type's role registration or the UI factory gives: the parts
// made by class name, and the generic names made with the type they serve.
void RegisterOtherSessionKindClasses()
{
    TRttiUtil::RegisterType<TNullFieldMapController>(QStringLiteral("UNullFieldMapController"));
    TRttiUtil::RegisterType<TDestFileUIPackage>(QStringLiteral("UDestFileUIPackage"));
    TRttiUtil::RegisterType<TDestFileController>(QStringLiteral("UDestFileController"));
    TRttiUtil::RegisterType<TDestFolderUIPackage>(QStringLiteral("UDestFolderUIPackage"));
    TRttiUtil::RegisterType<TDestFolderController>(QStringLiteral("UDestFolderController"));
    TRttiUtil::RegisterType<TFileExportController>(QStringLiteral("UFileExportController"));
    using Factory = TConvertSessionObjectFactory;
    // Unlike the class names above, a typed name does not settle what the object serves: the
    // factory and the session type arrive as arguments when it is made. The two ShowDataSource
    // parts turn the type into its origin name first, so a type "Abc" gives a part over
    // "Abc_Origin". The FileDest and FolderContain parts below take "Abc" as it is.
    Factory::RegisterTypedClass(QStringLiteral("ShowDataSourceUIPackage"), [](Factory& f, const QString& type) {
        return new TShowDataSourceUIPackage(f, Factory::OriginName(type));
    });
    Factory::RegisterTypedClass(QStringLiteral("ShowDataSourceController"), [](Factory& f, const QString& type) {
        return new TShowDataSourceController(f, Factory::OriginName(type));
    });
    Factory::RegisterTypedClass(QStringLiteral("FileDestUIPackage"),
                                [](Factory& f, const QString& type) { return new TFileDestUIPackage(f, type); });
    Factory::RegisterTypedClass(QStringLiteral("FileDestController"),
                                [](Factory& f, const QString& type) { return new TFileDestController(f, type); });
    Factory::RegisterTypedClass(QStringLiteral("FolderContainUIPackage"),
                                [](Factory& f, const QString& type) { return new TFolderContainUIPackage(f, type); });
    Factory::RegisterTypedClass(QStringLiteral("FolderContainController"),
                                [](Factory& f, const QString& type) { return new TFolderContainController(f, type); });
}

}  // namespace

void registerUiClasses()
{
    RegisterLogonFormClasses();
    TSqlForm::InstallValuePrompt();
    RegisterExcelSourceClasses();
    RegisterFolderChoiceClasses();
    RegisterTableDestClasses();
    RegisterOtherSessionKindClasses();
    // Hands over the function itself, not a dialog: each wait builds its own box inside Run.
    TServerWork::SetRunner(&TServerWaitDlg::Run);
    // Makes a new dialog on each call and passes its ownership to the caller through the
    // unique_ptr.
    TTollark::SetOptionsDialogCreator([] { return std::make_unique<TLoadOptionDlg>(); });
    RegisterBatchFileDialog();
    // ConvertApp() is called inside the lambda because the application object does not exist yet
    // at this point; asking for the batch-file creator here, and not on use, would come too early.
    TSessionManager::Install(std::make_unique<TSessionManager>([] { return ConvertApp()->BatchFileCreator(); }));
}

void RegisterWizardPages(TConvertSessionObjectFactory& factory)
{
    // The cast gives every creator the same return type, TObject*, and converts the pointer while
    // the page's own class is still known. That matters when TObject is not the first base of the
    // page, because the address then changes in the conversion.
    factory.RegisterFormClass(QStringLiteral("TOpenExcelDlg"), [] { return static_cast<TObject*>(new TOpenExcelDlg); });
    factory.RegisterFormClass(QStringLiteral("TSetTableDlg"), [] { return static_cast<TObject*>(new TSetTableDlg); });
    factory.RegisterFormClass(QStringLiteral("TPreviewSummaryDlg"),
                              [] { return static_cast<TObject*>(new TPreviewSummaryDlg); });
    factory.RegisterFormClass(QStringLiteral("TSimpleSummaryDlg"),
                              [] { return static_cast<TObject*>(new TSimpleSummaryDlg); });
    factory.RegisterFormClass(QStringLiteral("TOutputDlg"), [] { return static_cast<TObject*>(new TOutputDlg); });
    // This page needs its filters before it is handed out: the receiver sees only a TObject and
    // cannot set them without knowing the class. They are read anew for each page made.
    factory.RegisterFormClass(QStringLiteral("TOpenFolderDlg"), [] {
        auto* page = new TOpenFolderDlg;
        page->SetFilters(TTollarkSessionObjectFactory::FolderFilters());
        return static_cast<TObject*>(page);
    });
    factory.RegisterFormClass(QStringLiteral("TOutputAllDlg"), [] { return static_cast<TObject*>(new TOutputAllDlg); });
}
