#pragma once
// After a read that succeeded: the displayed text of the first 50 x 50 cells of every sheet,
// so that the formatting of whatever the reader stored runs too.
#include "spreadsheet/model/UXLSDocument.h"

inline void ShowCells(TXLSDocument& doc)
{
    for (int s = 0; s < doc.GetCount(); ++s) {
        TXLSWorksheet* ws = doc.GetItems(s);
        for (int r = 0; r <= ws->GetLastRow() && r < 50; ++r)
            for (int c = 0; c <= ws->GetLastCol() && c < 50; ++c)
                (void)ws->GetAsFmtString(c, r);
    }
}
