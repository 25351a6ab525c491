#pragma once
// Runs a conversion session: for every item the session's convert item is configured and
// the converter runs it; the result of each item and, for several items, a summary go to the
// run log. The counts of the last run are kept for the caller (the command line's exit
// status).
#include "engine/convert/USessionExecutor.h"

#include <QStringList>

#include <functional>
#include <memory>

class TBatchOutputer;
class TConvertOutputer;
class TConvertSession;
class TGridDataConverter;

// What a run did.
struct TConvertRunResult {
    int Items = 0;      // items of the session
    int Started = 0;    // items begun
    int Succeeded = 0;  // converted without any error
    int Partly = 0;     // converted with row errors, stopped, or with a failed final step
    int Failed = 0;     // could not be configured or converted at all
    qint64 RowsRead = 0;      // rows passed through the loop
    qint64 RowsWritten = 0;   // rows converted
    qint64 RowsRejected = 0;  // rows counted as errors
    bool RunFailed = false;   // the run failed outside the items
    bool Stopped = false;
    // True when every item of the session was converted without error.
    bool AllSucceeded() const { return !RunFailed && !Stopped && Succeeded == Items; }
};

class TConvertSessionExecutor : public TSessionExecutor {
    MORVANE_OBJECT(TConvertSessionExecutor)
public:
    TConvertSessionExecutor();
    ~TConvertSessionExecutor() override;

    void SetSession(TTaskSession* session) override;
    bool Execute() override;
    void Stop() override;
    virtual void ExecuteItems();

    void SetBatchOutputer(TBatchOutputer* outputer) { BatchOutputer = outputer; }
    // Window runs first write the whole session into "recent.<ext>" in the product's folder.
    void SetWindowMode(bool value) { WindowMode = value; }
    // Lets the window's pending events run during the loop (nothing on the command line).
    void SetProcessMessages(std::function<void()> pump);

    TGridDataConverter* Converter() const { return m_converter.get(); }
    const TConvertRunResult& Result() const { return m_result; }
    // The folder that receives the recent-session file ("<appdata>/Morvane/").
    static QString RecentSessionFolder();

protected:
    void Output(const QString& text);
    void DumpRecentSession();
    void ReportItemFailure(const QString& message, const QString& step);
    void BatchItemResult(const QString& word);

private:
    std::unique_ptr<TGridDataConverter> m_converter;
    TConvertSession* m_session = nullptr;  // not owned
    TConvertOutputer* m_convertOutputer = nullptr;
    TBatchOutputer* BatchOutputer = nullptr;
    bool WindowMode = false;
    int m_itemCount = 0;
    qint64 m_totalRecords = 0;
    TConvertRunResult m_result;
};

// Makes the executor known to the session object factory and the option models of the Excel
// source, the table destination and the folder choice known by their qualified names;
// called once at start-up.
void RegisterConvertRunClasses();
