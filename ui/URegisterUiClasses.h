#pragma once
// What window mode makes findable by name, in two steps:
//
// 1. registerUiClasses(): the window classes created by qualified name through TRttiUtil,
//    first "UPostgresLogonForm.TPostgresLogonForm" (the logon object creates its form at
//    once when that class is registered). Called once in window mode, after the
//    QApplication exists and before the application object is created; the command line
//    never calls it, so it never builds a widget. Later windows add their classes here:
//    the wizards' Excel source part ("UExcelSourceUIPackage.TExcelSourceUIPackage",
//    "UExcelSourceController.TExcelSourceController") and table destination part
//    ("UTableDestUIPackage.TTableDestUIPackage", "UTableDestController.TTableDestController")
//    and the folder wizard's folder choice ("UFolderChoiceUIPackage.TFolderChoiceUIPackage",
//    "UFolderChoiceController.TFolderChoiceController"). The parts of the session kinds this
//    program registers no type for: by class name "UDestFileUIPackage.TDestFileUIPackage",
//    "UDestFileController.TDestFileController", "UDestFolderUIPackage.TDestFolderUIPackage",
//    "UDestFolderController.TDestFolderController",
//    "UFileExportController.TFileExportController", and the generic role names made with the
//    type they serve (TConvertSessionObjectFactory::RegisterTypedClass):
//    "ShowDataSourceUIPackage" and "ShowDataSourceController" (over "<type>_Origin"),
//    "FileDestUIPackage", "FileDestController", "FolderContainUIPackage",
//    "FolderContainController".
//    It also installs the creator of the "Options" dialog on TTollark, the "Create Batch File"
//    dialog on the batch-file creator (RegisterBatchFileDialog) and the session manager of
//    the wizards' Save Session (USessionManager.h) over the application's batch-file creator,
//    and the windows' runner of every wait for the server (TServerWork: TServerWaitDlg::Run).
// 2. RegisterWizardPages(factory): the wizard pages, into the session object factory of the
//    application object (RegisterFormClass(name, creator)); called by the window run before
//    the main window opens: "TOpenExcelDlg" (the Excel source page), "TSetTableDlg" (the
//    destination page), "TPreviewSummaryDlg" and "TSimpleSummaryDlg" (the summary pages),
//    "TOutputDlg" (the convert page), "TOpenFolderDlg" (the folder page, with the filters
//    "*.*;*.xls;*.xlsx") and "TOutputAllDlg" (the folder convert page).
class TConvertSessionObjectFactory;

void registerUiClasses();
void RegisterWizardPages(TConvertSessionObjectFactory& factory);
