/*
 * Checks the model's text conversions by feeding literal references, error texts and colours in
 * and comparing the exact results. Cell and area references are parsed from tables of accepted and
 * rejected texts, then rendered and parsed back so that both directions must agree. Indices are
 * zero-based while the text is one-based. The area list and colour tests reuse their objects from
 * step to step, so the order of their statements matters.
 */
#include "spreadsheet/model/UXLSCellAreas.h"
#include "spreadsheet/model/UXLSCellRef.h"
#include "spreadsheet/model/USmlColor.h"

#include <gtest/gtest.h>

TEST(XLSCellRef, ParseCellRefTable)
{
    // The col and row of a rejected text are placeholders and are not compared. The largest
    // accepted reference is XFD1048576: X, F, D give 24*676 + 6*26 + 4 = 16384, so index 16383.
    // XFE1 and A1048577 are each one step past a limit.
    struct Case {
        const char* text;
        bool ok;
        int col, row;
    } cases[] = {
        {"A1", true, 0, 0},         {"$B$3", true, 1, 2},     {"XFD1048576", true, 16383, 1048575},
        {"AA10", true, 26, 9},      {"$A$1", true, 0, 0},     {"A$1", true, 0, 0},
        {"$A1", true, 0, 0},        {"A0", false, 0, 0},      {"1", false, 0, 0},
        {"A", false, 0, 0},         {"XFE1", false, 0, 0},    {"A1048577", false, 0, 0},
        {"", false, 0, 0},          {"a1", false, 0, 0},      {"A1B", false, 0, 0},
        {"$$A1", false, 0, 0},      {"A 1", false, 0, 0},     {"AAAA1", false, 0, 0},
        {"A99999999999", false, 0, 0},
    };
    for (const Case& c : cases) {
        // No valid index is negative, so a parse that returns true without setting an output fails
        // the comparisons below.
        int col = -7, row = -7;
        EXPECT_EQ(ParseCellRef(QString::fromLatin1(c.text), col, row), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(col, c.col) << c.text;
            EXPECT_EQ(row, c.row) << c.text;
        }
    }
}

TEST(XLSCellRef, RenderRoundTrip)
{
    EXPECT_EQ(ColRefText(701), QStringLiteral("ZZ"));
    EXPECT_EQ(ColRefText(702), QStringLiteral("AAA"));
    EXPECT_EQ(ColRefText(16383), QStringLiteral("XFD"));
    // The columns sit on both sides of each change in letter count: 25 is Z and 26 is AA, 701 is
    // ZZ and 702 is AAA.
    for (int col : {0, 25, 26, 51, 701, 702, 703, 18277 - 1900, 16383}) {
        for (int row : {0, 9, 65535, 1048575}) {
            const QString t = CellRefText(col, row);
            int c, r;
            ASSERT_TRUE(ParseCellRef(t, c, r)) << t.toStdString();
            EXPECT_EQ(c, col);
            EXPECT_EQ(r, row);
        }
    }
    EXPECT_EQ(CellRefTextAbs(1, 2, true, true), QStringLiteral("$B$3"));
    EXPECT_EQ(AreaRefText(0, 0, 3, 9), QStringLiteral("A1:D10"));
    // The top bit of a packed index marks it absolute: bit 15 for a column, bit 31 for a row.
    // 0x8000 is column 0 with a dollar sign, and 0x80000004 is row index 4, shown as $5.
    EXPECT_EQ(PackedAreaRefText(0x8000, 0, 2, static_cast<std::int32_t>(0x80000004u)), QStringLiteral("$A1:C$5"));
    bool ar, ac;
    int c, r;
    EXPECT_TRUE(ParseCellRefAbs(QStringLiteral("$C7"), c, r, ar, ac));
    EXPECT_TRUE(ac);
    EXPECT_FALSE(ar);
}

TEST(XLSCellRef, ParseAreaRefTable)
{
    // Reversed ranges such as C:A are rejected, not swapped, and a sheet prefix is accepted only
    // when a name stands before the exclamation mark.
    struct Case {
        const char* text;
        bool ok;
        int c1, r1, c2, r2;
    } cases[] = {
        {"A1:B2", true, 0, 0, 1, 1},
        {"Sheet1!B2:C3", true, 1, 1, 2, 2},
        {"'My sheet'!B2", true, 1, 1, 1, 1},
        {"!B2", false, 0, 0, 0, 0},
        {"A:C", true, 0, 1, 2, 1048575},
        {"$A:$C", true, 0, 1, 2, 1048575},
        {"2:5", true, 1, 1, 16383, 4},
        {"C:A", false, 0, 0, 0, 0},
        {"5:2", false, 0, 0, 0, 0},
        {"A1:B", false, 0, 0, 0, 0},
        {"D4", true, 3, 3, 3, 3},
        {"A1:XFE2", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int c1, r1, c2, r2;
        EXPECT_EQ(ParseAreaRef(QString::fromLatin1(c.text), c1, r1, c2, r2), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(c1, c.c1) << c.text;
            EXPECT_EQ(r1, c.r1) << c.text;
            EXPECT_EQ(c2, c.c2) << c.text;
            EXPECT_EQ(r2, c.r2) << c.text;
        }
    }
    TXLSCellArea a;
    // Empty text is a success that yields an empty area, not a parse failure.
    EXPECT_TRUE(AreaTextToArea(QString(), a));
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(AreaTextToArea(QStringLiteral("A1"), a));
    EXPECT_EQ(a, (TXLSCellArea{0, 0, 0, 0}));
    EXPECT_TRUE(AreaTextToArea(QStringLiteral("B3:D10"), a));
    // The area's initialiser takes both rows before both columns: B3:D10 is rows 2 to 9 and
    // columns 1 to 3.
    EXPECT_EQ(a, (TXLSCellArea{2, 9, 1, 3}));
}

TEST(XLSCellRef, ErrorTexts)
{
    EXPECT_EQ(ErrorTextToCode(QStringLiteral("#N/A")), errNA);
    // The lookup is case-sensitive.
    EXPECT_EQ(ErrorTextToCode(QStringLiteral("#n/a")), errUnknown);
    EXPECT_EQ(ErrorTextToCode(QStringLiteral("#DIV/0!")), errDiv0);
    for (int i = 0; i <= 8; ++i)
        EXPECT_EQ(ErrorTextToCode(CellErrorText(i)), i);
    EXPECT_EQ(CellErrorText(9), QStringLiteral("Undefined"));
    EXPECT_EQ(XLSBooleanText(true), QStringLiteral("TRUE"));
}

TEST(XLSCellAreas, RefListsAndSearch)
{
    TCellAreas areas;
    areas.ParseRefList(QString());
    EXPECT_EQ(areas.Count(), 0);
    areas.ParseRefList(QStringLiteral("B2"));
    ASSERT_EQ(areas.Count(), 1);
    EXPECT_EQ(areas[0]->GetCol1(), areas[0]->GetCol2());
    EXPECT_EQ(areas[0]->GetRow1(), 1);
    // Parsing replaces the earlier list, so the count is 2, not 3. The areas span indices 0 to 2
    // and 1 to 3 in both directions.
    areas.ParseRefList(QStringLiteral("A1:C3 B2:D4"));
    ASSERT_EQ(areas.Count(), 2);
    EXPECT_EQ(areas.FindContaining(2, 2), 0);  // both contain it: the first wins
    EXPECT_EQ(areas.FindContaining(3, 3), 1);  // the corner of the second
    EXPECT_EQ(areas.FindContaining(0, 0), 0);
    EXPECT_EQ(areas.FindContaining(4, 4), -1);
    EXPECT_EQ(areas.FindExact(1, 1, 3, 3), 1);
    EXPECT_EQ(areas.FindExact(1, 1, 3, 4), -1);
    areas.ParseRefList(QStringLiteral("A1  bad C3"));
    EXPECT_EQ(areas.Count(), 2);
}

TEST(SmlColor, EqualityAndPalette)
{
    TXLSPalette palette;
    TSmlColor a, b;
    a.SetTheme(4, 0.40000);
    // Tints are compared with a tolerance: a difference of 0.00004 still counts as equal, one of
    // 0.1 does not.
    b.SetTheme(4, 0.40004);
    EXPECT_TRUE(a.Equal(b));
    b.SetTheme(4, 0.5);
    EXPECT_FALSE(a.Equal(b));
    b.SetTheme(5, 0.4);
    EXPECT_FALSE(a.Equal(b));
    a.SetIndexed(10, palette);
    EXPECT_EQ(a.Value, 0x0000FFu);  // red
    // An index past the palette falls back to 64.
    b.SetIndexed(70, palette);
    EXPECT_EQ(b.Index, 64);
    EXPECT_EQ(b.Value, 0xF0000000u);
    a.SetRGB(0xFF112233);
    // The alpha byte is dropped and red and blue trade places: 0xFF112233 becomes 0x00332211.
    EXPECT_EQ(a.ColorValue(palette), 0x00332211u);
    b.SetRGB(0xFF112233);
    EXPECT_TRUE(a.Equal(b));
    EXPECT_EQ(a.Hash(), b.Hash());
    a.SetAutomatic();
    b.SetAutomatic(5);
    EXPECT_TRUE(a.Equal(b));
    a.SetUnassigned();
    b.SetUnassigned();
    // Unassigned colours are unequal even to each other, unlike automatic ones, which match
    // whatever argument they were set with.
    EXPECT_FALSE(a.Equal(b));
    a.SetTheme(4);
    EXPECT_EQ(a.ColorValue(palette), 0xBD814Fu);

    // Palettes are per workbook: changing one leaves a fresh one untouched.
    palette.SetEntry(10, 0x123456);
    TXLSPalette fresh;
    EXPECT_EQ(fresh.Entry(10), 0x0000FFu);
}
