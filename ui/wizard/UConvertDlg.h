#pragma once
// The base of a wizard's convert page, where the run is shown. Its buttons raise the wizard's
// events (each only when assigned): Stop OnStop, Save Session OnSaveSession, View OnView, and
// Close asks OnCanClose (DoCanClose; true when nobody listens) before the page closes.
// SetRunningState and SetFinishedState switch the page's buttons around a run: the wizard
// calls the first before the run and the second after it, also when the run raised.
#include "ui/wizard/UWizardDlg.h"

class TConvertDlg : public TWizardDlg {
    Q_OBJECT
    MORVANE_OBJECT(TConvertDlg)
public:
    using TWizardDlg::TWizardDlg;

    // Whether the finished state offers Save Session (the wizard can save sessions).
    bool SaveSessionEnabled = true;

    TPageEvent OnStop;
    TPageEvent OnSaveSession;
    TPageEvent OnView;
    std::function<void(TWizardDlg* sender, bool& canClose)> OnCanClose;

    virtual void SetRunningState() = 0;
    virtual void SetFinishedState() = 0;

    void DoStop()
    {
        if (OnStop)
            OnStop(this);
    }
    void DoSaveSession()
    {
        if (OnSaveSession)
            OnSaveSession(this);
    }
    void DoView()
    {
        if (OnView)
            OnView(this);
    }
    bool DoCanClose()
    {
        bool canClose = true;
        if (OnCanClose)
            OnCanClose(this, canClose);
        return canClose;
    }
};
