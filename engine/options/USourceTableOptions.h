#pragma once
// The table of a database source, with a copy of the schema and the show-views flag that the
// table source hands it after loading.
#include "engine/options/UDataConvertModel.h"

class TSourceTableOptions : public TDataConvertModel {
    MORVANE_OBJECT(TSourceTableOptions)
public:
    // "SourceTable".
    void SaveToFile(const QString& fileName, const QString& section) override;
    // "SourceTable" (older key "Table").
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;

    QString SourceTable;
    QString Schema;
    bool ShowViews = false;
};
