#pragma once
// The command line's outputer: errors and stop texts go to the run log as they happen, and
// each item ends with its source and destination and the summary line. It also drives a
// progress monitor: by default the console progress line on standard error, which shows
// only when standard error is a terminal.
//
// With an error stream (the command line sets standard error), every error the run log gets
// is also written there as one "[error]" line, so a run without a log file is not silent:
// the first five rejected rows of an item (the count of all follows at the item's end, from
// the executor), every failure of an item's run, the error limit's stop, the executor's own
// errors. The bad-row notice stays in the run log only.
//
// A run log that takes no more lines (a full disk) is said there at once, "[error] Cannot write
// log file "/l/run.log": No space left on device; the run log's lines go on here.", and the
// lines it would have held follow there as "[info]" lines: the run's end (its counts) is never
// lost.
#include "engine/convert/UConvertOutputer.h"
#include "foundation/ULog.h"

#include <cstdio>
#include <memory>

class TConsoleProgressMonitor;
class TProgressMonitor;

class TLogConvertOutputer : public TConvertOutputer {
    MORVANE_OBJECT(TLogConvertOutputer)
public:
    TLogConvertOutputer();
    ~TLogConvertOutputer() override;

    // Not owned; null shows no progress.
    void SetProgressMonitor(TProgressMonitor* monitor) { Monitor = monitor; }
    // Where error lines go besides the run log (not owned); null: nowhere.
    void SetErrorStream(FILE* stream) { m_errorStream = stream; }

    using TOutputer::OutputError;
    void OutputError(const QStringList& lines, const QString& consoleLine = QString()) override;
    // Rejected rows of an item shown on the error stream; the rest are counted only.
    static constexpr int ShownRowErrors = 5;

    void OnError() override;
    void OnStop() override;
    void OnStart() override;
    void OnEnd() override;
    void OnProgress() override;

    // "<n> records    Elapsed: hh:mm:ss" [".  <e> rows can not convert."]
    static QString SummaryText(const TConvertStatus& status);

protected:
    void LogFailed(const QString& text) override;
    void LineNotLogged(const QString& text) override;

private:
    void ErrorLine(const QString& line, TLogLevel level = llError);
    std::unique_ptr<TConsoleProgressMonitor> m_console;
    FILE* m_errorStream = nullptr;
    int m_rowErrorsShown = 0;
    bool m_inError = false;  // Output of OutputError, whose line goes to the error stream anyway
    TProgressMonitor* Monitor = nullptr;
};
