#pragma once
// Element classes of the SpreadsheetML parts. One class per schema type (TCT_ and the type
// name). The classes on the road to the cells (sheet data, rows and cells, shared strings and
// rich text, defined names, fonts, colours, fills, borders and XFs) are written here by hand;
// every other class is generated from xrdSchemaXLSX.txt (see tools/xrdgen.py) and included
// below. Unknown elements and attributes give warnings.
#include "spreadsheet/xlsx/UXRDBase.h"

#include <functional>

class TXRDDocXLSX;

// The cell types as files write them ("b" 0, "n" 1, "d" 2, "e" 3, "s" 4, "str" 5,
// "inlineStr" 6); -1 for any other text.
int XlsxCellTypeCode(std::string_view v);

// --- small property elements (an attribute "val") -----------------------------------------------

class TCT_BooleanProperty : public TXRDBase {
public:
    using TXRDBase::TXRDBase;
    bool Val = true;
    bool ValGiven = false;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override { TXRDBase::Clear(); Val = true; ValGiven = false; }
};

class TCT_FontSize : public TXRDBase {
public:
    using TXRDBase::TXRDBase;
    double Val = 0;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override { TXRDBase::Clear(); Val = 0; }
};

class TCT_IntProperty : public TXRDBase {
public:
    using TXRDBase::TXRDBase;
    int Val = 0;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override { TXRDBase::Clear(); Val = 0; }
};

class TCT_FontName : public TXRDBase {
public:
    using TXRDBase::TXRDBase;
    std::string Val;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override { TXRDBase::Clear(); Val.clear(); }
};

// u, vertAlign, scheme: an enumerated val.
class TCT_EnumProperty : public TXRDBase {
public:
    TCT_EnumProperty(TXRDDocBase* owner, int enumeration, int def) : TXRDBase(owner), FEnum(enumeration), FDefault(def) { Val = def; }
    int Val;
    bool ValGiven = false;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override { TXRDBase::Clear(); Val = FDefault; ValGiven = false; }

private:
    int FEnum, FDefault;
};

class TCT_Color : public TXRDBase {
public:
    using TXRDBase::TXRDBase;
    bool Auto = false;
    int Indexed = -1;
    bool HasRgb = false;
    uint32_t Rgb = 0xFFFFFFFFu;
    int Theme = -1;
    double Tint = 0;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override;
};

// The children shared by a style-sheet font and the run properties of rich text.
class TXRDFontElement : public TXRDBase {
public:
    TXRDFontElement(TXRDDocBase* owner, bool runProperties);
    TCT_FontName Name;   // "name" in a font, "rFont" in run properties
    TCT_IntProperty Charset, Family;
    TCT_BooleanProperty B, I, Strike, Outline, Shadow, Condense, Extend;
    TCT_Color Color;
    TCT_FontSize Sz;
    TCT_EnumProperty U, VertAlign, Scheme;
    const bool RunProperties;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void Clear() override;
};

class TCT_Font : public TXRDFontElement {
public:
    explicit TCT_Font(TXRDDocBase* owner) : TXRDFontElement(owner, false) {}
};

class TCT_RPrElt : public TXRDFontElement {
public:
    explicit TCT_RPrElt(TXRDDocBase* owner) : TXRDFontElement(owner, true) {}
};

// --- rich text ----------------------------------------------------------------------------------

class TCT_RElt : public TXRDBase {
public:
    explicit TCT_RElt(TXRDDocBase* owner) : TXRDBase(owner), RPr(owner) {}
    TCT_RPrElt RPr;
    std::string T;
    bool TTooLong = false;  // the text passed the reader's limit and was dropped
    TXRDBase* HandleElement(TXRDReader& r) override;
    void Clear() override { TXRDBase::Clear(); RPr.Clear(); T.clear(); TTooLong = false; }
};

// A string item (si) or inline string (is): plain text, or runs.
// Runs are kept while their texts together stay within the reader's text limit; past it
// the item is marked too long and its runs are dropped, so one item never holds more.
class TCT_Rst : public TXRDBase {
public:
    explicit TCT_Rst(TXRDDocBase* owner) : TXRDBase(owner), R(owner) {}
    std::string T;
    bool HasT = false;
    TXRDObjectList<TCT_RElt> R;
    bool TooLong = false;   // the text (plain or of the runs) passed the limit; nothing kept
    size_t RunBytes = 0;    // bytes of the runs' texts so far
    TXRDBase* HandleElement(TXRDReader& r) override;
    void AfterTag(TXRDBase* child) override;
    void Clear() override { TXRDBase::Clear(); T.clear(); HasT = false; R.Clear(); TooLong = false; RunBytes = 0; }
};

// --- sheet data ---------------------------------------------------------------------------------

class TCT_CellFormula : public TXRDBase {
public:
    using TXRDBase::TXRDBase;
    int T = 0;   // normal 0, array 1, dataTable 2, shared 3
    bool Aca = false, Dt2D = false, Dtr = false, Del1 = false, Del2 = false, Ca = false, Bx = false;
    std::string Ref, R1, R2;
    int Si = 65535;
    std::string Content;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void ElementEnd(TXRDReader& r) override;
    void Clear() override;
};

class TCT_Cell : public TXRDBase {
public:
    explicit TCT_Cell(TXRDDocBase* owner) : TXRDBase(owner), F(owner), Is(owner) {}
    std::string R;       // reference as written, empty when absent
    int S = 0;           // cell XF
    int T = 1;           // b 0, n 1, d 2, e 3, s 4, str 5, inlineStr 6
    TCT_CellFormula F;
    std::string V;
    bool HasV = false;
    bool VTooLong = false;  // the value passed the reader's limit and was dropped
    TCT_Rst Is;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override;
};

class TCT_Row : public TXRDBase {
public:
    explicit TCT_Row(TXRDDocBase* owner) : TXRDBase(owner), Cell(owner) {}
    int R = 0;           // 1-based, 0 when absent
    int S = 0;
    bool CustomFormat = false, Hidden = false, CustomHeight = false, Collapsed = false;
    bool ThickTop = false, ThickBot = false, Ph = false;
    double Ht = 0;
    int OutlineLevel = 0;
    TCT_Cell Cell;
    std::function<void(TCT_Cell&)> OnCell;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void AfterTag(TXRDBase* child) override;
    void Clear() override;
};

class TCT_SheetData : public TXRDBase {
public:
    explicit TCT_SheetData(TXRDDocBase* owner) : TXRDBase(owner), Row(owner) {}
    TCT_Row Row;
    std::function<void(TCT_Row&)> OnRow;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void AfterTag(TXRDBase* child) override;
};

class TCT_Col : public TXRDBase {
public:
    using TXRDBase::TXRDBase;
    int Min = 0, Max = 0, Style = 0, OutlineLevel = 0;
    double Width = 0;
    bool Hidden = false, BestFit = false, CustomWidth = false, Phonetic = false, Collapsed = false;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override;
};

class TCT_Cols : public TXRDBase {
public:
    explicit TCT_Cols(TXRDDocBase* owner) : TXRDBase(owner), Col(owner) {}
    TCT_Col Col;   // reused for every col; handed to the document's column callback
    TXRDBase* HandleElement(TXRDReader& r) override;
    void AfterTag(TXRDBase* child) override;
};

class TCT_SheetDimension : public TXRDBase {
public:
    using TXRDBase::TXRDBase;
    std::string Ref;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override { TXRDBase::Clear(); Ref.clear(); }
};

// --- shared strings -----------------------------------------------------------------------------

class TCT_Sst : public TXRDBase {
public:
    explicit TCT_Sst(TXRDDocBase* owner) : TXRDBase(owner), Si(owner) {}
    TCT_Rst Si;
    std::function<void(TCT_Rst&)> OnItem;
    // The item count the part declares (uniqueCount), before the first item; only a hint.
    std::function<void(int64_t)> OnCount;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void AfterTag(TXRDBase* child) override;
};

// --- workbook -----------------------------------------------------------------------------------

class TCT_DefinedName : public TXRDBase {
public:
    using TXRDBase::TXRDBase;
    std::string Name, Content;
    int LocalSheetId = -1;
    bool Hidden = false;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void ElementEnd(TXRDReader& r) override;
    void Clear() override;
};

class TCT_DefinedNames : public TXRDBase {
public:
    explicit TCT_DefinedNames(TXRDDocBase* owner) : TXRDBase(owner), DefinedName(owner) {}
    TCT_DefinedName DefinedName;
    std::function<void(TCT_DefinedName&)> OnName;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void AfterTag(TXRDBase* child) override;
};

// --- style sheet --------------------------------------------------------------------------------

class TCT_NumFmt : public TXRDBase {
public:
    using TXRDBase::TXRDBase;
    int NumFmtId = 0;
    std::string FormatCode;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override { TXRDBase::Clear(); NumFmtId = 0; FormatCode.clear(); }
};

class TCT_PatternFill : public TXRDBase {
public:
    explicit TCT_PatternFill(TXRDDocBase* owner) : TXRDBase(owner), FgColor(owner), BgColor(owner) {}
    int PatternType = 0;
    TCT_Color FgColor, BgColor;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override { TXRDBase::Clear(); PatternType = 0; FgColor.Clear(); BgColor.Clear(); }
};

class TCT_GradientStop : public TXRDBase {
public:
    explicit TCT_GradientStop(TXRDDocBase* owner) : TXRDBase(owner), Color(owner) {}
    double Position = 0;
    TCT_Color Color;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override { TXRDBase::Clear(); Position = 0; Color.Clear(); }
};

class TCT_GradientFill : public TXRDBase {
public:
    explicit TCT_GradientFill(TXRDDocBase* owner) : TXRDBase(owner), Stops(owner) {}
    int Type = 0;
    double Degree = 0, Left = 0, Right = 0, Top = 0, Bottom = 0;
    TXRDObjectList<TCT_GradientStop> Stops;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override;
};

class TCT_Fill : public TXRDBase {
public:
    explicit TCT_Fill(TXRDDocBase* owner) : TXRDBase(owner), PatternFill(owner), GradientFill(owner) {}
    TCT_PatternFill PatternFill;
    TCT_GradientFill GradientFill;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void Clear() override { TXRDBase::Clear(); PatternFill.Clear(); GradientFill.Clear(); }
};

class TCT_BorderPr : public TXRDBase {
public:
    explicit TCT_BorderPr(TXRDDocBase* owner) : TXRDBase(owner), Color(owner) {}
    int Style = 0;
    TCT_Color Color;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override { TXRDBase::Clear(); Style = 0; Color.Clear(); }
};

class TCT_Border : public TXRDBase {
public:
    explicit TCT_Border(TXRDDocBase* owner);
    bool DiagonalUp = false, DiagonalDown = false, Outline = true;
    TCT_BorderPr Left, Right, Top, Bottom, Diagonal, Vertical, Horizontal;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override;
};

class TCT_CellAlignment : public TXRDBase {
public:
    using TXRDBase::TXRDBase;
    int Horizontal = 0;   // general
    int Vertical = 2;     // bottom
    int TextRotation = 0, Indent = 0, RelativeIndent = 0, ReadingOrder = 0;
    bool WrapText = false, JustifyLastLine = false, ShrinkToFit = false;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override;
};

class TCT_CellProtection : public TXRDBase {
public:
    using TXRDBase::TXRDBase;
    bool Locked = true, Hidden = false;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override { TXRDBase::Clear(); Locked = true; Hidden = false; }
};

class TCT_Xf : public TXRDBase {
public:
    explicit TCT_Xf(TXRDDocBase* owner) : TXRDBase(owner), Alignment(owner), Protection(owner) {}
    int NumFmtId = 0, FontId = 0, FillId = 0, BorderId = 0, XfId = 0;
    bool QuotePrefix = false, PivotButton = false;
    uint8_t Apply = 0;   // number format 1, font 2, fill 4, border 8, alignment 16, protection 32
    TCT_CellAlignment Alignment;
    TCT_CellProtection Protection;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override;
};

class TCT_CellStyle : public TXRDBase {
public:
    using TXRDBase::TXRDBase;
    std::string Name;
    int XfId = 0, BuiltinId = -1, ILevel = -1;
    bool Hidden = false, CustomBuiltin = false;
    void AssignAttributes(const TXrdXMLAttributeList& a) override;
    void Clear() override;
};

class TCT_Dxf : public TXRDBase {
public:
    explicit TCT_Dxf(TXRDDocBase* owner);
    TCT_Font Font;
    TCT_NumFmt NumFmt;
    TCT_Fill Fill;
    TCT_CellAlignment Alignment;
    TCT_Border Border;
    TCT_CellProtection Protection;
    TXRDBase* HandleElement(TXRDReader& r) override;
    void Clear() override;
};

// --- the generated element classes ---------------------------------------------------------------

#include "spreadsheet/xlsx/xrdElementsXLSX.h"

// --- document -----------------------------------------------------------------------------------

class T__ROOT__ : public TXRDBase {
public:
    explicit T__ROOT__(TXRDDocBase* owner);
    TCT_Stylesheet Stylesheet;
    TCT_Sst Sst;
    TCT_Workbook Workbook;
    TCT_Worksheet Worksheet;
    TCT_Chartsheet Chartsheet;
    TCT_Dialogsheet Dialogsheet;
    TCT_Comments Comments;
    // The document element that was met ("worksheet", ...), empty before a parse.
    std::string DocumentElement;
    TXRDBase* HandleElement(TXRDReader& r) override;
};

// One SpreadsheetML part: create, install callbacks, parse, take the results.
class TXRDDocXLSX : public TXRDDocBase {
public:
    TXRDDocXLSX();
    ~TXRDDocXLSX() override;
    TXRDBase* Root() override { return &FRoot; }
    T__ROOT__& RootElement() { return FRoot; }
    TCT_Stylesheet& Stylesheet() { return FRoot.Stylesheet; }
    TCT_Workbook& Workbook() { return FRoot.Workbook; }
    TCT_Worksheet& Worksheet() { return FRoot.Worksheet; }
    TCT_Chartsheet& Chartsheet() { return FRoot.Chartsheet; }
    TCT_Sst& Sst() { return FRoot.Sst; }
    TCT_Comments& Comments() { return FRoot.Comments; }
    TCT_Dialogsheet& Dialogsheet() { return FRoot.Dialogsheet; }
    // Fired for each col element of a worksheet (whichever cols list holds it).
    std::function<void(TCT_Col&)> OnColumn;

private:
    T__ROOT__ FRoot;
};
