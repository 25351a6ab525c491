#pragma once
// The command line's outputer: errors and stop texts go to the run log as they happen, and
// each item ends with its source and destination and the summary line. It also drives a
// progress monitor: by default the console progress line on standard error, which shows
// only when standard error is a terminal.
#include "engine/convert/UConvertOutputer.h"

#include <memory>

class TProgressMonitor;

class TLogConvertOutputer : public TConvertOutputer {
    MORVANE_OBJECT(TLogConvertOutputer)
public:
    TLogConvertOutputer();
    ~TLogConvertOutputer() override;

    // Not owned; null shows no progress.
    void SetProgressMonitor(TProgressMonitor* monitor) { Monitor = monitor; }

    void OnError() override;
    void OnStop() override;
    void OnStart() override;
    void OnEnd() override;
    void OnProgress() override;

    // "<n> records    Elapsed: hh:mm:ss" [".  <e> rows can not convert."]
    static QString SummaryText(const TConvertStatus& status);

private:
    std::unique_ptr<TProgressMonitor> m_console;
    TProgressMonitor* Monitor = nullptr;
};
