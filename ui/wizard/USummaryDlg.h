#pragma once
// The base of a wizard's summary page: ShowSession shows the session's description before the
// run (the wizard calls it when the destination page is left and when a session is opened).
#include "ui/wizard/UWizardDlg.h"

class TConvertSession;

class TSummaryDlg : public TWizardDlg {
    Q_OBJECT
    MORVANE_OBJECT(TSummaryDlg)
public:
    using TWizardDlg::TWizardDlg;
    virtual void ShowSession(TConvertSession* session) = 0;
};
