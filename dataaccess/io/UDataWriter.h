#pragma once
// The row writer the conversion engine drives. Per row: BeginRecord, SetValue(0..n-1), Write;
// when a SetValue raises, the rest of the row and its Write are skipped, so every row starts
// afresh.
#include "platform/Object.h"

#include <QList>
#include <QString>
#include <QStringList>

class TTableStruct;

// Sample rows of a source: one string list per row, one entry per cell, in column order.
using TSampleRows = QList<QStringList>;

class TDataWriter : public TObject {
    MORVANE_OBJECT(TDataWriter)
public:
    TDataWriter() = default;

    virtual QStringList* GetFieldNames() = 0;
    virtual void BeforeWork() {}
    virtual void AfterWork() {}
    virtual void BeginRecord() {}
    virtual void SetValue(int index, const QString& value) {}
    virtual void Write() {}
    virtual QString GetDesc() { return QString(); }
    virtual bool NeedInitBySourceTableStruct() { return true; }
    virtual void InitBySourceTableStruct(TTableStruct* structure) {}
    virtual bool NeedReadSourceSample() { return false; }
    virtual void ReadSourceSample(const TSampleRows& rows) {}

    QString GetDescription() { return QStringLiteral("DataWriter class ") + className() + QStringLiteral("\r\n Desc: ") + GetDesc(); }
    int GetColumnCount() { return int(GetFieldNames()->size()); }
};
