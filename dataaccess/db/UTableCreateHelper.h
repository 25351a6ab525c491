#pragma once
// A proposed table: its name and either the source field names (every column then gets the
// default type) or column types mapped from the source's field types.
#include "dataaccess/db/UFieldTypeNameMap.h"
#include "platform/Object.h"
#include "platform/StringList.h"

class TTableCreateHelper : public TObject {
    MORVANE_OBJECT(TTableCreateHelper)
public:
    TTableCreateHelper() = default;

    QString TableName;
    TStringList FieldTypes;  // name=column type
    TStringList FieldNames;
    TFieldTypeNameMap FieldTypeMap;

    // fields: name=field-type-name lines ("amount=ftFloat"); FieldTypes gets one
    // name=column-type line per field, in order, for the destination's kind.
    void MapFieldTypes(const TStringList& fields, const QString& destDBName);
};
