#pragma once
// The row reader the conversion engine drives: rows numbered from 1, each cell as its
// displayed text and, where the source knows it, the value the cell holds (TCellValue): a
// workbook's number, date/time or boolean. Readers that know no values give Kind Text, and
// the text is the whole value.
//
// The value costs no rendering; a writer that takes it needs no text, and the engine then
// asks for none (SetValuesWithoutText tells the reader ahead, so that it can skip rendering).
#include "foundation/UCellValue.h"
#include "platform/Exceptions.h"
#include "platform/Object.h"

#include <QString>

#include <vector>

// Raised by SettleInput when the rows handed over before the whole input was read turned out
// to differ from what a whole read gives (a sheet that claimed another size than it has): the
// run has to start again from the whole read, and nothing it did may stay.
MORVANE_EXCEPTION(ESourceReadAgain, Exception)
// Raised by SettleInput for an input that cannot be read: the text a plain open raises. The
// run fails as it would have failed before its first row.
MORVANE_EXCEPTION(ESourceUnreadable, Exception)

class TDataReader : public TObject {
    MORVANE_OBJECT(TDataReader)
public:
    TDataReader() = default;

    virtual int GetIndex() { return Index; }
    // " Row " + the current row number; appended to the engine's row error messages.
    virtual QString GetPositionText() { return QStringLiteral(" Row ") + QString::number(GetIndex()); }
    virtual bool GetHeader() { return Header; }
    // For the debug log, a line each (a file name's line breaks stay inside its line).
    virtual QStringList GetDescription()
    {
        return {QStringLiteral("DataReader class ") + className(), QStringLiteral(" Desc: ") + GetSourceDesc()};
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
    // What the cell of `column` in the current row holds, without rendering its text.
    virtual void GetCellValue(int column, TCellValue& out) { out.SetText(); }
    // The displayed text of a value this reader gave (any kind but Text), as GetValue gave it
    // for its cell: the text of a row that is no longer current, while the reader stays open.
    virtual QString ValueText(const TCellValue& value) { return QString(); }
    // Per column, the kinds of cells whose text the engine will not ask for on its way through
    // the rows (the writer takes their values); a reader may skip rendering those texts ahead.
    // GetValue still gives every text when asked. Empty: every text may be asked for.
    virtual void SetValuesWithoutText(const std::vector<TCellKinds>& kinds) {}
    // A reader may hand over rows while its input is still being read, taking the size and
    // header of the source from what the source claims up front. InputUnsettled is true while
    // that is so: the rows given so far are final only once SettleInput has returned. The
    // engine settles before anything of the run becomes visible (a row failure, the end of the
    // run, a failure of the item), and right after the writer opened when the writer cannot
    // undo its whole run.
    virtual bool InputUnsettled() { return false; }
    // Waits until the whole input is read. Raises what a plain open raises for an input that
    // cannot be read (as ESourceUnreadable), or ESourceReadAgain when the rows handed over were not those of the
    // whole read. Afterwards the reader is a plain one over the whole input.
    virtual void SettleInput() {}
    // Gives up reading the rest of an input that is not settled (a run that stopped early): a
    // later open reads it afresh.
    virtual void DropUnsettledInput() {}
    // From here until the next Open the engine looks at rows first .. last (last -1: to the
    // end) only, once each and in order: a row it has left is not looked at again, so a reader
    // may give back what it holds of every row before the current one and outside the range.
    virtual void ReadRowsOnce(int first, int last) {}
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
