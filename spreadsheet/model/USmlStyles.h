/*
 * Defines style items as objects that cache a hash and are compared by content, together with the
 * lists that hold them. Fonts, fills and borders keep their fields private, so that each setter
 * can drop the cached hash; cell styles and the colour items have public fields and leave that to
 * the caller. Cell styles, font runs and table style elements point at items kept elsewhere,
 * whereas a DXF owns its parts. Each list's SetDefault supplies the items it must start with,
 * which may be none.
 */
#pragma once
// Style items besides number formats and XFs: fonts, fills, borders, cell styles, DXFs,
// table styles and the colour lists. None of them changes a displayed text; they matter for
// their list positions (cells and runs refer to them by index) and for style sharing.
#include "spreadsheet/model/USmlColor.h"
#include "spreadsheet/model/UXLSStyleObject.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// Only pointers to it are needed here. A forward declaration avoids a circular include, since
// USmlStyleSheet.h includes this header.
class TSmlXF;

// Bits that may be combined: bold italic is 0x01 | 0x02 = 0x03.
enum TSmlFontStyle : std::uint8_t {
    xfsBold = 0x01, xfsItalic = 0x02, xfsStrikeOut = 0x04, xfsOutline = 0x08,
    xfsShadow = 0x10, xfsCondense = 0x20, xfsExtend = 0x40,
};
// Plain codes, not bits: a font has one underline kind at a time.
enum TSmlUnderline : std::uint8_t {
    xulNone = 0, xulSingle = 1, xulDouble = 2, xulSingleAccount = 3, xulDoubleAccount = 4,
};
enum TSmlSubSuperscript : std::uint8_t { xssNone = 0, xssSuperscript = 1, xssSubscript = 2 };

class TSmlFont : public TXLSStyleObject {
    MORVANE_OBJECT(TSmlFont)
public:
    TSmlFont() = default;
    void Clear();
    void Assign(const TSmlFont& other);

    const QString& Name() const { return m_name; }
    void SetName(const QString& v) { m_name = v; InvalidateHash(); }
    std::int32_t Charset() const { return m_charset; }
    void SetCharset(std::int32_t v) { m_charset = v; InvalidateHash(); }
    std::int32_t Family() const { return m_family; }
    void SetFamily(std::int32_t v) { m_family = v; InvalidateHash(); }
    std::uint8_t Style() const { return m_style; }  // TSmlFontStyle bits
    void SetStyle(std::uint8_t v) { m_style = v; InvalidateHash(); }
    std::uint8_t Underline() const { return m_underline; }
    void SetUnderline(std::uint8_t v) { m_underline = v; InvalidateHash(); }
    std::uint8_t SubSuperscript() const { return m_subSuper; }
    void SetSubSuperscript(std::uint8_t v) { m_subSuper = v; InvalidateHash(); }
    const TSmlColor& Color() const { return m_color; }
    // The hash is dropped when the reference is handed out, not when it is written through. Fetch
    // the reference anew for each change; a write through one kept from earlier would miss a hash
    // computed in between.
    TSmlColor& ColorForWrite() { InvalidateHash(); return m_color; }
    void SetColor(const TSmlColor& v) { m_color = v; InvalidateHash(); }
    double Size() const { return m_size; }
    void SetSize(double v) { m_size = v; InvalidateHash(); }
    std::uint8_t Scheme() const { return m_scheme; }  // 0 none, 1 major, 2 minor
    void SetScheme(std::uint8_t v) { m_scheme = v; InvalidateHash(); }

    void CalcHash() override;
    bool Equal(TXLSStyleObject* other) override;

private:
    QString m_name;
    std::int32_t m_charset = 0;
    std::int32_t m_family = 0;
    std::uint8_t m_style = 0;
    std::uint8_t m_underline = xulNone;
    std::uint8_t m_subSuper = xssNone;
    TSmlColor m_color;
    double m_size = 0;
    std::uint8_t m_scheme = 0;
};

// A font run of a rich string: from character position Index on, the text uses Font (an
// item of the style sheet's font list).
struct TXLSFontRun {
    std::int32_t Index = 0;
    // Not owned by the run. The run stands for one use in the font's count, given back by
    // ReleaseFontRuns, which skips a null font.
    TSmlFont* Font = nullptr;
};

// Font list whose position 0 is the fixed default font. Fonts are shared through their use counts,
// and TSmlXFEditor::ReleaseFontRuns may delete one that has dropped to 0.
class TSmlFonts : public TXLSStyleObjectList<TSmlFont> {
public:
    void SetDefault() override;
    TSmlFont* FindEqual(TSmlFont* font) const;
    // Screen metrics of font 0; not measured here (nothing in reading uses them).
    int DefaultDigitWidth = 0;
    int DefaultHeight = 0;
};

// Values follow from the order, from efpNone = 0 through efpGray125 = 17 to efpGray0625 = 18. A
// new entry in the middle would renumber those after it.
enum TSmlFillPattern : std::uint8_t {
    efpNone = 0, efpSolid, efpMediumGray, efpDarkGray, efpLightGray, efpDarkHorizontal, efpDarkVertical,
    efpDarkDown, efpDarkUp, efpDarkGrid, efpDarkTrellis, efpLightHorizontal, efpLightVertical, efpLightDown,
    efpLightUp, efpLightGrid, efpLightTrellis, efpGray125, efpGray0625,
};

struct TSmlGradientStop {
    TSmlColor Color;
    double Position = 0;
};

// Gradient part of a fill, owned by it. The fields are public and may be changed without
// refreshing a hash, because the hash is constant.
class TSmlGradientFill : public TXLSStyleObject {
    MORVANE_OBJECT(TSmlGradientFill)
public:
    TSmlGradientFill() = default;
    std::vector<TSmlGradientStop> Stops;
    std::uint8_t Kind = 0;  // 0 linear, 1 path
    double Degree = 0;
    double Left = 0, Right = 0, Top = 0, Bottom = 0;
    // Tell an edge set to 0 from one never set, as both read 0. The setters below raise them;
    // writing Left or the others directly does not.
    bool HasLeft = false, HasRight = false, HasTop = false, HasBottom = false;

    void AddStop(const TSmlColor& color, double position) { Stops.push_back({color, position}); }
    void SetLeft(double v) { Left = v; HasLeft = true; }
    void SetRight(double v) { Right = v; HasRight = true; }
    void SetTop(double v) { Top = v; HasTop = true; }
    void SetBottom(double v) { Bottom = v; HasBottom = true; }
    // Equal allows a small tolerance, so a hash made from the numbers could differ between two
    // equal gradients. The constant avoids that, at the price that gradient fills all share the
    // hash 0 and are told apart by Equal alone.
    void CalcHash() override { SetHash(0); }
    bool Equal(TXLSStyleObject* other) override;
};

// A fill is either a gradient or a pattern with two colours. While a gradient exists it alone
// decides hash and equality, though the pattern fields keep their values.
class TSmlFill : public TXLSStyleObject {
    MORVANE_OBJECT(TSmlFill)
public:
    TSmlFill() = default;
    void Clear();
    // Null for a pattern fill. The pointer stays valid until SetGradient(false), Clear or the end
    // of the fill.
    TSmlGradientFill* Gradient() const { return m_gradient.get(); }
    void SetGradient(bool on);
    std::uint8_t Pattern() const { return m_pattern; }
    void SetPattern(std::uint8_t v) { m_pattern = v; InvalidateHash(); }
    const TSmlColor& FgColor() const { return m_fg; }
    void SetFgColor(const TSmlColor& c) { m_fg = c; InvalidateHash(); }
    TSmlColor& FgColorForWrite() { InvalidateHash(); return m_fg; }
    const TSmlColor& BgColor() const { return m_bg; }
    void SetBgColor(const TSmlColor& c) { m_bg = c; InvalidateHash(); }
    TSmlColor& BgColorForWrite() { InvalidateHash(); return m_bg; }

    void CalcHash() override;
    bool Equal(TXLSStyleObject* other) override;

private:
    std::unique_ptr<TSmlGradientFill> m_gradient;
    std::uint8_t m_pattern = efpNone;
    TSmlColor m_fg, m_bg;
};

class TSmlFills : public TXLSStyleObjectList<TSmlFill> {
public:
    void SetDefault() override;
};

// Values follow from the order, cbsNone = 0 to cbsSlantedDashDot = 13, so new entries must not be
// put between the existing ones.
enum TSmlCellBorderStyle : std::uint8_t {
    cbsNone = 0, cbsThin, cbsMedium, cbsDashed, cbsDotted, cbsThick, cbsDouble, cbsHair, cbsMediumDashed,
    cbsDashDot, cbsMediumDashDot, cbsDashDotDot, cbsMediumDashDotDot, cbsSlantedDashDot,
};

// One side of a border. It has no cached hash of its own, so a change must go through SideForWrite
// for the border to notice it.
struct TSmlBorderPr {
    TSmlColor Color;
    std::uint8_t Style = cbsNone;
    std::int32_t Hash() const { return Color.Hash() + Style; }
    bool Equal(const TSmlBorderPr& o) const { return Style == o.Style && Color.Equal(o.Color); }
};

// Used as positions in TSmlBorder's side array: sbsLeft is 0 and sbsVertical is 6, which gives its
// seven slots. A new side needs a larger array and a longer loop in Equal.
enum TSmlBorderSide : std::uint8_t { sbsLeft = 0, sbsTop, sbsRight, sbsBottom, sbsDiagonal, sbsHorizontal, sbsVertical };

class TSmlBorder : public TXLSStyleObject {
    MORVANE_OBJECT(TSmlBorder)
public:
    TSmlBorder() = default;
    void Clear();
    // Bits that combine: 0x03 draws both diagonals, whose line is the sbsDiagonal side.
    std::uint8_t Options() const { return m_options; }  // 0x01 diagonal down, 0x02 diagonal up, 0x04 outline
    void SetOptions(std::uint8_t v) { m_options = v; InvalidateHash(); }
    // The index is not checked: it must lie in 0 to 6, and a negative one would turn into a huge
    // position.
    const TSmlBorderPr& Side(int side) const { return m_sides[static_cast<std::size_t>(side)]; }
    TSmlBorderPr& SideForWrite(int side) { InvalidateHash(); return m_sides[static_cast<std::size_t>(side)]; }

    void CalcHash() override;
    bool Equal(TXLSStyleObject* other) override;

private:
    std::uint8_t m_options = 0;
    TSmlBorderPr m_sides[7];
};

class TSmlBorders : public TXLSStyleObjectList<TSmlBorder> {
public:
    void SetDefault() override;
};

// The fields are public, so whoever changes one after the hash has been computed must call
// InvalidateHash.
class TSmlCellStyle : public TXLSStyleObject {
    MORVANE_OBJECT(TSmlCellStyle)
public:
    TSmlCellStyle() = default;
    std::int32_t BuiltinId = 0;
    bool CustomBuiltin = false;
    bool Hidden = false;
    std::int32_t OutlineLevel = 0;
    QString Name;
    // Not owned, and may be null: a style fresh from FindOrAdd has none until the caller sets it.
    TSmlXF* XF = nullptr;  // an item of the cell-style XF list

    void CalcHash() override;
    bool Equal(TXLSStyleObject* other) override;
};

class TSmlCellStyles : public TXLSStyleObjectList<TSmlCellStyle> {
public:
    void SetDefault() override;
    void Clear();
    // The first style of that name, compared without regard to case; nullptr when none. The
    // names are looked up in an index (a workbook may hold tens of thousands of styles), which
    // takes in styles added since the last lookup; a style's name is not changed once it is
    // in the list.
    TSmlCellStyle* FindByName(const QString& name) const;
    // Returns the existing style when the name differs only in case, and its stored spelling then
    // stays. A new style gets just the name; its other fields keep their initial values.
    TSmlCellStyle* FindOrAdd(const QString& name);

private:
    // Const, as lookups call it; it changes only the two mutable index fields, so even const
    // lookups on one list must not run at the same time in several threads.
    void IndexFrom(int first) const;
    // Holds positions instead of pointers, so an entry left over from a changed list can be range
    // checked before use.
    mutable QHash<QString, int> m_byName;   // case-folded name -> position of its first style
    // Smaller than the list's count after styles were added; larger means that some were removed.
    mutable int m_indexed = 0;              // the styles before this position are in m_byName
};

// Unlike an XF, which points at shared list items, a DXF owns private copies of its parts. A null
// part means the DXF has none of that kind, and it takes no share in the hash.
class TSmlDXF : public TXLSStyleObject {
    MORVANE_OBJECT(TSmlDXF)
public:
    TSmlDXF() = default;
    TSmlFont* Font() const { return m_font.get(); }
    TSmlNumberFormat* NumFmt() const { return m_numFmt.get(); }
    TSmlFill* Fill() const { return m_fill.get(); }
    TSmlBorder* Border() const { return m_border.get(); }
    TSmlCellAlignment* Alignment() const { return m_alignment.get(); }
    std::int32_t Protection = 0;

    TSmlFont* AddFont();
    TSmlNumberFormat* AddNumFmt();
    TSmlFill* AddFill();
    TSmlBorder* AddBorder();
    TSmlCellAlignment* AddAlignment();

    void CalcHash() override;
    bool Equal(TXLSStyleObject* other) override;  // raises "TODO"

private:
    std::unique_ptr<TSmlFont> m_font;
    std::unique_ptr<TSmlNumberFormat> m_numFmt;
    std::unique_ptr<TSmlFill> m_fill;
    std::unique_ptr<TSmlBorder> m_border;
    std::unique_ptr<TSmlCellAlignment> m_alignment;
};

// Starts empty, with no default item, so position 0 is the first DXF added.
class TSmlDXFs : public TXLSStyleObjectList<TSmlDXF> {
public:
    void SetDefault() override {}
};

struct TSmlTableStyleElement {
    std::uint8_t Type = 255;
    std::int32_t Size = 1;
    // Not owned; the DXF must outlive the element or be replaced here before it goes.
    TSmlDXF* DXF = nullptr;
};

class TSmlTableStyle : public TXLSStyleObject {
    MORVANE_OBJECT(TSmlTableStyle)
public:
    TSmlTableStyle() = default;
    void Clear();
    QString Name;
    bool Pivot = true;
    bool Table = true;
    std::vector<TSmlTableStyleElement> Elements;

    void CalcHash() override;                      // raises "TODO"
    bool Equal(TXLSStyleObject* other) override;  // raises "TODO"
};

class TSmlTableStyles : public TXLSStyleObjectList<TSmlTableStyle> {
public:
    // Adds no table style: the list starts empty and only the two default names are reset.
    void SetDefault() override
    {
        DefaultTableStyle.clear();
        DefaultPivotStyle.clear();
    }
    QString DefaultTableStyle;
    QString DefaultPivotStyle;
};

class TSmlColorObj : public TXLSStyleObject {
    MORVANE_OBJECT(TSmlColorObj)
public:
    TSmlColorObj() = default;
    TSmlColor Color;
    void CalcHash() override { SetHash(static_cast<std::uint32_t>(Color.Hash())); }
    bool Equal(TXLSStyleObject* other) override;
};

class TSmlColorObjs : public TXLSStyleObjectList<TSmlColorObj> {
public:
    void SetDefault() override {}
    // Appends without looking for an equal colour, so a repeated colour gets a position of its own
    // and later positions stay in the order of adding.
    TSmlColorObj* AddColor(const TSmlColor& color)
    {
        TSmlColorObj* c = Add();
        c->Color = color;
        return c;
    }
};

class TSmlIndexColorObj : public TXLSStyleObject {
    MORVANE_OBJECT(TSmlIndexColorObj)
public:
    TSmlIndexColorObj() = default;
    std::uint32_t Value = 0;
    // The value is the whole content of the item, so here equal hashes do mean equal items.
    void CalcHash() override { SetHash(Value); }
    bool Equal(TXLSStyleObject* other) override;
};

class TSmlIndexColorObjs : public TXLSStyleObjectList<TSmlIndexColorObj> {
public:
    void SetDefault() override {}
};
