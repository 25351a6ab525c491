#pragma once
// Cell and area references ("A1", "$B$3", "Sheet1!B2:C3"), the limits of a sheet, the area
// record used for ranges, the cell error codes with their texts, and the boolean texts.
#include <QString>

#include <cstdint>

constexpr int XLS_MAXCOL = 16383;    // XFD
constexpr int XLS_MAXROW = 1048575;
// The most characters (UTF-16 units) a cell's text may have, as the spreadsheet application
// allows; a longer text makes the cell invalid ("cell too long").
constexpr int XLS_MAXCELLTEXT = 32767;

// Error values of cells; the texts are those the spreadsheet application shows.
enum TSmlCellError : std::uint8_t {
    errUnknown = 0,
    errNull = 1,
    errDiv0 = 2,
    errValue = 3,
    errRef = 4,
    errName = 5,
    errNum = 6,
    errNA = 7,
    errGettingData = 8,
};

// "_ERROR_ERROR_", "#NULL!", ... "#GETTING_DATA"; "Undefined" for 9 and above.
QString CellErrorText(int code);
// The code whose text equals the given one exactly (case-sensitive); errUnknown when none.
TSmlCellError ErrorTextToCode(const QString& text);

// The texts of boolean cells. Constants: nothing a workbook contains changes them.
inline QString XLSBooleanText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// A rectangle of cells, 0-based and inclusive; all four -1 is the empty area.
struct TXLSCellArea {
    std::int32_t Row1 = -1;
    std::int32_t Row2 = -1;
    std::int32_t Col1 = -1;
    std::int32_t Col2 = -1;

    bool IsEmpty() const { return Row1 < 0 && Row2 < 0 && Col1 < 0 && Col2 < 0; }
    void SetEmpty() { Row1 = Row2 = Col1 = Col2 = -1; }
    void SetCell(int col, int row) { Col1 = Col2 = col; Row1 = Row2 = row; }
    void Set(int col1, int row1, int col2, int row2) { Col1 = col1; Row1 = row1; Col2 = col2; Row2 = row2; }
    bool operator==(const TXLSCellArea&) const = default;
};

bool ParseCellRef(const QString& text, int& col, int& row);
// As ParseCellRef, also telling which parts had a "$". A row part that is not a number
// raises EConvertError.
bool ParseCellRefAbs(const QString& text, int& col, int& row, bool& absRow, bool& absCol);
// A "Sheet!" prefix is dropped; "A1:B2", a single cell, whole columns "A:C" (rows 1 to
// 1048575) or whole rows "2:5" (columns 1 to 16383).
bool ParseAreaRef(const QString& text, int& col1, int& row1, int& col2, int& row2);
bool ParseAreaRefAbs(const QString& text, int& col1, int& row1, int& col2, int& row2,
                     bool& absRow1, bool& absCol1, bool& absRow2, bool& absCol2);
// Empty text: the empty area; with ":" an area; else one cell. An unreadable text gives the
// empty area and false.
bool AreaTextToArea(const QString& text, TXLSCellArea& area);

QString ColRefText(int col);
QString CellRefText(int col, int row);
QString CellRefTextAbs(int col, int row, bool absCol, bool absRow);
QString AreaRefText(int col1, int row1, int col2, int row2, bool absCol1 = false, bool absRow1 = false,
                    bool absCol2 = false, bool absRow2 = false);
// Packed form: bit 15 of a column means absolute; a negative row means absolute.
QString PackedAreaRefText(std::uint16_t col1, std::int32_t row1, std::uint16_t col2, std::int32_t row2);

bool PositionIsValid(int col, int row);
bool AreaIsValid(int col1, int row1, int col2, int row2);
// Class bits of a formula reference token (encoding only).
std::uint8_t ReferenceTokenClass(std::uint8_t token);
