// What the logs, stderr and the windows show of a text: control characters escaped, URL
// passwords hidden, everything else as it is.
#include "foundation/ULog.h"
#include "foundation/ULogLine.h"
#include "foundation/UReadableText.h"
#include "support/UnicodeLines.h"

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

// Everything between the scheme and the last "@" before the host is the user information,
// hidden after its first ":" whatever it holds; the HTTP client sends a password with quotes or
// angle brackets, and one with "#", "/", "?" or a blank is still the user's secret. (The
// masking ended at the first of those and showed the password whole.)
TEST(ReadableText, AUrlPasswordIsHiddenWhateverItHolds)
{
    const struct {
        const char* trap;
        QString url, shown;
    } cases[] = {
        {"a double quote", QStringLiteral("http://bob:s3cr\"tPW@127.0.0.1:58141/page"), QStringLiteral("http://bob:***@127.0.0.1:58141/page")},
        {"an angle bracket <", QStringLiteral("http://bob:s3cr<tPW@127.0.0.1:58141/page"), QStringLiteral("http://bob:***@127.0.0.1:58141/page")},
        {"an angle bracket >", QStringLiteral("http://bob:s3cr>tPW@127.0.0.1:58141/page"), QStringLiteral("http://bob:***@127.0.0.1:58141/page")},
        {"a #", QStringLiteral("http://bob:s3cr#tPW@127.0.0.1:58141/page"), QStringLiteral("http://bob:***@127.0.0.1:58141/page")},
        {"a /", QStringLiteral("http://bob:s3cr/tPW@127.0.0.1:58141/page"), QStringLiteral("http://bob:***@127.0.0.1:58141/page")},
        {"a ?", QStringLiteral("http://bob:s3cr?tPW@127.0.0.1:58141/page"), QStringLiteral("http://bob:***@127.0.0.1:58141/page")},
        {"a blank", QStringLiteral("http://bob:s3cr tPW@127.0.0.1:58141/page"), QStringLiteral("http://bob:***@127.0.0.1:58141/page")},
        {"an @ and a / after it", QStringLiteral("http://bob:s3cr@t/PW@host/page"), QStringLiteral("http://bob:***@host/page")},
        {"a percent-encoded @, as before", QStringLiteral("http://bob:s3cr%40tPW@host/page"), QStringLiteral("http://bob:***@host/page")},
        {"a raw @, as before", QStringLiteral("http://bob:s3cr@tPW@host/page"), QStringLiteral("http://bob:***@host/page")},
        {"no scheme, as before", QStringLiteral("bob:s3crtPW@host/page"), QStringLiteral("bob:***@host/page")},
        {"a scheme in capitals, as before", QStringLiteral("HTTP://bob:s3crtPW@host/page"), QStringLiteral("HTTP://bob:***@host/page")},
        {"a user name alone stays", QStringLiteral("http://bob@host/page"), QStringLiteral("http://bob@host/page")},
        {"a host and port, then an @ in the path", QStringLiteral("http://host:8080/users/a@b.org/x.xlsx"),
         QStringLiteral("http://host:8080/users/a@b.org/x.xlsx")},
        {"an @ in the query", QStringLiteral("http://host/x.xlsx?to=a@b.org"), QStringLiteral("http://host/x.xlsx?to=a@b.org")},
        {"an IPv6 host, then an @ in the path", QStringLiteral("http://[::1]:8080/a@b"), QStringLiteral("http://[::1]:8080/a@b")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        EXPECT_EQ(ReadableUrl(c.url), c.shown);
        if (!c.url.contains(QLatin1String("://")))
            continue;  // inside a text a URL is known by its scheme
        // The same URL inside a message, in a log line or on stderr and in a window.
        const QString message = QStringLiteral("Download exception: The download from %1 failed: URL using bad/illegal format; nothing was saved.");
        EXPECT_EQ(ReadableLine(message.arg(c.url)), message.arg(c.shown));
        EXPECT_EQ(ReadableText(QStringLiteral("From ") + c.url), QStringLiteral("From ") + c.shown);
    }
}

// The masking reads a URL as the HTTP client does: a scheme followed by any number of slashes
// (the client takes one to three and sends the credentials; a message names the URL with four
// too), the user information up to the first "@" of the authority, a "[" in the user name
// included, and a password after an encoded colon as well ("bob%3Asecret": the client sends
// the user name "bob:secret", which the server splits at its colon). (The password was shown
// whole for one or three slashes, four, and a "[" in the user name; an encoded colon showed
// it too.) The spellings that held still hold, and what is no password stays.
TEST(ReadableText, AUrlIsReadAsTheHttpClientReadsIt)
{
    const struct {
        const char* trap;
        QString url, shown;
        bool inText;  // also hidden inside a message (known there by "scheme:/")
    } cases[] = {
        // Shown whole before.
        {"one slash", QStringLiteral("http:/bob:sQQret@127.0.0.1:58231/ok/a.xlsx"), QStringLiteral("http:/bob:***@127.0.0.1:58231/ok/a.xlsx"), true},
        {"three slashes", QStringLiteral("http:///bob:sQQret@127.0.0.1:58231/ok/a.xlsx"), QStringLiteral("http:///bob:***@127.0.0.1:58231/ok/a.xlsx"), true},
        {"four slashes, which the client refuses", QStringLiteral("http:////bob:sQQret@h/a.xlsx"), QStringLiteral("http:////bob:***@h/a.xlsx"), true},
        {"https and one slash", QStringLiteral("https:/bob:sQQret@h/a.xlsx"), QStringLiteral("https:/bob:***@h/a.xlsx"), true},
        {"a [ in the user name, three slashes, capitals", QStringLiteral("HTTP:///ad[min:XyQQ9@h/a.xlsx"), QStringLiteral("HTTP:///ad[min:***@h/a.xlsx"), true},
        {"a [ in the user name", QStringLiteral("http://b[ob:sQQret@h/a.xlsx"), QStringLiteral("http://b[ob:***@h/a.xlsx"), true},
        {"a [ starting the user name", QStringLiteral("http://[bob:sQQret@h/a.xlsx"), QStringLiteral("http://[bob:***@h/a.xlsx"), true},
        {"an address in brackets before the @: the user name is \"[\"", QStringLiteral("http://[::1]:sQQret@h/a.xlsx"), QStringLiteral("http://[:***@h/a.xlsx"), true},
        {"an encoded colon in the user name", QStringLiteral("http://bob%3AsQQret@h/a.xlsx"), QStringLiteral("http://bob%3A***@h/a.xlsx"), true},
        {"an encoded colon in lower case", QStringLiteral("http://bob%3asQQret@h/a.xlsx"), QStringLiteral("http://bob%3a***@h/a.xlsx"), true},
        {"an encoded colon before the colon", QStringLiteral("http://bob%3AsQQ:ret@h/a.xlsx"), QStringLiteral("http://bob%3A***@h/a.xlsx"), true},
        {"a slash, then a backslash", QStringLiteral("http:/\\bob:sQQret@h/a.xlsx"), QStringLiteral("http:/\\bob:***@h/a.xlsx"), true},
        // Held before, and still.
        {"two slashes", QStringLiteral("http://bob:sQQret@h/a.xlsx"), QStringLiteral("http://bob:***@h/a.xlsx"), true},
        {"blanks before the scheme", QStringLiteral("  http://bob:sQQret@h/a.xlsx"), QStringLiteral("  http://bob:***@h/a.xlsx"), true},
        {"%0A", QStringLiteral("http://bob:sQQ%0Aret@h/a.xlsx"), QStringLiteral("http://bob:***@h/a.xlsx"), true},
        {"%40", QStringLiteral("http://bob:sQQ%40ret@h/a.xlsx"), QStringLiteral("http://bob:***@h/a.xlsx"), true},
        {"%20", QStringLiteral("http://bob:sQQ%20ret@h/a.xlsx"), QStringLiteral("http://bob:***@h/a.xlsx"), true},
        {"%51", QStringLiteral("http://bob:sQQ%51ret@h/a.xlsx"), QStringLiteral("http://bob:***@h/a.xlsx"), true},
        {"a backslash", QStringLiteral("http://bob:sQQ\\ret@h/a.xlsx"), QStringLiteral("http://bob:***@h/a.xlsx"), true},
        {"{}|^`", QStringLiteral("http://bob:sQQ{}|^`ret@h/a.xlsx"), QStringLiteral("http://bob:***@h/a.xlsx"), true},
        {";", QStringLiteral("http://bob:sQQ;ret@h/a.xlsx"), QStringLiteral("http://bob:***@h/a.xlsx"), true},
        {",", QStringLiteral("http://bob:sQQ,ret@h/a.xlsx"), QStringLiteral("http://bob:***@h/a.xlsx"), true},
        {"'", QStringLiteral("http://bob:sQQ'ret@h/a.xlsx"), QStringLiteral("http://bob:***@h/a.xlsx"), true},
        {"a : in the password", QStringLiteral("http://bob:sQQ:ret@h/a.xlsx"), QStringLiteral("http://bob:***@h/a.xlsx"), true},
        {"] twice in the user name", QStringLiteral("http://b]o]b:sQQret@h/a.xlsx"), QStringLiteral("http://b]o]b:***@h/a.xlsx"), true},
        {"( in the user name", QStringLiteral("http://b(ob:sQQret@h/a.xlsx"), QStringLiteral("http://b(ob:***@h/a.xlsx"), true},
        {"an IPv6 host", QStringLiteral("http://bob:sQQret@[::1]:58231/a.xlsx"), QStringLiteral("http://bob:***@[::1]:58231/a.xlsx"), true},
        {"a host ending in a dot", QStringLiteral("http://bob:sQQret@localhost.:58231/a.xlsx"), QStringLiteral("http://bob:***@localhost.:58231/a.xlsx"), true},
        {"no path", QStringLiteral("http://bob:sQQret@127.0.0.1:58231"), QStringLiteral("http://bob:***@127.0.0.1:58231"), true},
        // (Everything up to the last "@" before a host: a password may hold "@", "/" and "#".)
        {"an @ in the fragment", QStringLiteral("http://bob:sQQret@h/a.xlsx#x@y"), QStringLiteral("http://bob:***@y"), true},
        {"an @ in the query", QStringLiteral("http://bob:sQQret@h/a.xlsx?u=a@b"), QStringLiteral("http://bob:***@b"), true},
        {"an empty user name", QStringLiteral("http://:sQQret@h/a.xlsx"), QStringLiteral("http://:***@h/a.xlsx"), true},
        {"a trailing @", QStringLiteral("http://bob:sQQret@h/a.xlsx@"), QStringLiteral("http://bob:***@h/a.xlsx@"), true},
        {"a blank in the user name", QStringLiteral("http://b ob:sQQret@h/a.xlsx"), QStringLiteral("http://b ob:***@h/a.xlsx"), true},
        {"no scheme", QStringLiteral("bob:sQQret@h/a.xlsx"), QStringLiteral("bob:***@h/a.xlsx"), false},
        {"a scheme without a slash: the user name is \"http\"", QStringLiteral("http:bob:sQQret@h/a.xlsx"), QStringLiteral("http:***@h/a.xlsx"), false},
        {"a scheme and backslashes: the user name is \"http\"", QStringLiteral("http:\\\\bob:sQQret@h/a.xlsx"), QStringLiteral("http:***@h/a.xlsx"), false},
        // No password.
        {"a user name alone", QStringLiteral("http:///bob@h/a.xlsx"), QStringLiteral("http:///bob@h/a.xlsx"), true},
        {"an encoded @ in a user name alone", QStringLiteral("http://bob%40x@h/a.xlsx"), QStringLiteral("http://bob%40x@h/a.xlsx"), true},
        {"a port, then an @ in the path", QStringLiteral("http://host:8080/a@b"), QStringLiteral("http://host:8080/a@b"), true},
        {"one slash, a port, then an @ in the path", QStringLiteral("http:/host:8080/a@b"), QStringLiteral("http:/host:8080/a@b"), true},
        {"an IPv6 host and port, then an @ in the path", QStringLiteral("http:///[::1]:8080/a@b"), QStringLiteral("http:///[::1]:8080/a@b"), true},
        {"an IPv6 host, then a : and an @ in the path", QStringLiteral("http://[fe80::1%25eth0]/a:b@c"), QStringLiteral("http://[fe80::1%25eth0]/a:b@c"), true},
        {"a scheme with one slash and no user", QStringLiteral("bob:/pw@h"), QStringLiteral("bob:/pw@h"), true},
        {"a path holding a : and an @", QStringLiteral("file:/home/me/a:b@c.xlsx"), QStringLiteral("file:/home/me/a:b@c.xlsx"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        EXPECT_EQ(ReadableUrl(c.url), c.shown);
        // In a message: in a log line or on stderr, and in a window.
        const QString message = QStringLiteral("The download from %1 failed: URL rejected; nothing was saved.");
        EXPECT_EQ(ReadableLine(message.arg(c.url)), message.arg(c.inText ? c.shown : c.url));
        EXPECT_EQ(ReadableText(QStringLiteral("From ") + c.url), QStringLiteral("From ") + (c.inText ? c.shown : c.url));
    }
}

// A log line is one line: a text's line breaks are shown escaped, so that a cell or a value of
// the command line cannot write lines that look like the program's own. (They went into the
// log file as they were.)
TEST(ReadableText, ALogLineShowsLineBreaksEscaped)
{
    const struct {
        const char* trap;
        QString text, line;
    } cases[] = {
        {"a line feed", QStringLiteral("1\n[2026-12-14 10:00:00:000] End Convert"), QStringLiteral("1\\n[2026-12-14 10:00:00:000] End Convert")},
        {"a CR LF line break", QStringLiteral("a\r\nb"), QStringLiteral("a\\r\\nb")},
        {"a bare CR, as in a window", QStringLiteral("FAKE\rOK"), QStringLiteral("FAKE\\x0dOK")},
        {"a tab stays", QStringLiteral("a\tb"), QStringLiteral("a\tb")},
        {"other controls as in a window", QStringLiteral("x\x1b[2J\x07"), QStringLiteral("x\\x1b[2J\\x07")},
        {"a URL's password still hidden", QStringLiteral("http://u:pw@h/\nx"), QStringLiteral("http://u:***@h/\\nx")},
        {"plain text comes back as it is", QStringLiteral("Total Convert Records: 3"), QStringLiteral("Total Convert Records: 3")},
        // Where a Unicode-aware reader begins a line (Python's splitlines, editors, log
        // viewers). (U+2028 and U+2029 went into the log as they were.)
        {"U+2028 LINE SEPARATOR", QStringLiteral("1\u2028End Convert"), QStringLiteral("1\\u2028End Convert")},
        {"U+2029 PARAGRAPH SEPARATOR", QStringLiteral("1\u2029End Convert"), QStringLiteral("1\\u2029End Convert")},
        {"VT and FF", QStringLiteral("1\vx\fy"), QStringLiteral("1\\x0bx\\x0cy")},
        {"FS, GS and RS", QStringLiteral("1\x1c\x1d\x1e"), QStringLiteral("1\\x1c\\x1d\\x1e")},
        {"NEL", QStringLiteral("1") + QChar(0x85) + QStringLiteral("x"), QStringLiteral("1\\x85x")},
        // A right-to-left override shows the rest of the line backwards: "Rows: 3 rejected" would
        // read as another count. Letters of a right-to-left script stay as they are.
        {"a bidirectional override", QStringLiteral("a\u202eb\u202cc"), QStringLiteral("a\\u202eb\\u202cc")},
        {"an isolate", QStringLiteral("\u2067x\u2069"), QStringLiteral("\\u2067x\\u2069")},
        {"Hebrew letters and marks stay", QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u200f1"), QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u200f1")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadableLine(c.text), c.line) << c.trap;
        EXPECT_EQ(UnicodeLines(ReadableLine(c.text)).size(), 1) << c.trap;
    }
    // A window keeps them: they break its lines as a line feed does.
    EXPECT_EQ(ReadableText(QStringLiteral("a\u2028b\u2029c")), QStringLiteral("a\u2028b\u2029c"));
    EXPECT_EQ(ReadableText(QStringLiteral("a\u202eb")), QStringLiteral("a\u202eb"));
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
