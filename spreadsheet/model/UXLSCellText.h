#pragma once
// The texts of a cell: the general number text (what a number shows without a format) and
// the displayed text of a cell through its XF's number format.
//
// The displayed-text unit: TXLSWorksheet::GetAsFmtString and GetFmtStringOfCell call
// CellValueToFmtText, and GetAsString calls XLSGeneralNumberText; nothing else in the model
// renders numbers.
#include <QChar>
#include <QString>

#include <cstdint>

class TSmlManager;
class TXLSCellMMU;
struct TXLSCellHandle;

// The value rounded to 15 significant digits (halves away from zero), fixed notation for 0
// and magnitudes from 0.0001 up to below 1E15, else scientific ("5E-05", "1.5E+17"); trailing
// zeros dropped; the given decimal separator.
QString XLSGeneralNumberText(double value, QChar decimalSeparator);
// The same with the decimal separator of the user's locale.
QString XLSGeneralNumberText(double value);

// The displayed text of a number under the number format of the XF with this index (General
// when the index names no XF). When color is given it receives the section's colour.
QString FormatNumberByXF(TSmlManager& model, double value, int xfIndex, std::uint32_t* color = nullptr);

// The displayed text of a text under the number format of the XF with this index: the
// format's text section when it has one, else the text as it is.
QString FormatTextByXF(TSmlManager& model, const QString& text, int xfIndex, std::uint32_t* color = nullptr);

// The displayed text of a located cell: booleans and errors as they are, texts through the
// text section of their XF's number format, numbers through its number sections. When color is given it receives the colour of
// the format section used (0xFFFFFFFF for none).
QString CellValueToFmtText(TSmlManager& model, const TXLSCellMMU& cells, const TXLSCellHandle& cell,
                           std::uint32_t* color = nullptr);
