#pragma once
// The query of a database source; it may span lines.
#include "engine/options/UDataConvertModel.h"

class TSourceQueryOptions : public TDataConvertModel {
    MORVANE_OBJECT(TSourceQueryOptions)
public:
    // "Sql", every line break written as "{<br>}".
    void SaveToFile(const QString& fileName, const QString& section) override;
    // "Sql", "{<br>}" turned back into CR LF.
    void LoadFromFile(const QString& fileName, const QString& section) override;
    // The trimmed query texts.
    bool SameAs(TDataConvertModel* other) override;

    QString Sql;
};
