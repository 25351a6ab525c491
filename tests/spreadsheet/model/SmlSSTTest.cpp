#include "spreadsheet/model/USmlSST.h"
#include "spreadsheet/model/USmlStyleSheet.h"

#include "spreadsheet/model/UXLSCellRef.h"

#include <gtest/gtest.h>

TEST(SmlSST, PlainItemsRoundTrip)
{
    TSmlDataStyleSheet ss;
    TSmlDataSST sst(&ss);
    const QString texts[] = {QStringLiteral("café"), QStringLiteral("Zürich €"), QString(), QStringLiteral("日本語"),
                             QStringLiteral("a\tb\nc\rd"), QStringLiteral("_x000D_ kept as is")};
    for (const QString& t : texts)
        EXPECT_EQ(sst.GetItemText(sst.AddPlainString(t)), t);
    EXPECT_EQ(sst.CharSize(0), 1);  // café: one byte per character
    EXPECT_EQ(sst.CharSize(1), 2);  // the euro sign takes UTF-16
    EXPECT_EQ(sst.GetItemText(2), QString());
    const std::uint8_t bytes[] = {'c', 'a', 'f', 0xE9};
    EXPECT_EQ(sst.GetItemText(sst.Add8BitString(4, bytes)), QStringLiteral("café"));
    const char16_t units[] = {u'€', u'1'};
    EXPECT_EQ(sst.GetItemText(sst.AddUTF16String(2, units)), QStringLiteral("€1"));
}

TEST(SmlSST, SharedReuseAndPlainDoesNot)
{
    TSmlDataStyleSheet ss;
    TSmlDataSST sst(&ss);
    const int a = sst.AddSharedString(u"alpha");
    EXPECT_EQ(sst.AddSharedString(u"alpha"), a);
    EXPECT_NE(sst.AddSharedString(u"Alpha"), a);
    EXPECT_NE(sst.AddPlainString(u"alpha"), a);
    const int p = sst.AddPlainString(u"beta");
    EXPECT_EQ(sst.AddSharedString(u"beta"), p);  // plain items are found for reuse
    EXPECT_EQ(sst.AddSharedString(u"€uro"), sst.AddSharedString(u"€uro"));
    // No escaping in either mode: the table holds the displayed text.
    sst.XLSMode = false;
    const int e = sst.AddSharedString(u"_x0041_");
    EXPECT_EQ(sst.GetItemText(e), QStringLiteral("_x0041_"));
    // Many items: the hash grows and still finds everything.
    for (int i = 0; i < 5000; ++i)
        sst.AddSharedString(QStringLiteral("s%1").arg(i));
    const int before = sst.Count();
    for (int i = 0; i < 5000; i += 7)
        sst.AddSharedString(QStringLiteral("s%1").arg(i));
    EXPECT_EQ(sst.Count(), before);
}

TEST(SmlSST, IndexErrorsAtReadTime)
{
    TSmlDataStyleSheet ss;
    TSmlDataSST sst(&ss);
    sst.AddPlainString(u"x");
    for (int bad : {-1, 1, 1000}) {
        try {
            sst.GetItemText(bad);
            ADD_FAILURE();
        } catch (const EXLSError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Index out of range"));
        }
    }
    try {
        sst.TakeReference(5);
        ADD_FAILURE();
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("SST String is Nil"));
    }
    sst.TakeReference(0);
    EXPECT_EQ(sst.RefCount(0), 1);
}

TEST(SmlSST, RichItemsKeepRunsAndReleaseFonts)
{
    TSmlDataStyleSheet ss;
    TSmlDataSST sst(&ss);
    TSmlFont* bold = ss.Fonts.Add();
    bold->SetName(QStringLiteral("Arial"));
    bold->SetStyle(xfsBold);
    bold->UseCount = 1;
    const std::vector<TXLSFontRun> runs{{0, ss.Fonts[0]}, {3, bold}};
    const int i = sst.AddRichString(QStringLiteral("abcdef"), runs);
    EXPECT_TRUE(sst.IsRich(i));
    EXPECT_EQ(sst.GetItemText(i), QStringLiteral("abcdef"));
    const auto back = sst.GetItemRuns(i);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].Index, 3);
    EXPECT_EQ(back[1].Font, bold);
    // Rich items are not reused by the shared adder.
    EXPECT_NE(sst.AddSharedString(u"abcdef"), i);
    EXPECT_EQ(ss.Fonts.Count(), 2);
    sst.Clear();
    EXPECT_EQ(ss.Fonts.Count(), 1);  // the run's font went with its last use; font 0 is fixed
    EXPECT_EQ(sst.Count(), 0);
    EXPECT_THROW(sst.GetItemText(0), EXLSError);
}

// A text repeated a great many times is kept once: every index of it shares its bytes, and
// adding the copies never walks a growing chain of equal entries (adding 200,000 copies
// through every adder takes no longer than adding 200,000 different texts would).
TEST(SmlSST, RepeatedTextsAreKeptOnce)
{
    TSmlDataStyleSheet ss;
    TSmlDataSST sst(&ss);
    constexpr int kCopies = 200000;
    const std::uint8_t v[] = {'v'};
    const char16_t w[] = {u'\u20ac'};
    for (int i = 0; i < kCopies; ++i) {
        sst.AddPlainString(u"v");
        sst.Add8BitString(1, v);
        sst.AddUTF16String(1, w);
    }
    ASSERT_EQ(sst.Count(), 3 * kCopies);
    EXPECT_EQ(sst.GetItemText(0), QStringLiteral("v"));
    EXPECT_EQ(sst.GetItemText(3 * kCopies - 1), QString(QChar(0x20AC)));
    // 12 bytes an index (offset and use count, in vectors that grow by doubling) and next to
    // nothing for the texts: an item of its own would take 36.
    EXPECT_LT(sst.MemoryUsed(), std::size_t(3 * kCopies) * 24);
    // The shared adder finds the first copy; uses are counted per index.
    EXPECT_EQ(sst.AddSharedString(u"v"), 0);
    sst.TakeReference(1);
    EXPECT_EQ(sst.RefCount(1), 1);
    EXPECT_EQ(sst.RefCount(0), 0);
    sst.RebuildHash();
    EXPECT_EQ(sst.AddSharedString(QString(QChar(0x20AC))), 2);
}

// A text longer than a cell may hold is not kept: its item says so and shows nothing.
TEST(SmlSST, TooLongTextsAreMarkedNotKept)
{
    TSmlDataStyleSheet ss;
    TSmlDataSST sst(&ss);
    EXPECT_FALSE(sst.HasTooLong());
    const QString atLimit(XLS_MAXCELLTEXT, u'a');
    const QString over(XLS_MAXCELLTEXT + 1, u'a');
    const int a = sst.AddPlainString(atLimit);
    const int b = sst.AddPlainString(over);
    const std::vector<char16_t> wide(XLS_MAXCELLTEXT + 1, u'\u20ac');
    const int c = sst.AddUTF16String(int(wide.size()), wide.data());
    const std::vector<std::uint8_t> bytes(XLS_MAXCELLTEXT + 1, 'b');
    const int d = sst.Add8BitString(int(bytes.size()), bytes.data());
    const int e = sst.AddRichString(over, {});
    const int f = sst.AddSharedString(over);
    EXPECT_TRUE(sst.HasTooLong());
    EXPECT_FALSE(sst.IsTooLong(a));
    EXPECT_EQ(sst.GetItemText(a).size(), XLS_MAXCELLTEXT);
    for (int i : {b, c, d, e, f}) {
        EXPECT_TRUE(sst.IsTooLong(i)) << i;
        EXPECT_EQ(sst.GetItemText(i), QString()) << i;
    }
    EXPECT_NE(b, f);  // never shared: each is its own item
    EXPECT_FALSE(sst.IsTooLong(-1));
    EXPECT_FALSE(sst.IsTooLong(100));
    sst.Clear();
    EXPECT_FALSE(sst.HasTooLong());
}
