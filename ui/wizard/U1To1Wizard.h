#pragma once
// The one-workbook wizard: one workbook (a file, or downloaded from a URL) into one table,
// convert type "ExcelToTable".
//
// | page (step, comment)                 | made by                     | Next                      |
// |--------------------------------------|-----------------------------|---------------------------|
// | "Url", "Open Url" (SourceStoreType   | this wizard: TOpenUrlDlg    | the download checked; the |
// |  "Url" only; no Back)                |                             | source page opens the     |
// |                                      |                             | file; the URL is stored   |
// |                                      |                             | as the source's "Url"     |
// | "Source", "Open Source" ("Config     | factory ("Excel", "Source") | the source set checked    |
// |  Source" after a URL page; no Back   |                             |                           |
// |  without one)                        |                             |                           |
// | "Target", "Set Target"               | factory ("Table", "Dest")   | DestNext                  |
// | "Summary", "Summary"                 | factory ("Table", "Summary")| SummaryNext: the run      |
// | "Convert", "Convert Data"            | factory ("Excel", "Convert")|                           |
//
// The parts of the session UI package go to their pages: the source area to the source
// page; the destination area and the column map to the destination page; rows selection,
// miscellaneous and preview to the summary page; the run to the convert page.
//
// A session file opened in the wizard (LoadSession) shows its summary; a session whose
// workbook came from a URL shows the URL page instead (see ShowSummary). Its workbook is
// fetched there, off the window thread, never while the session loads: Next then shows the
// source page with the session's sheet and header and the session's column map (UrlNext);
// a workbook from another address typed there is chosen afresh.
//
// Run is the main window's one-workbook import: "Select Convert Type" first (its close box
// starts nothing), then this wizard on new "ExcelToTable" options with the source chosen.
#include "ui/wizard/UConvertWizard.h"

class TOpenUrlDlg;

class T1To1Wizard : public TConvertWizard {
    MORVANE_OBJECT(T1To1Wizard)
public:
    // Builds the whole wizard (see TConvertWizard); raises what building raises.
    explicit T1To1Wizard(std::unique_ptr<TConvertTypeOptions> options);

    // Asks for the source kind, then runs the wizard; false when the question was cancelled.
    // connect gets the wizard before it is shown (the main window connects its requests).
    static bool Run(const std::function<void(TConvertWizard&)>& connect = {});
    // The steps of the wizard, with or without the URL page.
    static TWizardSteps StepsFor(bool fromUrl);

    void UrlNext();
    void SourceNext();

    // The URL page; null without one.
    TOpenUrlDlg* UrlPage() const { return m_urlPage; }
    TWizardDlg* SourcePage() const { return m_sourcePage; }

protected:
    void AddSourcePages() override;
    void FillSteps(TWizardSteps& steps) override;
    void BindUIPackages() override;
    // A session downloaded from a URL opens on its URL page (built now when the wizard was
    // made without one, as when a session file is opened), filled with the stored address
    // and file, so the workbook can be fetched again (the page says so when the file is
    // missing; nothing is downloaded until Save File or Next); any other on its summary.
    void ShowSummary() override;

private:
    bool FromUrl() const;
    void AddUrlPage();
    TOpenUrlDlg* m_urlPage = nullptr;
    // The models hold a URL session opened from its file: fetching its address again keeps
    // the session's choices for the workbook.
    bool m_sessionOpened = false;
    TWizardDlg* m_sourcePage = nullptr;
};
