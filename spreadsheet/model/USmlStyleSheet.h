#pragma once
// The style sheet of a workbook: cell XFs (what a cell's XF index selects), cell-style XFs,
// number formats, fonts, fills, borders, cell styles, DXFs, table styles, colour lists, the
// workbook's palette, and the XF editor that keeps the use counts.
//
// XF numbering: an .xls cell stores the file's XF index + 1 (item 0 is the default XF); an
// .xlsx cell's s = i is item i.
#include "spreadsheet/model/USmlColor.h"
#include "spreadsheet/model/USmlStyles.h"
#include "spreadsheet/model/UXLSStyleObject.h"

#include <cstdint>

class TSmlDataStyleSheet;

enum TSmlXFApply : std::uint8_t {
    xapNumFmt = 0x01, xapFont = 0x02, xapFill = 0x04, xapBorder = 0x08, xapAlignment = 0x10, xapProtection = 0x20,
};

class TSmlXF : public TXLSStyleObject {
    MORVANE_OBJECT(TSmlXF)
public:
    TSmlXF() = default;

    TSmlCellAlignment Alignment;
    std::uint8_t Protection() const { return m_protection; }  // 0x01 locked, 0x02 hidden
    void SetProtection(std::uint8_t v) { if (v != m_protection) { m_protection = v; InvalidateHash(); } }
    TSmlNumberFormat* NumFmt = nullptr;
    TSmlFont* Font = nullptr;
    TSmlBorder* Border = nullptr;
    TSmlFill* Fill = nullptr;
    TSmlXF* Parent() const { return m_parent; }
    // Setting the XF as its own parent stores none.
    void SetParent(TSmlXF* parent) { m_parent = parent == this ? nullptr : parent; InvalidateHash(); }
    std::uint8_t Apply = 0;  // TSmlXFApply bits
    std::uint8_t QuotePrefix() const { return m_quotePrefix; }
    void SetQuotePrefix(std::uint8_t v) { if (v != m_quotePrefix) { m_quotePrefix = v; InvalidateHash(); } }
    std::uint8_t PivotButton() const { return m_pivotButton; }
    void SetPivotButton(std::uint8_t v) { if (v != m_pivotButton) { m_pivotButton = v; InvalidateHash(); } }

    // The format id of this XF (0 when it has none).
    int NumFmtId() const { return NumFmt ? NumFmt->Index : 0; }

    void CalcHash() override;
    bool Equal(TXLSStyleObject* other) override;

private:
    std::uint8_t m_protection = 0x01;
    TSmlXF* m_parent = nullptr;
    std::uint8_t m_quotePrefix = 0;
    std::uint8_t m_pivotButton = 0;
};

class TSmlXFs : public TXLSStyleObjectList<TSmlXF> {
public:
    explicit TSmlXFs(TSmlDataStyleSheet* styleSheet) : m_styleSheet(styleSheet) {}
    void SetDefault() override;
    // A new XF with the default parts.
    TSmlXF* AddXF();
    int AddXF(std::unique_ptr<TSmlXF> xf);
    TSmlDataStyleSheet* StyleSheet() const { return m_styleSheet; }

private:
    TSmlDataStyleSheet* m_styleSheet;
};

// Keeps the use counts of XFs and their parts while cells are stored.
class TSmlXFEditor {
public:
    explicit TSmlXFEditor(TSmlDataStyleSheet* styleSheet) : m_styleSheet(styleSheet) {}
    // One use more for the XF and its number format, font, fill and border. An index outside
    // the XF list counts nothing (the cell keeps its index; rendering decides).
    // Inline: the cell store calls these once per cell.
    inline void UseXF(int index);
    void UseXF(TSmlXF* xf)
    {
        if (!xf)
            return;
        ++xf->UseCount;
        if (xf->NumFmt)
            ++xf->NumFmt->UseCount;
        if (xf->Font)
            ++xf->Font->UseCount;
        if (xf->Fill)
            ++xf->Fill->UseCount;
        if (xf->Border)
            ++xf->Border->UseCount;
    }
    void UseDefaultXF() { UseXF(0); }
    void ReleaseXF(TSmlXF* xf);
    void ReleaseXF(int index);
    void FixAllItems();
    // The first equal font of the font list, with one use more; none raises "Can not find font".
    TSmlFont* FindFont(TSmlFont* font);
    // One use less for the font of each run; a font that reaches 0 and is not fixed is deleted.
    void ReleaseFontRuns(const TXLSFontRun* runs, int count);

private:
    TSmlDataStyleSheet* m_styleSheet;
};

class TSmlDataStyleSheet {
public:
    TSmlDataStyleSheet();
    TSmlDataStyleSheet(const TSmlDataStyleSheet&) = delete;
    TSmlDataStyleSheet& operator=(const TSmlDataStyleSheet&) = delete;

    TSmlXFs XFs;
    TSmlDXFs DXFs;
    TSmlXFs StyleXFs;
    TSmlNumberFormats NumFmts;
    TSmlFonts Fonts;
    TSmlFills Fills;
    TSmlBorders Borders;
    TSmlCellStyles CellStyles;
    TSmlTableStyles TableStyles;
    TSmlColorObjs ColorObjs;
    TSmlIndexColorObjs IndexColorObjs;
    TSmlXFEditor XFEditor;
    // This workbook's palette (PALETTE record / indexedColors write into it).
    TXLSPalette Palette;

    // Every list back to its defaults, the palette back to the built-in one.
    void Clear();
    void SetDefaultParts(TSmlXF* xf);
    // After a read: indexed colours take their display values from the palette.
    void ResolveIndexedColors();
    // Screen resolution; fixed, nothing in reading depends on it.
    void GetDPI(int& horizontal, int& vertical) const { horizontal = vertical = 96; }

    // The XF of a cell's XF index, or nullptr when the index is outside the list.
    TSmlXF* FindXF(int index) const { return XFs.Find(index); }
    // The number format a cell with this XF index shows with: the XF's format, General (id 0)
    // when the XF is missing or names no format.
    TSmlNumberFormat* NumFmtOfXF(int xfIndex);
};

inline void TSmlXFEditor::UseXF(int index)
{
    UseXF(m_styleSheet->XFs.Find(index));
}
