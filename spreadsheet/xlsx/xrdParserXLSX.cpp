/*
 * Maps the elements of spreadsheet parts (sheets, shared strings, workbook, styles) onto C++
 * objects while the part is read. HandleElement of an open object picks the child object by local
 * name, or Skip for a known subtree that is not wanted, and AssignAttributes fills an object from
 * its start tag. Cells, rows, columns, strings and defined names each reuse one object, cleared
 * when the next element starts and given to a callback from the parent's AfterTag. A callback must
 * therefore copy what it wants to keep.
 */
#include "spreadsheet/xlsx/xrdParserXLSX.h"

#include <charconv>

namespace {

inline int toInt(std::string_view v) { return XrdStrToInt(v); }
inline bool toBool(std::string_view v) { return XrdStrToBool(v); }
inline double toFloat(std::string_view v) { return XmlStrToFloat(v); }

uint32_t toHex(std::string_view v)
{
    uint32_t r = 0;
    // For an unsigned type from_chars takes no sign, no "0x" and no blanks, and res.ptr must reach
    // the end, so the whole text has to be hex digits. "FF00B050" gives 0xFF00B050; "#00B050" and
    // a text of nine digits give 0.
    const auto res = std::from_chars(v.data(), v.data() + v.size(), r, 16);
    if (v.empty() || v.size() > 8 || res.ec != std::errc() || res.ptr != v.data() + v.size())
        return 0;
    return r;
}

inline bool isRelId(const TXrdXmlAttribute& at) { return at.Ns == xnsRel && at.Local == "id"; }

}  // namespace

// Walks the attributes of a start tag; unqualified names go to the body, a relationship id
// to RELID (when given), names of other namespaces are ignored.
#define XRD_ATTRIBUTES(list)                                  \
    for (int i_ = 0; i_ < (list).Count(); ++i_) {             \
        const TXrdXmlAttribute& at = (list).Item(i_);         \
        const std::string_view n = at.Local;                  \
        const std::string_view v = at.Value;                  \
        (void)n;                                              \
        (void)v;                                              \
        if (at.Ns != xnsNone) {                               \
            XRD_RELID                                         \
            continue;                                         \
        }
// The else joins the last if of the chain written between the two macros, so that chain must end
// in an if or else-if, and the brace closes the loop. An attribute that is known but not wanted
// needs an empty branch, as "spans" has in TCT_Row, or it would go to UnknownAttribute.
#define XRD_END_ATTRIBUTES   \
        else                 \
            UnknownAttribute(at); \
    }
#define XRD_RELID

// --- properties ---------------------------------------------------------------------------------

void TCT_BooleanProperty::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "val") {
        // Val alone cannot tell val="0" from an element written without val, so ValGiven records
        // that the attribute was there.
        Val = toBool(v);
        ValGiven = true;
    }
    XRD_END_ATTRIBUTES
}

void TCT_FontSize::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "val")
        Val = toFloat(v);
    XRD_END_ATTRIBUTES
}

void TCT_IntProperty::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "val")
        Val = toInt(v);
    XRD_END_ATTRIBUTES
}

void TCT_FontName::AssignAttributes(const TXrdXMLAttributeList& a)
{
    // Attribute values are views that hold only during the start tag, so texts are copied with
    // assign here and in the other elements.
    XRD_ATTRIBUTES(a)
    if (n == "val")
        Val.assign(v);
    XRD_END_ATTRIBUTES
}

void TCT_EnumProperty::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "val") {
        Val = XrdEnumValue(FEnum, v, 0);
        ValGiven = true;
    }
    XRD_END_ATTRIBUTES
}

void TCT_Color::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "auto")
        Auto = toBool(v);
    else if (n == "indexed")
        Indexed = toInt(v);
    else if (n == "rgb") {
        Rgb = toHex(v);
        HasRgb = true;
    } else if (n == "theme")
        Theme = toInt(v);
    else if (n == "tint")
        Tint = toFloat(v);
    XRD_END_ATTRIBUTES
}

// -1 marks an index that was not given, since 0 is a usable one. HasRgb, not the value of Rgb,
// tells whether a colour was written.
void TCT_Color::Clear()
{
    TXRDBase::Clear();
    Auto = false;
    Indexed = -1;
    HasRgb = false;
    Rgb = 0xFFFFFFFFu;
    Theme = -1;
    Tint = 0;
}

// runProperties decides which tag HandleElement takes for the font name: "rFont" when true, "name"
// when false.
TXRDFontElement::TXRDFontElement(TXRDDocBase* owner, bool runProperties)
    : TXRDBase(owner), Name(owner), Charset(owner), Family(owner), B(owner), I(owner), Strike(owner),
      Outline(owner), Shadow(owner), Condense(owner), Extend(owner), Color(owner), Sz(owner),
      U(owner, xeUnderlineValues, 0), VertAlign(owner, xeVerticalAlignRun, 0), Scheme(owner, xeFontScheme, 0),
      RunProperties(runProperties)
{
}

// Switching on the length first leaves at most five comparisons for a tag. A new child must go
// under the case of its own length or it is never matched: "condense" has 8 letters and stands
// under case 8.
TXRDBase* TXRDFontElement::HandleElement(TXRDReader& r)
{
    const std::string_view n = r.TagName();
    switch (n.size()) {
    case 1:
        if (n == "b") return &B;
        if (n == "i") return &I;
        if (n == "u") return &U;
        break;
    case 2:
        if (n == "sz") return &Sz;
        break;
    case 4:
        if (n == "name" && !RunProperties) return &Name;
        break;
    case 5:
        if (n == "color") return &Color;
        if (n == "rFont" && RunProperties) return &Name;
        break;
    case 6:
        if (n == "strike") return &Strike;
        if (n == "family") return &Family;
        if (n == "shadow") return &Shadow;
        if (n == "scheme") return &Scheme;
        if (n == "extend") return &Extend;
        break;
    case 7:
        if (n == "charset") return &Charset;
        if (n == "outline") return &Outline;
        break;
    case 8:
        if (n == "condense") return &Condense;
        break;
    case 9:
        if (n == "vertAlign") return &VertAlign;
        break;
    }
    return nullptr;
}

void TXRDFontElement::Clear()
{
    TXRDBase::Clear();
    // A child left out of this list would keep its value when the font object is used again, so
    // the bold of one font would show up in the next.
    for (TXRDBase* c : std::initializer_list<TXRDBase*>{&Name, &Charset, &Family, &B, &I, &Strike, &Outline, &Shadow,
                                                       &Condense, &Extend, &Color, &Sz, &U, &VertAlign, &Scheme})
        c->Clear();
}

// --- rich text ----------------------------------------------------------------------------------

TXRDBase* TCT_RElt::HandleElement(TXRDReader& r)
{
    const std::string_view n = r.TagName();
    if (n == "t")
        return r.TakeStringText(this, &T, &TTooLong);
    if (n == "rPr")
        return &RPr;
    return nullptr;
}

TXRDBase* TCT_Rst::HandleElement(TXRDReader& r)
{
    const std::string_view n = r.TagName();
    if (n == "t") {
        // Set on the tag itself, so an empty t element still counts as given.
        HasT = true;
        // Once the string is too long, further text and runs are skipped, so nothing more is
        // stored for a string already dropped.
        return TooLong ? Skip() : r.TakeStringText(this, &T, &TooLong);
    }
    if (n == "r")
        return TooLong ? Skip() : R.Add();
    // Phonetic runs have t elements of their own; skipping the whole subtree keeps them out of the
    // string's text.
    if (n == "rPh" || n == "phoneticPr")
        return Skip();
    return nullptr;
}

void TCT_Rst::AfterTag(TXRDBase* child)
{
    // The only child objects are runs.
    const auto* run = static_cast<const TCT_RElt*>(child);
    // Runs are limited together as well as one by one. TextLimit is 7 * 32768 = 229376 bytes: two
    // runs of 120000 bytes pass alone, but the second brings RunBytes to 240000 and the string is
    // dropped whole, T and runs alike.
    RunBytes += run->T.size();
    if (run->TTooLong || RunBytes + T.size() > TXrdReadXML::TextLimit) {
        TooLong = true;
        T.clear();
        R.Clear();
    }
}

// --- sheet data ---------------------------------------------------------------------------------

void TCT_CellFormula::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "t")
        T = XrdEnumValue(xeCellFormulaType, v, 0);
    else if (n == "ref")
        Ref.assign(v);
    else if (n == "si")
        Si = toInt(v);
    else if (n == "aca")
        Aca = toBool(v);
    else if (n == "dt2D")
        Dt2D = toBool(v);
    else if (n == "dtr")
        Dtr = toBool(v);
    else if (n == "del1")
        Del1 = toBool(v);
    else if (n == "del2")
        Del2 = toBool(v);
    else if (n == "r1")
        R1.assign(v);
    else if (n == "r2")
        R2.assign(v);
    else if (n == "ca")
        Ca = toBool(v);
    else if (n == "bx")
        Bx = toBool(v);
    XRD_END_ATTRIBUTES
}

void TCT_CellFormula::ElementEnd(TXRDReader& r)
{
    // A formula text past the reader's limit is dropped: the cell shows its cached value.
    const std::string_view c = r.RawContent();
    Content.assign(c.data(), c.size());
    // A cell that follows a shared formula may have only attributes such as t and si. The bit
    // tells a formula with text of its own from such a one.
    if (!c.empty())
        FAssigned |= xaContent;
}

void TCT_CellFormula::Clear()
{
    TXRDBase::Clear();
    T = 0;
    Aca = Dt2D = Dtr = Del1 = Del2 = Ca = Bx = false;
    Ref.clear();
    R1.clear();
    R2.clear();
    Si = 65535;
    Content.clear();
}

TXRDBase* TCT_Cell::HandleElement(TXRDReader& r)
{
    const std::string_view n = r.TagName();
    if (n.size() == 1) {
        if (n[0] == 'v') {
            // Set on the tag itself, so a v element without text still differs from a cell that
            // has no v.
            HasV = true;
            return r.TakeText(this, &V, &VTooLong);
        }
        if (n[0] == 'f')
            return &F;
    } else if (n == "is") {
        return &Is;
    } else if (n == "extLst") {
        return Skip();
    }
    return nullptr;
}

// The codes have to agree with the values of xeCellType, because cellType falls back on that
// enumeration and stores either result in T. "str" gives 5; a text not listed here gives -1, which
// sends cellType to the full search.
int XlsxCellTypeCode(std::string_view v)
{
    if (v.size() == 1) {
        switch (v[0]) {
        case 'b': return 0;
        case 'n': return 1;
        case 'd': return 2;
        case 'e': return 3;
        case 's': return 4;
        default: return -1;
        }
    }
    if (v == "str")
        return 5;
    if (v == "inlineStr")
        return 6;
    return -1;
}

namespace {
// The cell type as the files write it, without the search of the whole enumeration.
int cellType(std::string_view v)
{
    const int code = XlsxCellTypeCode(v);
    return code >= 0 ? code : XrdEnumValue(xeCellType, v, 0);
}
}  // namespace

void TCT_Cell::AssignAttributes(const TXrdXMLAttributeList& a)
{
    // The format lets a cell leave out r, so R can be empty when OnCell gets the cell. The
    // attributes cm, vm and ph are accepted and dropped.
    XRD_ATTRIBUTES(a)
    if (n.size() == 1 && n[0] == 'r')
        R.assign(v);
    else if (n.size() == 1 && n[0] == 's')
        S = toInt(v);
    else if (n.size() == 1 && n[0] == 't')
        T = cellType(v);
    else if (n == "cm" || n == "vm" || n == "ph") {
    }
    XRD_END_ATTRIBUTES
}

// Runs before each cell, so the formula and the inline string are cleared only when their own
// FAssigned says they were filled; TCT_Row::AfterTag zeroes the cell's flags but leaves theirs for
// this test. T goes back to 1, the code of "n", because a cell without t is a number.
void TCT_Cell::Clear()
{
    FAssigned = 0;
    R.clear();
    S = 0;
    T = 1;
    if (F.FAssigned)
        F.Clear();
    V.clear();
    HasV = false;
    VTooLong = false;
    if (Is.FAssigned)
        Is.Clear();
}

TXRDBase* TCT_Row::HandleElement(TXRDReader& r)
{
    if (r.TagName() == "c") {
        // One Cell object serves the whole row. It must be cleared before it is returned, or
        // values the new cell does not give would remain from the one before.
        Cell.Clear();
        return &Cell;
    }
    if (r.TagName() == "extLst")
        return Skip();
    return nullptr;
}

void TCT_Row::AssignAttributes(const TXrdXMLAttributeList& a)
{
    // These are read at the row's start tag, before its cells, so R, S and the rest are already
    // set when OnCell runs. R is 0 when the row gives no number.
    XRD_ATTRIBUTES(a)
    if (n == "r")
        R = toInt(v);
    else if (n == "s")
        S = toInt(v);
    else if (n == "ht")
        Ht = toFloat(v);
    else if (n == "hidden")
        Hidden = toBool(v);
    else if (n == "customHeight")
        CustomHeight = toBool(v);
    else if (n == "customFormat")
        CustomFormat = toBool(v);
    else if (n == "outlineLevel")
        OutlineLevel = toInt(v);
    else if (n == "collapsed")
        Collapsed = toBool(v);
    else if (n == "thickTop")
        ThickTop = toBool(v);
    else if (n == "thickBot")
        ThickBot = toBool(v);
    else if (n == "ph")
        Ph = toBool(v);
    else if (n == "spans") {
    }
    XRD_END_ATTRIBUTES
}

void TCT_Row::AfterTag(TXRDBase* child)
{
    // A cell whose FAssigned is still 0 brought nothing and is not reported. Zeroing it afterwards
    // marks the cell as delivered; its other fields stay until the next Clear.
    if (child == &Cell && Cell.FAssigned) {
        if (OnCell)
            OnCell(Cell);
        Cell.FAssigned = 0;
    }
}

void TCT_Row::Clear()
{
    FAssigned = 0;
    R = 0;
    S = 0;
    CustomFormat = Hidden = CustomHeight = Collapsed = ThickTop = ThickBot = Ph = false;
    Ht = 0;
    OutlineLevel = 0;
}

TXRDBase* TCT_SheetData::HandleElement(TXRDReader& r)
{
    if (r.TagName() == "row") {
        Row.Clear();
        return &Row;
    }
    return nullptr;
}

// A row is reported at its end tag, after OnCell has run for its cells. A consumer that needs the
// row's height or style while it handles a cell has to read it from the row object then, not wait
// for OnRow.
void TCT_SheetData::AfterTag(TXRDBase* child)
{
    if (child == &Row && Row.FAssigned) {
        if (OnRow)
            OnRow(Row);
        Row.FAssigned = 0;
    }
}

// One col element covers the columns Min to Max, both included and counted from 1: min="2" max="4"
// gives columns B, C and D the same width and style.
void TCT_Col::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "min")
        Min = toInt(v);
    else if (n == "max")
        Max = toInt(v);
    else if (n == "width")
        Width = toFloat(v);
    else if (n == "style")
        Style = toInt(v);
    else if (n == "hidden")
        Hidden = toBool(v);
    else if (n == "bestFit")
        BestFit = toBool(v);
    else if (n == "customWidth")
        CustomWidth = toBool(v);
    else if (n == "phonetic")
        Phonetic = toBool(v);
    else if (n == "outlineLevel")
        OutlineLevel = toInt(v);
    else if (n == "collapsed")
        Collapsed = toBool(v);
    XRD_END_ATTRIBUTES
}

void TCT_Col::Clear()
{
    TXRDBase::Clear();
    Min = Max = Style = OutlineLevel = 0;
    Width = 0;
    Hidden = BestFit = CustomWidth = Phonetic = Collapsed = false;
}

TXRDBase* TCT_Cols::HandleElement(TXRDReader& r)
{
    if (r.TagName() == "col") {
        Col.Clear();
        return &Col;
    }
    return nullptr;
}

void TCT_Cols::AfterTag(TXRDBase* child)
{
    if (child == &Col && Col.FAssigned) {
        // The column callback sits on the document, not on this element, so the owner is cast back
        // to it. The cast is unchecked: a TCT_Cols must belong to a TXRDDocXLSX.
        auto* doc = static_cast<TXRDDocXLSX*>(FOwner);
        if (doc->OnColumn)
            doc->OnColumn(Col);
        Col.FAssigned = 0;
    }
}

void TCT_SheetDimension::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "ref")
        Ref.assign(v);
    XRD_END_ATTRIBUTES
}

// --- shared strings -----------------------------------------------------------------------------

TXRDBase* TCT_Sst::HandleElement(TXRDReader& r)
{
    if (r.TagName() == "si") {
        Si.Clear();
        return &Si;
    }
    if (r.TagName() == "extLst")
        return Skip();
    return nullptr;
}

void TCT_Sst::AssignAttributes(const TXrdXMLAttributeList& a)
{
    // The count comes with the start tag, so OnCount runs before the first OnItem and can serve to
    // reserve room. A missing, malformed, zero or negative count gives no call. It is the file's
    // own figure, so OnItem may run more or fewer times.
    int64_t n = 0;
    const std::string_view* v = a.Find("uniqueCount");
    if (v && OnCount && TryXmlStrToInt(*v, n) && n > 0)
        OnCount(n);
}

void TCT_Sst::AfterTag(TXRDBase* child)
{
    if (child == &Si && Si.FAssigned) {
        if (OnItem)
            OnItem(Si);
        Si.FAssigned = 0;
    }
}

// --- workbook -----------------------------------------------------------------------------------

void TCT_DefinedName::AssignAttributes(const TXrdXMLAttributeList& a)
{
    // Written out without the macros so that attributes not named here pass without a call to
    // UnknownAttribute.
    for (int i = 0; i < a.Count(); ++i) {
        const TXrdXmlAttribute& at = a.Item(i);
        if (at.Ns != xnsNone)
            continue;
        if (at.Local == "name")
            Name.assign(at.Value);
        else if (at.Local == "localSheetId")
            LocalSheetId = toInt(at.Value);
        else if (at.Local == "hidden")
            Hidden = toBool(at.Value);
        // comment, customMenu, description, help, statusBar, function, vbProcedure, xlm,
        // functionGroupId, shortcutKey, publishToServer, workbookParameter: taken as read
    }
}

void TCT_DefinedName::ElementEnd(TXRDReader& r)
{
    // A text longer than TextLimit arrives empty, and Content is then empty too.
    const std::string_view c = r.RawContent();
    Content.assign(c.data(), c.size());
}

void TCT_DefinedName::Clear()
{
    TXRDBase::Clear();
    Name.clear();
    Content.clear();
    // -1 stands for a name without localSheetId, which belongs to the whole workbook; 0 is the
    // first sheet.
    LocalSheetId = -1;
    Hidden = false;
}

TXRDBase* TCT_DefinedNames::HandleElement(TXRDReader& r)
{
    if (r.TagName() == "definedName") {
        DefinedName.Clear();
        return &DefinedName;
    }
    return nullptr;
}

void TCT_DefinedNames::AfterTag(TXRDBase* child)
{
    if (child == &DefinedName && DefinedName.FAssigned) {
        if (OnName)
            OnName(DefinedName);
        DefinedName.FAssigned = 0;
    }
}

// --- style sheet --------------------------------------------------------------------------------

void TCT_NumFmt::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "numFmtId")
        NumFmtId = toInt(v);
    else if (n == "formatCode")
        FormatCode.assign(v);
    else if (n == "sourceLinked") {
    }
    XRD_END_ATTRIBUTES
}

TXRDBase* TCT_PatternFill::HandleElement(TXRDReader& r)
{
    if (r.TagName() == "fgColor")
        return &FgColor;
    if (r.TagName() == "bgColor")
        return &BgColor;
    return nullptr;
}

void TCT_PatternFill::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "patternType")
        PatternType = XrdEnumValue(xePatternType, v, 0);
    XRD_END_ATTRIBUTES
}

TXRDBase* TCT_GradientStop::HandleElement(TXRDReader& r)
{
    if (r.TagName() == "color")
        return &Color;
    return nullptr;
}

void TCT_GradientStop::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "position")
        Position = toFloat(v);
    XRD_END_ATTRIBUTES
}

TXRDBase* TCT_GradientFill::HandleElement(TXRDReader& r)
{
    // Stops are collected, not streamed: each one gets its own object, so they are all at hand
    // once the fill has been read.
    if (r.TagName() == "stop")
        return Stops.Add();
    return nullptr;
}

void TCT_GradientFill::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "type")
        Type = XrdEnumValue(xeGradientType, v, 0);
    else if (n == "degree")
        Degree = toFloat(v);
    else if (n == "left")
        Left = toFloat(v);
    else if (n == "right")
        Right = toFloat(v);
    else if (n == "top")
        Top = toFloat(v);
    else if (n == "bottom")
        Bottom = toFloat(v);
    XRD_END_ATTRIBUTES
}

void TCT_GradientFill::Clear()
{
    TXRDBase::Clear();
    Type = 0;
    Degree = Left = Right = Top = Bottom = 0;
    // HandleElement only adds stops, so without this a fill used again would keep the old ones.
    Stops.Clear();
}

TXRDBase* TCT_Fill::HandleElement(TXRDReader& r)
{
    if (r.TagName() == "patternFill")
        return &PatternFill;
    if (r.TagName() == "gradientFill")
        return &GradientFill;
    return nullptr;
}

TXRDBase* TCT_BorderPr::HandleElement(TXRDReader& r)
{
    if (r.TagName() == "color")
        return &Color;
    return nullptr;
}

void TCT_BorderPr::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "style")
        Style = XrdEnumValue(xeBorderStyle, v, 0);
    XRD_END_ATTRIBUTES
}

TCT_Border::TCT_Border(TXRDDocBase* owner)
    : TXRDBase(owner), Left(owner), Right(owner), Top(owner), Bottom(owner), Diagonal(owner), Vertical(owner),
      Horizontal(owner)
{
}

TXRDBase* TCT_Border::HandleElement(TXRDReader& r)
{
    const std::string_view n = r.TagName();
    // The strict form of the format writes start and end for left and right; both spellings fill
    // the same side.
    if (n == "left" || n == "start")
        return &Left;
    if (n == "right" || n == "end")
        return &Right;
    if (n == "top")
        return &Top;
    if (n == "bottom")
        return &Bottom;
    if (n == "diagonal")
        return &Diagonal;
    if (n == "vertical")
        return &Vertical;
    if (n == "horizontal")
        return &Horizontal;
    return nullptr;
}

void TCT_Border::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "diagonalUp")
        DiagonalUp = toBool(v);
    else if (n == "diagonalDown")
        DiagonalDown = toBool(v);
    else if (n == "outline")
        Outline = toBool(v);
    XRD_END_ATTRIBUTES
}

void TCT_Border::Clear()
{
    TXRDBase::Clear();
    DiagonalUp = DiagonalDown = false;
    // Outline is true when the attribute is absent, unlike the two diagonal flags.
    Outline = true;
    for (TCT_BorderPr* p : {&Left, &Right, &Top, &Bottom, &Diagonal, &Vertical, &Horizontal})
        p->Clear();
}

void TCT_CellAlignment::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "horizontal")
        Horizontal = XrdEnumValue(xeHorizontalAlignment, v, 0);
    else if (n == "vertical")
        Vertical = XrdEnumValue(xeVerticalAlignment, v, 2);
    else if (n == "textRotation")
        TextRotation = toInt(v);
    else if (n == "wrapText")
        WrapText = toBool(v);
    else if (n == "indent")
        Indent = toInt(v);
    else if (n == "relativeIndent")
        RelativeIndent = toInt(v);
    else if (n == "justifyLastLine")
        JustifyLastLine = toBool(v);
    else if (n == "shrinkToFit")
        ShrinkToFit = toBool(v);
    else if (n == "readingOrder")
        ReadingOrder = toInt(v);
    XRD_END_ATTRIBUTES
}

void TCT_CellAlignment::Clear()
{
    TXRDBase::Clear();
    Horizontal = 0;
    // AssignAttributes passes the same 2 to XrdEnumValue for "vertical"; keep the two alike if the
    // default changes.
    Vertical = 2;
    TextRotation = Indent = RelativeIndent = ReadingOrder = 0;
    WrapText = JustifyLastLine = ShrinkToFit = false;
}

void TCT_CellProtection::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "locked")
        Locked = toBool(v);
    else if (n == "hidden")
        Hidden = toBool(v);
    XRD_END_ATTRIBUTES
}

TXRDBase* TCT_Xf::HandleElement(TXRDReader& r)
{
    if (r.TagName() == "alignment")
        return &Alignment;
    if (r.TagName() == "protection")
        return &Protection;
    if (r.TagName() == "extLst")
        return Skip();
    return nullptr;
}

// Each apply attribute owns one bit of Apply: 1 number format, 2 font, 4 fill, 8 border, 16
// alignment, 32 protection. With applyNumberFormat="1" and applyFill="1" the result is 1 | 4 = 5.
// After Clear, a flag that is absent and one written as false both read as 0.
void TCT_Xf::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "numFmtId")
        NumFmtId = toInt(v);
    else if (n == "fontId")
        FontId = toInt(v);
    else if (n == "fillId")
        FillId = toInt(v);
    else if (n == "borderId")
        BorderId = toInt(v);
    else if (n == "xfId")
        XfId = toInt(v);
    else if (n == "quotePrefix")
        QuotePrefix = toBool(v);
    else if (n == "pivotButton")
        PivotButton = toBool(v);
    else if (n == "applyNumberFormat")
        Apply = uint8_t(toBool(v) ? Apply | 1 : Apply & ~1);
    else if (n == "applyFont")
        Apply = uint8_t(toBool(v) ? Apply | 2 : Apply & ~2);
    else if (n == "applyFill")
        Apply = uint8_t(toBool(v) ? Apply | 4 : Apply & ~4);
    else if (n == "applyBorder")
        Apply = uint8_t(toBool(v) ? Apply | 8 : Apply & ~8);
    else if (n == "applyAlignment")
        Apply = uint8_t(toBool(v) ? Apply | 16 : Apply & ~16);
    else if (n == "applyProtection")
        Apply = uint8_t(toBool(v) ? Apply | 32 : Apply & ~32);
    XRD_END_ATTRIBUTES
}

void TCT_Xf::Clear()
{
    TXRDBase::Clear();
    NumFmtId = FontId = FillId = BorderId = XfId = 0;
    QuotePrefix = PivotButton = false;
    Apply = 0;
    // Both children are optional, so without these calls an xf lacking them would take over those
    // of the xf read before into the same object.
    Alignment.Clear();
    Protection.Clear();
}

void TCT_CellStyle::AssignAttributes(const TXrdXMLAttributeList& a)
{
    XRD_ATTRIBUTES(a)
    if (n == "name")
        Name.assign(v);
    else if (n == "xfId")
        XfId = toInt(v);
    else if (n == "builtinId")
        BuiltinId = toInt(v);
    else if (n == "iLevel")
        ILevel = toInt(v);
    else if (n == "hidden")
        Hidden = toBool(v);
    else if (n == "customBuiltin")
        CustomBuiltin = toBool(v);
    XRD_END_ATTRIBUTES
}

void TCT_CellStyle::Clear()
{
    TXRDBase::Clear();
    Name.clear();
    XfId = 0;
    // -1 means not given, since 0 is a real value for both: builtinId 0 is the Normal style.
    BuiltinId = ILevel = -1;
    Hidden = CustomBuiltin = false;
}

TCT_Dxf::TCT_Dxf(TXRDDocBase* owner)
    : TXRDBase(owner), Font(owner), NumFmt(owner), Fill(owner), Alignment(owner), Border(owner), Protection(owner)
{
}

TXRDBase* TCT_Dxf::HandleElement(TXRDReader& r)
{
    const std::string_view n = r.TagName();
    if (n == "font")
        return &Font;
    if (n == "numFmt")
        return &NumFmt;
    if (n == "fill")
        return &Fill;
    if (n == "alignment")
        return &Alignment;
    if (n == "border")
        return &Border;
    if (n == "protection")
        return &Protection;
    if (n == "extLst")
        return Skip();
    return nullptr;
}

void TCT_Dxf::Clear()
{
    TXRDBase::Clear();
    // A differential format names only what it changes, so a child that does not occur stays as it
    // is left here.
    Font.Clear();
    NumFmt.Clear();
    Fill.Clear();
    Alignment.Clear();
    Border.Clear();
    Protection.Clear();
}

// --- document -----------------------------------------------------------------------------------

T__ROOT__::T__ROOT__(TXRDDocBase* owner)
    : TXRDBase(owner), Stylesheet(owner), Sst(owner), Workbook(owner), Worksheet(owner), Chartsheet(owner),
      Dialogsheet(owner), Comments(owner)
{
}

TXRDBase* T__ROOT__::HandleElement(TXRDReader& r)
{
    const std::string_view n = r.TagName();
    // Stored before the name is matched, so DocumentElement tells what the root was even when it
    // is unknown here and nullptr is returned.
    DocumentElement.assign(n);
    if (n == "worksheet")
        return &Worksheet;
    if (n == "sst")
        return &Sst;
    if (n == "workbook")
        return &Workbook;
    if (n == "styleSheet")
        return &Stylesheet;
    if (n == "chartsheet")
        return &Chartsheet;
    if (n == "dialogsheet")
        return &Dialogsheet;
    if (n == "comments")
        return &Comments;
    if (n == "table")   // table parts are checked to exist, their content is not needed
        return Skip();
    return nullptr;
}

// The element constructors receive this pointer before the document is fully built. They may keep
// it, but must not use members of the document that are initialised after FRoot.
TXRDDocXLSX::TXRDDocXLSX() : FRoot(this) {}
TXRDDocXLSX::~TXRDDocXLSX() = default;
