#pragma once
// The row reader the conversion engine drives: rows numbered from 1, each cell as text.
#include "platform/Object.h"

#include <QString>

class TDataReader : public TObject {
    MORVANE_OBJECT(TDataReader)
public:
    TDataReader() = default;

    virtual int GetIndex() { return Index; }
    // " Row " + the current row number; appended to the engine's row error messages.
    virtual QString GetPositionText() { return QStringLiteral(" Row ") + QString::number(GetIndex()); }
    virtual bool GetHeader() { return Header; }
    virtual QString GetDescription()
    {
        return QStringLiteral("DataReader class ") + className() + QStringLiteral("\r\n Desc: ") + GetSourceDesc();
    }
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void OpenDefault() { Open(); }
    // Opens for a preview of the first `count` rows; the base opens everything.
    virtual void OpenFirst(int count) { Open(); }
    virtual void GotoIndex(int index) = 0;
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual QString GetColumnName(int column) = 0;
    virtual QString GetValue(int column) = 0;
    // The text handed to the writer.
    virtual QString FilteredValue(int column) { return GetValue(column); }
    // Rows of the source; -1 when it cannot be known.
    virtual int GetTotalRows() = 0;
    virtual int GetColumnCount() = 0;
    virtual QString GetSourceDesc() = 0;
    virtual QString GetBadFileName() = 0;

    void SetHeader(bool value) { Header = value; }

protected:
    bool Header = false;
    int Index = 0;
};
