// The Excel source options: keys, the quoted sheet round trip, texts, the reader they set up,
// and the download of a URL source before the first read on the command line.
#include "support/HttpTestServer.h"

#include "engine/excelsource/UExcelReader.h"
#include "engine/options/UExcelSourceOptions.h"
#include "foundation/ULog.h"
#include "foundation/UMyIniFile.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString Fixture(const char* name)
{
    return testenv::dataFile(QStringLiteral("engine/") + QString::fromLatin1(name));
}
}  // namespace

TEST(ExcelSourceOptions, QuotedSheetSurvivesSaveAndLoad)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.xlf"));
    TExcelSourceOptions o;
    o.SetDataFile(Fixture("sheets.xlsx"));
    o.SetSheet(QStringLiteral("'My Sheet'"));
    o.SetHeader(true);
    o.SaveToFile(file, QStringLiteral("Load"));
    TExcelSourceOptions back;
    back.TSourceOptions::LoadFromFile(file, QStringLiteral("Load"));
    back.TExcelSourceOptions::LoadFromFile(file, QStringLiteral("Load"));
    // The file keeps the quotes; the sheet read back is the name without them.
    EXPECT_EQ(TMyIniFile(file).ReadString(QStringLiteral("Load"), QStringLiteral("Sheet"), QString()), QStringLiteral("'My Sheet'"));
    EXPECT_EQ(back.Sheet(), QStringLiteral("My Sheet"));
    EXPECT_TRUE(back.Header());
    EXPECT_EQ(back.SourceText(), Fixture("sheets.xlsx") + QStringLiteral(" sheet: My Sheet"));
    back.SetSheet(QStringLiteral("'My Sheet'"));
    EXPECT_TRUE(o.SameAs(&back));
    back.SetOption(QStringLiteral("URL"), QStringLiteral("http://h/b.xlsx"));
    EXPECT_EQ(back.SourceText(), QStringLiteral("http://h/b.xlsx"));
    QString value;
    back.GetOption(QStringLiteral("DataFile"), value);
    EXPECT_EQ(value, Fixture("sheets.xlsx"));
    EXPECT_EQ(back.ItemName(), QStringLiteral("sheets.xlsx"));
}

TEST(ExcelSourceOptions, ReaderGetsFileSheetAndHeaderAndSetsReadTheirFirstSheet)
{
    TExcelSourceOptions o;
    o.SetDataFile(Fixture("sheets.xlsx"));
    o.SetSheet(QStringLiteral("low"));
    o.SetHeader(true);
    o.ReadSample();
    EXPECT_EQ(o.ExcelReader()->GetSheetName(), QStringLiteral("Low"));
    EXPECT_EQ(o.ColumnNames.size(), 3);
    // A set of workbooks read one by one: each from its own first sheet unless "ALL".
    o.SetType = QStringLiteral("SetTypeNToN");
    o.ReadSample();
    EXPECT_EQ(o.ColumnNames, QStringList({"CustomerId", "Name", "Amount", "Day"}));
    EXPECT_EQ(o.SampleRows.size(), 3);
    o.SetSheet(QStringLiteral("all"));
    o.ReadSample();
    EXPECT_TRUE(o.ExcelReader()->AllSheets());
}

TEST(FileSourceOptions, CommandLineDownloadsBeforeTheFirstRead)
{
    HttpServer server(Fixture("items.xlsx"));
    ASSERT_GT(server.port, 0);
    QTemporaryDir dir;
    TMemoryLogAppender cmdline;
    TLog::GetLogger(QStringLiteral("cmdline"))->AddAppender(&cmdline);
    TFileSourceOptions::DownloadUrlSources() = true;
    TExcelSourceOptions o;
    // The workbook does not exist yet: only the download makes it readable.
    o.SetDataFile(dir.filePath(QStringLiteral("web.xlsx")));
    o.SetOption(QStringLiteral("url"), server.url("/book.xlsx"));
    o.SetHeader(true);
    EXPECT_NO_THROW(o.ReadSample());
    EXPECT_EQ(o.SampleRows.size(), 5);
    const QString text = cmdline.GetText();
    for (const QString& line : {QStringLiteral("Start download"), QStringLiteral("From ") + server.url("/book.xlsx"),
                                QStringLiteral("To ") + dir.filePath(QStringLiteral("web.xlsx")), QStringLiteral("End download")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString();
    // Preparing the run does not fetch it again.
    cmdline.Clear();
    o.PrepareConvert();
    EXPECT_FALSE(cmdline.GetText().contains(QStringLiteral("Start download")));
    // A failed download fails the source with the transfer's reason.
    TExcelSourceOptions missing;
    missing.SetDataFile(dir.filePath(QStringLiteral("gone.xlsx")));
    missing.SetOption(QStringLiteral("url"), server.url("/missing"));
    try {
        missing.ReadSample();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Download exception: "))) << e.message().toStdString();
    }
    TFileSourceOptions::DownloadUrlSources() = false;
    TLog::GetLogger(QStringLiteral("cmdline"))->RemoveAppender(&cmdline);
}

// The window downloads a URL source only on its URL page, off the window thread: loading a
// session whose workbook is not there yet asks nothing of the server and leaves the sample
// empty; a run of it names the missing file; once the file is there it is read as it is.
TEST(FileSourceOptions, TheWindowNeverDownloadsWhileASessionLoads)
{
    HttpServer server(Fixture("items.xlsx"));
    ASSERT_GT(server.port, 0);
    QTemporaryDir dir;
    ASSERT_FALSE(TFileSourceOptions::DownloadUrlSources());
    TExcelSourceOptions o;
    const QString workbook = dir.filePath(QStringLiteral("web.xlsx"));
    o.SetDataFile(workbook);
    o.SetOption(QStringLiteral("url"), server.url("/book.xlsx"));
    o.SetHeader(true);
    EXPECT_NO_THROW(o.AfterLoad());
    EXPECT_TRUE(o.ColumnNames.isEmpty());
    EXPECT_TRUE(o.SampleRows.isEmpty());
    EXPECT_EQ(testenv::messageOf([&] { o.PrepareConvert(); }), QStringLiteral("Can not find file: ") + workbook);
    EXPECT_FALSE(QFile::exists(workbook));
    EXPECT_EQ(server.Requests(), QStringList()) << "nothing was asked of the server";

    ASSERT_TRUE(QFile::copy(Fixture("items.xlsx"), workbook));  // as the URL page saves it
    o.AfterLoad();
    EXPECT_EQ(o.SampleRows.size(), 5);
    EXPECT_EQ(server.Requests(), QStringList());
}
