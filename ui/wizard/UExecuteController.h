#pragma once
// The controller of a session's run on the convert page: it has the session (SetSession, not
// owned) instead of a model, runs it on the window thread (Execute: the connections checked,
// then the whole run; it returns when the run ends or is stopped) and asks a running run to
// stop (Stop, returns at once). The wizard calls Execute after every controller has copied its
// controls into the session.
#include "ui/wizard/UDataConvertController.h"

class TConvertSession;

class TExecuteController : public TDataConvertController {
    MORVANE_OBJECT(TExecuteController)
public:
    TConvertSession* Session() const { return m_session; }
    virtual void SetSession(TConvertSession* session) { m_session = session; }
    virtual void Execute() = 0;
    virtual void Stop() = 0;

private:
    TConvertSession* m_session = nullptr;
};
