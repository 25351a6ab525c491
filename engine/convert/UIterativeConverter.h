#pragma once
// The row loop of one conversion item: Init, StartConvert, the loop (HasNext, stop tests,
// ConvertOneRecord, progress, Next), EndConvert, and Finalize always. One converter serves
// every item of a session in turn; its status is reused from item to item.
#include "engine/convert/UConvertStatus.h"
#include "platform/Object.h"

#include <QString>

#include <functional>
#include <memory>

class TConvertItem;

class TIterativeConverter : public TObject {
    MORVANE_OBJECT(TIterativeConverter)
public:
    TIterativeConverter();
    ~TIterativeConverter() override;

    // Runs one item; true when it ran to its end. An exception leaves after Finalize. A source
    // that raises ESourceReadAgain gets the item run once more from the start.
    bool Execute();
    void Stop() { Stopped = true; }
    bool IsStopped() const { return Stopped; }
    // The words that open what a stop ended ("The run was stopped. <what it cancelled>").
    static QString StoppedText() { return QStringLiteral("The run was stopped."); }

    TConvertStatus* Status() const { return m_status.get(); }
    const QString& StepName() const { return m_stepName; }
    int RowsDone() const { return m_rowsDone; }
    void SetItem(TConvertItem* item) { Item = item; }
    TConvertItem* GetItem() const { return Item; }

    // Lets the caller's pending events run after each row (the window's message loop; nothing
    // on the command line). Called at most every ProcessMessagesIntervalMs milliseconds.
    std::function<void()> ProcessMessages;
    double ProcessMessagesIntervalMs = 50;

    bool Stopped = false;
    int ErrorsToAllow = 0;  // 0 or less: no limit
    int LoggedErrors = 0;

protected:
    virtual void Init() {}
    virtual void StartConvert();
    virtual void EndConvert();
    virtual void Finalize() {}
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual void ConvertOneRecord() = 0;
    virtual void CalcTotalRows() = 0;
    virtual int CurrentRowNumber() = 0;
    // Called when the loop has ended, before EndConvert (also after a stop).
    virtual void AfterLoop() {}
    // When the item fails, before Finalize; may raise the failure that is reported instead.
    virtual void BeforeFailure() {}

    void ConvertLoop();
    bool StopCondition();
    bool ErrorLimitPassed() const { return ErrorsToAllow > 0 && m_status->ErrorCount > ErrorsToAllow; }
    // The run stops for its error limit: StopText, its log line and the status told.
    void StopAtErrorLimit();
    // The rows the loop went through, when rows it passed on turned out not to count (the run
    // ended at an earlier row).
    void SetRowsDone(int rows) { m_rowsDone = rows; }
    void DoAfterConvertOneRecord();
    // ErrorLines := the lines that say where (the first names the row's place) + the message's
    // lines (an exception's lines()); OnError; the first line and the message as one line at
    // error level while fewer than five were logged for this item.
    void RecordError(const QStringList& where, const QStringList& message);
    // ErrorLines := "On record index " + row + ", " + the message's lines; OnError; its lines
    // logged at error level.
    void RecordException(const QStringList& message, TConvertErrorKind kind = TConvertErrorKind::Run);

    TConvertItem* Item = nullptr;  // not owned

private:
    std::unique_ptr<TConvertStatus> m_status;
    QString m_stepName;
    int m_rowsDone = 0;
    double m_lastPump = -1e18;
};
