#pragma once
// Colours of fonts, fills and borders: automatic, indexed into the workbook's palette, RGB,
// or a theme colour with a tint. Only equality and hash matter when reading (style sharing);
// the display value is kept for completeness. The palette belongs to one workbook model.
#include <array>
#include <cstdint>

enum TSmlColorType : std::uint8_t {
    sctAutomatic = 0,
    sctIndexed = 1,
    sctRGB = 2,
    sctTheme = 3,
    sctUnassigned = 4,
};

// Theme colour indexes.
enum TSmlColorScheme : std::uint8_t {
    cscLt1 = 0, cscDk1 = 1, cscLt2 = 2, cscDk2 = 3,
    cscAccent1 = 4, cscAccent2 = 5, cscAccent3 = 6, cscAccent4 = 7, cscAccent5 = 8, cscAccent6 = 9,
    cscHlink = 10, cscFolHlink = 11, cscGrey = 12,
};

constexpr int XLS_PALETTE_SIZE = 66;

// One workbook's palette: display values 0x00BBGGRR. Starts as the built-in palette; the
// readers overwrite entries (PALETTE record from entry 8, indexedColors from entry 0).
class TXLSPalette {
public:
    TXLSPalette() { Reset(); }
    void Reset();
    std::uint32_t Entry(int index) const;
    void SetEntry(int index, std::uint32_t value);
    static const std::array<std::uint32_t, XLS_PALETTE_SIZE>& Default();

private:
    std::array<std::uint32_t, XLS_PALETTE_SIZE> m_entries{};
};

// The theme colour table, display value 0x00BBGGRR.
std::uint32_t XLSThemeColor(int index);

struct TSmlColor {
    std::uint32_t Value = 0;  // resolved display value, red in the lowest byte
    double Tint = 0;
    TSmlColorType Type = sctAutomatic;
    std::uint8_t Index = 0;
    std::uint32_t ARGB = 0;

    void SetAutomatic(std::uint32_t value = 0) { *this = TSmlColor{}; Value = value; }
    void SetUnassigned() { *this = TSmlColor{}; Type = sctUnassigned; }
    // An index outside 0..64 becomes 64 with the value 0xF0000000.
    void SetIndexed(int index, const TXLSPalette& palette);
    void SetRGB(std::uint32_t argb);
    void SetTheme(int index, double tint = 0);

    // The colour as displayed, against the given palette.
    std::uint32_t ColorValue(const TXLSPalette& palette) const;
    std::int32_t Hash() const;
    bool Equal(const TSmlColor& other) const;
};

// Hue/luminance/saturation tint of a display value (0x00BBGGRR), as theme tints are shown.
std::uint32_t XLSApplyTint(std::uint32_t color, double tint);
