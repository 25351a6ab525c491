#pragma once
// The batch progress of a run over several workbooks on the folder convert page: a progress
// display (a TGUIProgressMonitor it owns) counting the items in the unit word of the source
// ("files"), beside the item progress of TProgressConvertOutputer.
//
// | executor call     | what the page shows                                                |
// |-------------------|--------------------------------------------------------------------|
// | Clear             | the display reset, its clock started, the counters 0               |
// | SetItemCount(n)   | the bar's total n                                                  |
// | SetStatus(word)   | the item is done, whatever its end: the bar one further, and       |
// |                   | "<k> of <n> files: <s> succeeded, <f> failed (partly)    Elapsed:   |
// |                   | hh:mm:ss    Remaining: hh:mm:ss" ("Success" counts as succeeded,   |
// |                   | "Partly" and "Failed" as failed (partly), as the run's output      |
// |                   | counts them)                                                       |
// | SelectItem,       | nothing: the page shows each item's own progress above             |
// | SetRecordCount,   |                                                                    |
// | SetDestName       |                                                                    |
// | Finish(total)     | the counts as above with the whole time and "    Total Records:    |
// |                   | <total>" in place of the remaining time (nothing remains: also     |
// |                   | after a stop, when items were not started)                        |
// | Message(text)     | the notify label                                                    |
//
// The controls belong to the page; the outputer only points at them and touches nothing once
// they are gone.
#include "engine/convert/UBatchOutputer.h"
#include "ui/UGUIProgressMonitor.h"

class QLabel;
class QProgressBar;

class TProgressBatchOutputer : public TBatchOutputer {
    MORVANE_OBJECT(TProgressBatchOutputer)
public:
    TProgressBatchOutputer() = default;

    void SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent, const QString& unitWord);

    void SelectItem(const QString&) override {}
    void SetStatus(const QString& statusWord) override;
    void SetRecordCount(int) override {}
    void SetDestName(const QString&) override {}
    void Clear() override;
    void SetItemCount(int count) override;
    void Finish(qint64 totalRecords) override;
    void Message(const QString& text) override;

    TGUIProgressMonitor& Monitor() { return m_monitor; }
    int Done() const { return m_succeeded + m_failed; }
    int Succeeded() const { return m_succeeded; }

private:
    // "<k> of <n> files: <s> succeeded, <f> failed (partly)".
    QString CountsText() const;

    TGUIProgressMonitor m_monitor;
    int m_succeeded = 0;
    int m_failed = 0;
    int m_itemCount = 0;
};
