#include "foundation/UStringUtil.h"

#include <gtest/gtest.h>

TEST(StringUtil, SplitToList)
{
    struct Case {
        QString text, delimiter;
        QStringList expected;
    } cases[] = {
        {"a,b,", ",", {"a", "b", ""}},
        {"  a b  ", " ", {"a", "b"}},
        {"", ",", {""}},
        {" \t ", ",", {""}},
        {"a,,b", ",", {"a", "", "b"}},
        {"x| y |z", "|", {"x", " y ", "z"}},  // parts are not trimmed
        {"abc", ",", {"abc"}},
        {",", ",", {"", ""}},
    };
    for (const auto& c : cases) {
        QStringList list{"stale"};
        SplitToList(c.text, c.delimiter, list);
        EXPECT_EQ(list, c.expected) << c.text.toStdString();
    }
}

TEST(StringUtil, DequoteText)
{
    struct Case {
        QString text;
        QChar quote;
        QString expected;
    } cases[] = {
        {R"("abc")", u'"', "abc"},
        {R"("a""b")", u'"', R"(a"b)"},
        {R"("abc)", u'"', "abc"},       // only a leading quote
        {R"(abc")", u'"', "abc"},       // only a trailing quote
        {"abc", u'"', "abc"},
        {R"("""""")", u'"', ""},        // six quotes: two remain, which stand for nothing
        {R"("")", u'"', ""},
        {R"(")", u'"', ""},
        {"", u'"', ""},
        {R"("abc"def)", u'"', "abc"},   // what follows the closing quote is dropped
        {R"(""abc)", u'"', R"("abc)"},  // empty quoted part followed by text: one quote goes
        {"'it''s'", u'\'', "it's"},
        {"''", u'\'', ""},
        {R"("abc")", u'\'', R"("abc")"}, // another quote character
    };
    for (const auto& c : cases)
        EXPECT_EQ(DequoteText(c.text, c.quote), c.expected) << c.text.toStdString();

    QStringList lines{R"("a")", "b\"", "c"};
    DequoteLines(lines, u'"');
    EXPECT_EQ(lines, (QStringList{"a", "b", "c"}));
}

TEST(StringUtil, MarkersAndTrimming)
{
    struct Case {
        QString text, start, end, after, before, between;
    } cases[] = {
        {"key=value;rest", "=", ";", "value;rest", "key", "value"},
        {"no marker here", "=", ";", "", "", ""},             // missing markers give the empty text
        {"a=b", "=", ";", "b", "a", ""},                      // end marker missing
        {"x;a=b;c", "=", ";", "b;c", "x;a", "b"},             // end marker searched after the start
        {"abc", "", "c", "", "", ""},                         // empty marker
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextAfter(c.text, c.start), c.after) << c.text.toStdString();
        EXPECT_EQ(TextBefore(c.text, c.start), c.before) << c.text.toStdString();
        EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.between) << c.text.toStdString();
    }
    EXPECT_EQ(ExcludeTrailingChar("C:\\dir\\\\", u'\\'), "C:\\dir\\");
    EXPECT_EQ(ExcludeTrailingChar("abc", u'\\'), "abc");
    EXPECT_EQ(DeleteLastChars("abcdef", 2), "abcd");
    EXPECT_EQ(DeleteLastChars("abc", 3), "");
    EXPECT_EQ(DeleteLastChars("abc", 7), "");
    EXPECT_EQ(BytesToHexText(QByteArray("\x00\x1f\xab\xff", 4)), "001FABFF");
    EXPECT_EQ(BytesToHexText(QByteArray()), "");
}
