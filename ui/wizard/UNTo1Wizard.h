#pragma once
// The folder wizard: the workbooks of a folder into one table, convert type
// "ExcelSetToTable".
//
// | page (step, comment)                      | made by                           | Next                  |
// |-------------------------------------------|-----------------------------------|-----------------------|
// | "Open Source", "Open Source Set" (no Back)| factory ("ExcelSet", "SourceSet") | the whole source set  |
// |                                           |  TOpenFolderDlg                   | checked (the folder,  |
// |                                           |                                   | its first workbook)   |
// | "Source Config", "Config Source"          | factory ("ExcelSet",              | the same check        |
// |                                           |  "SourceFirst") TOpenExcelDlg     |                       |
// | "Target", "Set Target"                    | factory ("Table", "Dest")         | DestNext              |
// | "Summary", "Summary"                      | factory ("Table", "Summary")      | SummaryNext: the run  |
// | "Convert", "Convert Data"                 | factory ("ExcelSet", "Convert")   |                       |
// |                                           |  TOutputAllDlg                    |                       |
//
// The source area's two parts go to the two source pages (the folder choice to the folder
// page, the first workbook's part to the first-workbook page, whose file edit is disabled);
// the rest as in the one-workbook wizard.
//
// Run is the main window's folder import: the wizard on new "ExcelSetToTable" options.
#include "ui/wizard/UConvertWizard.h"

class TNTo1Wizard : public TConvertWizard {
    MORVANE_OBJECT(TNTo1Wizard)
public:
    // Builds the whole wizard (see TConvertWizard); raises what building raises.
    explicit TNTo1Wizard(std::unique_ptr<TConvertTypeOptions> options);

    // connect gets the wizard before it is shown (the main window connects its requests).
    static void Run(const std::function<void(TConvertWizard&)>& connect = {});
    static TWizardSteps StepsFor();

    void SourceSetNext();
    void SourceFirstNext();

    TWizardDlg* SourceSetPage() const { return m_sourceSetPage; }
    TWizardDlg* SourceFirstPage() const { return m_sourceFirstPage; }

protected:
    void AddSourcePages() override;
    void FillSteps(TWizardSteps& steps) override;
    void BindUIPackages() override;

private:
    TWizardDlg* m_sourceSetPage = nullptr;
    TWizardDlg* m_sourceFirstPage = nullptr;
};
