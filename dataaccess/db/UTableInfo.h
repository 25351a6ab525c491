#pragma once
// A table's structure as the dictionary reads it and the table creator writes it: column
// names in table order and name=value lists of types, flags ("-1" true, "0" false; a missing
// line is false), defaults (SQL expressions), and of indexes (index=columns joined by ",",
// index=UNIQUE/NON_UNIQUE). PrimaryKeys lists the key columns in key order. What makes the
// statements of a table read from the catalogue exact: the key constraint's own name, each
// index's definition as the database wrote it (after the table's name: "USING btree (a DESC)"),
// and the table's other constraints (name=definition: "CHECK (a > 0)", "UNIQUE (b)").
// Names are looked up without regard to case; TTableDesign holds columns as records.
#include "platform/Object.h"
#include "platform/StringList.h"

class TTableInfo : public TObject {
    MORVANE_OBJECT(TTableInfo)
public:
    TTableInfo() = default;

    QString Schema;
    QString TableName;
    TStringList FieldNames;
    TStringList FieldTypes;
    TStringList NotNulls;
    TStringList PrimaryKeys;
    TStringList AutoIncrements;
    TStringList DefaultValues;
    TStringList IndexColumns;
    TStringList IndexKinds;
    QString PrimaryKeyName;       // '' = the creator names the key
    TStringList IndexDefinitions;  // index=definition
    TStringList Constraints;       // name=definition

    // A flag line read as a catalogue's flag (TBooleanTextRule::CatalogueFlag: "true", or a
    // whole number but 0); anything else, a missing line too, is false.
    static bool FlagOf(const TStringList& list, const QString& name);
    static bool FlagValue(const QString& value);
    static QString FlagText(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }
};
