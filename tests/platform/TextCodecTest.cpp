#include "platform/TextCodec.h"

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
