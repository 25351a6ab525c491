/*
 * Checks how a line is split into parameters, how words are quoted for the shell, and how DEFINE
 * lines feed && references. The parser works on the caller's own list: ParseDefines collects
 * name=value pairs from it, then ReplaceVariables rewrites the references in place, so the two run
 * in that order. AskValue stands apart from both and takes its answer from a handler, either the
 * parser's own or a default shared by the class.
 */
#include "foundation/UDefinedValuesParser.h"
#include "foundation/UParameterUtil.h"

#include "TestLocales.h"

#include <QProcess>
#include <gtest/gtest.h>

TEST(ParameterUtil, SplitsBlankSeparatedParametersWithQuotes)
{
    const QString text = QStringLiteral("a \"b c\" d");
    EXPECT_EQ(GetParam(text, 0), QStringLiteral("a"));
    EXPECT_EQ(GetParam(text, 1), QStringLiteral("b c"));
    EXPECT_EQ(GetParam(text, 2), QStringLiteral("d"));
    EXPECT_EQ(GetParam(text, 3), QString());
    // The count is the highest index, not the number of words: three words give 2, and DEFINE
    // followed by two pairs gives 2.
    EXPECT_EQ(GetParamCount(text), 2);
    EXPECT_EQ(GetParamCount(QStringLiteral("DEFINE a=1 b=2")), 2);
    EXPECT_EQ(GetParamCount(QString()), 0);
    // Quotes inside a parameter are dropped; an open quote runs to the end; "" pairs are skipped.
    EXPECT_EQ(GetParam(QStringLiteral("x=\"1 2\"3 y"), 0), QStringLiteral("x=1 23"));
    EXPECT_EQ(GetParam(QStringLiteral("\"open end"), 0), QStringLiteral("open end"));
    EXPECT_EQ(GetParam(QStringLiteral("  \"\"  \tz"), 0), QStringLiteral("z"));
    // GetNextParam moves this cursor past the word it returns, so the same variable has to go into
    // each call; past the last word the result is empty.
    qsizetype pos = 0;
    const QString line = QStringLiteral("one\ttwo");
    EXPECT_EQ(GetNextParam(line, pos), QStringLiteral("one"));
    EXPECT_EQ(GetNextParam(line, pos), QStringLiteral("two"));
    EXPECT_EQ(GetNextParam(line, pos), QString());
}

// The shell reads every quoted word back as itself (oracle: /bin/sh), and no quoted word holds
// a backslash, which a crontab line may not carry through.
TEST(ParameterUtil, ShellQuoteIsReadBackByTheShell)
{
    const QStringList words = {QStringLiteral("plain"),         QStringLiteral("it's"),    QStringLiteral("''"),
                               QStringLiteral("a \"b\" $HOME"),  QStringLiteral("`date`"),  QStringLiteral("back\\slash"),
                               QStringLiteral("100% *?[x]"),    QStringLiteral("line\nbreak"), QStringLiteral("-n"),
                               QStringLiteral("\u00e9\u4e2d ~"), QString()};
    // printf repeats its format for each argument, which ends every word with a NUL. A newline
    // could not serve as the separator, since one of the words contains one.
    QString script = QStringLiteral("printf '%s\\0'");
    for (const QString& w : words) {
        const QString quoted = ShellQuote(w);
        EXPECT_EQ(quoted.count(u'\\'), w.count(u'\\')) << w.toStdString();
        script += u' ' + quoted;
    }
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(sh.waitForFinished(10000));
    // The output ends in a NUL, so split leaves an empty piece after the last word: 11 words give
    // 12 pieces. removeLast drops that piece, not the empty word tested just before it.
    QList<QByteArray> back = sh.readAllStandardOutput().split('\0');
    back.removeLast();
    ASSERT_EQ(back.size(), words.size());
    for (qsizetype i = 0; i < words.size(); ++i)
        EXPECT_EQ(QString::fromUtf8(back[i]), words[i]);
}

TEST(DefinedValuesParser, DefinesAndReferences)
{
    QStringList lines{
        QStringLiteral("-- DEFINE x=1"),
        QStringLiteral("define ignored=1"),          // the keyword is case-sensitive
        QStringLiteral("DEFINE a = 1 ab= 22 name =\"two words\""),
        QStringLiteral("select &&x, &&a, &&ab, &&Name, &&NAME, &&undefined, &&a_b from t"),
    };
    TDefinedValuesParser parser(lines);
    parser.ParseDefines();
    EXPECT_EQ(parser.Defines(), (QStringList{"x=1", "a=1", "ab=22", "name=two words"}));
    // Lookup ignores case: AB finds the value defined as ab.
    EXPECT_EQ(parser.Value(QStringLiteral("AB")), QStringLiteral("22"));
    parser.ReplaceVariables();
    ASSERT_EQ(lines.size(), 4);
    // Whole names only: &&ab is ab's value, never a's value followed by "b".
    EXPECT_EQ(lines[3], QStringLiteral("select 1, 1, 22, two words, two words, &&undefined, &&a_b from t"));
}

TEST(DefinedValuesParser, NothingDefinedChangesNothing)
{
    QStringList lines{QStringLiteral("select &&x")};
    TDefinedValuesParser parser(lines);
    parser.ParseDefines();
    parser.ReplaceVariables();
    EXPECT_EQ(lines, QStringList{QStringLiteral("select &&x")});
}

TEST(DefinedValuesParser, AskValueGoesThroughTheInputBox)
{
    QStringList lines;
    TDefinedValuesParser quiet(lines);
    EXPECT_EQ(quiet.AskValue(QStringLiteral("x")), QString());  // no window: cancelled

    TDefinedValuesParser parser(lines);
    QString caption, prompt;
    parser.AskValueHandler = [&](const QString& c, const QString& p, const QString&) {
        caption = c;
        prompt = p;
        return QStringLiteral("42");
    };
    EXPECT_EQ(parser.AskValue(QStringLiteral("size")), QStringLiteral("42"));
    EXPECT_EQ(caption, QStringLiteral("Set Value"));
    EXPECT_EQ(prompt, QStringLiteral("Enter value for \"size\""));

    TDefinedValuesParser::SetDefaultAskValue([](const QString&, const QString&, const QString&) { return QString(); });
    TDefinedValuesParser cancelled(lines);
    EXPECT_EQ(cancelled.AskValue(QStringLiteral("x")), QString());
    // The default outlives this test because it belongs to the class, so it is emptied again for
    // whatever runs later in the same process.
    TDefinedValuesParser::SetDefaultAskValue({});
}
