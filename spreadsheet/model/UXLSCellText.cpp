/*
 * Produces the text a cell shows, from a bare number, a text or a located cell. CellValueToFmtText
 * picks the stored value by cell kind and passes numbers to FormatNumberByXF and texts to
 * FormatTextByXF. These look up the number format in the model's style sheet and leave the
 * rendering to the model's FmtText, while booleans and errors bypass formats.
 */
#include "spreadsheet/model/UXLSCellText.h"

#include "platform/LocaleSettings.h"
#include "spreadsheet/model/UCellFmtText.h"
#include "spreadsheet/model/USmlManager.h"
#include "spreadsheet/model/UXLSCellMMU.h"


QString XLSGeneralNumberText(double value, QChar decimalSeparator)
{
    QString out;
    GeneralNumberTextTo(value, decimalSeparator, out);
    return out;
}

QString XLSGeneralNumberText(double value)
{
    return XLSGeneralNumberText(value, LocaleSettings::current().decimalSeparator);
}

QString FormatNumberByXF(TSmlManager& model, double value, int xfIndex, std::uint32_t* color)
{
    const TSmlNumberFormat* format = model.StyleSheet().NumFmtOfXF(xfIndex);
    qint32 colour = NoMaskColor;
    // Without a format, id 0 and an empty format text stand for General.
    QString text = model.FmtText().FormatNumber(value, format ? format->Id() : 0,
                                                format ? format->FormatText() : QString(), &colour);
    if (color)
        *color = std::uint32_t(colour);
    return text;
}

QString FormatTextByXF(TSmlManager& model, const QString& text, int xfIndex, std::uint32_t* color)
{
    const TSmlNumberFormat* format = model.StyleSheet().NumFmtOfXF(xfIndex);
    // This early return leaves color unwritten, unlike FormatNumberByXF, so a caller that wants a
    // defined colour must preset it, as CellValueToFmtText does.
    if (!format || format->Id() == 0 || format->FormatText().isEmpty())
        return text;
    qint32 colour = NoMaskColor;
    QString out;
    model.FmtText().FormatTextTo(text, format->Id(), format->FormatText(), out, &colour);
    if (color)
        *color = std::uint32_t(colour);
    return out;
}

QString CellValueToFmtText(TSmlManager& model, const TXLSCellMMU& cells, const TXLSCellHandle& cell,
                           std::uint32_t* color)
{
    // Set before anything can return, because blanks, booleans, errors and texts without a format
    // never write a colour.
    if (color)
        *color = 0xFFFFFFFFu;
    if (!cell.Data)
        return QString();
    switch (TXLSCellMMU::CellType(cell.Kind)) {
    case xctNone:
    case xctBlank:
        return QString();
    case xctBoolean:
        return XLSBooleanText(TXLSCellMMU::GetBoolean(cell));
    case xctBooleanFormula:
        return XLSBooleanText(TXLSCellMMU::GetFormulaBoolean(cell));
    case xctError:
        return CellErrorText(TXLSCellMMU::GetError(cell));
    case xctErrorFormula:
        return CellErrorText(TXLSCellMMU::GetFormulaError(cell));
    case xctString:
        return FormatTextByXF(model, cells.GetString(cell), TXLSCellMMU::GetXF(cell), color);
    case xctStringFormula:
        return FormatTextByXF(model, TXLSCellMMU::GetFormulaString(cell), TXLSCellMMU::GetXF(cell), color);
    case xctFloat:
        return FormatNumberByXF(model, TXLSCellMMU::GetFloat(cell), TXLSCellMMU::GetXF(cell), color);
    case xctFloatFormula:
        return FormatNumberByXF(model, TXLSCellMMU::GetFormulaFloat(cell), TXLSCellMMU::GetXF(cell), color);
    }
    // Reached only for a kind outside the cases above; with no default label, compilers can warn
    // when an enumerator is left out.
    return QString();
}
