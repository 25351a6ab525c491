#pragma once
// Which rows of the source a run loads: all, or (LoadRowsType "part" in any case) LoadRows
// rows after the first SkipRows data rows. A session file's LoadRowsType must be "Part",
// "All" (any case) or empty (all rows); a part needs LoadRows from 1 and SkipRows from 0 (empty:
// 0), up to 2147483647. A session file with other values is refused when it is loaded (naming
// the file, section, key and text), a model set otherwise when the run checks it, before
// anything is written. Without a part the counts are not checked.
#include "engine/options/UDataConvertModel.h"

class TConvertRowsSelectOptions : public TDataConvertModel {
    MORVANE_OBJECT(TConvertRowsSelectOptions)
public:
    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;

    // True when LoadRowsType, lower-cased, is "part".
    bool LimitsRows() const { return LoadRowsType.toLower() == QLatin1String("part"); }
    // Empty when the selection can run, else why not.
    QString SelectionProblem() const;

    QString LoadRowsType;  // "All" or "Part" as the rows page writes it
    int LoadRows = 0;
    int SkipRows = 0;
};
