#pragma once
// A table's structure as the dictionary reads it and the table creator writes it: column
// names in table order and name=value lists of types, flags ("-1" true, "0" false),
// defaults, and of indexes (index=columns joined by ",", index=UNIQUE/NON_UNIQUE).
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

    // A flag line read as a boolean: "-1"/"1"/"true" are true, anything else (a missing
    // line too) false.
    static bool FlagOf(const TStringList& list, const QString& name);
    static QString FlagText(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }
};
