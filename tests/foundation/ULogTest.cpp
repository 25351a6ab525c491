/*
 * Checks the path of a log message from a logger through its appenders to memory, to a file or to
 * a recording list. The logger puts the level tag in front and hands the text to its appenders in
 * the order they were added, each filtering by its own level. The file and memory appenders add
 * the time stamp and the CR LF. Much of the rest concerns lifetime, since loggers hold plain
 * pointers to appenders, and the memory appender's size cap. The named loggers and the debug
 * helper are shared by the whole process, so tests that use them must not leave an appender
 * behind.
 */
#include "foundation/UDebugHelper.h"
#include "foundation/ULog.h"
#include "foundation/ULogLine.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Keeps each text as the logger delivers it, with the tag but no time stamp, so that tests can
// compare exact strings.
class Recorder : public TLogAppender {
public:
    QStringList got;
    void Append(const QString& text) override { got << text; }
};

// Plays an appender whose write fails, to show what an exception does to the delivery loop.
class Thrower : public TLogAppender {
public:
    void Append(const QString&) override { throw EInOutError(QStringLiteral("disk full")); }
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(Log, LevelThresholdsAndTags)
{
    // Level 7 has no name of its own: its tag falls back to [debug], yet the thresholds compare
    // numbers, so it still reaches the error appender.
    struct Case {
        TLogLevel level;
        const char* tag;
        bool toDebug, toInfo, toError;
    } cases[] = {
        {0, "[debug]\t", true, false, false},
        {1, "[info]\t", true, true, false},
        {2, "[warn]\t", true, true, false},
        {3, "[error]\t", true, true, true},
        {4, "[fatal]\t", true, true, true},
        {7, "[debug]\t", true, true, true},
    };
    for (const Case& c : cases) {
        TLogger logger;
        // The first recorder keeps its default level, which lets level 0 through. All three are
        // declared after the logger and so destroyed before it, while it can still be told to drop
        // them.
        Recorder d, i, e;
        i.SetInfoLevel();
        e.SetErrorLevel();
        logger.AddAppender(&d);
        logger.AddAppender(&i);
        logger.AddAppender(&e);
        logger.Log(c.level, QStringLiteral("msg"));
        const QString expected = QString::fromLatin1(c.tag) + QStringLiteral("msg");
        EXPECT_EQ(d.got, c.toDebug ? QStringList{expected} : QStringList{}) << int(c.level);
        EXPECT_EQ(i.got, c.toInfo ? QStringList{expected} : QStringList{}) << int(c.level);
        EXPECT_EQ(e.got, c.toError ? QStringList{expected} : QStringList{}) << int(c.level);
    }
}

TEST(Log, AppenderAddedTwiceGetsTwoCopiesAndThrowingAppenderStopsTheLoop)
{
    TLogger logger;
    Recorder r, after;
    Thrower t;
    logger.AddAppender(&r);
    logger.AddAppender(&r);
    logger.Info(QStringLiteral("x"));
    EXPECT_EQ(r.got.size(), 2);
    logger.AddAppender(&t);
    logger.AddAppender(&after);
    // Delivery follows the order of adding, and the exception goes straight to the caller of
    // Error. The recorder added behind the thrower therefore never sees "y".
    EXPECT_THROW(logger.Error(QStringLiteral("y")), EInOutError);
    EXPECT_TRUE(after.got.isEmpty());
}

TEST(Log, FreedAppenderDetachesItself)
{
    TLogger logger;
    {
        Recorder r;
        logger.AddAppender(&r);
        EXPECT_EQ(logger.AppenderCount(), 1);
    }
    // The recorder's destructor has taken it off the list. Otherwise the next Error call would
    // follow a dangling pointer.
    EXPECT_EQ(logger.AppenderCount(), 0);
    logger.Error(QStringLiteral("no freed appender is reached"));
    Recorder kept;
    {
        // The attachment removes the appender at the end of its scope while the recorder lives on,
        // so "b" is not recorded.
        TLogAppenderAttachment attach(&logger, &kept);
        logger.Info(QStringLiteral("a"));
    }
    logger.Info(QStringLiteral("b"));
    EXPECT_EQ(kept.got, QStringList{QStringLiteral("[info]\ta")});
}

TEST(Log, RegistryIgnoresCaseAndKeepsFirstSpelling)
{
    EXPECT_EQ(TLog::GetLogger(QStringLiteral("global")), TLog::Global());
    EXPECT_EQ(TLog::GetLogger(QStringLiteral("cmdline")), TLog::GetLogger(QStringLiteral("CMDLINE")));
    EXPECT_NE(TLog::GetLogger(QStringLiteral("cmdline")), TLog::Global());
    // Two loggers: each message reaches the appenders of its own logger only.
    Recorder a, b;
    // These loggers belong to the registry and outlast the test, unlike the local ones above, so
    // the recorders are attached for this scope only.
    TLogAppenderAttachment toA(TLog::GetLogger(QStringLiteral("Import")), &a);
    TLogAppenderAttachment toB(TLog::GetLogger(QStringLiteral("Export")), &b);
    TLog::GetLogger(QStringLiteral("IMPORT"))->Info(QStringLiteral("one"));
    TLog::GetLogger(QStringLiteral("export"))->Error(QStringLiteral("two"));
    EXPECT_EQ(a.got, QStringList{QStringLiteral("[info]\tone")});
    EXPECT_EQ(b.got, QStringList{QStringLiteral("[error]\ttwo")});
}

TEST(Log, FileLineFormatAppendsAndNeverTruncates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.log"));
    TFileLogAppender appender(path);
    appender.SetErrorLevel();
    TLogger logger;
    logger.AddAppender(&appender);
    logger.Error(QStringLiteral("first é"));
    // Writes to the same path while the appender still exists. Both lines must survive in order,
    // so neither writer may truncate the file or hold its text back.
    WriteLogLine(path, QStringLiteral("Start Convert"));
    logger.Info(QStringLiteral("filtered out"));
    const QByteArray text = readAll(path);
    // The pattern covers the whole file, so the filtered Info line would break the match. The line
    // from WriteLogLine has a stamp but no level tag.
    static const QRegularExpression re(QStringLiteral(
        "^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\] \\[error\\]\tfirst é\r\n"
        "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\] Start Convert\r\n$"));
    EXPECT_TRUE(re.match(QString::fromUtf8(text)).hasMatch()) << text.constData();
}

TEST(Log, EmptyFileNameWritesNothingAndBadPathRaises)
{
    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    TFileLogAppender appender{QString()};
    EXPECT_NO_THROW(appender.Append(QStringLiteral("x")));
    EXPECT_NO_THROW(WriteLogLine(QString(), QStringLiteral("x")));
    EXPECT_THROW(WriteLogLine(QStringLiteral("/nonexistent-folder/x/y.log"), QStringLiteral("x")), EInOutError);
}

TEST(Log, TimeStampPadsEveryField)
{
    QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7, 8));
    // Milliseconds follow a colon, not a dot, and are padded to three digits: 8 becomes 008.
    EXPECT_EQ(FormatLogTimeStamp(t), QStringLiteral("2026-03-04 05:06:07:008"));
}

TEST(Log, MemoryAppenderCapKeepsTheTail)
{
    TMemoryLogAppender m;
    // The cap includes the six dots of the cut marker, so 10 leaves room for four characters of
    // text.
    m.MaxSize = 10;
    m.Append(QString(30, u'a'));
    // stamp(23) + tab + 30 chars + CR LF; the last 4 characters are "aa\r\n".
    EXPECT_EQ(m.GetText(), QStringLiteral("......aa\r\n"));
    EXPECT_EQ(m.Lines(), QStringList{QStringLiteral("......aa")});
}

TEST(Log, MemoryAppenderTrimMatchesWholeTextCut)
{
    // Reference: the whole list text cut to "......" + its last MaxSize-6 characters after
    // every line, then split into lines again.
    auto resplit = [](const QString& text) {
        QString out;
        for (const QString& l : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
            out += l;
            out += QStringLiteral("\r\n");
        }
        // Splitting text that ends in a break yields an empty last item, which the loop gives a CR
        // LF of its own. Chopping two characters removes it: "aa" plus CR LF comes back unchanged
        // instead of gaining a blank line.
        if (text.endsWith(u'\n') || text.endsWith(u'\r'))
            out.chop(2);
        return out;
    };
    // The smallest cap keeps just two characters after the dots, the final CR LF, so every earlier
    // line is lost.
    for (int cap : {8, 10, 17, 40, 64, 65, 66, 100, 257}) {
        TMemoryLogAppender m;
        m.MaxSize = cap;
        QString ref;
        for (int i = 0; i < 60; ++i) {
            // Lengths run from 0 to 12, with 20 more on every fifth line, so empty lines and lines
            // longer than the small caps both occur.
            QString line = QString(i % 13 + (i % 5 == 0 ? 20 : 0), QChar(u'a' + i % 26));
            if (i % 7 == 3)
                line += QStringLiteral("\nnext");
            m.AddLine(line);
            ref += line + QStringLiteral("\r\n");
            // Text exactly as long as the cap is left alone.
            if (ref.size() > cap)
                ref = resplit(QStringLiteral("......") + ref.right(cap - 6));
            ASSERT_EQ(m.GetText(), ref) << "cap " << cap << " step " << i;
        }
    }
}

TEST(Log, MemoryAppenderMultiLineMessageStaysOneItemUntilTrim)
{
    TMemoryLogAppender m;
    m.AddLine(QStringLiteral("one\ntwo"));
    EXPECT_EQ(m.LineCount(), 1);
    EXPECT_EQ(m.GetText(), QStringLiteral("one\ntwo\r\n"));
    // The full text would be 21 characters: 9 from the first message and 12 from the second. A cap
    // of 14 keeps the last 8, which are "e", LF, "four" and CR LF. The trim splits the text again,
    // so one message becomes two items.
    m.MaxSize = 14;
    m.AddLine(QStringLiteral("three\nfour"));
    EXPECT_EQ(m.Lines(), (QStringList{QStringLiteral("......e"), QStringLiteral("four")}));
}

TEST(Log, MemoryAppenderNoCapKeepsEverything)
{
    TMemoryLogAppender m;
    // MaxSize keeps its default here, and that must not trim.
    for (int i = 0; i < 1000; ++i)
        m.Append(QStringLiteral("line"));
    EXPECT_EQ(m.LineCount(), 1000);
    m.Clear();
    EXPECT_EQ(m.GetText(), QString());
}

TEST(Log, DebugHelperMarksAndGlobalDebugLog)
{
    // The helper's log and marks are shared by the process, so whatever earlier tests left is
    // cleared first.
    TDebugHelper::Clear();
    TLog::Global()->Debug(QStringLiteral("step one"));
    EXPECT_TRUE(TDebugHelper::GetLog().contains(QStringLiteral("\t[debug]\tstep one\r\n")));
    // Marks match without regard to case, and Clear drops them together with the log text.
    TDebugHelper::AddMark(QStringLiteral("C:/Data/Book.XLS"));
    EXPECT_TRUE(TDebugHelper::HasMark(QStringLiteral("c:/data/book.xls")));
    TDebugHelper::Clear();
    EXPECT_FALSE(TDebugHelper::HasMark(QStringLiteral("c:/data/book.xls")));
    EXPECT_EQ(TDebugHelper::GetLog(), QString());
    EXPECT_EQ(TDebugHelper::DebugAppender()->MaxSize, 524288);
}
