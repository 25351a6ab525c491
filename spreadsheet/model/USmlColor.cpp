/*
 * Works out display colours, red in the lowest byte, for palette, ARGB and theme colours, and
 * compares colours so that styles can be shared. The setters of TSmlColor start from a blank
 * colour and record its source; ColorValue derives the display value again from that source and
 * the palette it is given. Theme colours pass through rgbToDisplay and, when tinted, through
 * XLSApplyTint, which shifts the luminance using integer hue, luminance and saturation on a 0 to
 * 255 scale.
 */
#include "spreadsheet/model/USmlColor.h"

#include <algorithm>
#include <cmath>

namespace {

// Built-in palette entries 9 to 65, written as RGB hexadecimal (0xRRGGBB is converted below).
constexpr std::uint32_t kPaletteRGB[57] = {
    0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000080, 0x008000, 0x800000,
    0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080, 0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC, 0x660066,
    0x8080FF, 0xCC6600, 0xFFCCCC, 0x800000, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x800080, 0x000080, 0x808000,
    0xFF0000, 0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99, 0xCC99FF, 0xFF99CC, 0x99CCFF, 0xFF6633,
    0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666, 0x969696, 0x663300, 0x669933, 0x003300,
    0x003333, 0x003399, 0x663399, 0x993333, 0x333333, 0x0F000000, 0x0F000000};

// Theme colours as RGB (0xRRGGBB).
constexpr std::uint32_t kThemeRGB[13] = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D, 0x9BBB59,
                                         0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080, 0x7F7F7F};

// The palette list is written in the display byte order 0xBBGGRR already (the second entry,
// 0000FF, is red), so entries are taken as they stand.
std::array<std::uint32_t, XLS_PALETTE_SIZE> makeDefaultPalette()
{
    // Entries 0 to 8 stay zero; the 57 listed colours fill 9 to 65, the last slot.
    std::array<std::uint32_t, XLS_PALETTE_SIZE> p{};
    for (int i = 0; i < 57; ++i)
        p[static_cast<std::size_t>(9 + i)] = kPaletteRGB[i];
    return p;
}

std::uint32_t rgbToDisplay(std::uint32_t rgb)
{
    // Swaps the outer bytes and drops the top one: 0x1F497D becomes 0x7D491F.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace

const std::array<std::uint32_t, XLS_PALETTE_SIZE>& TXLSPalette::Default()
{
    static const std::array<std::uint32_t, XLS_PALETTE_SIZE> p = makeDefaultPalette();
    return p;
}

void TXLSPalette::Reset()
{
    m_entries = Default();
}

std::uint32_t TXLSPalette::Entry(int index) const
{
    if (index < 0 || index >= XLS_PALETTE_SIZE)
        return 0;
    return m_entries[static_cast<std::size_t>(index)];
}

void TXLSPalette::SetEntry(int index, std::uint32_t value)
{
    if (index >= 0 && index < XLS_PALETTE_SIZE)
        m_entries[static_cast<std::size_t>(index)] = value;
}

std::uint32_t XLSThemeColor(int index)
{
    if (index < 0 || index > 12)
        return 0;
    return rgbToDisplay(kThemeRGB[index]);
}

void TSmlColor::SetIndexed(int index, const TXLSPalette& palette)
{
    *this = TSmlColor{};
    Type = sctIndexed;
    if (index < 0 || index > 64) {
        Index = 64;
        Value = 0xF0000000u;
    } else {
        Index = static_cast<std::uint8_t>(index);
        // A snapshot: later palette edits do not reach Value, whereas ColorValue looks the index
        // up afresh.
        Value = palette.Entry(index);
    }
}

void TSmlColor::SetRGB(std::uint32_t argb)
{
    *this = TSmlColor{};
    Type = sctRGB;
    ARGB = argb;
    Value = argb;
}

void TSmlColor::SetTheme(int index, double tint)
{
    *this = TSmlColor{};
    Type = sctTheme;
    Index = static_cast<std::uint8_t>(index);
    Tint = tint;
    Value = XLSThemeColor(index);
}

std::uint32_t TSmlColor::ColorValue(const TXLSPalette& palette) const
{
    switch (Type) {
    case sctAutomatic:
        return 0;
    case sctIndexed:
        return palette.Entry(Index);
    case sctRGB:
        return rgbToDisplay(ARGB & 0xFFFFFF);
    case sctTheme:
        // A zero tint skips the conversion because its integer divisions lose a little: red 79,
        // green 129, blue 189 would come back with green 127.
        return Tint == 0 ? XLSThemeColor(Index) : XLSApplyTint(XLSThemeColor(Index), Tint);
    default:
        return 0;
    }
}

std::int32_t TSmlColor::Hash() const
{
    switch (Type) {
    case sctAutomatic:
        return 1;
    case sctIndexed:
        return Type + Index;
    case sctRGB:
        // ARGB is unsigned, so the sum wraps round instead of overflowing a signed int.
        return static_cast<std::int32_t>(Type + ARGB);
    case sctTheme:
        return Type + Index + static_cast<std::int32_t>(std::nearbyint(Tint * 10000));
    default:
        return Type;
    }
}

bool TSmlColor::Equal(const TSmlColor& other) const
{
    if (Type != other.Type)
        return false;
    switch (Type) {
    case sctAutomatic:
        return true;
    case sctIndexed:
        return Index == other.Index;
    case sctRGB:
        return ARGB == other.ARGB;
    case sctTheme:
        return Index == other.Index && std::fabs(Tint - other.Tint) < 0.0001;
    case sctUnassigned:
        // Unassigned colours match nothing, not even each other.
        return false;
    default:
        return true;
    }
}

std::uint32_t XLSApplyTint(std::uint32_t color, double tint)
{
    // Signed ints, because the hue step subtracts channels and can go below zero.
    const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const int s = mx + mn;
    int lum = s / 2, hue = 0, sat = 0;
    // Greys keep hue and saturation 0; entering here would divide by a zero d.
    if (mx != mn) {
        const int d = mx - mn;
        // Pure red gives 255 * 256 / 255 = 256, hence the cap.
        sat = std::min(255, d * 256 / (lum < 128 ? s : 512 - s));
        int h;
        if (r == mx)
            h = ((g - b) * 256) / d;
        else if (g == mx)
            h = ((b - r) * 256) / d + 512;
        else
            h = ((r - g) * 256) / d + 1024;
        // Each of the six hue sectors spans 256 units, so dividing by 6 fits the circle into 0 to
        // 255. Reds leaning to blue are negative and wrap: 255, 0, 128 gives h = -128, then -21,
        // then 235.
        hue = ((h / 6) % 256 + 256) % 256;
    }
    // A positive tint moves the luminance towards 255, a negative one towards 0: from 134, a tint
    // of 0.4 gives 182.4 and so 182. Tints from -1 to 1 stay within 0 to 255, where the modulo
    // below changes nothing.
    double l = tint > 0 ? (1 - tint) * lum + 255 - (1 - tint) * 255 : (1 + tint) * lum;
    lum = ((static_cast<int>(std::nearbyint(l)) % 256) + 256) % 256;
    if (sat == 0)
        return static_cast<std::uint32_t>(lum | (lum << 8) | (lum << 16));
    // c is the strongest channel and f the weakest, placed evenly around lum; k is six times their
    // distance because a ramp takes a sixth of the hue circle.
    const int c = lum >= 128 ? lum + sat - lum * sat / 256 : lum * (sat + 256) / 256;
    const int f = 2 * lum - c;
    const int k = (c - f) * 6;
    auto channel = [&](int x) {
        int v;
        if (x <= 42)
            v = f + (k * x / 256);
        else if (x < 128)
            v = c;
        else if (x > 170)
            v = f;
        else
            v = f + ((170 - x) * k / 256);
        return std::clamp(v, 0, 255);
    };
    // Red is read a third of the circle (85 of 256) ahead of the hue and blue a third behind, both
    // wrapped into 0 to 255.
    int hr = hue + 85;
    if (hr > 255)
        hr -= 256;
    int hb = hue - 85;
    if (hb < 0)
        hb += 256;
    return static_cast<std::uint32_t>(channel(hr) | (channel(hue) << 8) | (channel(hb) << 16));
}
