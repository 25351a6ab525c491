/*
 * Keeps three mappings for field types: enum value to name, name to enum value, and PostgreSQL
 * type OID to enum value. The two name functions read one constant table indexed by the enum's
 * number, so they stay inverses of each other for the listed types. The OID mapping is a separate
 * switch that does not use the table.
 */
#include "platform/FieldTypes.h"

#include <array>

namespace {
// The position is the enum value: ftString is 1, so kNames[1] must be "ftString". A new type needs
// its name at the same position here; a missing name would leave a null pointer at the end.
constexpr std::array<const char*, ftSingle + 1> kNames = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
    "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
    "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle",
    "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString", "ftLargeint", "ftADT", "ftArray",
    "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant", "ftInterface",
    "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftFixedWideChar", "ftWideMemo",
    "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint", "ftByte", "ftExtended",
    "ftConnection", "ftParams", "ftStream", "ftTimeStampOffset", "ftObject", "ftSingle"};
}

QString FieldTypeName(TFieldType type)
{
    // The range check comes before the indexing, since a number cast from stored data can lie
    // outside the table.
    if (type < 0 || type > ftSingle)
        return QStringLiteral("ftUnknown");
    return QString::fromLatin1(kNames[type]);
}

bool FieldTypeFromName(const QString& name, TFieldType& type)
{
    // On a miss the caller's type is left untouched.
    for (int i = 0; i <= ftSingle; ++i) {
        if (name == QLatin1String(kNames[i])) {
            type = TFieldType(i);
            return true;
        }
    }
    return false;
}

TFieldType FieldTypeOfPgOid(unsigned oid)
{
    // Interval (1186) and Oid (26) have constants but no case, so both come out as ftString.
    switch (oid) {
    case pgoid::Bool: return ftBoolean;
    case pgoid::Int2: return ftSmallint;
    case pgoid::Int4: return ftInteger;
    case pgoid::Int8: return ftLargeint;
    case pgoid::Float4:
    case pgoid::Float8:
    case pgoid::Numeric: return ftFloat;
    case pgoid::Money: return ftCurrency;
    case pgoid::Date: return ftDate;
    case pgoid::Time:
    case pgoid::TimeTz: return ftTime;
    case pgoid::Timestamp:
    case pgoid::TimestampTz: return ftDateTime;
    case pgoid::Text:
    case pgoid::Json:
    case pgoid::Jsonb:
    case pgoid::Xml: return ftMemo;
    case pgoid::Varchar:
    case pgoid::Bpchar:
    case pgoid::Char:
    case pgoid::Name: return ftString;
    case pgoid::Bytea: return ftBlob;
    case pgoid::Uuid: return ftGuid;
    default: return ftString;
    }
}
