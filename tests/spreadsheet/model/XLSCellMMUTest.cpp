#include "spreadsheet/model/USmlSST.h"
#include "spreadsheet/model/USmlStyleSheet.h"
#include "spreadsheet/model/UXLSCellMMU.h"
#include "spreadsheet/model/UXLSCellRef.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace {

struct Store {
    TSmlDataStyleSheet ss;
    TSmlDataSST sst{&ss};
    TXLSCellMMU cells{0, &ss, &sst};

    Store()
    {
        for (int i = 0; i < 20; ++i)
            ss.XFs.AddXF();
    }
    TXLSCellHandle find(int col, int row)
    {
        TXLSCellHandle h;
        EXPECT_TRUE(cells.FindCell(col, row, h)) << "col " << col << " row " << row;
        return h;
    }
};

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(XLSCellMMU, NumbersRoundTripBitForBit)
{
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             127,
                             -128,
                             128,
                             32767,
                             -32769,
                             2147483647.0,
                             -2147483648.0,
                             2147483648.0,
                             0.5,
                             -0.5,
                             1.25,
                             2.0625,
                             19.99,
                             -0.01,
                             1234.5678,
                             0.000123456789012345,
                             1.0 / 3.0,
                             3.14159,
                             1e-9,
                             1e308,
                             -1e308,
                             4.9406564584124654e-324,  // smallest denormal
                             2.2250738585072009e-308,  // largest denormal
                             0.1 + 0.2,
                             21474836.47,
                             214748.3647,
                             123456789012.5};
    for (int xf : {0, 7}) {
        Store s;
        int col = 0;
        for (double v : values)
            s.cells.StoreFloat(col++, 3, v, xf);
        col = 0;
        for (double v : values) {
            TXLSCellHandle h = s.find(col++, 3);
            EXPECT_EQ(TXLSCellMMU::CellType(h.Kind), xctFloat);
            EXPECT_TRUE(sameBits(TXLSCellMMU::GetFloat(h), v)) << v << " came back as " << TXLSCellMMU::GetFloat(h);
            EXPECT_EQ(TXLSCellMMU::GetXF(h), xf);
        }
    }
}

// A cell whose value cannot be taken as its file wrote it is kept as an invalid cell: a
// string cell to every reader, showing the raw text, with the reason beside it; never 0.
TEST(XLSCellMMU, InvalidCellsKeepTheirTextAndReason)
{
    Store s;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* label;
        std::function<void(TXLSCellMMU&, int col)> store;
        const char* text;
        const char* reason;
    } cases[] = {
        {"raw text", [](TXLSCellMMU& c, int col) { c.StoreInvalid(col, 2, u"1,5", QStringLiteral("not a number: \"1,5\""), 9); },
         "1,5", "not a number: \"1,5\""},
        {"NaN", [&](TXLSCellMMU& c, int col) { c.StoreFloat(col, 2, nan, 9); }, "NaN", "not a number: \"NaN\""},
        {"infinity", [&](TXLSCellMMU& c, int col) { c.StoreFloat(col, 2, inf, 9); }, "inf", "not a number: \"inf\""},
        {"minus infinity", [&](TXLSCellMMU& c, int col) { c.StoreFloat(col, 2, -inf, 9); }, "-inf", "not a number: \"-inf\""},
        {"text one past the limit",
         [](TXLSCellMMU& c, int col) { c.StoreString(col, 2, QString(XLS_MAXCELLTEXT + 1, u'y'), 9); }, "", "cell too long"},
        {"formula with a NaN result",
         [&](TXLSCellMMU& c, int col) {
             TXLSFormulaHelper& f = c.FormulaHelper();
             f.Clear();
             f.Col = col, f.Row = 2, f.XF = 9;
             f.Formula = QStringLiteral("A1/0");
             f.SetFloatResult(nan);
             c.StoreFormula();
         },
         "NaN", "not a number: \"NaN\""},
        {"formula with a text result past the limit",
         [](TXLSCellMMU& c, int col) {
             TXLSFormulaHelper& f = c.FormulaHelper();
             f.Clear();
             f.Col = col, f.Row = 2, f.XF = 9;
             f.SetStringResult(QString(XLS_MAXCELLTEXT + 1, u'z'));
             c.StoreFormula();
         },
         "", "cell too long"},
        {"shared string marked too long",
         [&](TXLSCellMMU& c, int col) { c.StoreStringIndex(col, 2, s.sst.AddTooLongString(), 9); }, "", "cell too long"},
    };
    int col = 0;
    for (const Case& c : cases)
        c.store(s.cells, col++);
    // Texts at the limit are cells like any other.
    s.cells.StoreString(col, 2, QString(XLS_MAXCELLTEXT, u'k'), 9);
    s.cells.StoreFloat(col + 1, 2, 1.5, 9);
    col = 0;
    for (const Case& c : cases) {
        const TXLSCellHandle h = s.find(col++, 2);
        EXPECT_TRUE(TXLSCellMMU::IsInvalid(h)) << c.label;
        EXPECT_EQ(TXLSCellMMU::CellType(h.Kind), xctString) << c.label;
        EXPECT_EQ(TXLSCellMMU::GetXF(h), 9) << c.label;
        EXPECT_EQ(s.cells.GetString(h).toStdString(), c.text) << c.label;
        EXPECT_EQ(s.cells.InvalidReason(h).toStdString(), c.reason) << c.label;
        EXPECT_EQ(TXLSCellMMU::GetFloat(h), 0) << c.label;
        EXPECT_EQ(TXLSCellMMU::GetStringIndex(h), -1) << c.label;
    }
    EXPECT_EQ(s.cells.InvalidCount(), int(std::size(cases)));
    const TXLSCellHandle atLimit = s.find(col, 2);
    EXPECT_FALSE(TXLSCellMMU::IsInvalid(atLimit));
    EXPECT_EQ(s.cells.GetString(atLimit).size(), XLS_MAXCELLTEXT);
    EXPECT_TRUE(s.cells.InvalidReason(s.find(col + 1, 2)).isEmpty());
    // Replaced in the middle of its row, its neighbours keep their values and reasons.
    s.cells.StoreFloat(1, 2, 7, 0);
    EXPECT_EQ(TXLSCellMMU::GetFloat(s.find(1, 2)), 7);
    EXPECT_EQ(s.cells.InvalidReason(s.find(0, 2)).toStdString(), "not a number: \"1,5\"");
    EXPECT_EQ(s.cells.InvalidReason(s.find(2, 2)).toStdString(), "not a number: \"inf\"");
    s.cells.Clear();
    EXPECT_EQ(s.cells.InvalidCount(), 0);
}

TEST(XLSCellMMU, PackingPicksCompactKinds)
{
    struct Case {
        double v;
        std::uint8_t kind;
    } cases[] = {
        {5, XLS_KIND_INT8},         {-128, XLS_KIND_INT8},      {128, XLS_KIND_INT16},    {100000, XLS_KIND_INT32},
        {2147483647.0, XLS_KIND_INT32}, {0.5, XLS_KIND_CENT},   {1.25, XLS_KIND_CENT},    {2.0625, XLS_KIND_TENTHOU},
        {19.99, XLS_KIND_CENT},     {3.14159, XLS_KIND_DOUBLE}, {1.0 / 3.0, XLS_KIND_DOUBLE}, {-0.0, XLS_KIND_DOUBLE},
        {0.000123456789012345, XLS_KIND_DOUBLE}, {4294967296.0, XLS_KIND_DOUBLE},
    };
    for (const Case& c : cases) {
        std::uint8_t out[8];
        int size = 0;
        EXPECT_EQ(XLSPackFloat(c.v, out, size), c.kind) << c.v;
    }
}

TEST(XLSCellMMU, EveryKindWithAndWithoutXF)
{
    for (int xf : {0, 3}) {
        Store s;
        const int sx = s.sst.AddPlainString(u"shared");
        s.cells.StoreBlank(0, 0, xf);
        s.cells.StoreBoolean(1, 0, true, xf);
        s.cells.StoreBoolean(2, 0, false, xf);
        s.cells.StoreError(3, 0, errNA, xf);
        s.cells.StoreString(4, 0, u"hello €", xf);
        s.cells.StoreStringIndex(5, 0, sx, xf);
        s.cells.StoreFloat(6, 0, 42.5, xf);
        TXLSFormulaHelper& f = s.cells.FormulaHelper();
        f.Clear();
        f.Col = 7, f.Row = 0, f.XF = xf;
        f.Formula = QStringLiteral("SUM(A1:B2)");
        f.SetFloatResult(1.0 / 7.0);
        s.cells.StoreFormula();
        f.Clear();
        f.Col = 8, f.Row = 0, f.XF = xf;
        f.Formula = QStringLiteral("\"€\"&A1");
        f.SetStringResult(QStringLiteral("€x"));
        s.cells.StoreFormula();
        f.Clear();
        f.Col = 9, f.Row = 0, f.XF = xf;
        f.SetBooleanResult(true);
        s.cells.StoreFormula();
        f.Clear();
        f.Col = 10, f.Row = 0, f.XF = xf;
        f.SetErrorResult(errDiv0);
        const std::uint8_t tokens[] = {0x1E, 0x01, 0x00};
        f.SetTokens(tokens, 3);
        s.cells.StoreFormula();

        TXLSCellHandle h = s.find(0, 0);
        EXPECT_EQ(TXLSCellMMU::CellType(h.Kind), xctBlank);
        EXPECT_EQ(h.Kind, 0x41);  // a blank always carries its XF
        EXPECT_EQ(TXLSCellMMU::GetXF(h), xf);
        h = s.find(1, 0);
        EXPECT_EQ(TXLSCellMMU::CellType(h.Kind), xctBoolean);
        EXPECT_TRUE(TXLSCellMMU::GetBoolean(h));
        EXPECT_FALSE(TXLSCellMMU::GetBoolean(s.find(2, 0)));
        h = s.find(3, 0);
        EXPECT_EQ(TXLSCellMMU::CellType(h.Kind), xctError);
        EXPECT_EQ(TXLSCellMMU::GetError(h), errNA);
        h = s.find(4, 0);
        EXPECT_EQ(TXLSCellMMU::CellType(h.Kind), xctString);
        EXPECT_EQ(s.cells.GetString(h), QStringLiteral("hello €"));
        EXPECT_EQ(TXLSCellMMU::GetStringIndex(s.find(5, 0)), sx);
        EXPECT_EQ(s.sst.RefCount(sx), 1);
        EXPECT_EQ(TXLSCellMMU::GetFloat(s.find(6, 0)), 42.5);
        h = s.find(7, 0);
        EXPECT_EQ(TXLSCellMMU::CellType(h.Kind), xctFloatFormula);
        EXPECT_TRUE(sameBits(TXLSCellMMU::GetFormulaFloat(h), 1.0 / 7.0));
        EXPECT_TRUE(sameBits(TXLSCellMMU::GetFloat(h), 1.0 / 7.0));
        EXPECT_EQ(TXLSCellMMU::GetFormulaText(h), QStringLiteral("SUM(A1:B2)"));
        EXPECT_FALSE(TXLSCellMMU::IsFormulaCompiled(h));
        h = s.find(8, 0);
        EXPECT_EQ(TXLSCellMMU::CellType(h.Kind), xctStringFormula);
        EXPECT_EQ(TXLSCellMMU::GetFormulaString(h), QStringLiteral("€x"));
        EXPECT_EQ(TXLSCellMMU::GetFormulaText(h), QStringLiteral("\"€\"&A1"));
        h = s.find(9, 0);
        EXPECT_EQ(TXLSCellMMU::CellType(h.Kind), xctBooleanFormula);
        EXPECT_TRUE(TXLSCellMMU::GetFormulaBoolean(h));
        h = s.find(10, 0);
        EXPECT_EQ(TXLSCellMMU::CellType(h.Kind), xctErrorFormula);
        EXPECT_EQ(TXLSCellMMU::GetFormulaError(h), errDiv0);
        int n = 0;
        const std::uint8_t* t = TXLSCellMMU::GetFormulaTokens(h, n);
        ASSERT_EQ(n, 3);
        EXPECT_EQ(std::memcmp(t, tokens, 3), 0);
        EXPECT_THROW(TXLSCellMMU::GetFormulaText(h), EXLSError);
        for (int c = 7; c <= 10; ++c)
            EXPECT_EQ(TXLSCellMMU::GetXF(s.find(c, 0)), xf);
        // Getters of another kind answer their neutral values.
        EXPECT_EQ(TXLSCellMMU::GetStringIndex(s.find(6, 0)), -1);
        EXPECT_EQ(TXLSCellMMU::GetFormulaFloat(s.find(6, 0)), 0);
    }
}

TEST(XLSCellMMU, FormulaHelperErrors)
{
    Store s;
    TXLSFormulaHelper& f = s.cells.FormulaHelper();
    f.Clear();
    EXPECT_EQ(f.XF, 64);
    EXPECT_THROW(f.SetErrorResult(0), EXLSError);
    f.Col = 0, f.Row = 0;
    EXPECT_THROW(s.cells.StoreFormula(), EXLSError);  // no result type
    TXLSCellHandle h;
    EXPECT_FALSE(s.cells.FindCell(0, 0, h));
    EXPECT_THROW(TXLSCellMMU::CellType(14), EXLSError);
    EXPECT_THROW(TXLSCellMMU::CellType(0), EXLSError);
}

TEST(XLSCellMMU, ReplacingMidRowKeepsNeighbours)
{
    Store s;
    for (int c = 0; c < 300; ++c)
        s.cells.StoreFloat(c, 5, c, 0);
    s.cells.StoreString(150, 5, u"middle", 2);
    s.cells.StoreFloat(0, 5, 0.25, 1);
    s.cells.StoreBlank(299, 5, 0);
    s.cells.StoreFloat(400, 5, 9, 0);  // after a gap
    s.cells.StoreBoolean(350, 5, true, 0);  // inside that gap
    for (int c = 0; c < 300; ++c) {
        TXLSCellHandle h = s.find(c, 5);
        if (c == 150) {
            EXPECT_EQ(s.cells.GetString(h), QStringLiteral("middle"));
            EXPECT_EQ(TXLSCellMMU::GetXF(h), 2);
        } else if (c == 0) {
            EXPECT_EQ(TXLSCellMMU::GetFloat(h), 0.25);
            EXPECT_EQ(TXLSCellMMU::GetXF(h), 1);
        } else if (c == 299) {
            EXPECT_EQ(TXLSCellMMU::CellType(h.Kind), xctBlank);
        } else {
            EXPECT_EQ(TXLSCellMMU::GetFloat(h), c) << c;
        }
    }
    EXPECT_TRUE(TXLSCellMMU::GetBoolean(s.find(350, 5)));
    EXPECT_EQ(TXLSCellMMU::GetFloat(s.find(400, 5)), 9);
    TXLSCellHandle h;
    EXPECT_FALSE(s.cells.FindCell(349, 5, h));
    EXPECT_FALSE(s.cells.FindCell(401, 5, h));
}

TEST(XLSCellMMU, RowsWrittenOutOfOrderInOneBlock)
{
    Store s;
    // Rows interleaved: appends in the middle of the block buffer shift the rows after them.
    for (int c = 0; c < 50; ++c)
        for (int r = 0; r < 10; ++r)
            s.cells.StoreFloat(c, 9 - r, r * 1000 + c + 0.5, 0);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 50; ++c)
            EXPECT_EQ(TXLSCellMMU::GetFloat(s.find(c, 9 - r)), r * 1000 + c + 0.5);
    // Formula cells between plain cells, then replaced by plain ones and back.
    TXLSFormulaHelper& f = s.cells.FormulaHelper();
    f.Clear();
    f.Col = 20, f.Row = 3, f.XF = 0;
    f.SetStringResult(QStringLiteral("x"));
    s.cells.StoreFormula();
    EXPECT_EQ(TXLSCellMMU::GetFormulaString(s.find(20, 3)), QStringLiteral("x"));
    EXPECT_EQ(TXLSCellMMU::GetFloat(s.find(21, 3)), 6000 + 21 + 0.5);
    s.cells.StoreFloat(20, 3, 7, 0);
    EXPECT_EQ(TXLSCellMMU::GetFloat(s.find(20, 3)), 7);
    EXPECT_EQ(TXLSCellMMU::GetFloat(s.find(19, 3)), 6000 + 19 + 0.5);
}

TEST(XLSCellMMU, FindCellEdges)
{
    Store s;
    s.cells.StoreFloat(300, 0, 1, 0);
    s.cells.StoreFloat(16383, 1048575, 2, 0);
    TXLSCellHandle h;
    EXPECT_FALSE(s.cells.FindCell(299, 0, h));  // in a gap
    EXPECT_FALSE(s.cells.FindCell(301, 0, h));  // at the column count
    EXPECT_FALSE(s.cells.FindCell(0, -1, h));
    EXPECT_FALSE(s.cells.FindCell(-1, 0, h));
    EXPECT_FALSE(s.cells.FindCell(0, 1, h));
    EXPECT_TRUE(s.cells.FindCell(300, 0, h));
    EXPECT_TRUE(s.cells.FindCell(16383, 1048575, h));
    EXPECT_EQ(TXLSCellMMU::GetFloat(h), 2);
    EXPECT_THROW(s.cells.StoreFloat(16384, 0, 1, 0), EXLSError);
    EXPECT_THROW(s.cells.StoreFloat(0, 1048576, 1, 0), EXLSError);
    EXPECT_THROW(s.cells.StoreFloat(-1, 0, 1, 0), EXLSError);
    s.cells.StoreStringIndex(0, 0, 99, 0);  // no such string: a cell without text, with its reason
    ASSERT_TRUE(s.cells.FindCell(0, 0, h));
    EXPECT_TRUE(TXLSCellMMU::IsInvalid(h));
    EXPECT_EQ(s.cells.InvalidReason(h), QStringLiteral("shared string 99 is not in the workbook's shared-string table"));
    EXPECT_EQ(s.cells.GetString(h), QString());
}

TEST(XLSCellMMU, IterationAndRowHeaders)
{
    Store s;
    s.cells.StoreFloat(2, 700, 1, 0);
    s.cells.StoreFloat(0, 700, 0, 0);
    s.cells.StoreFloat(5, 700, 5, 0);
    s.cells.StoreString(1, 3, u"a", 0);
    TXLSRowHeader rh;
    rh.Height = 600;
    rh.Flags = 0x01;
    rh.XF = 4;
    s.cells.SetRowHeader(10, rh);  // a row with a header only
    TXLSRowHeader back;
    ASSERT_TRUE(s.cells.GetRowHeader(10, back));
    EXPECT_EQ(back.Height, 600);
    EXPECT_EQ(back.XF, 4);
    EXPECT_EQ(back.Flags, 0x01);
    EXPECT_TRUE(s.cells.GetRowHeader(3, back));
    EXPECT_EQ(back.Height, 300);
    EXPECT_FALSE(s.cells.GetRowHeader(4, back));

    std::vector<std::pair<int, int>> seen;
    s.cells.BeginRows(0);
    while (s.cells.CurrentRow() >= 0) {
        while (s.cells.NextCell())
            seen.emplace_back(s.cells.CurrentRow(), s.cells.CurrentCol());
        seen.emplace_back(s.cells.CurrentRow(), -1);
        if (!s.cells.NextRow())
            break;
    }
    const std::vector<std::pair<int, int>> expected{{3, 1}, {3, -1}, {10, -1}, {700, 0}, {700, 2}, {700, 5}, {700, -1}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(s.cells.RowBound(), 700);
    s.cells.BeginRows(11);
    EXPECT_EQ(s.cells.CurrentRow(), 700);
    s.cells.BeginRows(701);
    EXPECT_EQ(s.cells.CurrentRow(), -1);

    // Cells stored later in a header-only row keep the header.
    s.cells.StoreFloat(3, 10, 8, 0);
    ASSERT_TRUE(s.cells.GetRowHeader(10, back));
    EXPECT_EQ(back.Height, 600);
    EXPECT_EQ(TXLSCellMMU::GetFloat(s.find(3, 10)), 8);
    EXPECT_EQ(s.cells.CellExtent(), (TXLSCellArea{3, 700, 0, 5}));
}

TEST(XLSCellMMU, RunsOf127AndGaps)
{
    Store s;
    for (int c = 0; c < 200; ++c)
        s.cells.StoreFloat(c, 0, 5, 0);
    for (int c = 0; c < 200; ++c)
        EXPECT_EQ(TXLSCellMMU::GetFloat(s.find(c, 0)), 5);
    // Replacing inside the second run re-encodes the row and keeps every value.
    s.cells.StoreFloat(130, 0, 6.5, 0);
    for (int c = 0; c < 200; ++c)
        EXPECT_EQ(TXLSCellMMU::GetFloat(s.find(c, 0)), c == 130 ? 6.5 : 5);
    s.cells.StoreFloat(127, 1, 1, 0);
    s.cells.StoreFloat(254, 1, 1, 0);
    TXLSCellHandle h;
    EXPECT_FALSE(s.cells.FindCell(126, 1, h));
    EXPECT_FALSE(s.cells.FindCell(253, 1, h));
    EXPECT_TRUE(s.cells.FindCell(254, 1, h));
}

TEST(XLSCellMMU, UseCountsAndClear)
{
    Store s;
    s.cells.StoreFloat(0, 0, 1, 3);
    s.cells.StoreFloat(1, 0, 1, 3);
    s.cells.StoreFloat(0, 1, 1, 0);
    EXPECT_EQ(s.ss.XFs[3]->UseCount, 2);
    EXPECT_EQ(s.ss.XFs[0]->UseCount, 3);  // two new rows and one cell
    s.cells.Clear();
    TXLSCellHandle h;
    EXPECT_FALSE(s.cells.FindCell(0, 0, h));
    EXPECT_TRUE(s.cells.CellExtent().IsEmpty());
    EXPECT_EQ(s.cells.RowBound(), -1);
}

// Random stores in any order against a plain map: every cell reads back, iteration visits
// exactly the stored cells in row and column order.
namespace {

// Stores 20,000 random cells and checks every one and the iteration order against a plain map.
// In order: rows and columns mostly ascending as readers write them (the append path), with
// steps back, rewrites of the last cell, row headers and runs past 127 mixed in. With texts in
// rows (a store that keeps rows), strings of one and two bytes a character are stored in their
// rows among the other cells, and the shared string table does not grow.
void storesMatchAReferenceMap(bool inOrder, bool textsInRows = false)
{
    Store s;
    for (int i = 0; i < 5; ++i)
        s.sst.AddPlainString(QStringLiteral("s%1").arg(i));
    if (textsInRows)
        s.cells.KeepRows(0, XLS_MAXROW + 1);
    auto text = [](double v) {
        const int n = static_cast<int>(v);
        return n % 3 == 0 ? QString() : n % 3 == 1 ? QStringLiteral("t%1 \u00e9").arg(n) : QStringLiteral("\u0416%1").arg(n);
    };
    struct Ref {
        int kind;  // 0 number, 1 string index, 2 boolean, 3 blank, 4 formula, 5 text in its row
        double v;
        int xf;
    };
    std::map<std::pair<int, int>, Ref> ref;
    std::uint32_t seed = 12345;
    auto rnd = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int curRow = 0, curCol = -1;
    for (int i = 0; i < 20000; ++i) {
        int row = static_cast<int>(rnd(600));
        int col = static_cast<int>(rnd(10) < 8 ? rnd(40) : rnd(400));
        if (inOrder) {
            const std::uint32_t step = rnd(100);
            if (step < 3) {
                curRow += 1 + static_cast<int>(rnd(300));  // also into later blocks
                curCol = -1;
            } else if (step < 5) {
                s.cells.SetRowXF(curRow + static_cast<int>(rnd(3)), static_cast<int>(rnd(3)));
            }
            if (step == 5 || step == 6) {
                col = static_cast<int>(rnd(300));  // back inside the row or ahead
                row = step == 5 ? curRow : std::max(0, curRow - 1);
            } else if (step == 7 && curCol >= 0) {
                row = curRow, col = curCol;  // the last cell again
            } else {
                curCol += rnd(8) == 0 ? 1 + static_cast<int>(rnd(200)) : 1;
                if (curCol > 16000)
                    curCol = 0, ++curRow;
                row = curRow, col = curCol;
            }
        }
        const int kind = static_cast<int>(rnd(textsInRows ? 6 : 5));
        const int xf = static_cast<int>(rnd(3));
        const double v = rnd(4) == 0 ? rnd(1000) / 7.0 : static_cast<double>(rnd(300));
        switch (kind) {
        case 0: s.cells.StoreFloat(col, row, v, xf); break;
        case 1: s.cells.StoreStringIndex(col, row, static_cast<int>(v) % 5, xf); break;
        case 2: s.cells.StoreBoolean(col, row, static_cast<int>(v) % 2, xf); break;
        case 3: s.cells.StoreBlank(col, row, xf); break;
        case 5: s.cells.StoreString(col, row, text(v), xf); break;
        default: {
            TXLSFormulaHelper& f = s.cells.FormulaHelper();
            f.Clear();
            f.Col = col, f.Row = row, f.XF = xf;
            f.Formula = QStringLiteral("A%1").arg(static_cast<int>(v));
            f.SetFloatResult(v);
            s.cells.StoreFormula();
        }
        }
        ref[{row, col}] = Ref{kind, kind == 1 ? static_cast<int>(v) % 5 : kind == 2 ? static_cast<int>(v) % 2 : v, xf};
    }
    for (const auto& [pos, r] : ref) {
        TXLSCellHandle h = s.find(pos.second, pos.first);
        ASSERT_EQ(TXLSCellMMU::GetXF(h), r.kind == 3 || r.xf ? r.xf : 0);
        switch (r.kind) {
        case 0: ASSERT_EQ(TXLSCellMMU::GetFloat(h), r.v); break;
        case 1: ASSERT_EQ(TXLSCellMMU::GetStringIndex(h), r.v); break;
        case 2: ASSERT_EQ(TXLSCellMMU::GetBoolean(h), r.v != 0); break;
        case 3: ASSERT_EQ(TXLSCellMMU::CellType(h.Kind), xctBlank); break;
        case 5:
            ASSERT_EQ(TXLSCellMMU::CellType(h.Kind), xctString);
            ASSERT_FALSE(h.IsFormula());
            ASSERT_EQ(s.cells.GetString(h), text(r.v));
            break;
        default:
            ASSERT_EQ(TXLSCellMMU::GetFormulaFloat(h), r.v);
            ASSERT_EQ(TXLSCellMMU::GetFormulaText(h), QStringLiteral("A%1").arg(static_cast<int>(r.v)));
        }
    }
    auto it = ref.begin();
    s.cells.BeginRows(0);
    while (s.cells.CurrentRow() >= 0) {
        while (s.cells.NextCell()) {
            ASSERT_NE(it, ref.end());
            ASSERT_EQ(s.cells.CurrentRow(), it->first.first);
            ASSERT_EQ(s.cells.CurrentCol(), it->first.second);
            ++it;
        }
        if (!s.cells.NextRow())
            break;
    }
    EXPECT_EQ(it, ref.end());
    EXPECT_EQ(s.sst.Count(), 5);
}

}  // namespace

TEST(XLSCellMMU, RandomStoresMatchAReferenceMap)
{
    storesMatchAReferenceMap(false);
}

TEST(XLSCellMMU, StoresInRowOrderMatchAReferenceMap)
{
    storesMatchAReferenceMap(true);
}

TEST(XLSCellMMU, TextsKeptInTheirRowsMatchAReferenceMap)
{
    storesMatchAReferenceMap(false, true);
    storesMatchAReferenceMap(true, true);
}

// A column whose texts keep coming new (ids, names) keeps them in its rows, where they go with
// their rows and cost a fraction of a table item; a column that repeats its texts keeps each of
// them once in the shared string table. Either way every cell shows its own text.
TEST(XLSCellMMU, ColumnsOfNewTextsKeepThemInTheirRows)
{
    const struct {
        const char* trap;
        std::function<QString(int)> text;
        int tableItems;  // in the shared string table at the end
    } cases[] = {
        {"every text new: the table held a million of them", [](int r) { return QStringLiteral("id %1").arg(r); }, 256},
        {"five texts repeated: each kept once", [](int r) { return QStringLiteral("state %1").arg(r % 5); }, 5},
        {"new texts, then the same few: the first ones judge", [](int r) { return QStringLiteral("v%1").arg(r < 300 ? r : r % 3); }, 256},
        {"beyond Latin-1, every text new", [](int r) { return QStringLiteral("\u0416 %1").arg(r); }, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        Store s;
        const int rows = 3000;
        for (int r = 0; r < rows; ++r)
            s.cells.StoreString(2, r, c.text(r), 1);
        EXPECT_EQ(s.sst.Count(), c.tableItems);
        for (int r = 0; r < rows; ++r) {
            const TXLSCellHandle h = s.find(2, r);
            ASSERT_EQ(TXLSCellMMU::CellType(h.Kind), xctString);
            ASSERT_EQ(s.cells.GetString(h), c.text(r)) << r;
            ASSERT_EQ(TXLSCellMMU::GetXF(h), 1) << r;
        }
    }
}

// A store told which rows are still looked at frees the blocks outside them (the big chunks
// they were carved from too) and keeps no cell that comes for such a row, while the extent and
// the late stores still count every cell: a sheet read through once holds a window of rows.
TEST(XLSCellMMU, RowsGivenBackAreFreedAndNotKept)
{
    Store s;
    const int rows = 20000;
    auto fill = [&](int from, int to) {
        for (int r = from; r < to; ++r) {
            s.cells.StoreFloat(0, r, r, 0);
            s.cells.StoreString(1, r, QStringLiteral("name %1").arg(r), 1);
            s.cells.StoreFloat(2, r, r / 7.0, 2);
        }
    };
    fill(0, rows / 2);
    const int whole = s.cells.BlocksHeld();
    EXPECT_EQ(whole, (rows / 2 + 255) / 256);
    const int items = s.sst.Count();
    s.cells.SealRows(rows / 2);

    // A reader that goes through rows 5000 .. 12999 once.
    s.cells.KeepRows(5000, 13000);
    EXPECT_EQ(s.cells.BlocksHeld(), whole - 5000 / 256);
    fill(rows / 2, rows);
    const struct {
        const char* trap;
        int row;
        bool kept;
    } rowsAfter[] = {
        {"below the window: freed", 4000, false},
        {"the block of the window's first row stays whole", 4999, true},
        {"in the window, stored before", 5000, true},
        {"in the window, stored after (its string in its row)", 12999, true},
        {"past the window: never kept", 13000, false},
        {"the last row: never kept", rows - 1, false},
    };
    for (const auto& c : rowsAfter) {
        TXLSCellHandle h;
        EXPECT_EQ(s.cells.FindCell(1, c.row, h), c.kept) << c.trap;
        if (c.kept && s.cells.FindCell(1, c.row, h)) {
            EXPECT_EQ(s.cells.GetString(h), QStringLiteral("name %1").arg(c.row)) << c.trap;
            EXPECT_EQ(TXLSCellMMU::GetXF(h), 1) << c.trap;
        }
    }
    EXPECT_EQ(s.sst.Count(), items);  // the strings stored since stay in their rows
    EXPECT_EQ(s.cells.CellExtent().Row2, rows - 1);
    EXPECT_EQ(s.cells.CellExtent().Col2, 2);
    EXPECT_EQ(s.cells.BlocksHeld(), (13000 + 255) / 256 - 5000 / 256);

    // A cell that comes back to a row shown already counts as late, kept or not.
    s.cells.StoreFloat(5, 100, 1, 0);
    s.cells.StoreFloat(0, 6000, 1, 0);
    EXPECT_EQ(s.cells.LateStores(), 2);
    EXPECT_EQ(s.cells.CellExtent().Col2, 5);

    // The window only narrows; at the end nothing is held.
    s.cells.KeepRows(0, XLS_MAXROW + 1);
    TXLSCellHandle h;
    EXPECT_FALSE(s.cells.FindCell(0, 4000, h));
    s.cells.KeepRows(13000, 13000);
    EXPECT_EQ(s.cells.BlocksHeld(), 0);
    EXPECT_EQ(s.cells.PeakBlocksHeld(), (rows / 2 + 255) / 256);
    EXPECT_LE(s.cells.MemoryUsed(), std::size_t(64) << 10);
}

// A large sheet: blocks after the first few are carved one after another from big chunks.
// Growing the block written last, going back to grow earlier ones (they move out), compacting
// and writing again after the compaction all keep every cell.
TEST(XLSCellMMU, LargeSheetBlocksGrowMoveAndCompact)
{
    Store s;
    std::map<std::pair<int, int>, double> ref;
    auto put = [&](int col, int row, double v) {
        s.cells.StoreFloat(col, row, v, 0);
        ref[{row, col}] = v;
    };
    for (int r = 0; r < 4000; ++r)
        for (int c = 0; c < 12; ++c)
            put(c, r, r * 100.0 + c + (c % 3 ? 0.5 : 0));
    for (int r = 3990; r < 4000; ++r)  // widens the block written last (grows in place)
        for (int c = 12; c < 400; c += 7)
            put(c, r, r + c / 1000.0);
    for (int r = 1100; r < 3000; r += 97)  // earlier blocks grow: they move out of the chunk
        for (int c = 20; c < 300; c += 13)
            put(c, r, -r - c * 0.25);
    s.cells.Compact();
    for (int r = 3000; r < 3100; ++r)
        put(500, r, r * 3.0);
    for (int r = 4000; r < 4600; ++r)
        for (int c = 0; c < 12; ++c)
            put(c, r, r * 7.0 + c);
    EXPECT_EQ(s.cells.CellCount(), static_cast<std::int64_t>(ref.size()));
    for (const auto& [pos, v] : ref)
        ASSERT_TRUE(sameBits(TXLSCellMMU::GetFloat(s.find(pos.second, pos.first)), v)) << pos.first << "," << pos.second;
    std::size_t seen = 0;
    s.cells.BeginRows(0);
    while (s.cells.CurrentRow() >= 0) {
        while (s.cells.NextCell())
            ++seen;
        if (!s.cells.NextRow())
            break;
    }
    EXPECT_EQ(seen, ref.size());
}

// Every packed form decodes to the same bits: random bit patterns, hundredths,
// ten-thousandths and integers around the packing limits.
TEST(XLSCellMMU, PackingIsLosslessForManyValues)
{
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    auto check = [](double v) {
        std::uint8_t data[10];
        int size = 0;
        const std::uint8_t kind = XLSPackFloat(v, data, size);
        const TXLSCellHandle h{kind, data};
        const double back = TXLSCellMMU::GetFloat(h);
        if (!(std::isnan(v) && std::isnan(back))) {
            ASSERT_TRUE(sameBits(back, v)) << v << " kind " << int(kind);
        }
    };
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t r = next();
        double bits;
        std::memcpy(&bits, &r, 8);
        check(bits);
        const auto k = static_cast<std::int64_t>(r % 6000000000ull) - 3000000000ll;
        check(static_cast<double>(k) / 100.0);
        check(static_cast<double>(k) / 10000.0);
        check(static_cast<double>(k));
        check(static_cast<double>(k % 100000) / 3.0);
    }
}

TEST(XLSCellMMU, RowHeadersFirstThenTheirCellsAsAnXlsBlockWritesThem)
{
    // A .xls block lists its rows' ROW records before their cells: every row already has a
    // header when its first cell comes. Each cell lands in its own row, headers kept, and
    // later rows' cells are not disturbed.
    Store s;
    TXLSRowHeader rh;
    for (int row = 0; row < 300; ++row) {
        rh.Height = 300 + row;
        s.cells.SetRowHeader(row, rh);
    }
    for (int row = 0; row < 300; ++row)
        for (int col = 0; col < 6; ++col) {
            if (col % 3 == 2)
                s.cells.StoreString(col, row, QString::number(row * 10 + col), 0);
            else
                s.cells.StoreFloat(col, row, row * 10 + col + 0.5, 0);
        }
    s.cells.StoreFloat(7, 5, 99.0, 0);  // a late cell of an earlier row
    for (int row = 0; row < 300; ++row) {
        TXLSRowHeader back;
        ASSERT_TRUE(s.cells.GetRowHeader(row, back));
        EXPECT_EQ(back.Height, 300 + row);
        for (int col = 0; col < 6; ++col) {
            const TXLSCellHandle h = s.find(col, row);
            if (col % 3 == 2)
                EXPECT_EQ(s.cells.GetString(h), QString::number(row * 10 + col)) << row << "," << col;
            else
                EXPECT_EQ(s.cells.GetFloat(h), row * 10 + col + 0.5) << row << "," << col;
        }
    }
    EXPECT_EQ(s.cells.GetFloat(s.find(7, 5)), 99.0);
    EXPECT_EQ(s.cells.GetFloat(s.find(0, 6)), 60.5);
}
