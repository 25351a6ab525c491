#pragma once
// Shows one result per item of a multi-item run (status word, record count, destination).
#include "platform/Object.h"

#include <QString>

class TBatchOutputer : public TObject {
    MORVANE_OBJECT(TBatchOutputer)
public:
    TBatchOutputer() = default;

    virtual void SelectItem(const QString& itemName) = 0;
    virtual void SetStatus(const QString& statusWord) = 0;
    virtual void SetRecordCount(int count) = 0;
    virtual void SetDestName(const QString& text) = 0;
    virtual void Clear() = 0;
    virtual void SetItemCount(int count) = 0;
    virtual void Finish(qint64 totalRecords) = 0;
    virtual void Message(const QString& text) = 0;
};
