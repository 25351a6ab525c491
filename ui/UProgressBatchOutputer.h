#pragma once
// The batch progress of a run over several workbooks on the folder convert page: a progress
// display (a TGUIProgressMonitor it owns) counting the items in the unit word of the source
// ("files"), beside the item progress of TProgressConvertOutputer.
//
// | executor call     | what the page shows                                                |
// |-------------------|--------------------------------------------------------------------|
// | Clear             | the display reset, its clock started, the counters 0               |
// | SetItemCount(n)   | the bar's total n                                                  |
// | SelectItem(name)  | a new item: its destination and record count forgotten             |
// | SetStatus(word)   | an item that did not fail ("Success", "Partly") counts one more     |
// | SetRecordCount,   | once the item and its destination are known: the bar at the items |
// | SetDestName       | that did not fail, "<k> files / <n> files    Elapsed: ..."         |
// | Finish(total)     | "    Total Records: <total>" after the message                      |
// | Message(text)     | the notify label                                                    |
//
// A failed item does not move the bar. The controls belong to the page; the outputer only
// points at them and touches nothing once they are gone.
#include "engine/convert/UBatchOutputer.h"
#include "ui/UGUIProgressMonitor.h"

class QLabel;
class QProgressBar;

class TProgressBatchOutputer : public TBatchOutputer {
    MORVANE_OBJECT(TProgressBatchOutputer)
public:
    TProgressBatchOutputer() = default;

    void SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent, const QString& unitWord);

    void SelectItem(const QString& itemName) override;
    void SetStatus(const QString& statusWord) override;
    void SetRecordCount(int count) override;
    void SetDestName(const QString& text) override;
    void Clear() override;
    void SetItemCount(int count) override;
    void Finish(qint64 totalRecords) override;
    void Message(const QString& text) override;

    TGUIProgressMonitor& Monitor() { return m_monitor; }
    int NotFailed() const { return m_notFailed; }

private:
    void Update();

    TGUIProgressMonitor m_monitor;
    QString m_itemName;
    QString m_destName;
    int m_recordCount = 0;
    int m_notFailed = 0;
    int m_itemCount = 0;
};
