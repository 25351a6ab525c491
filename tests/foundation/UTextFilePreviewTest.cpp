/*
 * Checks line counting, line reading and previews of text files across charsets and line ends.
 * Each test writes small files with exact bytes into its own temporary folder and compares the
 * results with texts spelled out or built here. The helpers build UTF-16 bytes and numbered lines,
 * and drain a reader into a list.
 */
#include "foundation/ULineTextReader.h"
#include "foundation/UTextFilePreview.h"
#include "foundation/UTxtFileLineCounter.h"
#include "platform/Exceptions.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testenv::writeFile;

// QStringEncoder writes no byte order mark unless told to, so the mark is put in front by hand.
QByteArray utf16(const QString& text, bool little)
{
    QStringEncoder enc(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QByteArray(little ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(enc.encode(text));
}

QString numberedLines(int from, int to)
{
    QString text;
    for (int i = from; i <= to; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    return text;
}

// The charset is set before the first read; each ReadLine then leaves its result in CurrentLine,
// which is copied before the next call replaces it.
QStringList readAllLines(const QString& path, const QString& charset)
{
    TLineTextReader reader(path);
    reader.SetCharset(charset);
    QStringList lines;
    while (reader.NotEof()) {
        reader.ReadLine();
        lines << reader.CurrentLine;
    }
    return lines;
}

}  // namespace

TEST(TxtFileLineCounter, CountsByCharset)
{
    QTemporaryDir dir;
    // A file with nothing but the mark counts as one line, while an empty file counts as none. In
    // little endian U+0A41 is stored as the bytes 41 0A, so counting 0A bytes instead of 000A
    // units would find line ends that are not there.
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 lines;
    } cases[] = {
        {"empty", QByteArray(), 0},
        {"one byte", "a", 1},
        {"unterminated", "a\nb", 2},
        {"terminated", "a\nb\n", 2},
        {"crlf", "a\r\nb\r\n", 2},
        {"le bom only", QByteArray("\xFF\xFE"), 1},
        {"le", utf16("a\nb\n", true), 2},
        {"le unterminated", utf16("a\nb", true), 2},
        {"le 0A high byte", utf16(QStringLiteral("\u0A41\u0A42"), true), 1},  // no unit 000A
        {"be", utf16("a\nb", false), 2},
        {"be 0A low byte", utf16(QStringLiteral("\u0A0A\n"), false), 1},
        {"utf8 bom", "\xEF\xBB\xBFx\ny", 2},
    };
    // The running number serves as file name, so no case overwrites the file of another.
    int i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(GetFileLineCount(writeFile(dir, QString::number(i++), c.bytes)), c.lines) << c.name;
    EXPECT_EQ(GetFileLineCount(dir.filePath("missing")), 0);
}

TEST(TxtFileLineCounter, UnterminatedLineAtABlockBoundary)
{
    // A file whose size is exactly one read block still counts its unterminated last line.
    QTemporaryDir dir;
    QByteArray bytes(2100000, 'a');
    // The line feed ends a first line of ten characters; the 2,099,989 bytes after it form the
    // unterminated second line.
    bytes[10] = '\n';
    EXPECT_EQ(GetFileLineCount(writeFile(dir, "block", bytes)), 2);
}

TEST(LineTextReader, CharsetsAndLineEnds)
{
    QTemporaryDir dir;
    // Blanks at the end of a line are dropped. A lone CR does not end a line but comes back as CR
    // LF inside it, so the bytes of a, CR, b, LF, c give two lines. In the ansi fallback case E9
    // followed by a line feed is not valid UTF-8, so it is read as the single character U+00E9.
    struct Case {
        const char* name;
        QByteArray bytes;
        QString charset;
        QStringList lines;
    } cases[] = {
        {"utf8 bom", QByteArray("\xEF\xBB\xBF" "\xC3\xA9t\xC3\xA9  \r\nsecond\xE2\x82\xAC\n"), "Auto Detect",
         {QStringLiteral("\u00E9t\u00E9"), QStringLiteral("second\u20AC")}},
        {"ansi fallback", QByteArray("caf\xE9\nok\n"), "", {QStringLiteral("caf\u00E9"), "ok"}},
        {"lone cr", QByteArray("a\rb\nc"), "Ansi", {"a\r\nb", "c"}},
        {"utf16 le", utf16(QStringLiteral("\u0A41x\nsecond\r\n"), true), "Auto Detect",
         {QStringLiteral("\u0A41x"), "second"}},
        {"utf16 be", utf16(QStringLiteral("\u0A0Ax\nsecond"), false), "Auto Detect",
         {QStringLiteral("\u0A0Ax"), "second"}},
        // Given charset without a mark in the file: every line gets the mark before decoding.
        {"utf16 le given", utf16("one\ntwo", true).mid(2), "Unicode", {"one", "two"}},
    };
    int i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(readAllLines(writeFile(dir, QString::number(i++), c.bytes), c.charset), c.lines) << c.name;
    EXPECT_THROW(TLineTextReader(dir.filePath("missing")), EFOpenError);
}

TEST(TextFilePreview, FirstAndLastLines)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "five", "1\n2  \n3\n4\n5\n");
    QStringList lines;
    ReadFirstLines(path, 3, lines, "Ansi");
    EXPECT_EQ(lines, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(ReadFirstLinesText(path, 10), "1\r\n2\r\n3\r\n4\r\n5\r\n");
    EXPECT_EQ(ReadLastLinesText(path, 2), "4\r\n5\r\n");

    // A count of 0 means no limit. A text that already has few enough lines comes back untouched,
    // line feeds included; one that is cut gets CR LF after every line, and there a lone CR also
    // ends a line.
    EXPECT_EQ(KeepLastLines("a\nb\nc\n", 0), "a\nb\nc\n");
    EXPECT_EQ(KeepLastLines("a\nb\n", 2), "a\nb\n");
    EXPECT_EQ(KeepLastLines("a\nb\rc", 2), "b\r\nc\r\n");

    // The length 7 is passed because the literal contains a zero byte; the text read ends at that
    // byte.
    EXPECT_EQ(ReadFileTail(writeFile(dir, "nul", QByteArray("abc\0def", 7)), 100), "abc");
    EXPECT_EQ(ReadFileTail(path, 4), "4\n5\n");
    EXPECT_EQ(ReadFileTail(dir.filePath("missing"), 10), "");
    // A tail taken from the middle of a UTF-8 character starts at the next whole one.
    EXPECT_EQ(ReadFileTail(writeFile(dir, "mid", "x\xC3\xA9\xC3\xA9"), 3), QStringLiteral("\u00E9"));
    // UTF-16 files are read by code units.
    EXPECT_EQ(ReadLastLinesText(writeFile(dir, "le", utf16("a\nb\nc\n", true)), 2), "b\r\nc\r\n");
}

TEST(TextFilePreview, Previews)
{
    QTemporaryDir dir;
    const QString separator = "\r\n\r\n...\r\n\r\n\r\n";

    const QString p150 = writeFile(dir, "150", numberedLines(1, 150).toUtf8());
    EXPECT_EQ(GetFilePreviewText(p150), numberedLines(1, 80) + separator + numberedLines(131, 150));

    const QString p100 = writeFile(dir, "100", numberedLines(1, 100).toUtf8());
    // Exactly 80 + 20 lines leave no gap, so no separator appears.
    EXPECT_EQ(GetFilePreviewText(p100), numberedLines(1, 100));

    // One long line: only its first 100,000 characters, read from a prefix of the file.
    QByteArray longLine;
    longLine.reserve(200000);
    for (int i = 0; i < 100000; ++i)
        longLine += "\xC3\xA9";  // 100,000 two-byte characters
    const QString pLong = writeFile(dir, "long", longLine);
    EXPECT_EQ(GetFilePreviewText(pLong), QString(100000, QChar(0xE9)) + separator);

    const QString pAscii = writeFile(dir, "ascii", QByteArray(200000, 'a'));
    EXPECT_EQ(GetFilePreviewText(pAscii), QString(100000, u'a') + separator);

    // A short file reads whole with CR LF after every line.
    EXPECT_EQ(ReadFirstChars(writeFile(dir, "short", "ab\ncd"), 100), "ab\r\ncd\r\n");
    // Three characters are six bytes here: the limit counts characters, and a text cut inside a
    // line gets no CR LF.
    EXPECT_EQ(ReadFirstChars(pLong, 3), QString(3, QChar(0xE9)));
}
