#pragma once
// The schema of a database source and whether its views are listed with its tables.
#include "engine/options/UDataConvertModel.h"

class TDBDictionary;

class TSourceSchemaOptions : public TDataConvertModel {
    MORVANE_OBJECT(TSourceSchemaOptions)
public:
    // The schema starts as the dictionary's default schema (empty without a dictionary).
    explicit TSourceSchemaOptions(TDBDictionary* dictionary = nullptr);

    // "SourceSchema", "ShowViews" ("1" / "0").
    void SaveToFile(const QString& fileName, const QString& section) override;
    // "SourceSchema" (older key "Schema"), "ShowViews" (default False).
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;

    QString SourceSchema;
    bool ShowViews = false;
};
