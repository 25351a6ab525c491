// The HTML window and the file viewer.
#include "support/HttpTestServer.h"
#include "support/TestEnv.h"
#include "support/ui/ScriptedPrompter.h"

#include "platform/Exceptions.h"
#include "ui/sql/UFileViewerForm.h"
#include "ui/UHelp.h"
#include "ui/sql/USyntaxHighlighters.h"
#include "ui/service/UWebBrowserForm.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

using testenv::writeFile;

// Whether any character of the first line carries a format of the highlighter.
bool firstLineHighlighted(const TFileViewerForm& viewer)
{
    // A QSyntaxHighlighter stores its colours in the layout of each block and not in the
    // document's own character formats, so the layout is the place to look.
    const QTextBlock block = viewer.Editor()->document()->firstBlock();
    return !block.layout()->formats().isEmpty();
}

}  // namespace

// Trimming comes before the test for the tag: blanks followed by <html> lose the blanks and gain
// no second tag. The comparison is exact, so <HTML> and <html lang="en"> both get <html> put in
// front, and no closing tag is ever added.
TEST(Viewers, HtmlPrefixRule)
{
    struct Case {
        const char* in;
        const char* out;
        const char* trap;
    } cases[] = {
        {"<html><body>x</body></html>", "<html><body>x</body></html>", "starts with the tag: unchanged"},
        {"  \r\n<html><b>x</b></html>\n ", "<html><b>x</b></html>", "blanks around it are trimmed"},
        {"<HTML><b>x</b></HTML>", "<html><HTML><b>x</b></HTML>", "the test is case-sensitive"},
        {"<p>reply</p>", "<html><p>reply</p>", "a fragment gets the tag"},
        {"", "<html>", "an empty reply is the tag alone"},
        {"<html lang=\"en\">x", "<html><html lang=\"en\">x", "only the exact tag counts"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlWithPrefix(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.trap;
}

TEST(Viewers, HtmlWindowOpensLinksThroughThePrompterAndFetchesNothing)
{
    // A real local server stands behind the image and the style sheet, so a fetch by the window
    // would show up in its request list.
    HttpServer server;
    ASSERT_GT(server.port, 0);
    TScriptedPrompter prompter;
    TScopedPrompter use(&prompter);
    TWebBrowserForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Web Browser"));
    form.LoadHtml(QStringLiteral("<p>Thanks.</p><img src=\"%1\"><link rel=\"stylesheet\" href=\"%2\">"
                                 "<a href=\"https://example.invalid/answer\">answer</a>")
                      .arg(server.url("/x"), server.url("/style.css")));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.size(), QSize(TWebBrowserForm::ClientWidth, TWebBrowserForm::ClientHeight));
    // The refusal has to be waited for first. An empty request list proves nothing until the
    // window has tried to load at least one of the two resources.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Browser()->RefusedResources() >= 1; }, 5000));
    EXPECT_TRUE(server.Requests().isEmpty());
    // The signal is emitted directly, which spares finding the link's position for a mouse click.
    // The prompter records the address instead of starting a browser.
    emit form.Browser()->anchorClicked(QUrl(QStringLiteral("https://example.invalid/answer")));
    EXPECT_EQ(prompter.OpenedUrls, QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/answer"))});
    EXPECT_TRUE(form.isVisible());  // the link did not navigate the window away
}

TEST(Viewers, FileViewerPicksTheHighlighterByLowerCasedExtension)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        const char* language;  // empty: none
    } cases[] = {
        {"create.SQL", "SQL"},         {"orders.sh", "Batch"},     {"run.bat", "Batch"},
        {"settings.ini", "INI"},       {"data.json", "JavaScript"}, {"book.xml", "XML"},
        {"rows.csv", ""},              {"README", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every file gets the same SQL text, so only the name can decide the highlighter:
        // settings.ini must give INI although it holds a select.
        const QString path = writeFile(dir, QString::fromLatin1(c.name), "select 1 from t where a = 'x'; -- note\n");
        TFileViewerForm viewer;
        viewer.LoadFile(path);
        EXPECT_EQ(viewer.windowTitle(), path);
        EXPECT_TRUE(viewer.Editor()->isReadOnly());
        // An empty language starts with the terminating zero and takes the else branch, where no
        // highlighter may exist. The ASSERT in this branch ends the test before a null highlighter
        // would be dereferenced.
        if (*c.language) {
            ASSERT_NE(viewer.Highlighter(), nullptr);
            EXPECT_EQ(viewer.Highlighter()->Language(), QString::fromLatin1(c.language));
        } else {
            EXPECT_EQ(viewer.Highlighter(), nullptr);
        }
    }
    // The SQL highlighter formats the text it shows.
    TFileViewerForm viewer;
    // The file was written by the first round of the loop and lives as long as dir does.
    viewer.LoadFile(dir.filePath(QStringLiteral("create.SQL")));
    viewer.show();
    // Waiting for the window also runs the event loop, so highlighting that was put off until then
    // can happen before the formats are read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    EXPECT_TRUE(firstLineHighlighted(viewer));
    EXPECT_EQ(viewer.size(), QSize(TFileViewerForm::ClientWidth, TFileViewerForm::ClientHeight));
}

TEST(Viewers, FileViewerDecodesByMarkThenUtf8ThenLatin1)
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("Müller;Zoë;Straße");
    QByteArray utf16("\xFF\xFE", 2);
    // Low byte first, to match the FF FE mark: ü is U+00FC and becomes FC 00. The comma keeps both
    // appends inside the loop, which has no braces.
    for (QChar c : text)
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    // The last two files carry no mark and differ only in validity. In Latin-1 ü is the single
    // byte FC, which can't occur in UTF-8, so that file must fall through to Latin-1.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf16le.txt", utf16},
        {"utf8bom.txt", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf8.txt", text.toUtf8()},
        {"latin1.txt", text.toLatin1()},
    };
    for (const Case& c : cases) {
        TFileViewerForm viewer;
        viewer.LoadFile(writeFile(dir, QString::fromLatin1(c.name), c.bytes));
        EXPECT_EQ(viewer.Editor()->toPlainText(), text) << c.name;
    }
    TFileViewerForm viewer;
    try {
        viewer.LoadFile(dir.filePath(QStringLiteral("missing.sql")));
        // Reached only when LoadFile returns normally; without it a silently ignored missing file
        // would pass.
        ADD_FAILURE() << "no error for a missing file";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(dir.filePath(QStringLiteral("missing.sql")))) << e.message().toStdString();
    }
}

TEST(Viewers, HelpOpensTheLocalPageOrNamesTheOneItCannotShow)
{
    QTemporaryDir dir;
    TScriptedPrompter prompter;
    TScopedPrompter use(&prompter);
    // The temporary folder is empty, so the topic can't be found: the call returns false and the
    // message names the full path.
    THelp::SetFolder(dir.path());
    EXPECT_FALSE(THelp::ShowTopic(QStringLiteral("logon/postgresql_logon.html")));
    EXPECT_EQ(prompter.Texts(), QStringList{QStringLiteral("The help page \"%1/logon/postgresql_logon.html\" is missing.")
                                                .arg(dir.path())});
    THelp::SetFolder(QStringLiteral(MORVANE_SOURCE_DIR "/help"));
    EXPECT_TRUE(THelp::ShowTopic(QStringLiteral("logon/postgresql_logon.html")));
    // The list holds exactly one address, which also shows that the failed call before it opened
    // nothing.
    EXPECT_EQ(prompter.OpenedUrls,
              QList<QUrl>{QUrl::fromLocalFile(QStringLiteral(MORVANE_SOURCE_DIR "/help/logon/postgresql_logon.html"))});
    // A desktop with no program for web pages: the page is named, to be opened by hand.
    prompter.OpenUrlWorks = false;
    EXPECT_FALSE(THelp::ShowTopic(QStringLiteral("index.html")));
    // The message about the missing page is still in the list, so only the last one is compared.
    EXPECT_EQ(prompter.Texts().last(),
              QStringLiteral("No program to show web pages was found. The help page is \"%1\".")
                  .arg(QStringLiteral(MORVANE_SOURCE_DIR "/help/index.html")));
    // The folder is set through a static call and would otherwise go on pointing at the source
    // tree for later tests in this process. The checks above are all EXPECTs, so a failed one
    // doesn't skip this line.
    THelp::SetFolder(QString());
}

// The SQL highlighter reads quotes and comments from left to right: a quoted name is one
// token whatever it holds, and a quote inside a string or a comment is text.
TEST(Viewers, SqlHighlighterTakesQuotedNamesAsOneToken)
{
    // The text makes four blocks, with the block comment and the last string each running over a
    // line break, so the highlighter must carry its state from one block to the next.
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("select \"Order Lines\".\"Who\", 'it''s \"x\" -- no' -- \"c\" 'd'\n"
                                    "from t /* \"q\"\n 'r' */ where 'a\nb' = 1"));
    (new TSqlHighlighter(&doc))->rehighlight();
    // The format of the character at the first occurrence of `text` (+ offset), by block.
    auto formatAt = [&doc](const QString& text, int offset = 0) {
        // An index into the plain text serves as a document position because each line break
        // counts as one character in both.
        const QString all = doc.toPlainText();
        const int at = int(all.indexOf(text)) + offset;
        const QTextBlock block = doc.findBlock(at);
        // Format ranges count from the start of their block, hence the subtraction: 'r' is found
        // at column 1 of the third block, whatever precedes that block.
        for (const QTextLayout::FormatRange& r : block.layout()->formats())
            if (at - block.position() >= r.start && at - block.position() < r.start + r.length)
                return r.format;
        // A character outside all ranges yields a default format, which has no colour and normal
        // weight.
        return QTextCharFormat();
    };
    const QTextCharFormat name = formatAt(QStringLiteral("\"Order"));
    const QTextCharFormat string = formatAt(QStringLiteral("'it"));
    const QTextCharFormat comment = formatAt(QStringLiteral("-- \"c"));
    // If the name's colour equalled one of the others, the rows below couldn't tell a quoted name
    // from a string or comment.
    EXPECT_NE(name.foreground(), string.foreground());
    EXPECT_NE(name.foreground(), comment.foreground());
    struct Case {
        const char* text;
        // Steps from the start of the match to the character under test: in Lines" offset 5 skips
        // the five letters and lands on the closing quote.
        int offset;
        const QTextCharFormat* format;
        const char* trap;
    } cases[] = {
        {"Order Lines", 0, &name, "a keyword inside a quoted name"},
        {"Lines\"", 5, &name, "the closing quote belongs to the name"},
        {"Who", 0, &name, "a second quoted name"},
        {"s \"x\"", 2, &string, "a double quote inside a string"},
        {"-- no'", 0, &string, "a comment sign inside a string"},
        {"'d'", 0, &comment, "a string inside a comment"},
        {"\"q\"", 0, &comment, "a quoted name inside a block comment"},
        {"'r' */", 0, &comment, "a block comment on its next line"},
        {"b' = 1", 0, &string, "a string on its next line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        const QTextCharFormat f = formatAt(QString::fromUtf8(c.text), c.offset);
        EXPECT_EQ(f.foreground(), c.format->foreground());
        // Weight is compared as well as colour because keywords are bold, so Order taken for a
        // keyword inside the name would show here.
        EXPECT_EQ(f.fontWeight(), c.format->fontWeight());
    }
    // This word follows the end of the block comment on the same line, so it also shows that the
    // comment stops there.
    EXPECT_EQ(formatAt(QStringLiteral("where")).fontWeight(), QFont::Bold) << "keywords outside stay keywords";
}
