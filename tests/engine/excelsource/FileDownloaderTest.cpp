// Downloads from a small HTTP server on 127.0.0.1 that the test starts itself.
#include "engine/convert/UProgressMonitor.h"
#include "engine/excelsource/UFileDownloader.h"
#include "platform/Exceptions.h"
#include "support/BiffBuilder.h"
#include "support/CfbWriter.h"
#include "support/FullDisk.h"
#include "support/HttpTestServer.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class RecordingMonitor : public TProgressMonitor {
public:
    qint64 total = -2, end = -2;
    QList<qint64> totals;  // every BeginWork
    QList<qint64> positions;
    QStringList messages;
    void BeginWork(qint64 t) override { total = t; totals << t; }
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

    // Chunked: no total is made up; the monitor hears the bytes as they come, and the length
    // once it is known, at the end.
    const QString chunked = dir.filePath(QStringLiteral("chunked.xlsx"));
    monitor.totals.clear();
    d.Download(server.url("/chunked"), chunked);
    EXPECT_EQ(ReadAll(chunked), expected);
    EXPECT_EQ(monitor.totals, (QList<qint64>{-1, expected.size()}));
    EXPECT_EQ(monitor.end, expected.size());
    ASSERT_GE(monitor.positions.size(), 3);
    EXPECT_EQ(monitor.positions.last(), expected.size());
    for (qsizetype i = 1; i < monitor.positions.size(); ++i)
        EXPECT_GT(monitor.positions[i], monitor.positions[i - 1]) << "bytes received so far";

    const QString redirected = dir.filePath(QStringLiteral("redirected.xlsx"));
    d.Download(server.url("/redirect"), redirected);
    EXPECT_EQ(ReadAll(redirected), expected);
    // The server's request log: each download asked once, the redirect followed.
    EXPECT_EQ(server.Requests(), (QStringList{QStringLiteral("GET /book.xlsx"), QStringLiteral("GET /chunked"),
                                              QStringLiteral("GET /redirect"), QStringLiteral("GET /book.xlsx")}));

    // An .xlsx body asked for under an ".xls" name is saved under that name (the reader goes by
    // the content); the user's own file of the ".xlsx" name stays as it was.
    const QString asXls = dir.filePath(QStringLiteral("report.xls"));
    const QString users = dir.filePath(QStringLiteral("report.xlsx"));
    {
        QFile f(users);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious: the user's own workbook");
    }
    EXPECT_EQ(d.Download(server.url("/book.xlsx"), asXls), asXls);
    EXPECT_EQ(ReadAll(asXls), expected);
    EXPECT_EQ(ReadAll(users), QByteArray("precious: the user's own workbook"));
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

namespace {

using Route = HttpServer::Route;

const QByteArray kEarlier("the earlier download");

// A folder holding an earlier download, "got.xls", and a downloader with a monitor.
struct Earlier {
    Earlier()
    {
        target = dir.filePath(QStringLiteral("got.xls"));
        QFile f(target);
        f.open(QIODevice::WriteOnly);
        f.write(kEarlier);
        d.SetProgressMonitor(&monitor);
    }
    // The folder's files, hidden ones too: a temporary file left behind shows here.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir dir;
    QString target;
    RecordingMonitor monitor;
    TFileDownloader d;
};

// The first bytes of a compound file: a download takes such a body for a workbook.
QByteArray CompoundHead()
{
    return testcfb::BuildFile({{QStringLiteral("Workbook"), QByteArray(600, 'w')}});
}

}  // namespace

// A 200 answer whose body is no workbook (a log-in page, a gzip or JSON body, nothing, a cut
// package, a huge body of zeros) keeps the earlier file and says what came; a huge one is
// refused after its first bytes, not read to its end.
TEST(FileDownloader, ABodyThatIsNoWorkbookKeepsTheEarlierFileAndSaysWhatCame)
{
    HttpServer server;
    ASSERT_GT(server.port, 0);
    const QByteArray gzip = QByteArray::fromHex("1f8b08000000000000034b4c4a0600c241243503000000");
    const struct {
        const char* path;
        Route route;
        const char* came;  // a regular expression
    } cases[] = {
        {"/login", Route("/login", "<html><body>Please log in</body></html>").Header("Content-Type", "text/html; charset=utf-8"),
         "HTTP 200, text/html, 39 bytes"},
        {"/gz", Route("/gz", gzip).Header("Content-Type", "application/gzip"), "HTTP 200, application/gzip, 23 bytes"},
        {"/json", Route("/json", R"({"error": "not logged in"})").Header("Content-Type", "application/json"),
         "HTTP 200, application/json, 26 bytes"},
        {"/empty", Route("/empty"), "HTTP 200, no content type, 0 bytes"},
        {"/nothing", Route("/nothing", "", 204), "HTTP 204, no content type, 0 bytes"},
        {"/cut", Route("/cut", "PK\x03\x04"), "HTTP 200, no content type, 4 bytes"},
        {"/zeros", Route("/zeros").Sized(qint64(400) << 20).Header("Content-Type", "application/octet-stream"),
         "HTTP 200, application/octet-stream, 419430400 bytes"},
        {"/zeros-chunked", Route("/zeros-chunked").Sized(qint64(400) << 20).InChunks(1),
         "HTTP 200, application/octet-stream, more than [0-9]+ bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(server.SetRoute(c.route));
        Earlier e;
        const QString url = server.url(c.path);
        const QString message = Failure([&] { e.d.Download(url, e.target); });
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\QThe download from %1 is not an Excel workbook (\\E%2\\Q); %3 was kept.\\E$")
                                           .arg(url, QLatin1String(c.came), e.target))
                        .match(message)
                        .hasMatch())
            << message.toStdString();
        EXPECT_EQ(ReadAll(e.target), kEarlier);
        EXPECT_EQ(e.files(), QStringList{QStringLiteral("got.xls")});
        EXPECT_EQ(e.monitor.messages.last(), QStringLiteral("Download Failed."));
    }
    // The huge bodies were not read to their end: the server found nobody to take the rest.
    EXPECT_TRUE(server.WaitForClosed(2, 10000));
    EXPECT_EQ(server.Closed(), QStringList({QStringLiteral("GET /zeros"), QStringLiteral("GET /zeros-chunked")}));

    // Without an earlier file, nothing is saved.
    QTemporaryDir empty;
    TFileDownloader d;
    const QString first = empty.filePath(QStringLiteral("first.xls"));
    EXPECT_EQ(Failure([&] { d.Download(server.url("/login"), first); }),
              QStringLiteral("The download from %1 is not an Excel workbook (HTTP 200, text/html, 39 bytes); nothing was saved.")
                  .arg(server.url("/login")));
    EXPECT_TRUE(QDir(empty.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// What the workbook reader takes replaces the earlier file, under its name whatever the kind:
// a compound file, a plain BIFF file, a package (the reader goes by the content).
TEST(FileDownloader, EveryKindOfWorkbookReplacesTheEarlierFile)
{
    HttpServer server;
    ASSERT_GT(server.port, 0);
    const QByteArray compound = CompoundHead();
    const QByteArray plain = testbiff::u16(0x0409) + testbiff::u16(6) + testbiff::u16(0) + testbiff::u16(0x10) + testbiff::u16(0);
    const QByteArray package = ReadAll(testenv::dataFile(QStringLiteral("engine/items.xlsx")));
    const struct {
        const char* path;
        QByteArray body;
    } cases[] = {{"/cfb", compound}, {"/biff4", plain}, {"/pkg", package}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(server.SetRoute(Route(QLatin1String(c.path), c.body)));
        Earlier e;
        EXPECT_EQ(e.d.Download(server.url(c.path), e.target), e.target);
        EXPECT_EQ(ReadAll(e.target), c.body);
        EXPECT_EQ(e.files(), QStringList{QStringLiteral("got.xls")});
        EXPECT_EQ(e.monitor.messages.last(), QStringLiteral("Download Complete."));
    }
}

// A body that trickles ends at the time limit, one that goes on past the size limit at the
// size limit, one whose announced length is over it before its body; each names its limit
// and where it is set.
TEST(FileDownloader, TheTimeAndSizeLimitsEndADownloadNamingThemselves)
{
    HttpServer server;
    ASSERT_GT(server.port, 0);
    const QByteArray head = CompoundHead();
    const QString place = QStringLiteral("[Download] of /home/u/.config/Morvane/config.ini");
    const struct {
        const char* path;
        Route route;
        qint64 timeLimitS, sizeLimitMiB;
        QString ended;
        bool readToItsEnd;
    } cases[] = {
        {"/drip", Route("/drip", head).Trickle(0.2), 1, 2048,
         QStringLiteral("stopped after 1 s, the download time limit (TimeLimit in %1)").arg(place), false},
        {"/grows", Route("/grows", head).Sized(qint64(8) << 20).InChunks(1), 1800, 1,
         QStringLiteral("stopped at 1 MiB, the download size limit (SizeLimit in %1)").arg(place), false},
        {"/says", Route("/says", head).Sized(qint64(8) << 20), 1800, 1,
         QStringLiteral("is 8388608 bytes, over the download size limit of 1 MiB (SizeLimit in %1)").arg(place), false},
        {"/fits", Route("/fits", head).Sized(qint64(1) << 20), 1800, 1, QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(server.SetRoute(c.route));
        Earlier e;
        TDownloadLimits limits;
        limits.TimeLimitS = c.timeLimitS;
        limits.SizeLimitMiB = c.sizeLimitMiB;
        limits.Place = place;
        e.d.SetLimits(limits);
        const QString url = server.url(c.path);
        if (c.readToItsEnd) {
            EXPECT_EQ(e.d.Download(url, e.target), e.target);
            EXPECT_EQ(QFileInfo(e.target).size(), qint64(1) << 20);
            continue;
        }
        EXPECT_EQ(Failure([&] { e.d.Download(url, e.target); }),
                  QStringLiteral("The download from ") + url + u' ' + c.ended + QStringLiteral("; ") + e.target + QStringLiteral(" was kept."));
        EXPECT_EQ(ReadAll(e.target), kEarlier);
        EXPECT_EQ(e.files(), QStringList{QStringLiteral("got.xls")});
        EXPECT_EQ(e.monitor.messages.last(), QStringLiteral("Download Failed."));
    }
}

// A password in the URL goes to the server (basic authentication) and into no message: the
// URL is named with "***" in its place.
TEST(FileDownloader, AUrlsPasswordGoesToTheServerNotIntoMessages)
{
    HttpServer server;
    ASSERT_GT(server.port, 0);
    ASSERT_TRUE(server.SetRoute(Route("/page", "<html>Please log in</html>").Header(QStringLiteral("Content-Type"), QStringLiteral("text/html"))));
    Earlier e;
    const QString url = QStringLiteral("http://user:secret@127.0.0.1:%1/page").arg(server.port);
    const QString failure = Failure([&] { e.d.Download(url, e.target); });
    EXPECT_TRUE(failure.startsWith(QStringLiteral("The download from http://user:***@127.0.0.1:%1/page is not an Excel workbook").arg(server.port)))
        << failure.toStdString();
    EXPECT_FALSE(failure.contains(QLatin1String("secret")));
    const QList<HttpServer::Request> got = server.Received();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].Header(QStringLiteral("Authorization")), QStringLiteral("Basic ") + QLatin1String(QByteArray("user:secret").toBase64()));
}

// A body the disk cannot take ends the download naming the temporary file it was written to and
// the system's reason (it said "Cannot write "<file>": Unknown error", naming a file never
// written); the earlier file stays and nothing is left beside it.
TEST(FileDownloader, AFullDiskSaysWhyAndKeepsTheEarlierFile)
{
    HttpServer server;
    ASSERT_GT(server.port, 0);
    ASSERT_TRUE(server.SetRoute(Route("/big", CompoundHead()).Sized(qint64(4) << 20)));
    static const QRegularExpression said(QStringLiteral(
        "^The download from (\\S+) could not be saved: cannot write \"(.+)\", the temporary file beside got\\.xls, after "
        "\\d+ bytes: (.+); (.+) was kept\\.$"));
    for (const fulldisk::Disk& disk : fulldisk::Disks()) {
        SCOPED_TRACE(disk.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("dl"));
        std::optional<fulldisk::SmallFileSystem> fs;
        if (disk.mounted) {
            fs.emplace(folder, 1 << 20);
            ASSERT_TRUE(fs->mounted());
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        const QString target = folder + QStringLiteral("/got.xls");
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kEarlier);
        }
        RecordingMonitor monitor;
        TFileDownloader d;
        d.SetProgressMonitor(&monitor);
        QString failure;
        {
            std::optional<fulldisk::FileSizeLimit> limit;
            if (!disk.mounted)
                limit.emplace(256 << 10);
            failure = Failure([&] { d.Download(server.url("/big"), target); });
        }
        const QRegularExpressionMatch m = said.match(failure);
        ASSERT_TRUE(m.hasMatch()) << failure.toStdString();
        EXPECT_EQ(m.captured(1), server.url("/big"));
        EXPECT_EQ(QFileInfo(m.captured(2)).path(), folder);
        EXPECT_TRUE(QFileInfo(m.captured(2)).fileName().startsWith(QLatin1String(".download-")));
        EXPECT_EQ(m.captured(3), disk.reason);
        EXPECT_EQ(m.captured(4), target);
        EXPECT_EQ(ReadAll(target), kEarlier);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("got.xls")});
        EXPECT_EQ(monitor.messages.last(), QStringLiteral("Download Failed."));
    }
}

// A stop signal (the interrupt source says which) ends a download that would never end, as
// Stop does: the earlier file kept, nothing left beside it, the connection closed.
TEST(FileDownloader, AStopSignalEndsADownloadAndKeepsTheEarlierFile)
{
    HttpServer server;
    ASSERT_GT(server.port, 0);
    ASSERT_TRUE(server.SetRoute(Route("/drip", CompoundHead()).Trickle(0.2)));
    for (const int signal : {SIGINT, SIGTERM}) {
        Earlier e;
        // The signal comes once the body has begun to arrive.
        e.d.InterruptSource = [&e, signal] { return e.monitor.positions.isEmpty() ? 0 : signal; };
        const QString url = server.url("/drip");
        QString message;
        try {
            e.d.Download(url, e.target);
        } catch (const EDownloadStopped& stopped) {
            message = stopped.message();
        }
        EXPECT_EQ(message, QStringLiteral("The download from %1 was stopped by %2; %3 was kept.")
                               .arg(url, QLatin1String(signal == SIGINT ? "SIGINT" : "SIGTERM"), e.target));
        EXPECT_EQ(ReadAll(e.target), kEarlier);
        EXPECT_EQ(e.files(), QStringList{QStringLiteral("got.xls")});
        EXPECT_EQ(e.monitor.messages.last(), QStringLiteral("Download Stopped."));
    }
    EXPECT_TRUE(server.WaitForClosed(2, 10000));
}

// config.ini's [Download] limits: whole numbers of 1 or more; an empty or missing key keeps
// the default; anything else is refused naming the value, the key, the section and the file.
TEST(DownloadLimits, ConfigValuesAreTakenOrRefusedNamingFileSectionAndKey)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    const auto limitsOf = [&](const QString& text) {
        QFile f(ini);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
        f.close();
        return TDownloadLimits::FromFile(ini);
    };
    const struct {
        const char* text;
        qint64 time, size;
    } taken[] = {
        {"", 1800, 2048},
        {"[Download]\nTimeLimit=\nSizeLimit=\n", 1800, 2048},
        {"[Download]\nTimeLimit= 60 \nSizeLimit=1\n", 60, 1},
        {"[download]\ntimelimit=2147483647\nsizelimit=2147483647\n", 2147483647, 2147483647},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.text);
        const TDownloadLimits limits = limitsOf(QString::fromLatin1(c.text));
        EXPECT_EQ(limits.TimeLimitS, c.time);
        EXPECT_EQ(limits.SizeLimitMiB, c.size);
        EXPECT_EQ(limits.Place, QStringLiteral("[Download] of ") + ini);
    }
    const char* const refused[] = {"abc", "0", "-5", "1e3", "1.5", "0x10", "12 s", "2147483648", "99999999999999999999"};
    for (const char* value : refused) {
        SCOPED_TRACE(value);
        EXPECT_EQ(testenv::messageOf([&] { limitsOf(QStringLiteral("[Download]\nTimeLimit=%1\n").arg(QLatin1String(value))); }),
                  QStringLiteral("TimeLimit \"%1\" in [Download] of %2 is not a whole number from 1 to 2147483647 (seconds)")
                      .arg(QLatin1String(value), ini));
        EXPECT_EQ(testenv::messageOf([&] { limitsOf(QStringLiteral("[Download]\nSizeLimit=%1\n").arg(QLatin1String(value))); }),
                  QStringLiteral("SizeLimit \"%1\" in [Download] of %2 is not a whole number from 1 to 2147483647 (MiB)")
                      .arg(QLatin1String(value), ini));
    }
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
            std::string("\\[The download from http://127\\.0\\.0\\.1:9/book\\.xlsx failed: The HTTP client library cannot be "
                        "loaded: [^]]*") + c.reason + "[^]]*; nothing was saved\\.\\] \\[Download Failed\\.\\] \\[\\]");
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
