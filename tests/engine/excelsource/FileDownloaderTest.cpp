// Downloads from a small HTTP server on 127.0.0.1 that the test starts itself.
#include "engine/convert/UProgressMonitor.h"
#include "engine/excelsource/UFileDownloader.h"
#include "platform/Exceptions.h"
#include "support/TestEnv.h"
#include "support/HttpTestServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class RecordingMonitor : public TProgressMonitor {
public:
    qint64 total = -2, end = -2;
    QList<qint64> positions;
    QStringList messages;
    void BeginWork(qint64 t) override { total = t; }
    void Work(qint64 p) override { positions << p; }
    void EndWork(qint64 p) override { end = p; }
    void Reset() override { positions.clear(); }
    void SetNotify(const QString&) override {}
    void SetMessage(const QString& m) override { messages << m; }
};

QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Failure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

}  // namespace

TEST(FileDownloader, KnownLengthChunkedAndRedirect)
{
    const QString body = testenv::dataFile(QStringLiteral("engine/items.xlsx"));
    HttpServer server(body);
    ASSERT_GT(server.port, 0);
    QTemporaryDir dir;
    const QByteArray expected = ReadAll(body);

    RecordingMonitor monitor;
    TFileDownloader d;
    d.SetProgressMonitor(&monitor);
    const QString target = dir.filePath(QStringLiteral("book.xlsx"));
    EXPECT_EQ(d.Download(server.url("/book.xlsx"), target), target);
    EXPECT_EQ(ReadAll(target), expected);
    EXPECT_EQ(monitor.total, expected.size());
    EXPECT_EQ(monitor.end, expected.size());
    EXPECT_EQ(monitor.positions.last(), expected.size());
    EXPECT_EQ(monitor.messages.last(), QStringLiteral("Download Complete."));

    // Chunked: the display works towards 100 and cycles near its end.
    const QString chunked = dir.filePath(QStringLiteral("chunked.xlsx"));
    d.Download(server.url("/chunked"), chunked);
    EXPECT_EQ(ReadAll(chunked), expected);
    EXPECT_EQ(monitor.total, 100);
    EXPECT_EQ(monitor.end, 100);
    ASSERT_GE(monitor.positions.size(), 3);
    EXPECT_EQ(monitor.positions[0], 5);
    for (qint64 p : monitor.positions)
        EXPECT_TRUE(p >= 5 && p <= 95) << p;

    const QString redirected = dir.filePath(QStringLiteral("redirected.xlsx"));
    d.Download(server.url("/redirect"), redirected);
    EXPECT_EQ(ReadAll(redirected), expected);
    // The server's request log: each download asked once, the redirect followed.
    EXPECT_EQ(server.Requests(), (QStringList{QStringLiteral("GET /book.xlsx"), QStringLiteral("GET /chunked"),
                                              QStringLiteral("GET /redirect"), QStringLiteral("GET /book.xlsx")}));

    // An .xlsx body asked for under an ".xls" name keeps an extension the reader recognises.
    const QString asXls = dir.filePath(QStringLiteral("report.xls"));
    EXPECT_EQ(d.Download(server.url("/book.xlsx"), asXls), asXls + QLatin1Char('x'));
    EXPECT_EQ(ReadAll(asXls + QLatin1Char('x')), expected);
    EXPECT_FALSE(QFile::exists(asXls));
}

TEST(FileDownloader, FailuresAndStopLeaveTheExistingFile)
{
    HttpServer server(testenv::dataFile(QStringLiteral("engine/items.xlsx")));
    ASSERT_GT(server.port, 0);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("keep.xlsx"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old content");
    }
    RecordingMonitor monitor;
    TFileDownloader d;
    d.SetProgressMonitor(&monitor);
    EXPECT_TRUE(Failure([&] { d.Download(server.url("/missing"), target); }).contains(QLatin1String("404")));
    EXPECT_EQ(monitor.messages.last(), QStringLiteral("Download Failed."));
    EXPECT_EQ(ReadAll(target), QByteArray("old content"));

    // An upper-case scheme is still TLS: a plain HTTP server cannot answer the handshake.
    const QString https = QStringLiteral("HTTPS://127.0.0.1:%1/book.xlsx").arg(server.port);
    EXPECT_NE(Failure([&] { d.Download(https, target); }), QStringLiteral("<no error>"));
    EXPECT_EQ(ReadAll(target), QByteArray("old content"));

    // A stop during the transfer (the third block of the body has come) aborts it at once.
    d.ProcessMessages = [&] {
        if (monitor.positions.size() >= 3)
            d.Stop();
    };
    EXPECT_EQ(Failure([&] { d.Download(server.url("/slow"), target); }), QStringLiteral("Download Stopped."));
    EXPECT_EQ(monitor.messages.last(), QStringLiteral("Download Stopped."));
    EXPECT_EQ(ReadAll(target), QByteArray("old content"));
    // The stop closed the connection: the server's next block found nobody to take it.
    EXPECT_TRUE(server.WaitForClosed(1, 5000));
    EXPECT_EQ(server.Closed(), QStringList{QStringLiteral("GET /slow")});
    // Nothing of the partial bodies is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"keep.xlsx"}));
}

// libcurl is loaded by a process's first download, so each case runs in a fresh child process
// told to load another file; the download fails as for any other reason and leaves nothing.
TEST(FileDownloaderDeathTest, AnHttpLibraryThatCannotBeLoadedFailsTheDownloadNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* trap;
        const char* library;
        const char* reason;  // a regular expression
    };
    const Case cases[] = {
        {"no such library", "libmorvane-missing-curl.so.4", "libmorvane-missing-curl\\.so\\.4: cannot open shared object file"},
        {"a library that is no libcurl", "libz.so.1", "libz\\.so\\.1: undefined symbol: curl_global_init"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        EXPECT_EXIT(
            {
                qputenv("MORVANE_CURL_LIBRARY", c.library);
                QTemporaryDir dir;
                RecordingMonitor monitor;
                TFileDownloader d;
                d.SetProgressMonitor(&monitor);
                const QString error = Failure([&] {
                    d.Download(QStringLiteral("http://127.0.0.1:9/book.xlsx"), dir.filePath(QStringLiteral("book.xlsx")));
                });
                std::fprintf(stderr, "[%s] [%s] [%s]\n", qPrintable(error), qPrintable(monitor.messages.value(0)),
                             qPrintable(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u',')));
                std::fflush(stderr);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0),
            std::string("\\[The HTTP client library cannot be loaded: [^]]*") + c.reason + "[^]]*\\] \\[Download Failed\\.\\] \\[\\]");
    }
}

TEST(FileDownloader, SaveToFileName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/x/report.xlsx?dl=1", "/f/report.xlsx"}, {"http://h/x/report.xls", "/f/report.xls"},
        {"http://h/x/", "/f/a.xls"}, {"http://h/get?id=3", "/f/get.xls"}, {"http://h/R.XLSX", "/f/R.xlsx"},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(DownloadFileName(QStringLiteral("/f"), QString::fromLatin1(url)), QString::fromLatin1(name)) << url;
}
