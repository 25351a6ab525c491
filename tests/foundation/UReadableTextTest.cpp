// What the logs, stderr and the windows show of a text: control characters escaped, URL
// passwords hidden, everything else as it is.
#include "foundation/ULog.h"
#include "foundation/ULogLine.h"
#include "foundation/UReadableText.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

TEST(ReadableText, ControlCharactersAreEscapedAndPasswordsHidden)
{
    struct Case {
        const char* trap;
        QString text, shown;
    } cases[] = {
        {"plain text comes back as it is", QStringLiteral("Row 3: \"abc\" é ü 日本"), QStringLiteral("Row 3: \"abc\" é ü 日本")},
        {"line feed and tab stay", QStringLiteral("a\nb\tc"), QStringLiteral("a\nb\tc")},
        {"a CR LF line end stays", QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
        {"a bare CR would overwrite the line", QStringLiteral("FAKE\rOK"), QStringLiteral("FAKE\\x0dOK")},
        {"a CR at the end", QStringLiteral("a\r"), QStringLiteral("a\\x0d")},
        {"clear screen, colour, title, bell", QStringLiteral("x\x1b[2J\x1b[31mFAKE\x1b]0;t\x07"),
         QStringLiteral("x\\x1b[2J\\x1b[31mFAKE\\x1b]0;t\\x07")},
        {"NUL, DEL and the C1 CSI", QString(QChar(0)) + QChar(0x7f) + QChar(0x9b) + QStringLiteral("2J"), QStringLiteral("\\x00\\x7f\\x9b2J")},
        {"a password in a URL", QStringLiteral("The download from http://user:secret@127.0.0.1:8080/b.xlsx failed"),
         QStringLiteral("The download from http://user:***@127.0.0.1:8080/b.xlsx failed")},
        {"every URL of the text, any scheme", QStringLiteral("https://a:p1@h/x and postgres://b:p%402@db:5432/d"),
         QStringLiteral("https://a:***@h/x and postgres://b:***@db:5432/d")},
        {"a password holding an @ is hidden whole", QStringLiteral("http://u:p@ss@h/"), QStringLiteral("http://u:***@h/")},
        {"a URL without a path ends at a blank", QStringLiteral("at http://u:pw@host, then"), QStringLiteral("at http://u:***@host, then")},
        {"a user name alone is no secret", QStringLiteral("http://user@host/x"), QStringLiteral("http://user@host/x")},
        {"an @ in the path is no user information", QStringLiteral("http://host/a:b@c"), QStringLiteral("http://host/a:b@c")},
        {"a port is no password", QStringLiteral("http://host:8080/x"), QStringLiteral("http://host:8080/x")},
        {"no scheme before ://", QStringLiteral("see ://a:b@c"), QStringLiteral("see ://a:b@c")},
        {"both at once", QStringLiteral("http://u:pw@h/\x1b[2J"), QStringLiteral("http://u:***@h/\\x1b[2J")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadableText(c.text), c.shown) << c.trap;
}

TEST(ReadableText, AUrlAloneHidesItsPasswordAlsoWithoutAScheme)
{
    EXPECT_EQ(ReadableUrl(QStringLiteral("http://user:secret@host/book.xlsx")), QStringLiteral("http://user:***@host/book.xlsx"));
    EXPECT_EQ(ReadableUrl(QStringLiteral("user:secret@host/book.xlsx")), QStringLiteral("user:***@host/book.xlsx"));
    EXPECT_EQ(ReadableUrl(QStringLiteral("HTTPS://u:p@h")), QStringLiteral("HTTPS://u:***@h"));
    EXPECT_EQ(ReadableUrl(QStringLiteral("http://host:8080/a@b")), QStringLiteral("http://host:8080/a@b"));
    EXPECT_EQ(ReadableUrl(QStringLiteral("host/x:y@z")), QStringLiteral("host/x:y@z"));
    EXPECT_EQ(ReadableUrl(QString()), QString());
}

// The places that write text for a person show it readable: a log file, the debug log, stderr.
TEST(ReadableText, LogFilesTheDebugLogAndStderrShowItReadable)
{
    const QString raw = QStringLiteral("v\x1b]0;title\x07 from http://u:secret@h/x\rX");
    const QString shown = QStringLiteral("v\\x1b]0;title\\x07 from http://u:***@h/x\\x0dX");
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("run.log"));
    WriteLogLine(log, raw);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.endsWith(QStringLiteral("] ") + shown + QStringLiteral("\r\n"))) << text.toStdString();

    TMemoryLogAppender memory;
    memory.Append(raw);
    ASSERT_EQ(memory.LineCount(), 1);
    EXPECT_TRUE(memory.Lines()[0].endsWith(u'\t' + shown)) << memory.Lines()[0].toStdString();

    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    WriteErrorLine(stream, raw);
    std::rewind(stream);
    char buffer[256] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, stream);
    std::fclose(stream);
    EXPECT_EQ(QString::fromUtf8(buffer, qsizetype(n)), shown + u'\n');
}
