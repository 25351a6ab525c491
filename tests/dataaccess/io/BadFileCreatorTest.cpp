// The bad-row file: created at the first rejected row, quoted raw values with CR LF, a header
// when the source has one, the documents folder when the source's folder cannot be written,
// and no file at all after a run without rejects.
#include "dataaccess/io/UBadFileCreator.h"
#include "support/MemoryDataReader.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(BadFileCreator, RejectedRowsWithHeaderQuotesAndLineBreaks)
{
    QTemporaryDir dir;
    TMemoryDataReader reader({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("note")},
                             {{"1", "a \"b\"", "x\r\ny"}, {"2", "ok", ""}, {"", "", "z"}});
    reader.SetHeader(true);
    reader.BadFileName = dir.filePath(QStringLiteral("book_bad.csv"));
    reader.Open();
    TBadFileCreator bad;
    bad.SetDataReader(&reader);
    bad.StartCreate();
    EXPECT_FALSE(QFile::exists(reader.BadFileName));  // not before the first rejected row
    bad.WriteRecord();
    reader.GotoIndex(3);
    bad.WriteRecord();  // a row whose first column failed still gives every value
    bad.EndCreate();
    EXPECT_TRUE(bad.HasRows);
    EXPECT_EQ(ReadAll(reader.BadFileName), QByteArray("\"id\",\"name\",\"note\"\r\n"
                                                      "\"1\",\"a \"\"b\"\"\",\"x y\"\r\n"
                                                      "\"\",\"\",\"z\"\r\n"));
}

TEST(BadFileCreator, NoRejectsLeaveNoFileNotEvenAnOldOne)
{
    QTemporaryDir dir;
    TMemoryDataReader reader({QStringLiteral("a")}, {{"1"}});
    reader.BadFileName = dir.filePath(QStringLiteral("s_bad.csv"));
    {
        QFile stale(reader.BadFileName);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }
    reader.Open();
    TBadFileCreator bad;
    bad.SetDataReader(&reader);
    bad.StartCreate();
    bad.EndCreate();
    EXPECT_FALSE(QFile::exists(reader.BadFileName));
}

TEST(BadFileCreator, AFolderThatCannotBeWrittenSendsTheFileToDocuments)
{
    ScopedTestHome home;
    QTemporaryDir dir;
    // A path under a regular file cannot be created, whoever runs the test.
    {
        QFile plain(dir.filePath(QStringLiteral("plain")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    TMemoryDataReader reader({QStringLiteral("a"), QStringLiteral("b")}, {{"1", "2"}});
    reader.BadFileName = dir.filePath(QStringLiteral("plain/book_bad.csv"));
    reader.Open();
    TBadFileCreator bad;
    bad.SetDataReader(&reader);
    bad.StartCreate();
    bad.WriteRecord();
    bad.EndCreate();
    EXPECT_EQ(bad.FileName, home.documents() + QStringLiteral("/Morvane/book_bad.csv"));
    EXPECT_EQ(ReadAll(bad.FileName), QByteArray("\"1\",\"2\"\r\n"));
}
