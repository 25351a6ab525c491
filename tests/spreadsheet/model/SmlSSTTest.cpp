#include "spreadsheet/model/USmlSST.h"
#include "spreadsheet/model/USmlStyleSheet.h"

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
