#pragma once
// Shows a window of the inner reader's rows: inner row `First` is row 1, at most `Count` rows.
// Position texts are the inner reader's (a workbook's sheet and sheet row): the window's own
// row number is not what the user finds in the source.
#include "dataaccess/io/UFilterDataReader.h"

class TPartRowDataReader : public TFilterDataReader {
    MORVANE_OBJECT(TPartRowDataReader)
public:
    TPartRowDataReader(TDataReader* inner, int first, int count) : TFilterDataReader(inner), First(first), Count(count) {}

    int GetIndex() override { return DataReader->GetIndex() - First + 1; }
    void GotoIndex(int index) override { DataReader->GotoIndex(index + First - 1); }
    // Over a source without a total (-1) the window has no total either, and HasNext ends
    // the window after Count rows itself.
    int GetTotalRows() override
    {
        const int inner = DataReader->GetTotalRows();
        if (inner < 0)
            return -1;
        return qMin(inner + 1 - First, Count);
    }
    bool HasNext() override { return DataReader->HasNext() && GetIndex() <= Count; }
    void ReadRowsOnce(int first, int last) override
    {
        last = last < 0 ? Count : qMin(last, Count);
        DataReader->ReadRowsOnce(first + First - 1, last + First - 1);
    }

    int First;
    int Count;
};
