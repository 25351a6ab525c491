#pragma once
// What a source cell holds, beside the text it displays. A workbook reader hands both to the
// writer: a typed destination field takes the value (a number, a date/time, a boolean) when
// its kind matches the field's, and every other field takes the displayed text. Readers that
// know no values (a database reader, a text file) give Kind Text: the text is all there is.
//
// Plain data, no allocation: a reader fills one the caller owns, per cell.
#include <QtGlobal>

#include <cstdint>

enum class TCellKind : quint8 {
    Text,      // only the displayed text counts (a string cell, or a reader without values)
    Empty,     // no cell, or a blank one
    Number,    // a number cell under a format that is no date or time format
    DateTime,  // a number cell under a date or time format: Number is its serial
    Boolean,   // Number is 1 (TRUE) or 0 (FALSE)
    Error,     // #N/A, #DIV/0! ...: no value; the displayed text names the error
};

// A set of kinds, one bit per kind.
using TCellKinds = std::uint8_t;
constexpr TCellKinds CellKindBit(TCellKind kind) { return TCellKinds(1u << unsigned(kind)); }
constexpr bool HasCellKind(TCellKinds kinds, TCellKind kind) { return (kinds & CellKindBit(kind)) != 0; }

struct TCellValue {
    TCellKind Kind = TCellKind::Text;
    double Number = 0;
    bool Date1904 = false;  // DateTime: the workbook counts its serials from 1904-01-01
    // The reader's own mark of how the value is displayed (a workbook reader: the cell's
    // format), so that the reader can give the displayed text of the value later; -1: none.
    qint32 Format = -1;
    // Text: the blanks the cell's format put before and after the cell's own text in its
    // displayed text ("_(@_)" shows "-" as " - ": 1 and 1), so that a comparison can leave
    // them out; 0 for every other kind.
    quint8 TextPadBefore = 0;
    quint8 TextPadAfter = 0;

    void SetText()
    {
        Kind = TCellKind::Text;
        TextPadBefore = TextPadAfter = 0;
    }
    void SetEmpty() { Kind = TCellKind::Empty; }
    // Number is the reader's error code.
    void SetError(int code)
    {
        Kind = TCellKind::Error;
        Number = code;
    }
    void SetNumber(double value)
    {
        Kind = TCellKind::Number;
        Number = value;
    }
    void SetDateTime(double serial, bool date1904)
    {
        Kind = TCellKind::DateTime;
        Number = serial;
        Date1904 = date1904;
    }
    void SetBoolean(bool value)
    {
        Kind = TCellKind::Boolean;
        Number = value ? 1 : 0;
    }
};
