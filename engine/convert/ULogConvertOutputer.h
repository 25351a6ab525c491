#pragma once
// The command line's outputer: errors and stop texts go to the run log as they happen, and
// each item ends with its source and destination and the summary line. With a progress
// monitor it also drives the console progress line.
#include "engine/convert/UConvertOutputer.h"

class TProgressMonitor;

class TLogConvertOutputer : public TConvertOutputer {
    MORVANE_OBJECT(TLogConvertOutputer)
public:
    TLogConvertOutputer() = default;

    // Not owned; may be null.
    void SetProgressMonitor(TProgressMonitor* monitor) { Monitor = monitor; }

    void OnError() override;
    void OnStop() override;
    void OnStart() override;
    void OnEnd() override;
    void OnProgress() override;

    // "<n> records    Elapsed: hh:mm:ss" [".  <e> rows can not convert."]
    static QString SummaryText(const TConvertStatus& status);

private:
    TProgressMonitor* Monitor = nullptr;
};
