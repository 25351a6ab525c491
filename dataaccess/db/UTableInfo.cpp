/*
 * Looks up a flag by name and reads its text, treating unreadable text as false.
 */
#include "dataaccess/db/UTableInfo.h"

#include "foundation/UBooleanText.h"

bool TTableInfo::FlagOf(const TStringList& list, const QString& name)
{
    return FlagValue(list.Value(name));
}

bool TTableInfo::FlagValue(const QString& value)
{
    bool b = false;
    return ReadBooleanText(value, TBooleanTextRule::CatalogueFlag, b) && b;
}
