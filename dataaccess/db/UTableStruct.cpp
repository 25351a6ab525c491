/*
 * Holds what is known of a destination table for writing to it: its fields, their types, date
 * formats and null texts. SetDBName picks the date parser for a database kind, and the two
 * detection methods use that parser on sample rows, so the kind should be set before them.
 * DetectDateFormats fills in formats marked for detection, while DetectDateFields builds the types
 * and formats of date fields afresh. Both take a field's position in FieldNames as its column in
 * the samples.
 */
#include "dataaccess/db/UTableStruct.h"

#include "dataaccess/db/UDBConvertObjectFactory.h"
#include "dataaccess/db/UDBUtil.h"
#include "platform/Exceptions.h"

TTableStruct::TTableStruct() : DateFormatParser(std::make_unique<TDateFormatParser>())
{
}

TTableStruct::~TTableStruct() = default;

// Clears the table's own data but keeps DBName and the date parser, so a reset struct still
// detects dates for the same database kind.
void TTableStruct::Reset()
{
    Schema.clear();
    TableName.clear();
    KeyField.clear();
    WriteMode = QStringLiteral("Replace");
    AllFieldNames.clear();
    FieldDBTypes.clear();
    FieldTypes.clear();
    DateFormats.clear();
    NullTexts.clear();
    FieldNames.clear();
}

void TTableStruct::SetDBName(const QString& kind)
{
    // The same kind again keeps the parser already in place. Otherwise it is replaced, with the
    // general one when the kind is empty.
    if (kind == DBName)
        return;
    DBName = kind;
    if (kind.isEmpty())
        DateFormatParser = std::make_unique<TDateFormatParser>();
    else
        DateFormatParser = TDBConvertObjectFactory::NewDateFormatParser(kind);
}

TFieldType TTableStruct::GetFieldType(const QString& name) const
{
    auto it = FieldTypes.constFind(name);
    // A missing type is raised rather than guessed, so GetFieldTypeNames and IsDateField also
    // raise for a field that has none.
    if (it == FieldTypes.constEnd())
        throw EConvertError(QStringLiteral("Field type not found: ") + name);
    return it.value();
}

TStringList TTableStruct::GetFieldTypeNames() const
{
    TStringList out;
    for (const QString& name : FieldNames)
        out << name + u'=' + FieldTypeName(GetFieldType(name));
    return out;
}

bool TTableStruct::IsDateField(const QString& fieldName) const
{
    return IsDateTimeFieldType(GetFieldType(fieldName));
}

bool TTableStruct::HasAutoDetectDateFormat() const
{
    for (qsizetype i = 0; i < DateFormats.size(); ++i)
        if (DateFormats.ValueAt(i).toLower() == autoDetectLower())
            return true;
    return false;
}

void TTableStruct::raiseColumnBeyondSample(const QString& name, int index, int count) const
{
    // The index counts from 0 and the message from 1: index 5 with 5 columns reads as field 6 of
    // 5.
    throw EConvertError(QStringLiteral("Field \"%1\" is field %2 of the destination, but the source has %3 columns: there is no "
                                       "column to detect its date format from.")
                            .arg(name)
                            .arg(index + 1)
                            .arg(count));
}

void TTableStruct::DetectDateFormats(const TSampleRows& rows)
{
    if (DateFormats.isEmpty() || rows.isEmpty())
        return;
    // The width of the first row stands for all rows.
    const int n = int(rows.first().size());
    for (qsizetype e = 0; e < DateFormats.size(); ++e) {
        if (DateFormats.ValueAt(e).toLower() != autoDetectLower())
            continue;
        const QString name = DateFormats.NameAt(e);
        int index = -1;
        for (qsizetype i = 0; i < FieldNames.size(); ++i)
            if (FieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0) {
                index = int(i);
                break;
            }
        // A format for a field that is not written has no column to detect it from.
        if (index < 0)
            continue;
        if (index > n - 1)
            raiseColumnBeyondSample(name, index, n);
        // The field's null text stands for no date: it is no sample of a layout.
        const qsizetype nt = NullTexts.IndexOfName(name);
        const QString nullText = nt >= 0 ? NullTexts.ValueAt(nt) : QString();
        if (nullText.isEmpty()) {
            DateFormats[e] = name + u'=' + DateFormatParser->DetectColumnFormat(rows, index);
            continue;
        }
        // The rows belong to the caller, so null texts are blanked in a copy. With the null text
        // N/A, a cell n/a becomes empty before detection; a row too short to have the column is
        // passed over.
        TSampleRows samples = rows;
        for (QStringList& row : samples)
            if (index < row.size() && row[index].compare(nullText, Qt::CaseInsensitive) == 0)
                row[index].clear();
        DateFormats[e] = name + u'=' + DateFormatParser->DetectColumnFormat(samples, index);
    }
}

void TTableStruct::DetectDateFields(const TSampleRows& rows)
{
    if (rows.isEmpty())
        return;
    // Earlier types and formats go only once there are rows to judge by; an empty sample leaves
    // them as they were.
    FieldTypes.clear();
    DateFormats.clear();
    const int n = int(rows.first().size());
    for (qsizetype i = 0; i < FieldNames.size(); ++i) {
        const QString& name = FieldNames.at(i);
        if (i > n - 1)
            raiseColumnBeyondSample(name, int(i), n);
        const QString format = DateFormatParser->DetectColumnFormatStrict(rows, int(i));
        const QString upper = format.toUpper();
        // A column with no detected format, or with an Excel one, gets no entry, so GetFieldType
        // raises for it until a type is set elsewhere.
        if (upper != TDateFormatParser::cannotDetectUpper() && !upper.contains(QStringLiteral("EXCEL"))) {
            DateFormats.SetValue(name, format);
            FieldTypes.insert(name, ftDateTime);
        }
    }
}
