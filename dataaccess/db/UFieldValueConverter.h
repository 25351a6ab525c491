#pragma once
// The value a destination field receives from a source cell, as the text PostgreSQL reads
// for the field's type, or NULL. The table writer binds it as a parameter; the SQL-file
// writer writes the same values as literals.
//
// Two roads, chosen per value:
//  - A cell whose value matches the field (a number into a numeric, real or integer field, a
//    date/time into a date, time or timestamp field, a boolean or the number 1 or 0 into a
//    boolean field, a number or date/time into an interval field) gives its value: the
//    double in its shortest round-trip form, an integer field's value rounded half away from
//    zero, the ISO date, time of day (to the microsecond) or date and time, "true"/"false",
//    the serial as days and time ("1 days 01:00:00": an elapsed time shown "1500:00" under
//    [mm]:ss). No text is parsed, so no display rounding becomes data.
//  - Every other pairing (a text cell, a plain number into a date field, anything into a
//    text field) gives the cell's displayed text, parsed strictly by the field's type and
//    format: a boolean as the server's boolean input reads it ("yes", "off"; not "2"), an
//    interval as hours:minutes[:seconds] and days (never a bare number, which the server
//    would take as seconds).
//    Blanks alone are a typed field's NULL, as an empty cell is.
// The field's NULL text compares with the displayed text on both roads, first (a number's or
// date's text without the blanks its format pads it with: TSqlCreator::IsNullCellAt); an error cell
// (#N/A) into a typed field is refused, and so is a number past an integer field's range (the
// server would refuse it without naming the field), a text with a fraction into an integer
// field (never rounded), and any number but 1 and 0 into a boolean field.
//
// Per value it allocates nothing beyond what a parse of text needs: results go into the
// caller's buffer. Raises EConvertError with the reason; the writers add the field's name.
#include "foundation/UCellValue.h"
#include "platform/FieldTypes.h"

#include <QByteArray>
#include <QString>

#include <vector>

class TSqlCreator;
struct TDateTimeValue;

// How a field takes a cell's value.
enum class TValueField : quint8 { Text, Integer, Real, Date, Time, Timestamp, Boolean, Interval };

TValueField ValueFieldOf(TFieldType type);
// The kinds of cells whose values a field of that class takes (an empty cell is NULL there).
TCellKinds ValueKindsOf(TValueField field);
// The text of a value of a matching kind for a field of that class, into out (replaced);
// false with the reason when the value has no place there (a time of day without a date into
// a date field, an integral value past 64 bits, a serial outside the calendar).
bool CellValueText(TValueField field, const TCellValue& value, QString& out, QString& reason);
// The ISO text of a date/time value for a date field (its date), a time field (its time of
// day) or a timestamp field (date and time, a date alone at midnight; the offset when
// withOffset and the value has one); false with the reason when the part the field needs is
// missing.
bool DateTimeValueText(TValueField field, const TDateTimeValue& value, bool withOffset, QString& out, QString& reason);

class TFieldValueConverter {
public:
    enum class TResult : quint8 { Null, Text, Bytes, Utf8 };

    // The SQL text generator of the writer (not owned) answers the field types, NULL texts,
    // date formats and number parsing.
    explicit TFieldValueConverter(TSqlCreator* creator) : m_creator(creator) {}

    // Takes the fields from the generator; after each of its refreshes (a writer's start).
    void Prepare();
    int FieldCount() const { return int(m_fields.size()); }
    TValueField FieldAt(int index) const { return m_fields[size_t(index)].field; }
    bool IsDateAt(int index) const { return m_fields[size_t(index)].isDate; }
    // The kinds of cells whose values field `index` takes without their displayed text: none
    // for a field with a NULL text (it compares the text).
    TCellKinds ValueKinds(int index) const;
    // Whether field `index` takes this cell's value (else its text).
    bool TakesValue(int index, const TCellValue& value) const
    {
        return HasCellKind(ValueKindsOf(m_fields[size_t(index)].field), value.Kind);
    }

    // The field's value from a cell: its value when the field takes it, else its displayed
    // text (empty when ValueKinds holds the value's kind). Text: the text in out; Bytes: the
    // bytes in bytes (a binary large object); Null: neither.
    TResult Convert(int index, const TCellValue& value, const QString& text, QString& out, QByteArray& bytes);
    // The same for a parameter to bind: a cell's own value comes as its text's UTF-8 bytes in
    // bytes (Utf8), without a QString between.
    TResult ConvertToBind(int index, const TCellValue& value, const QString& text, QString& out, QByteArray& bytes);
    // The text road alone (a source that knows no values).
    TResult ConvertText(int index, const QString& text, QString& out, QByteArray& bytes);
    // The cell's own value as field `index` takes it (CellValueText), when Convert gives the
    // field that value (its kind matches, and the displayed text is not the field's NULL
    // text); false otherwise (the field takes the text, NULL, or the value has no place there).
    bool TakenValueText(int index, const TCellValue& value, const QString& text, QString& out) const;

private:
    struct Field {
        TValueField field = TValueField::Text;
        TFieldType type = ftUnknown;
        bool isDate = false;
        bool hasNullText = false;
    };
    TSqlCreator* m_creator;
    std::vector<Field> m_fields;
    QString m_reason;
};
