#pragma once
// The import wizard of one session: its pages in one modal frame, the session, the session
// UI package and the view configuration. The caller makes the wizard of the session's kind,
// calls Execute, then frees it.
//
// Building (Build, called by the descendant's constructor): the source pages
// (AddSourcePages), the destination page (the factory's page for the destination type and
// "Dest"; "DestSet" for items into tables of their own), AddMiddlePages, the summary page
// (destination type, "Summary") and the convert page (source type, "Convert"); then the
// session UI package, each part bound to its page (BindUIPackages), the session on the
// options, the view configuration over both, and the steps shown on every page (page i
// highlights step i). A page the factory does not know raises "Error ItemType/DlgType:
// <type>/<role>"; a summary or convert page of another class the cast error; any failure here
// reaches the caller and no wizard is shown.
//
// | handler      | what it does                                                            |
// |--------------|-------------------------------------------------------------------------|
// | GoBack       | the page before the sender                                               |
// | CloseAll     | every other page closed once (Closing guards the echo), the frame ends   |
// | DestNext     | destination set and column map checked; the column map saved and        |
// |              | reported; the summary page shows the session and comes next             |
// | SummaryNext  | the column map checked (a session opened from a file that names fewer   |
// |              | fields than it reads columns comes here without the destination page);  |
// |              | the summary's log file checked (the page stays when either refuses);    |
// |              | then the convert page, then Convert                                      |
// | LoadSession  | the file into the session and the pages, then ShowSummary: the summary  |
// |              | page in the modal frame                                                 |
// | Convert      | every controller saves, running state, the run; then always the finished |
// |              | state and the item map's AfterConvert, before an error goes on          |
// | Stop, SaveSession, CanClose, ViewData | the convert page's buttons, to the configuration |
//
// The pages ask the window that runs the wizard for what lies outside it (a table created, a
// table's rows shown) through the frame's requests (TWizardFrame: tableCreated,
// viewTableRequested), which that window connects before the wizard is shown; the wizard never
// reaches for the main window, so it is made and run without one.
//
// A failing check shows its own message and leaves the user on the page. Only the convert page's Close asks CanClose; Cancel on the other pages
// closes without a question.
//
// Ownership: the frame owns the pages (the Pages list only points at them); the wizard owns
// the frame, the session (which owns the options), the UI package and the view
// configuration, freed in this order: UI package, session, view configuration, frame with
// its pages.
#include "ui/wizard/UWizardDlg.h"

#include <memory>

class TConvertDlg;
class TConvertSession;
class TConvertSessionViewConfiguration;
class TConvertTypeOptions;
class TConvertUIPackage;
class TSummaryDlg;
class TWizardFrame;

class TConvertWizard : public TObject {
    MORVANE_OBJECT(TConvertWizard)
public:
    ~TConvertWizard() override;

    // Shows the first page in the modal frame; returns when the wizard closed.
    void Execute();
    // Opens a session file in the wizard: "Load session file: <f>" on the debug log, the file
    // loaded into the session and shown on every page (through the save-and-load agent),
    // then ShowSummary. Returns when the wizard closed; raises what loading raises, and for a
    // wait for the server the user cancelled ECancelledWork "The session <f> was not opened:
    // reading the columns of table ... was cancelled.".
    void LoadSession(const QString& fileName);

    void GoBack(TWizardDlg* sender);
    void CloseAll(TWizardDlg* sender);
    virtual void DestNext();
    void SummaryNext();
    void Convert();
    void Stop();
    void SaveSession();
    void CanClose(bool& canClose);
    void ViewData();

    TConvertTypeOptions* Options() const { return m_options; }
    TConvertSession* Session() const { return m_session.get(); }
    TConvertUIPackage* UIPackage() const { return m_uiPackage.get(); }
    TConvertSessionViewConfiguration* ViewConfiguration() const { return m_viewConfiguration.get(); }
    const TWizardSteps& Steps() const { return m_steps; }
    const QList<TWizardDlg*>& Pages() const { return m_pages; }
    TWizardDlg* DestPage() const { return m_destPage; }
    TSummaryDlg* SummaryPage() const { return m_summaryPage; }
    TConvertDlg* ConvertPage() const { return m_convertPage; }
    TWizardFrame* Frame() const { return m_frame.get(); }
    bool Closing() const { return m_closing; }

protected:
    explicit TConvertWizard(std::unique_ptr<TConvertTypeOptions> options);
    void Build();

    virtual void AddSourcePages() = 0;
    virtual void AddMiddlePages() {}
    virtual void FillSteps(TWizardSteps& steps) = 0;
    virtual void BindUIPackages() = 0;
    // A loaded session's summary in the modal frame; Back leads to every page before it.
    virtual void ShowSummary();
    // Runs the frame modally on the page shown.
    void RunFrame();

    // The factory's page for the item type and role, added to the frame and the Pages list.
    TWizardDlg* NewPage(const QString& itemType, const QString& dlgType);
    // A page made here, added likewise (at index: before the page there).
    TWizardDlg* AddPage(TWizardDlg* page);
    TWizardDlg* InsertPage(int index, TWizardDlg* page);
    // The steps filled again and shown on every page.
    void RefreshSteps();
    // Makes the page the one shown (the others are hidden by the frame).
    void ShowPage(TWizardDlg* page);

private:
    void FinishConvert();

    // Declared in the reverse order of freeing (see the header comment).
    std::unique_ptr<TConvertTypeOptions> m_ownOptions;  // until the session takes them
    TConvertTypeOptions* m_options;
    std::unique_ptr<TWizardFrame> m_frame;
    TWizardSteps m_steps;
    std::unique_ptr<TConvertSessionViewConfiguration> m_viewConfiguration;
    std::unique_ptr<TConvertSession> m_session;
    std::unique_ptr<TConvertUIPackage> m_uiPackage;
    QList<TWizardDlg*> m_pages;
    TWizardDlg* m_destPage = nullptr;
    TSummaryDlg* m_summaryPage = nullptr;
    TConvertDlg* m_convertPage = nullptr;
    bool m_closing = false;
};
