/*
 * Builds the insert and update statements for one table and turns cell texts into SQL literals.
 * SetTableStruct comes first: it picks the dialect's helper, gives each field a unique parameter
 * name and calls Refresh, which caches the facts about each field in m_fields. The value
 * expressions and the NULL tests by index read that cache, so a changed structure needs another
 * Refresh. Single-row statements are made as pieces, either fixed text or a field's index, and
 * Join puts the value expressions in. Literals are converted by Values, and number and date texts
 * are parsed with state kept per field or in the structure's shared parser.
 */
#include "dataaccess/db/USqlCreator.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBUtil.h"
#include "dataaccess/db/UFieldValueConverter.h"
#include "dataaccess/db/UTableStruct.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"

namespace {

const QString kAutoDetect = QStringLiteral("auto detect");

// A second field whose name gives the same parameter counts up on a base of 26 characters.
QString MakeUniqueParamName(const QString& name)
{
    // A short name just grows by "_1" at each clash, so a third "id" becomes "id_1_1". Beyond 26
    // characters the suffix counts instead: the 26-character base with "_1" is followed by the
    // same base with "_2".
    if (name.size() <= 26)
        return name + QStringLiteral("_1");
    const QString base = name.left(26);
    const QString rest = name.mid(26);
    if (rest.startsWith(u'_')) {
        bool ok = false;
        const qlonglong n = rest.mid(1).toLongLong(&ok);
        if (ok)
            return base + u'_' + QString::number(n + 1);
    }
    // A long name without a numeric suffix loses everything after its 26th character, which keeps
    // room for the counter.
    return base + QStringLiteral("_1");
}

bool ContainsNoCase(const QStringList& list, const QString& name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

}  // namespace

TSqlCreator::TSqlCreator() = default;
TSqlCreator::~TSqlCreator() = default;

void TSqlCreator::SetTableStruct(TTableStruct* structure)
{
    // The structure is kept by pointer and read again by later calls, so it must stay alive as
    // long as this object is used with it.
    TableStruct = structure;
    TableStruct->GetDateFormatParser().ClearLocaleFormatCache();
    DBHelper = TDBObjectFactory::NewDBHelper(TableStruct->DBName);
    // The names must exist before Refresh, which copies them into m_fields. The number formats are
    // cleared as well, since those found for an earlier table say nothing about this one.
    BuildParamNames();
    NumberFormats.assign(size_t(TableStruct->FieldNames.size()), nfUndefined);
    Refresh();
}

void TSqlCreator::BuildParamNames()
{
    ParamNames.clear();
    for (const QString& field : std::as_const(TableStruct->FieldNames)) {
        QString name = GetParamName(field);
        // Names are compared without regard to case, so "Id" and "ID" get different parameters;
        // the loop repeats because the new name may be taken too.
        while (ContainsNoCase(ParamNames, name))
            name = MakeUniqueParamName(name);
        ParamNames << name;
    }
}

void TSqlCreator::ClassifyFields()
{
    DateFields.clear();
    LobFields.clear();
    // Without field types the fields that have a date format are the only known date fields, and
    // no field counts as a LOB.
    if (TableStruct->FieldTypes.isEmpty()) {
        for (qsizetype i = 0; i < TableStruct->DateFormats.size(); ++i)
            DateFields << TableStruct->DateFormats.NameAt(i);
        return;
    }
    for (const QString& field : std::as_const(TableStruct->FieldNames)) {
        const TFieldType type = TableStruct->FieldTypeOrUnknown(field);
        if (IsDateTimeFieldType(type))
            DateFields << field;
        else if (IsLobFieldType(type))
            LobFields << field;
    }
}

void TSqlCreator::Refresh()
{
    if (!TableStruct)
        return;
    ClassifyFields();
    const qsizetype n = TableStruct->FieldNames.size();
    m_fields.assign(size_t(n), FieldInfo());
    // Number formats already detected survive a Refresh while the number of fields stays the same;
    // a different number drops them all, as the indexes may no longer match.
    if (NumberFormats.size() != size_t(n))
        NumberFormats.assign(size_t(n), nfUndefined);
    for (qsizetype i = 0; i < n; ++i) {
        FieldInfo& f = m_fields[size_t(i)];
        f.name = TableStruct->FieldNames.at(i);
        f.param = ParamNames.value(i);
        f.type = TableStruct->FieldTypeOrUnknown(f.name);
        f.dbType = TableStruct->FieldDBTypes.Value(f.name);
        f.dateFormat = TableStruct->DateFormats.Value(f.name);
        // A type text that does not say "with time zone", an empty one included, counts as having
        // no zone.
        f.noTimeZone = !f.dbType.contains(QLatin1String("with time zone"), Qt::CaseInsensitive);
        f.isDate = ContainsNoCase(DateFields, f.name);
        f.isLob = ContainsNoCase(LobFields, f.name);
        f.isInterval = f.dbType.startsWith(QLatin1String("interval"), Qt::CaseInsensitive);
        // Every dialect of this program writes a plain parameter as the parameter itself; a
        // dialect with its own expression gets the parameter text and puts the argument there.
        if (!f.dbType.isEmpty()) {
            const QString expr = f.isLob ? DBHelper->GetLobParamExpr(f.param, f.dbType)
                                         : DBHelper->GetParamExpr(f.param, f.dbType);
            const QString token = u':' + f.param;
            if (expr != token) {
                f.plainValue = false;
                f.valueExpr = expr;
                // Stays -1 when the dialect's expression does not hold the parameter;
                // PlainValueExpr then uses the expression as it stands.
                f.paramAt = expr.indexOf(token);
            }
        }
        const qsizetype nt = TableStruct->NullTexts.IndexOfName(f.name);
        // Having a NULL text is kept apart from its content, because an empty NULL text still
        // matches an empty value. The upper-case copy serves the exact comparison, the simplified
        // one (trimmed, inner blanks reduced to one) the comparison of numbers and dates.
        f.hasNullText = nt >= 0;
        if (f.hasNullText) {
            f.nullTextUpper = TableStruct->NullTexts.ValueAt(nt).toUpper();
            f.nullTextShown = TableStruct->NullTexts.ValueAt(nt).simplified();
        }
    }
    // Comes last, once m_fields is complete; DetectDateFields changes isDate afterwards and
    // therefore prepares again.
    Values.Prepare();
}

void TSqlCreator::DetectDateFields(const TSampleRows& rows)
{
    TableStruct->DetectDateFields(rows);
    Refresh();
    // Refresh may have chosen the date fields by type. Here they are replaced by the fields that
    // have a date format after the detection, so a field of another type can become a date field,
    // and the isDate flags are set again to match.
    DateFields.clear();
    for (qsizetype i = 0; i < TableStruct->DateFormats.size(); ++i)
        DateFields << TableStruct->DateFormats.NameAt(i);
    for (FieldInfo& f : m_fields)
        f.isDate = ContainsNoCase(DateFields, f.name);
    Values.Prepare();
}

TFieldType TSqlCreator::GetFieldType(int index) const
{
    return TableStruct->FieldTypeOrUnknown(TableStruct->FieldNames.value(index));
}

QString TSqlCreator::GetQualifiedTableName() const
{
    return DBHelper->GetQualifiedName(TableStruct->Schema, TableStruct->TableName);
}

bool TSqlCreator::IsUpdateMode() const
{
    // Any write mode other than "update", in whatever case, leads to an insert.
    return TableStruct->WriteMode.toLower() == QLatin1String("update");
}

QString TSqlCreator::GetDeleteSql() const
{
    return QStringLiteral("delete from ") + GetQualifiedTableName();
}

QString TSqlCreator::PlainValueExpr(int index, const QString& argument) const
{
    const FieldInfo& f = m_fields[size_t(index)];
    if (f.plainValue)
        return argument;
    if (f.paramAt < 0)
        return f.valueExpr;
    QString out = f.valueExpr;
    // The replaced length counts the colon: with parameter "d" and expression "to_date(:d)",
    // paramAt is 8 and two characters give way to "$3", which makes "to_date($3)".
    return out.replace(f.paramAt, f.param.size() + 1, argument);
}

QString TSqlCreator::GetValueExpr(int index) const
{
    return PlainValueExpr(index, u':' + m_fields[size_t(index)].param);
}

QString TSqlCreator::GetValueExprWith(int index, const QString& argument) const
{
    return PlainValueExpr(index, argument);
}

QString TSqlCreator::GetMultiRowInsertSql(int rows) const
{
    QString out = QStringLiteral("insert into ") + GetQualifiedTableName() + QStringLiteral(" (") +
                  DBHelper->GetQuotedNameList(TableStruct->FieldNames) + QStringLiteral(") values ");
    // Numbering runs on across the rows: with 3 fields the second row starts at $4. A field whose
    // expression has no place for its argument still uses up a number, so values must be laid out
    // row by row with one place per field.
    int arg = 0;
    for (int r = 0; r < rows; ++r) {
        out += r == 0 ? QStringLiteral("(") : QStringLiteral(",(");
        for (int i = 0; i < FieldCount(); ++i) {
            if (i > 0)
                out += u',';
            out += GetValueExprWith(i, u'$' + QString::number(++arg));
        }
        out += u')';
    }
    return out;
}

std::vector<TSqlPiece> TSqlCreator::InsertPieces() const
{
    std::vector<TSqlPiece> pieces;
    // Field -1 marks fixed text; a piece with a field index has no text of its own and stands for
    // that field's value.
    pieces.push_back({QStringLiteral("insert into ") + GetQualifiedTableName() + QStringLiteral(" (") +
                          DBHelper->GetQuotedNameList(TableStruct->FieldNames) + QStringLiteral(") \r\n  values ("),
                      -1});
    for (int i = 0; i < FieldCount(); ++i) {
        if (i > 0)
            pieces.push_back({QStringLiteral(","), -1});
        pieces.push_back({QString(), i});
    }
    pieces.push_back({QStringLiteral(") "), -1});
    return pieces;
}

int TSqlCreator::KeyFieldIndex() const
{
    // The key is matched without regard to case; -1 means that none is given or that it is not
    // among the fields.
    const QString key = TableStruct->KeyField.toUpper();
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < FieldCount(); ++i)
        if (m_fields[size_t(i)].name.toUpper() == key)
            return i;
    return -1;
}

std::vector<TSqlPiece> TSqlCreator::UpdatePieces() const
{
    const int keyIndex = KeyFieldIndex();
    // A key field of blanks alone matches no field and is reported as missing, not as an unknown
    // name.
    if (keyIndex < 0 && TableStruct->KeyField.trimmed().isEmpty())
        throw EConvertError(QStringLiteral("Write mode Update needs a key field (UpdateKey) to find each row of ") +
                            GetQualifiedTableName() + QStringLiteral(" by, and none is given. Nothing was written."));
    if (keyIndex < 0)
        throw EConvertError(QStringLiteral("Write mode Update needs its key field among the fields written to ") +
                            GetQualifiedTableName() + QStringLiteral(", but the key field \"") + TableStruct->KeyField +
                            QStringLiteral("\" is not one of them. Nothing was written."));
    std::vector<TSqlPiece> pieces;
    pieces.push_back({QStringLiteral("update ") + GetQualifiedTableName() + QStringLiteral(" set "), -1});
    // The comma cannot depend on the index, because the key field is skipped and may be the first
    // one.
    bool first = true;
    for (int i = 0; i < FieldCount(); ++i) {
        if (i == keyIndex)
            continue;
        pieces.push_back({(first ? QString() : QStringLiteral(",")) + DBHelper->QuoteName(m_fields[size_t(i)].name) + u'=', -1});
        pieces.push_back({QString(), i});
        first = false;
    }
    pieces.push_back({QStringLiteral("\r\nwhere ") + DBHelper->QuoteName(m_fields[size_t(keyIndex)].name) + u'=', -1});
    // The key's value comes last whatever its place in the table: fields a, b, c with key b give
    // the values in the order a, c, b.
    pieces.push_back({QString(), keyIndex});
    pieces.push_back({QStringLiteral(" "), -1});
    return pieces;
}

std::vector<TSqlPiece> TSqlCreator::GetWriteSqlPieces() const
{
    return IsUpdateMode() ? UpdatePieces() : InsertPieces();
}

QString TSqlCreator::Join(const std::vector<TSqlPiece>& pieces, const std::vector<QString>& exprs)
{
    QString out;
    for (const TSqlPiece& p : pieces)
        out += p.Field >= 0 ? exprs[size_t(p.Field)] : p.Text;
    return out;
}

QString TSqlCreator::GetInsertSql() const
{
    std::vector<QString> exprs;
    for (int i = 0; i < FieldCount(); ++i)
        exprs.push_back(GetValueExpr(i));
    return Join(InsertPieces(), exprs);
}

QString TSqlCreator::GetUpdateSql() const
{
    std::vector<QString> exprs;
    for (int i = 0; i < FieldCount(); ++i)
        exprs.push_back(GetValueExpr(i));
    return Join(UpdatePieces(), exprs);
}

QString TSqlCreator::GetWriteSql() const
{
    return IsUpdateMode() ? GetUpdateSql() : GetInsertSql();
}

bool TSqlCreator::IsNullText(const QString& name, const QString& value) const
{
    // Looks in the structure itself, so a NULL text changed since the last Refresh counts here at
    // once, while IsNullTextAt goes by the cached copy.
    const qsizetype i = TableStruct->NullTexts.IndexOfName(name);
    return i >= 0 && TableStruct->NullTexts.ValueAt(i).toUpper() == value.toUpper();
}

bool TSqlCreator::IsNullTextAt(int index, const QString& value) const
{
    const FieldInfo& f = m_fields[size_t(index)];
    // The lengths are compared first, so that a value of another length is not converted to upper
    // case for nothing.
    return f.hasNullText && f.nullTextUpper.size() == value.size() && f.nullTextUpper == value.toUpper();
}

bool TSqlCreator::IsNullCellAt(int index, const TCellValue& cell, const QString& text) const
{
    const FieldInfo& f = m_fields[size_t(index)];
    if (!f.hasNullText)
        return false;
    if (cell.Kind == TCellKind::Text && (cell.TextPadBefore > 0 || cell.TextPadAfter > 0)) {
        // The text without the blanks its format's text section put around it; the cell's own
        // blanks count.
        const qsizetype before = cell.TextPadBefore, after = cell.TextPadAfter, n = text.size();
        // The padding is removed only if the text is long enough and really has blanks there;
        // otherwise the whole text is compared below. With 2 blanks before and 1 after, "  n/a "
        // is compared as "n/a".
        bool padded = n >= before + after;
        for (qsizetype i = 0; padded && i < before; ++i)
            padded = text[i].isSpace();
        for (qsizetype i = n - after; padded && i < n; ++i)
            padded = text[i].isSpace();
        if (padded)
            return IsNullTextAt(index, text.mid(before, n - before - after));
    }
    // Only numbers and dates get the comparison that is lenient about blanks; other cells must
    // match the NULL text in full, apart from case.
    if (cell.Kind != TCellKind::Number && cell.Kind != TCellKind::DateTime)
        return IsNullTextAt(index, text);
    // A NULL text of blanks alone stays a text to match as it stands (a number hidden by ";;;"
    // shows nothing, which is no blank).
    if (f.nullTextShown.isEmpty())
        return IsNullTextAt(index, text);
    // The padded text walked once, without a copy: blanks around it skipped, a run inside it
    // matched by one blank of the NULL text.
    const QString& want = f.nullTextShown;
    // w walks the NULL text and i the cell's text. "  1  234 " matches "1 234": the outer blanks
    // are skipped and the inner two use up one blank of the NULL text. "1 2" fails against "12",
    // where no blank is expected.
    qsizetype w = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    while (i < n) {
        if (text[i].isSpace()) {
            qsizetype j = i;
            while (j < n && text[j].isSpace())
                ++j;
            if (j == n)
                break;  // blanks at the end
            if (w >= want.size() || want[w] != u' ')
                return false;
            ++w;
            i = j;
            continue;
        }
        if (w >= want.size() || text[i].toUpper() != want[w].toUpper())
            return false;
        ++w;
        ++i;
    }
    // The cell's text is used up; anything left of the NULL text means that only its beginning
    // matched, as with "1" against "1 234".
    return w == want.size();
}

bool TSqlCreator::IsNullDateText(const QString& value)
{
    // Only "N/A" is accepted in any case; "null" must be lower case and the dates must be spelled
    // exactly so, which leaves "1899-12-30 00:00" an ordinary value.
    return value.isEmpty() || value == QLatin1String("null") || value.toUpper() == QLatin1String("N/A") ||
           value == QLatin1String("1899-12-30") || value == QLatin1String("1899-12-30 00:00:00") ||
           value == QLatin1String("0000-00-00 00:00:00.0") || value == QLatin1String("00-00-0000");
}

bool TSqlCreator::ParseDateValueAt(int index, const QString& value, TDateTimeValue& out)
{
    const FieldInfo& f = m_fields[size_t(index)];
    TDateFormatParser& parser = TableStruct->GetDateFormatParser();
    // The parser belongs to the structure and serves all its fields, so the zone setting has to be
    // made anew before each value.
    parser.NoTimeZone = f.noTimeZone;
    return parser.ParseDateTime(value, f.dateFormat, out);
}

QString TSqlCreator::DateValueTextAt(int index, const QString& value)
{
    const FieldInfo& f = m_fields[size_t(index)];
    TDateTimeValue dt;
    // A text that does not parse gives a null string, whereas a date that parses but cannot be
    // written for the field's type raises an error.
    if (!ParseDateValueAt(index, value, dt))
        return QString();
    QString out, reason;
    TValueField field = ValueFieldOf(f.type);
    if (field != TValueField::Date && field != TValueField::Time)
        field = TValueField::Timestamp;  // a date field known by its format alone, too
    if (!DateTimeValueText(field, dt, !f.noTimeZone, out, reason))
        throw EConvertError(QStringLiteral("'%1': %2").arg(value, reason));
    return out;
}

QString TSqlCreator::ParseNumber(int index, const QString& value, const QString& target)
{
    // A reference, so the format found from the field's first value is stored and applied to later
    // ones. Should the detection give nfUndefined, the next value is examined again.
    TNumberFormat& format = NumberFormats[size_t(index)];
    if (format == nfUndefined) {
        format = NumberParser.GetNumberFormat(value);
        TLog::Global()->Debug(QStringLiteral("In TSqlCreator.ParseNumber, ") + TableStruct->FieldNames.value(index) +
                              QStringLiteral(" => ") + NumberFormatName(format));
    }
    return NumberParser.ConvertNumber(value, format, target);
}

QString TSqlCreator::GetLiteralValueExpr(int index, const QString& value)
{
    return GetLiteralValueExpr(index, TCellValue(), value);
}

QString TSqlCreator::GetLiteralValueExpr(int index, const TCellValue& cell, const QString& rawValue)
{
    // The value the table writer binds, by the same conversion (its NULL test included).
    QString out;
    QByteArray bytes;
    switch (Values.Convert(index, cell, rawValue, out, bytes)) {
    case TFieldValueConverter::TResult::Null:
        // A null stands bare, without the expression the dialect may put around the field's
        // values.
        return QStringLiteral("null");
    case TFieldValueConverter::TResult::Bytes:
        // Bytes are written as hex digits after \x: the two bytes 4D 5A become '\x4d5a', placed
        // inside the dialect's expression if it has one.
        return PlainValueExpr(index, QStringLiteral("'\\x") + QString::fromLatin1(bytes.toHex()) + u'\'');
    case TFieldValueConverter::TResult::Text:
    case TFieldValueConverter::TResult::Utf8:  // only from ConvertToBind
        break;
    }
    // Numbers and booleans stand unquoted as the conversion wrote them; only text goes on to the
    // NUL check and the quoting below.
    switch (Values.FieldAt(index)) {
    case TValueField::Integer:
    case TValueField::Real:
    case TValueField::Boolean:
        return out;
    case TValueField::Text:
        break;
    default:
        return u'\'' + out + u'\'';  // ISO text: nothing in it can end the literal
    }
    // A literal holds every character of the text, line breaks too; only NUL has no place in
    // it, as in a bound value.
    if (out.contains(QChar(0)))
        throw EConvertError(QStringLiteral("The text contains a NUL character, which cannot be stored."));
    // The enclosing quotes are added here, so QuoteString must return the text without them.
    return PlainValueExpr(index, u'\'' + DBHelper->QuoteString(out) + u'\'');
}
