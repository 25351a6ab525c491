#include "platform/TextCodec.h"

#include <QStringDecoder>

#include <set>

#include <gtest/gtest.h>

TEST(TextCodec, LegacyCharsetIsUtf8WithWindows1252Fallback)
{
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC", QStringLiteral("\u00E9\u20AC")},
        {"\xE9 \x80\x9F", QStringLiteral("\u00E9 \u20AC\u0178")},  // not UTF-8
        {"\xC3", QStringLiteral("\u00C3")},                      // cut-off sequence
        {"\xC0\xAF", QStringLiteral("\u00C0\u00AF")},            // overlong form
    };
    for (const auto& c : cases)
        EXPECT_EQ(legacyDecode(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

TEST(TextCodec, CutOffUtf8Sequences)
{
    struct Case {
        QByteArray bytes;
        qsizetype complete, leading;
    } cases[] = {
        {"ab", 2, 0},
        {"a\xC3", 1, 0},
        {"a\xC3\xA9", 3, 0},
        {"a\xE2\x82", 1, 0},
        {"\x82\xAC" "b", 3, 2},
        {"a\xF0\x9F\x98", 1, 0},
        {"a\xF0\x9F\x98\x80", 5, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(completeUtf8Length(c.bytes), c.complete) << c.bytes.toHex().toStdString();
        EXPECT_EQ(leadingUtf8ContinuationBytes(c.bytes), c.leading) << c.bytes.toHex().toStdString();
    }
}

TEST(TextCodec, LineBreaks)
{
    EXPECT_EQ(normalizeLineBreaks(u"a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_EQ(normalizeLineBreaks(u"a\r\n\r\n"), "a\r\n\r\n");
    EXPECT_EQ(normalizeLineBreaks(u""), "");
    EXPECT_EQ(splitTextLines(u"a\r\n\nb"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(splitTextLines(u"a\r"), (QStringList{"a"}));
}

// Every code page an .xls workbook may name decodes through a real codec: the C library's iconv,
// or tables made from the vendors' mappings for the few it lacks. Where ICU (through Qt) knows
// the code page too, the two agree on every byte ICU defines.
TEST(TextCodec, CodePagesAgainstICU)
{
    const std::pair<int, const char*> pages[] = {
        {720, "windows-720"},     {10006, "x-mac-greek"},    {10081, "x-mac-turkish"},
        {10029, "x-mac-centraleurroman"}, {10007, "x-mac-cyrillic"}, {10000, "macintosh"},
        {437, "IBM437"},          {737, "ibm-737"},          {775, "ibm-775"},
        {850, "IBM850"},          {852, "IBM852"},           {855, "IBM855"},
        {857, "IBM857"},          {858, "ibm-858"},          {860, "IBM860"},
        {861, "IBM861"},          {862, "IBM862"},           {863, "IBM863"},
        {865, "IBM865"},          {866, "IBM866"},           {874, "windows-874"},
        {1250, "windows-1250"},
        {1251, "windows-1251"},   {1252, "windows-1252"},    {1253, "windows-1253"},
        {1254, "windows-1254"},   {1255, "windows-1255"},    {1256, "windows-1256"},
        {1257, "windows-1257"},   {1258, "windows-1258"},
    };
    // Bytes the vendors map differently: IBM's mu against Microsoft's micro sign, Apple's
    // later euro and increment signs and its logo.
    const std::set<std::pair<int, int>> vendorsDiffer = {
        {437, 0xE6}, {860, 0xE6}, {861, 0xE6}, {862, 0xE6}, {863, 0xE6}, {865, 0xE6},
        {10000, 0xC6}, {10000, 0xF0}, {10007, 0xFF},
    };
    for (const auto& [number, icuName] : pages) {
        SCOPED_TRACE(number);
        TCodePage cp(number);
        EXPECT_TRUE(cp.Known());
        for (int b = 0x80; b <= 0xFF; ++b) {
            const QByteArray byte(1, char(b));
            QStringDecoder icu(icuName);
            ASSERT_TRUE(icu.isValid()) << icuName;
            const QString want = icu.decode(byte);
            if (want.isEmpty() || want == QChar(QChar::ReplacementCharacter) || want[0].category() == QChar::Other_PrivateUse ||
                vendorsDiffer.count({number, b}))
                continue;  // a byte ICU leaves undefined (or to its private use)
            EXPECT_EQ(cp.Decode(byte), want) << "byte " << std::hex << b;
        }
    }
    // Letters that take the accents after them are not held back at the end of the text.
    EXPECT_EQ(TCodePage(1255).Decode("\xE0\xE1"), QString::fromUtf8("אב"));
    EXPECT_EQ(TCodePage(1258).Decode("Vi\xEA"), QString::fromUtf8("Viê"));
}

TEST(TextCodec, CodePagesOfTheirOwn)
{
    struct Case {
        int codePage;
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {10010, "\xAF\xBF", "Șș"},              // Mac Romanian
        {10082, "\xA9\xE6", "Šć"},              // Mac Croatian
        {10004, "\xC7\xE4", "ال"},              // Mac Arabic
        {10005, "\xE0\xC0", "אלֹ"},             // Mac Hebrew: one byte gives lamed and holam
        {10021, "\xA1\x83", "ก่"},              // Mac Thai: the tone mark without Apple's hint
        {10017, "\xA7\xB6", "Іґ"},              // Mac Ukrainian
        {10079, "\xA0\xDD", "Ýð"},              // Mac Icelandic
        {932, "\x93\xFA\x96\x7B", "日本"},     // Shift-JIS
        {10001, "\x93\xFA\x96\x7B", "日本"},   // Mac Japanese, through Shift-JIS
        {949, "\xC7\xD1", "한"},
        {1361, "\xD0\x65", "한"},               // Johab
        {936, "\xD6\xD0", "中"},
        {950, "\xA4\xA4", "中"},
        {65001, "\xC3\xA9", "é"},
        {1200, "\x80\xE9", "\u0080é"},          // a byte per character, widened
        {28595, "\xB0", "А"},                   // ISO 8859-5
    };
    for (const Case& c : cases) {
        TCodePage cp(c.codePage);
        EXPECT_TRUE(cp.Known()) << c.codePage;
        EXPECT_EQ(cp.Decode(c.bytes), QString::fromUtf8(c.text)) << c.codePage;
    }
    // A number no code page has reads as 1252.
    TCodePage unknown(12345);
    EXPECT_FALSE(unknown.Known());
    EXPECT_EQ(unknown.Decode("\x80"), QString::fromUtf8("€"));
}

// A byte the code page leaves undefined, or a character the end of the bytes cuts short, is no
// character: it reads as U+FFFD, never as some character of the byte's value, and the caller is
// told where the first one lies. The single-byte Windows code pages read such a byte as Windows
// does (and ICU, above): as the character of its value.
TEST(TextCodec, BytesNoCharacterOfTheCodePage)
{
    struct Case {
        const char* trap;
        int codePage;
        QByteArray bytes;
        const char* text;
        qsizetype undefined;
    } cases[] = {
        {"every byte a character", 932, "ab\x93\xFA", "ab日", -1},
        {"a Shift-JIS lead byte at the end", 932, "ab\x81", "ab\uFFFD", 2},
        {"a Shift-JIS lead byte before no trail byte", 932, "\x81\x7Fz", "\uFFFD\x7Fz", 0},
        {"UTF-8 cut inside a character", 65001, "bad\xC3", "bad\uFFFD", 3},
        {"a byte ISO 8859-8 leaves undefined", 28598, "\xE0\xA1", "א\uFFFD", 1},
        {"a byte of no ASCII character", 367, "caf\xE9", "caf\uFFFD", 3},
        {"a byte Mac Thai leaves undefined (a table of its own)", 10021, "\xA1\xFC", "ก\uFFFD", 1},
        {"Windows Greek: a byte its table leaves out, as Windows reads it", 1253, "\xC1\xAA", "Αª", -1},
        {"Windows Thai: a C1 control, as Windows reads it", 874, "\x81", "\u0081", -1},
        {"Windows Hebrew: letters held back for their accents, then such a byte", 1255, "\xE0\xFF", "אÿ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        qsizetype undefined = -2;
        EXPECT_EQ(TCodePage(c.codePage).Decode(c.bytes, &undefined), QString::fromUtf8(c.text));
        EXPECT_EQ(undefined, c.undefined);
    }
}
