#pragma once
// The run of a one-workbook session on the convert page. It owns the executor (the same
// TConvertSessionExecutor the command line runs) and the window's outputer
// (UProgressConvertOutputer.h), which it binds to the page's output controls: pbConvert,
// lblMessage, lblNotify, lblPercent and memOutput (TConvertExecuteUIPackage).
//
// Execute, on the window thread, after the wizard had every controller save its controls:
//   1. the destination connection is probed (TDBLogon::CheckConnection, which reopens a lost
//      one once and, in window mode, shows why a reopen failed): no connection, no run;
//   2. the run log is the session's "LogFile" (none when empty), the page is cleared and
//      shows "Converting...";
//   3. the executor runs the whole session in window mode (the session is first written into
//      "recent.xlf" in the product's folder) and lets the window handle its events between
//      rows (ProcessMessagesPump), which is how Stop reaches it. The executor itself reports
//      "Convert Has Exception." once after a run that logged an error.
// Stop (the page's Stop, during the run) asks the executor to stop and returns at once; the
// title of the window the run shows in (the wizard's) reads "MorvaneConvert Stop" until the
// run has returned. The application's display name is never set: the window system would
// add it to the title of every window shown afterwards ("Open Source — morvane").
//
// Made by the session's UI factory for one-workbook sessions.
#include "ui/wizard/UExecuteController.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class TConvertSessionExecutor;
class TProgressConvertOutputer;

class TConvertSessionExecuteController : public TExecuteController {
    MORVANE_OBJECT(TConvertSessionExecuteController)
public:
    TConvertSessionExecuteController();
    ~TConvertSessionExecuteController() override;

    void SetSession(TConvertSession* session) override;
    void Execute() override;
    void Stop() override;
    // The destination's connection is good or was reopened.
    virtual bool CheckConnections();

    TConvertSessionExecutor& Executor() const { return *m_executor; }
    TProgressConvertOutputer& Outputer() const { return *m_outputer; }

    static QString StoppedTitle() { return QStringLiteral("MorvaneConvert Stop"); }

protected:
    void CreateView() override;

private:
    // The top-level window of the page's output controls (null before CreateView).
    QWidget* RunWindow() const;
    // The title from before a Stop, back again.
    void RestoreTitle();

    std::unique_ptr<TProgressConvertOutputer> m_outputer;
    std::unique_ptr<TConvertSessionExecutor> m_executor;
    QPointer<QWidget> m_page;  // a control of the convert page
    QString m_titleBeforeStop;
    bool m_stopped = false;
};
