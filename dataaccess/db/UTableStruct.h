#pragma once
// The structure of a source or destination table as the conversion engine sees it: the fields
// written or read, in order, their platform field types and database type names, the date
// format and NULL text of each field, and for a destination the schema, table, write mode and
// key field. It also detects date formats and date fields from sample rows of a source, with
// the date-format parser of its database kind.
#include "foundation/UDateFormatMatcher.h"
#include "foundation/UDateFormatParser.h"
#include "platform/FieldTypes.h"
#include "platform/Object.h"
#include "platform/StringList.h"

#include <QHash>
#include <QString>

#include <memory>

class TTableStruct : public TObject, public IDateFieldSource {
    MORVANE_OBJECT(TTableStruct)
public:
    TTableStruct();
    ~TTableStruct() override;

    static QString autoDetectLower() { return QStringLiteral("auto detect"); }

    // Database kind ("Postgres" for a destination; empty for a workbook source).
    QString DBName;
    // name=value lists: field -> date format, field -> NULL text, field -> database type name.
    TStringList DateFormats;
    TStringList NullTexts;
    TStringList FieldDBTypes;
    // Every column of the table in the database's order.
    TStringList AllFieldNames;
    // Field -> platform field type (names compared exactly).
    QHash<QString, TFieldType> FieldTypes;
    // The fields written (destination) or read (source); position i is the reader's column i.
    TStringList FieldNames;
    QString Schema;
    QString TableName;
    // "Append", "Replace" or "Update", compared in lower case by its users; empty until Reset.
    QString WriteMode;
    QString KeyField;

    // Empties everything but the database kind and the parser; the write mode becomes "Replace".
    void Reset();
    // A different kind (exact comparison) replaces the parser by the kind's one (a plain parser
    // for the empty kind); the same kind again changes nothing.
    void SetDBName(const QString& kind);
    void SetFieldNames(const QStringList& list) { FieldNames = list; }
    // One "name=ftType" line per entry of FieldNames. A field without a type raises.
    TStringList GetFieldTypeNames() const;
    // The field's type; a field without a type raises "Field type not found: <name>".
    TFieldType GetFieldType(const QString& name) const;
    // The field's type, or ftUnknown when it has none.
    TFieldType FieldTypeOrUnknown(const QString& name) const { return FieldTypes.value(name, ftUnknown); }
    // True when some entry of DateFormats is "auto detect" (any case).
    bool HasAutoDetectDateFormat() const;

    // Replaces every "auto detect" date format of a field in FieldNames by the format detected
    // over the sample rows (the field's null text counts as an empty value there: a layout
    // every other sample fits, else "detect per record"). A field whose position lies beyond
    // the sample's cells raises
    // "TTableStruct.Read, FieldName: ..."; an entry for a field outside FieldNames is skipped.
    void DetectDateFormats(const TSampleRows& rows);
    // Types and date formats anew from the sample rows: exactly the fields whose samples show
    // a date layout other than Excel serial numbers become ftDateTime with that format.
    void DetectDateFields(const TSampleRows& rows);

    // IDateFieldSource
    bool IsDateField(const QString& fieldName) const override;
    TDateFormatParser& GetDateFormatParser() const override { return *DateFormatParser; }

    // The parser of the database kind; owned.
    std::unique_ptr<TDateFormatParser> DateFormatParser;

private:
    [[noreturn]] void raiseColumnBeyondSample(const QString& name, int index, int count) const;
};
