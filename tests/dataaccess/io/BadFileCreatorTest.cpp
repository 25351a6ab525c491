// The bad-row file: a new file of its own for every run, created before the first row (never
// an existing name, never through a link), quoted raw values that keep their line breaks, a
// header when the source has one, the documents folder when the source's folder cannot take
// it, a clear failure when nothing can, and no file left by a run without rejects.
#include "dataaccess/io/UBadFileCreator.h"
#include "platform/Exceptions.h"
#include "support/MemoryDataReader.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray ReadAll(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(BadFileCreator, RejectedRowsWithHeaderQuotesAndLineBreaks)
{
    QTemporaryDir dir;
    TMemoryDataReader reader({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("note")},
                             {{"1", "a \"b\"", "x\r\ny"}, {"2", "ok", ""}, {"", "", "line 1\nline 2"}});
    reader.SetHeader(true);
    reader.BadFileName = dir.filePath(QStringLiteral("book_bad.csv"));
    reader.Open();
    TBadFileCreator bad;
    bad.SetDataReader(&reader);
    bad.StartCreate();
    // Created when the run starts, before any row: a run that cannot record rejects never begins.
    EXPECT_EQ(bad.FileName, reader.BadFileName);
    EXPECT_EQ(ReadAll(reader.BadFileName), QByteArray("\"id\",\"name\",\"note\"\r\n"));
    bad.WriteRecord();
    reader.GotoIndex(3);
    bad.WriteRecord();  // a row whose first column failed still gives every value
    bad.EndCreate();
    EXPECT_TRUE(bad.HasRows);
    EXPECT_EQ(bad.RowCount, 2);
    // Line breaks stay inside the quotes: the file reads back as the values the source held.
    EXPECT_EQ(ReadAll(reader.BadFileName), QByteArray("\"id\",\"name\",\"note\"\r\n"
                                                      "\"1\",\"a \"\"b\"\"\",\"x\r\ny\"\r\n"
                                                      "\"\",\"\",\"line 1\nline 2\"\r\n"));
}

TEST(BadFileCreator, NoRejectsRemoveOnlyTheRunsOwnFile)
{
    QTemporaryDir dir;
    TMemoryDataReader reader({QStringLiteral("a")}, {{"1"}});
    reader.BadFileName = dir.filePath(QStringLiteral("s_bad.csv"));
    Write(reader.BadFileName, "an earlier run's rejects");
    reader.Open();
    TBadFileCreator bad;
    bad.SetDataReader(&reader);
    bad.StartCreate();
    EXPECT_NE(bad.FileName, reader.BadFileName);
    EXPECT_TRUE(QFile::exists(bad.FileName));
    bad.EndCreate();
    EXPECT_FALSE(QFile::exists(bad.FileName));
    EXPECT_EQ(ReadAll(reader.BadFileName), QByteArray("an earlier run's rejects"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("s_bad.csv")});
}

// A run without rejects removes its empty file at its end only while the name still leads to
// the file it created and holds open: whatever else has the name by then stays. (It removed
// the file by name: a second run's rejected rows, put there meanwhile, were deleted.)
TEST(BadFileCreator, ARunWithoutRejectsRemovesItsFileOnlyWhileTheNameStillLeadsToIt)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("book_bad.csv"));
    const QString moved = dir.filePath(QStringLiteral("moved.csv"));
    TMemoryDataReader reader({QStringLiteral("id")}, {{"7"}});
    reader.BadFileName = name;
    reader.Open();
    const struct {
        const char* trap;
        // What happens at the name while the first run goes on; the bytes there at its end
        // ("" when nothing should be).
        std::function<void()> meanwhile;
        QByteArray left;
    } cases[] = {
        {"nothing: the run's own empty file goes", [] {}, QByteArray()},
        {"its file moved away, a second run of the workbook took the free name and recorded a row there",
         [&] {
             ASSERT_TRUE(QFile::rename(name, moved));
             TBadFileCreator second;
             second.SetDataReader(&reader);
             second.StartCreate();
             ASSERT_EQ(second.FileName, name);
             second.WriteRecord();
             second.EndCreate();
         },
         QByteArray("\"7\"\r\n")},
        {"its empty file cleaned up and another file written at the name",
         [&] {
             ASSERT_TRUE(QFile::remove(name));
             Write(name, "victim");
         },
         QByteArray("victim")},
        {"a symbolic link to its own file at the name",
         [&] {
             ASSERT_TRUE(QFile::rename(name, moved));
             ASSERT_TRUE(QFile::link(moved, name));
         },
         QByteArray("")},  // the link, leading to the run's own empty file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::System))
            QFile::remove(dir.filePath(f));
        TBadFileCreator first;
        first.SetDataReader(&reader);
        first.StartCreate();
        ASSERT_EQ(first.FileName, name);
        c.meanwhile();
        first.EndCreate();
        EXPECT_FALSE(first.HasRows);
        if (c.left.isNull()) {
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::System).isEmpty());
        } else {
            EXPECT_EQ(ReadAll(name), c.left);
        }
    }
}

TEST(BadFileCreator, ATakenNameIsNeverOpenedAndEachRunGetsItsOwnFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("book_bad.csv"));
    const QString precious = dir.filePath(QStringLiteral("precious.txt"));
    struct Case {
        const char* trap;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a link to a file the runner may write", [&] { Write(precious, "precious"); QFile::link(precious, name); }},
        {"a dangling link, which creating through would make the target", [&] { QFile::link(precious, name); }},
        {"a pipe, whose opening would block the run", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0); }},
        {"a folder", [&] { QDir().mkdir(name); }},
        {"an earlier run's file", [&] { Write(name, "earlier"); }},
    };
    const QRegularExpression runName(QStringLiteral("/book_bad-\\d{8}-\\d{6}-%1\\.csv$").arg(QCoreApplication::applicationPid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        QFile::remove(precious);
        QFile::remove(name);
        QDir().rmdir(name);
        c.plant();
        const bool hadPrecious = QFile::exists(precious);
        TMemoryDataReader reader({QStringLiteral("a")}, {{"row"}});
        reader.BadFileName = name;
        reader.Open();
        TBadFileCreator bad;
        bad.SetDataReader(&reader);
        bad.StartCreate();
        EXPECT_TRUE(runName.match(bad.FileName).hasMatch()) << bad.FileName.toStdString();
        bad.WriteRecord();
        bad.EndCreate();
        EXPECT_EQ(ReadAll(bad.FileName), QByteArray("\"row\"\r\n"));
        if (hadPrecious) {
            EXPECT_EQ(ReadAll(precious), QByteArray("precious"));
        } else {
            EXPECT_FALSE(QFile::exists(precious));
        }
        QFile::remove(bad.FileName);
    }

    // Runs at once over one workbook (same second, same process here) never share a file.
    QFile::remove(name);
    QDir().rmdir(name);
    TMemoryDataReader reader({QStringLiteral("a")}, {{"row"}});
    reader.BadFileName = name;
    reader.Open();
    TBadFileCreator runs[3];
    QStringList files;
    for (TBadFileCreator& run : runs) {
        run.SetDataReader(&reader);
        run.StartCreate();
        run.WriteRecord();
        files << run.FileName;
    }
    for (TBadFileCreator& run : runs)
        run.EndCreate();
    files.removeDuplicates();
    EXPECT_EQ(files.size(), 3);
    for (const QString& f : files)
        EXPECT_EQ(ReadAll(f), QByteArray("\"row\"\r\n")) << f.toStdString();
}

TEST(BadFileCreator, AFolderThatCannotBeWrittenSendsTheFileToDocumentsElseTheRunDoesNotStart)
{
    ScopedTestHome home;
    QTemporaryDir dir;
    // A path under a regular file cannot be created, whoever runs the test.
    Write(dir.filePath(QStringLiteral("plain")), "");
    TMemoryDataReader reader({QStringLiteral("a"), QStringLiteral("b")}, {{"1", "2"}});
    reader.BadFileName = dir.filePath(QStringLiteral("plain/book_bad.csv"));
    reader.Open();
    {
        TBadFileCreator bad;
        bad.SetDataReader(&reader);
        bad.StartCreate();
        bad.WriteRecord();
        bad.EndCreate();
        EXPECT_EQ(bad.FileName, home.documents() + QStringLiteral("/Morvane/book_bad.csv"));
        EXPECT_TRUE(bad.FallbackReason.contains(reader.BadFileName)) << bad.FallbackReason.toStdString();
        EXPECT_EQ(ReadAll(bad.FileName), QByteArray("\"1\",\"2\"\r\n"));
    }
    // Neither place can take it: StartCreate names both, and no row may be converted.
    qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(dir.filePath(QStringLiteral("plain/docs"))));
    TBadFileCreator bad;
    bad.SetDataReader(&reader);
    try {
        bad.StartCreate();
        ADD_FAILURE() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create the bad-row file \"") + reader.BadFileName))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(dir.filePath(QStringLiteral("plain/docs/Morvane/book_bad.csv"))))
            << e.message().toStdString();
    }
    EXPECT_FALSE(bad.Opened);
}
