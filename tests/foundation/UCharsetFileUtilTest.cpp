/*
 * Exercises the byte-order-mark helpers and the text-file helpers against real files in temporary
 * folders. Most tests walk a table of inputs and expected results, writing each row's bytes to
 * disk before calling the function under test. The expected texts fix the conventions callers rely
 * on: line breaks become CR LF, output is UTF-8 without a mark, and sizes use the current locale's
 * decimal separator. A missing file raises EFOpenError, except in charset detection, which answers
 * "Ansi". The last test compares paths by the file they lead to, so it first builds a small tree
 * of links.
 */
#include "foundation/UCharsetUtil.h"
#include "foundation/UFileUtil.h"
#include "platform/Exceptions.h"
#include "platform/LocaleSettings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using testenv::writeFile;

// Gives an empty array both for an empty file and for one that cannot be opened, so callers
// compare with non-empty bytes to tell that the file was really written.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(CharsetUtil, MarksAndNames)
{
    struct Case {
        QByteArray bom;
        QString name;
        bool roundTrip;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBF"), "UTF-8", true},
        {QByteArray("\xFF\xFE"), "Unicode", true},
        {QByteArray("\xFE\xFF"), "Unicode Big Endian", true},
        {QByteArray(), "Ansi", true},
        {QByteArray("\xFF\xFE\x41"), "Ansi", false},  // the mark must match exactly
        {QByteArray("\xEF\xBB"), "Ansi", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BomToCharsetName(c.bom), c.name) << c.bom.toHex().toStdString();
        // Several byte sequences map to "Ansi", but that name maps back to the empty mark alone.
        // The rows with a partial or overlong mark are therefore checked in one direction.
        if (c.roundTrip) {
            EXPECT_EQ(CharsetNameToBom(c.name), c.bom) << c.name.toStdString();
        }
    }
    EXPECT_TRUE(CharsetNameToBom("Auto Detect").isEmpty());
    EXPECT_TRUE(CharsetNameToBom("utf-8").isEmpty());  // names compared exactly
}

TEST(CharsetUtil, FileMarksAndDetection)
{
    QTemporaryDir dir;
    // The literals are split after the mark because a hex escape swallows every hex digit that
    // follows: "\xBFabc" would be read as one escape. UTF-16 rows that contain zero bytes pass an
    // explicit length, since QByteArray otherwise stops at the first zero.
    struct Case {
        QByteArray bytes;
        QByteArray bom;
        QString charset;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBF" "abc"), QByteArray("\xEF\xBB\xBF"), "UTF-8"},
        {QByteArray("\xFF\xFE" "a\0", 4), QByteArray("\xFF\xFE"), "Unicode"},
        {QByteArray("\xFE\xFF"), QByteArray("\xFE\xFF"), "Unicode Big Endian"},
        {QByteArray("\xFF"), QByteArray(), "Ansi"},
        {QByteArray(), QByteArray(), "Ansi"},
        {QByteArray("plain"), QByteArray(), "Ansi"},
    };
    int i = 0;
    for (const auto& c : cases) {
        // The running number gives each row its own file, so no row can read bytes left by the one
        // before.
        const QString path = writeFile(dir, QStringLiteral("f%1.txt").arg(i++), c.bytes);
        EXPECT_EQ(ReadFileBom(path), c.bom) << c.bytes.toHex().toStdString();
        EXPECT_EQ(DetectFileCharset(path), c.charset) << c.bytes.toHex().toStdString();
    }
    EXPECT_EQ(DetectFileCharset(dir.filePath("missing")), "Ansi");
    EXPECT_THROW(ReadFileBom(dir.filePath("missing")), EFOpenError);
}

TEST(FileUtil, LoadTextFileDecodesAndJoinsWithCrLf)
{
    QTemporaryDir dir;
    // Lone LF, lone CR and CR LF each count as one break, and a last line without a break gains
    // one, while empty input stays empty. In the final row E9 is followed by a space, which is no
    // valid UTF-8 sequence, so the text falls back to Windows-1252, where byte 80 is the euro
    // sign.
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
        {"a\r\n", "a\r\n"},
        {"", ""},
        {"\xEF\xBB\xBF" "\xC3\xA9t\xC3\xA9", QStringLiteral("\u00E9t\u00E9\r\n")},
        {QByteArray("\xFF\xFE" "a\0\n\0b\0", 8), "a\r\nb\r\n"},
        {QByteArray("\xFE\xFF\0a\0\n", 6), "a\r\n"},
        {"caf\xE9 \x80", QStringLiteral("caf\u00E9 \u20AC\r\n")},  // not UTF-8: read as Windows-1252
    };
    int i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(LoadTextFile(writeFile(dir, QStringLiteral("t%1").arg(i++), c.bytes)), c.text);
    EXPECT_THROW(LoadTextFile(dir.filePath("missing")), EFOpenError);
}

TEST(FileUtil, WriteAndProbe)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    // The accented letter becomes C3 A9 and the line break 0D 0A, so four bytes are expected with
    // no mark in front.
    WriteTextFile(QStringLiteral("\u00E9"), path);
    EXPECT_EQ(readBytes(path), QByteArray("\xC3\xA9\r\n"));
    // The probe empties an existing file and leaves one line break.
    EXPECT_EQ(TryWriteTextFile(path), "");
    EXPECT_EQ(readBytes(path), QByteArray("\r\n"));
    // A folder that does not exist: the error text names the file.
    const QString bad = dir.filePath("no/such/folder/x.txt");
    // The probe returns the error text where WriteTextFile throws, and an empty string means
    // success.
    const QString message = TryWriteTextFile(bad);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot create file \"%1\"").arg(bad))) << message.toStdString();
    EXPECT_THROW(WriteTextFile("x", bad), EInOutError);
    WriteTextFile("x", "");  // no file name: nothing
}

TEST(FileUtil, SizesWithTheUsersSeparator)
{
    // The guard stays in force to the end of the test, so the size read from a real file further
    // down is formatted with the comma too.
    LocaleSettings comma = LocaleSettings::enUS();
    comma.decimalSeparator = u',';
    ScopedLocaleSettings guard(comma);
    // Kilobytes start at exactly 1024: 1536 / 1024 gives 1,500. Just under a megabyte, 1048575 /
    // 1024 is 1023,999 and still shown in KB. Megabyte figures are right-aligned to eight
    // characters, hence the three spaces before 2,000 and none before 5120,000.
    struct Case {
        qint64 size;
        QString text;
    } cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1,000 KB"},
        {1536, "1,500 KB"},
        {1048575, "1023,999 KB"},
        {2097152, "   2,000 MB"},
        {5LL * 1024 * 1048576, "5120,000 MB"},  // beyond 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatByteSizeText(c.size), c.text) << c.size;

    QTemporaryDir dir;
    const QString path = writeFile(dir, "k", QByteArray(1024, 'x'));
    EXPECT_EQ(FormatFileSizeText(path), "1,000 KB");
    EXPECT_THROW(GetFileSizeBytes(dir.filePath("missing")), EFOpenError);
}

TEST(FileUtil, LargeFileSizeIs64Bit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sparse");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(5LL * 1024 * 1024 * 1024));  // sparse: no disk used
    f.close();
    // 5 GiB is 5368709120 bytes. A size cut to 32 bits would come back as 1073741824.
    EXPECT_EQ(GetFileSizeBytes(path), 5LL * 1024 * 1024 * 1024);
}

TEST(FileUtil, ExtractFileNameNoExt)
{
    // The name starts after the last slash, backslash or drive colon, and only its last dot starts
    // the extension. The dot in the folder "a.b" therefore does not count, and ".hidden" is all
    // extension, which leaves an empty name.
    struct Case {
        QString path, name;
    } cases[] = {
        {"/data/my.xlsfile.xls", "my.xlsfile"},
        {"C:\\data\\book.xlsx", "book"},
        {"C:book.xls", "book"},
        {"noext", "noext"},
        {"/a.b/noext", "noext"},
        {"/data/.hidden", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractFileNameNoExt(c.path), c.name) << c.path.toStdString();
}

TEST(FileUtil, IsSameFileByDeviceAndInodeThroughLinksDotsAndNamesStillToBeWritten)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("sub/deep"));
    const QString file = dir.filePath("a.xlf");
    WriteTextFile("x", file);
    WriteTextFile("y", dir.filePath("b.xlf"));
    // The links are set up with ASSERT because the table below means nothing if one of them is
    // absent.
    ASSERT_TRUE(QFile::link(file, dir.filePath("link.xlf")));
    ASSERT_TRUE(QFile::link(dir.filePath("sub"), dir.filePath("sublink")));
    ASSERT_TRUE(QFile::link(dir.filePath("sub/deep"), dir.filePath("deeplink")));
    ASSERT_TRUE(QFile::link(dir.filePath("sub/later.log"), dir.filePath("dangling.log")));
    // QFile::link makes symbolic links here, so the hard link needs the POSIX call, which takes
    // names in the file system's encoding and returns 0 on success.
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(dir.filePath("sub/hard.log")).constData()), 0);
    // The "deeplink/.." row shows why the text of a path must not be simplified first. The link
    // leads to sub/deep, whose parent is sub, so the path means sub/a.xlf; dropping "deeplink/.."
    // as text would yield a.xlf and report a match.
    const struct {
        QString a, b;
        bool same;
        const char* trap;
    } cases[] = {
        {file, file, true, "one name"},
        {file, dir.filePath("sub/../a.xlf"), true, "a way round through another folder"},
        {file, dir.filePath("link.xlf"), true, "a link to it"},
        {file, dir.filePath("sub/hard.log"), true, "a hard link in another folder, under another name, was not the same"},
        {dir.filePath("sub/hard.log"), dir.filePath("link.xlf"), true, "a hard link and a symbolic link"},
        {dir.filePath("new.log"), dir.filePath("sub/../new.log"), true, "a file still to be written"},
        {dir.filePath("sub/new.log"), dir.filePath("sublink/new.log"), true, "still to be written, through a linked folder"},
        {dir.filePath("deeplink/../a.xlf"), file, false, "\"..\" of a linked folder is the parent of where it links to"},
        {dir.filePath("dangling.log"), dir.filePath("sub/later.log"), true, "a dangling link and the name it points at"},
        {dir.filePath("no/such/x.log"), dir.filePath("no/such/x.log"), true, "below folders that do not exist either"},
        {dir.path(), dir.path() + u'/', true, "a folder with its trailing slash"},
        {dir.filePath("sublink"), dir.filePath("sub"), true, "a linked folder"},
        {file, dir.filePath("b.xlf"), false, "another file"},
        {file, dir.filePath("A.xlf"), false, "names differ in case"},
        {dir.filePath("new.log"), file, false, "one there, one not"},
        {dir.filePath("sub/new.log"), dir.filePath("new.log"), false, "one name in two folders"},
        {QString(), QString(), false, "no names"},
    };
    // The trap text is printed on failure to identify the row.
    for (const auto& c : cases)
        EXPECT_EQ(IsSameFile(c.a, c.b), c.same) << c.trap;
}
