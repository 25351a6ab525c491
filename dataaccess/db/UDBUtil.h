#pragma once
// Database kinds and their names: the provider names of the data-access layer, the short
// identifiers, the per-kind class names, the classes of field types, statement parameter
// names of columns, and the caption of a connection.
#include "platform/FieldTypes.h"

#include <QString>

class TUniConnection;
class TUniField;

// "MsSql" -> "SQL Server", "Mysql" -> "MySQL", "Postgres" -> "PostgreSQL", "Sqlite" -> "SQLite";
// anything else unchanged (exact comparison).
QString GetProviderNameOfKind(const QString& kind);
// "My" -> "Mysql", "Ora" -> "Oracle", "PG" -> "Postgres", "Sql" -> "MsSql", "Mdb" -> "Access".
QString GetKindOfShortName(const QString& identifier);
// The kind of a provider name or kind text, by substring of its lower-case form:
// "postgres" -> "Postgres", "sql server" -> "MsSql", "mysql" -> "Mysql", "sqlite" -> "Sqlite".
QString GetDBKind(const QString& name);
// "U" + k + role + ".T" + k + role with k = GetDBKind(kind).
QString GetDBClassName(const QString& kind, const QString& role);

bool IsBinaryLobFieldType(TFieldType type);
bool IsTextLobFieldType(TFieldType type);
bool IsLobFieldType(TFieldType type);
bool IsDateTimeFieldType(TFieldType type);

// Numeric field types: one table (UDBUtil.cpp), asked by each use through its own question.
// Every type that holds a number: a grid aligns its values right, and a SQL literal or a
// text file writes them bare, without quotes.
bool IsNumericFieldType(TFieldType type);
// How a value is bound for a field of the type: as a whole number (a cell's value rounded, a
// text's every digit, a text with a fraction refused; its range checked) or as a real number;
// None for a type that holds no number.
enum class TNumberBinding : quint8 { None, Whole, Real };
TNumberBinding NumberBindingOf(TFieldType type);
// The range of a whole-number type's values, checked before they are bound; false for other
// types and for 64 bits (checked where the value is made).
bool WholeNumberRange(TFieldType type, qint64& low, qint64& high);

// True when the type text contains "varchar", "(" and ")".
bool IsVarcharWithLength(const QString& typeText);

// The value of a result field as text by its type: dates "yyyy-mm-dd", times "hh:nn:ss",
// date-times "yyyy-mm-dd hh:nn:ss"; anything else the field's own text.
QString FieldValueToText(const TUniField& field);

// The statement parameter name of a column: "p_" + the name with blanks and the characters
// . - : * ` " \ @ ? % & ~ | ( ) [ ] < > turned into "_", line breaks removed, cut at the
// first "/", at most 30 characters; any other character that is not a letter, digit or "_"
// also becomes "_", so the name can always be read back from the statement.
QString GetParamName(const QString& columnName);

// "user@server:port:database", leaving out empty parts (port when 0), without a trailing ":".
QString GetConnectionCaption(const TUniConnection& connection);
