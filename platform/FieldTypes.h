#pragma once
// The field-type vocabulary shared by readers, writers, the dictionary and the type maps:
// the data-access platform's classification of a column or parameter value. The order and
// the names ("ftString" ...) are the ones stored files and logs use.
#include <QString>

enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
    ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection,
    ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};

// "ftString" for ftString; "ftUnknown" for a value outside the enumeration.
QString FieldTypeName(TFieldType type);
// The type of a name such as "ftString" (exact); false when there is none.
bool FieldTypeFromName(const QString& name, TFieldType& type);

// PostgreSQL type OIDs of the built-in types the program distinguishes.
namespace pgoid {
constexpr unsigned Bool = 16, Bytea = 17, Char = 18, Name = 19, Int8 = 20, Int2 = 21, Int4 = 23,
                   Text = 25, Oid = 26, Json = 114, Xml = 142, Float4 = 700, Float8 = 701,
                   Money = 790, Bpchar = 1042, Varchar = 1043, Date = 1082, Time = 1083,
                   Timestamp = 1114, TimestampTz = 1184, Interval = 1186, TimeTz = 1266,
                   Numeric = 1700, Uuid = 2950, Jsonb = 3802;
}

// The one table from a PostgreSQL result column type to the field type. NUMERIC is a float
// field (its text keeps every digit); anything not listed reads as a string.
TFieldType FieldTypeOfPgOid(unsigned oid);
