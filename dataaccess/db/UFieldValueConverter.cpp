#include "dataaccess/db/UFieldValueConverter.h"

#include "dataaccess/db/UDBUtil.h"
#include "dataaccess/db/USqlCreator.h"
#include "foundation/UBooleanText.h"
#include "foundation/UDateTimeValue.h"
#include "foundation/UDurationValue.h"
#include "platform/Exceptions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool IsNA(const QString& value)
{
    return value.size() == 3 && value.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0;
}

// Empty, or blanks alone (spaces, no-break spaces, tabs, line breaks): a typed field's NULL,
// as a cell that holds nothing.
bool IsBlank(const QString& value)
{
    for (const QChar c : value)
        if (!c.isSpace())
            return false;
    return true;
}

bool IsDecimalInteger(const QString& t)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    return true;
}

// A number text as the number parser writes it ("-", digits, "." and digits) that is short
// enough to be a finite double: it needs no trial conversion.
bool IsPlainFiniteNumber(const QString& t)
{
    if (t.isEmpty() || t.size() > 300)
        return false;
    qsizetype i = t[0] == u'-' ? 1 : 0;
    const qsizetype digits = i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
        ++i;
    if (i == digits)
        return false;
    if (i == t.size())
        return true;
    if (t[i] != u'.')
        return false;
    const qsizetype fraction = ++i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
        ++i;
    return i != fraction && i == t.size();
}

// Refuses a whole number past the field's range here, naming the value: the server would
// refuse the row without naming the field, and a SQL file would hold a statement that fails.
template <typename Shown>
void CheckIntegerRange(TFieldType type, double whole, const Shown& shown)
{
    qint64 low = 0, high = 0;
    if (WholeNumberRange(type, low, high) && !(whole >= double(low) && whole <= double(high)))
        throw EConvertError(QStringLiteral("%1 lies outside the range of the field's type (%2 to %3).").arg(shown).arg(low).arg(high));
}

// The ISO text of a date/time value for a date, time or timestamp field at out (room for
// TDateTimeValue::IsoSize bytes): its length, or -1 with the reason.
int WriteDateTimeValue(TValueField field, const TDateTimeValue& value, bool withOffset, char* out, QString& reason)
{
    switch (field) {
    case TValueField::Time:
        if (!value.HasTime) {
            reason = QStringLiteral("It holds a date without a time of day.");
            return -1;
        }
        return value.WriteIsoTime(out);  // the date, if any, dropped
    case TValueField::Date:
        if (!value.HasDate) {
            reason = QStringLiteral("It holds a time of day without a date.");
            return -1;
        }
        return value.WriteIsoDate(out);  // the time of day, if any, dropped
    case TValueField::Timestamp:
        if (!value.HasDate) {
            reason = QStringLiteral("It holds a time of day without a date.");
            return -1;
        }
        if (value.HasOffset && !withOffset) {
            // The server would drop the offset and keep the clock time: another instant than
            // the text's.
            char zone[TDateTimeValue::IsoSize];
            const int z = value.WriteIsoOffset(zone);
            reason = QStringLiteral("It holds the zone offset %1, which a timestamp field without time zone cannot keep "
                                    "(a timestamptz field takes it).")
                         .arg(QLatin1String(zone, z));
            return -1;
        }
        return value.WriteIsoTimestamp(out, withOffset);  // a date alone is its midnight
    default:
        reason = QStringLiteral("The field takes no date or time.");
        return -1;
    }
}

}  // namespace

TValueField ValueFieldOf(TFieldType type)
{
    switch (NumberBindingOf(type)) {
    case TNumberBinding::Whole:
        return TValueField::Integer;
    case TNumberBinding::Real:
        return TValueField::Real;
    case TNumberBinding::None:
        break;
    }
    switch (type) {
    case ftDate:
        return TValueField::Date;
    case ftTime:
        return TValueField::Time;
    case ftDateTime:
    case ftTimeStamp:
    case ftTimeStampOffset:
        return TValueField::Timestamp;
    case ftBoolean:
        return TValueField::Boolean;
    default:
        return TValueField::Text;
    }
}

TCellKinds ValueKindsOf(TValueField field)
{
    const TCellKinds empty = CellKindBit(TCellKind::Empty);
    switch (field) {
    case TValueField::Text:
        return 0;
    case TValueField::Integer:
    case TValueField::Real:
        return empty | CellKindBit(TCellKind::Number);
    case TValueField::Date:
    case TValueField::Time:
    case TValueField::Timestamp:
        return empty | CellKindBit(TCellKind::DateTime);
    case TValueField::Boolean:
        return empty | CellKindBit(TCellKind::Boolean) | CellKindBit(TCellKind::Number);
    case TValueField::Interval:
        // A duration is a number of days, under a time format or not (a duration of a day or
        // more under [h]:mm is a plain number).
        return empty | CellKindBit(TCellKind::Number) | CellKindBit(TCellKind::DateTime);
    }
    return 0;
}

namespace {

// The text of a cell value for a field of that class at out (room for CellValueSize bytes):
// its length, or -1 with the reason.
constexpr int CellValueSize = 48;

int WriteCellValue(TValueField field, const TCellValue& value, char* out, QString& reason)
{
    switch (field) {
    case TValueField::Text:
        break;
    case TValueField::Real: {
        if (!std::isfinite(value.Number)) {
            reason = QStringLiteral("The cell holds no finite number.");
            return -1;
        }
        return int(std::to_chars(out, out + CellValueSize, value.Number).ptr - out);
    }
    case TValueField::Integer: {
        // What the cell shows under "0": halves away from zero.
        const double rounded = std::round(value.Number);
        if (!(std::fabs(rounded) < 9223372036854775808.0)) {
            reason = QStringLiteral("The number %1 lies outside the range of an integer field.").arg(value.Number, 0, 'g', 17);
            return -1;
        }
        return int(std::to_chars(out, out + CellValueSize, qint64(rounded)).ptr - out);
    }
    case TValueField::Date:
    case TValueField::Time:
    case TValueField::Timestamp: {
        TDateTimeValue dt;
        if (!TDateTimeValue::FromSerial(value.Number, value.Date1904, dt)) {
            reason = QStringLiteral("The date/time serial %1 lies outside the calendar.").arg(value.Number, 0, 'g', 17);
            return -1;
        }
        return WriteDateTimeValue(field, dt, false, out, reason);
    }
    case TValueField::Boolean:
        // A number cell: 1 and 0 are the booleans of a sheet's formulas; any other number is
        // none (2 is not "true").
        if (value.Kind == TCellKind::Number && value.Number != 0 && value.Number != 1) {
            reason = QStringLiteral("The number %1 is no boolean (1 or 0).").arg(value.Number, 0, 'g', 17);
            return -1;
        }
        if (value.Number != 0) {
            std::memcpy(out, "true", 4);
            return 4;
        }
        std::memcpy(out, "false", 5);
        return 5;
    case TValueField::Interval: {
        TDurationValue duration;
        if (!TDurationValue::FromSerial(value.Number, duration)) {
            reason = QStringLiteral("The number %1 lies outside the durations an interval field takes here.").arg(value.Number, 0, 'g', 17);
            return -1;
        }
        return duration.Write(out);
    }
    }
    reason = QStringLiteral("A text field takes no cell value.");
    return -1;
}

}  // namespace

bool CellValueText(TValueField field, const TCellValue& value, QString& out, QString& reason)
{
    char buf[CellValueSize];
    const int n = WriteCellValue(field, value, buf, reason);
    out.resize(0);
    if (n < 0)
        return false;
    out.append(QLatin1String(buf, n));
    return true;
}

bool DateTimeValueText(TValueField field, const TDateTimeValue& value, bool withOffset, QString& out, QString& reason)
{
    char buf[TDateTimeValue::IsoSize];
    const int n = WriteDateTimeValue(field, value, withOffset, buf, reason);
    out.resize(0);
    if (n < 0)
        return false;
    out.append(QLatin1String(buf, n));
    return true;
}

void TFieldValueConverter::Prepare()
{
    const int n = m_creator->FieldCount();
    m_fields.assign(size_t(n), Field());
    for (int i = 0; i < n; ++i) {
        Field& f = m_fields[size_t(i)];
        f.type = m_creator->GetFieldType(i);
        f.isDate = IsDateTimeFieldType(f.type) || m_creator->IsDateFieldAt(i);
        f.field = ValueFieldOf(f.type);
        // A date field known only by its date format takes dates and times as timestamps.
        if (f.field == TValueField::Text && f.isDate && !m_creator->IsLobFieldAt(i))
            f.field = TValueField::Timestamp;
        if (m_creator->IsIntervalFieldAt(i))
            f.field = TValueField::Interval;
        f.hasNullText = m_creator->HasNullTextAt(i);
    }
}

TCellKinds TFieldValueConverter::ValueKinds(int index) const
{
    if (index < 0 || size_t(index) >= m_fields.size() || m_fields[size_t(index)].hasNullText)
        return 0;
    return ValueKindsOf(m_fields[size_t(index)].field);
}

TFieldValueConverter::TResult TFieldValueConverter::Convert(int index, const TCellValue& value, const QString& text,
                                                            QString& out, QByteArray& bytes)
{
    const Field& f = m_fields[size_t(index)];
    // The NULL text compares first, with any cell: a field may stand "#N/A" or the accounting
    // zero for NULL.
    if (f.hasNullText && m_creator->IsNullCellAt(index, value, text))
        return TResult::Null;
    if (!HasCellKind(ValueKindsOf(f.field), value.Kind)) {
        if (value.Kind == TCellKind::Error && f.field != TValueField::Text)
            throw EConvertError(QStringLiteral("The cell holds the error value %1, not a value for this field.").arg(text));
        return ConvertText(index, text, out, bytes);
    }
    if (value.Kind == TCellKind::Empty)
        return TResult::Null;
    if (!CellValueText(f.field, value, out, m_reason))
        throw EConvertError(m_reason);
    if (f.field == TValueField::Integer)
        CheckIntegerRange(f.type, std::round(value.Number), out);
    return TResult::Text;
}

TFieldValueConverter::TResult TFieldValueConverter::ConvertToBind(int index, const TCellValue& value, const QString& text,
                                                                  QString& out, QByteArray& bytes)
{
    const Field& f = m_fields[size_t(index)];
    if (f.hasNullText || value.Kind == TCellKind::Empty || !HasCellKind(ValueKindsOf(f.field), value.Kind))
        return Convert(index, value, text, out, bytes);
    // The value road, its text written straight as the bytes bound.
    bytes.resize(CellValueSize);
    const int n = WriteCellValue(f.field, value, bytes.data(), m_reason);
    if (n < 0)
        throw EConvertError(m_reason);
    bytes.resize(n);
    if (f.field == TValueField::Integer)
        CheckIntegerRange(f.type, std::round(value.Number), QLatin1String(bytes.constData(), bytes.size()));
    return TResult::Utf8;
}

TFieldValueConverter::TResult TFieldValueConverter::ConvertText(int index, const QString& value, QString& out,
                                                                QByteArray& bytes)
{
    const Field& f = m_fields[size_t(index)];
    const TFieldType type = f.type;
    if (value == QLatin1String("null") || value == QLatin1String("(null)") || m_creator->IsNullTextAt(index, value))
        return TResult::Null;
    if (IsLobFieldType(type)) {
        if (IsBinaryLobFieldType(type)) {
            bytes = value.toUtf8();
            return TResult::Bytes;
        }
        out = value;
        return TResult::Text;
    }
    const TNumberBinding binding = NumberBindingOf(type);
    if (binding == TNumberBinding::Whole) {
        if (IsBlank(value) || IsNA(value))
            return TResult::Null;
        out = m_creator->ParseNumber(index, value, QStringLiteral("DB"));
        bool number = false;
        const double d = out.toDouble(&number);
        if (number)
            CheckIntegerRange(type, std::round(d), value);
        // Every digit of a whole number; a fraction rounded would be another value.
        bool whole = false;
        out.toLongLong(&whole);
        if (!whole && IsDecimalInteger(out))
            throw EConvertError(QStringLiteral("%1 lies outside the range of the field's type (%2 to %3).")
                                    .arg(value)
                                    .arg(std::numeric_limits<qint64>::min())
                                    .arg(std::numeric_limits<qint64>::max()));
        if (!whole)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(out));
        return TResult::Text;
    }
    if (f.field == TValueField::Interval) {
        if (IsBlank(value) || IsNA(value))
            return TResult::Null;
        TDurationValue duration;
        if (!TDurationValue::FromText(value, duration, &m_reason))
            throw EConvertError(QStringLiteral("'%1' is not a valid interval value: %2.").arg(value, m_reason));
        char buf[TDurationValue::TextSize];
        out = QLatin1String(buf, duration.Write(buf));
        return TResult::Text;
    }
    if (type == ftBoolean) {
        if (IsBlank(value) || IsNA(value))
            return TResult::Null;
        out = BooleanTextOf(value, TBooleanTextRule::PostgresInput) ? QStringLiteral("true") : QStringLiteral("false");
        return TResult::Text;
    }
    if (binding != TNumberBinding::None) {
        if (IsBlank(value) || IsNA(value))
            return TResult::Null;
        out = m_creator->ParseNumber(index, value, QStringLiteral("DB"));
        bool ok = IsPlainFiniteNumber(out);
        if (!ok)
            out.toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(out));
        // The number is bound as the exact text (a double would alter long numbers).
        return TResult::Text;
    }
    if (f.isDate) {
        if (TSqlCreator::IsNullDateText(value))
            return TResult::Null;
        out = m_creator->DateValueTextAt(index, value);
        return out.isEmpty() ? TResult::Null : TResult::Text;
    }
    out = value;
    return TResult::Text;
}

bool TFieldValueConverter::TakenValueText(int index, const TCellValue& value, const QString& text, QString& out) const
{
    // As Convert decides: the NULL text compares first, then the field takes the cell's value
    // (also when it has a NULL text, which only makes the engine read the text as well).
    if (index < 0 || index >= FieldCount() || value.Kind == TCellKind::Empty || !TakesValue(index, value))
        return false;
    if (m_fields[size_t(index)].hasNullText && m_creator->IsNullCellAt(index, value, text))
        return false;
    QString reason;
    return CellValueText(FieldAt(index), value, out, reason);
}
