// A session whose workbook comes from a URL, through the real program on the command line
// against the loopback HTTP server and the test PostgreSQL: a body that is no workbook keeps
// the earlier download and fails the run naming what came; a stop signal ends a download that
// would never end; the limits of config.ini end it too, and a value of them the program
// cannot use is refused. The earlier file stays byte for byte, nothing is left beside it, and
// the table is not touched.
#include "CommandLineFixture.h"

#include "support/CfbWriter.h"
#include "support/HttpTestServer.h"
#include "support/StopSignalCases.h"

#include <QElapsedTimer>

#include <csignal>
#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

using e2e::RunResult;
using Route = HttpServer::Route;

const QByteArray kEarlier("the earlier download");

class CommandLineDownload : public e2e::CommandLineWithSchema {
protected:
    CommandLineDownload() : CommandLineWithSchema("cl_download") {}
    void SetUp() override
    {
        CommandLineWithSchema::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_GT(server.port, 0);
        conn.ExecSQL(QStringLiteral("create table %1 (id integer, name text)").arg(table()));
        conn.ExecSQL(QStringLiteral("insert into %1 values (0, 'before')").arg(table()));
        book = xlsx(QStringLiteral("Data"), {{"id", "name"}, {"1", "alpha"}, {"2", "beta"}});
        ASSERT_TRUE(server.SetRoute(Route("/book.xlsx", book)));
        downloads = m_work + QStringLiteral("/dl");
        QDir().mkpath(downloads);
        earlier = downloads + QStringLiteral("/got.xlsx");
    }

    // The earlier download, then the appending session of the URL into the table "t".
    QString sessionOf(const char* path)
    {
        QFile f(earlier);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kEarlier);
        f.close();
        return writeSession(QStringLiteral("url.xlf"), earlier, 0, 0,
                            QStringLiteral("SourceStoreType=Url\r\nSourceUrl=%1\r\n").arg(server.url(path)));
    }
    QStringList args(const QString& session) const
    {
        return QStringList{QStringLiteral("session=") + session, QStringLiteral("logfile=") + log} + logonParams(pg);
    }
    void writeConfig(const QString& text)
    {
        QDir().mkpath(configFolder());
        writeFile(configFile(), text);
    }
    QString configFolder() const { return m_dir.filePath(QStringLiteral("config/Morvane")); }
    QString configFile() const { return configFolder() + QStringLiteral("/config.ini"); }
    QStringList downloadFiles() const { return QDir(downloads).entryList(QDir::Files | QDir::Hidden); }
    QByteArray earlierBytes() const
    {
        QFile f(earlier);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Nothing changed: the earlier file byte for byte, nothing beside it, the table's one row.
    void expectUntouched()
    {
        EXPECT_EQ(earlierBytes(), kEarlier);
        EXPECT_EQ(downloadFiles(), QStringList{QStringLiteral("got.xlsx")});
        EXPECT_EQ(values(QStringLiteral("select name from %1 order by id").arg(table())), QStringList{"before"});
    }

    HttpServer server;
    QByteArray book;
    QString downloads, earlier;
    QString log = m_dir.filePath(QStringLiteral("run.log"));
};

}  // namespace

// A 200 answer that is no workbook keeps the earlier download and fails the run (status 2)
// naming the status, the content type and the size; a workbook replaces it and is loaded.
TEST_F(CommandLineDownload, ABodyThatIsNoWorkbookKeepsTheEarlierFileAndFailsTheRun)
{
    const struct {
        const char* path;
        Route route;
        const char* came;
    } cases[] = {
        {"/login", Route("/login", "<html><body>Please log in</body></html>").Header("Content-Type", "text/html"),
         "HTTP 200, text/html, 39 bytes"},
        {"/gz", Route("/gz", QByteArray::fromHex("1f8b08000000000000034b4c4a0600c241243503000000")).Header("Content-Type", "application/gzip"),
         "HTTP 200, application/gzip, 23 bytes"},
        {"/json", Route("/json", R"({"error": "not logged in"})").Header("Content-Type", "application/json"),
         "HTTP 200, application/json, 26 bytes"},
        {"/empty", Route("/empty"), "HTTP 200, no content type, 0 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(server.SetRoute(c.route));
        const RunResult r = run(args(sessionOf(c.path)));
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("The download from %1 is not an Excel workbook (%2); %3 was kept.")
                                       .arg(server.url(c.path), QLatin1String(c.came), earlier)))
            << r.err.toStdString();
        expectUntouched();
    }

    const RunResult r = run(args(sessionOf("/book.xlsx")));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile got(earlier);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), book);
    EXPECT_EQ(downloadFiles(), QStringList{QStringLiteral("got.xlsx")});
    EXPECT_EQ(values(QStringLiteral("select name from %1 order by id").arg(table())), QStringList({"before", "alpha", "beta"}));
}

// The first SIGINT or SIGTERM ends a download that would never end (a body that comes 2 bytes
// at a time), as a stop ends a run: status 130 or 143, the interrupted line, the earlier file
// kept and nothing left beside it.
TEST_F(CommandLineDownload, AStopSignalEndsADownloadThatNeverEnds)
{
    ASSERT_TRUE(server.SetRoute(Route("/drip", testcfb::BuildFile({{QStringLiteral("Workbook"), QByteArray(600, 'w')}})).Trickle(0.5)));
    for (const stopsignal::Case& c : stopsignal::kCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(log);
        const int asked = int(server.Requests().size());
        QProcess p;
        start(p, args(sessionOf("/drip")));
        ASSERT_TRUE(p.waitForStarted());
        // The signal comes once the body has begun: the server has had the request.
        ASSERT_TRUE(server.WaitForRequests(asked + 1, 30000));
        ASSERT_EQ(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), c.signal);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            FAIL() << "the download did not stop";
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Interrupted by signal %1: nothing more was run.").arg(QLatin1String(c.name))))
            << err.toStdString();
        const QString text = readFile(log);
        EXPECT_TRUE(text.contains(QStringLiteral("The download from %1 was stopped by %2; %3 was kept.")
                                      .arg(server.url("/drip"), QLatin1String(c.name), earlier)))
            << text.toStdString();
        expectUntouched();
    }
}

// config.ini's [Download] limits end a download, each naming itself; a value of them the
// program cannot use is refused with status 2 naming file, section and key, before anything
// is asked for.
TEST_F(CommandLineDownload, TheLimitsOfConfigIniEndADownloadOrAreRefused)
{
    ASSERT_TRUE(server.SetRoute(Route("/drip", testcfb::BuildFile({{QStringLiteral("Workbook"), QByteArray(600, 'w')}})).Trickle(0.5)));
    ASSERT_TRUE(server.SetRoute(
        Route("/big", testcfb::BuildFile({{QStringLiteral("Workbook"), QByteArray(600, 'w')}})).Sized(qint64(3) << 20).InChunks(1)));
    const QString place = QStringLiteral("[Download] of ") + configFile();
    const struct {
        const char* config;
        const char* path;
        QString said;
        bool asked;
    } cases[] = {
        {"[Download]\r\nTimeLimit=2\r\n", "/drip",
         QStringLiteral("The download from %1 stopped after 2 s, the download time limit (TimeLimit in %2); %3 was kept.")
             .arg(server.url("/drip"), place, earlier),
         true},
        {"[Download]\r\nSizeLimit=1\r\n", "/big",
         QStringLiteral("The download from %1 stopped at 1 MiB, the download size limit (SizeLimit in %2); %3 was kept.")
             .arg(server.url("/big"), place, earlier),
         true},
        {"[Download]\r\nTimeLimit=30 min\r\n", "/book.xlsx",
         QStringLiteral("TimeLimit \"30 min\" in %1 is not a whole number from 1 to 2147483647 (seconds)").arg(place), false},
        {"[Download]\r\nSizeLimit=0\r\n", "/book.xlsx",
         QStringLiteral("SizeLimit \"0\" in %1 is not a whole number from 1 to 2147483647 (MiB)").arg(place), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        writeConfig(QString::fromLatin1(c.config));
        const int asked = int(server.Requests().size());
        const RunResult r = run(args(sessionOf(c.path)));
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        EXPECT_EQ(server.Requests().size(), asked + (c.asked ? 1 : 0));
        expectUntouched();
    }
}

// A password in SourceUrl logs on to the server and is written nowhere: the log file and
// stderr name the URL with "***" in its place, for a download that fails and for one that
// is loaded.
TEST_F(CommandLineDownload, APasswordInTheUrlIsInNoLogLineAndNotOnStderr)
{
    ASSERT_TRUE(server.SetRoute(Route("/login", "<html><body>Please log in</body></html>").Header("Content-Type", "text/html")));
    const QString secretUrl = QStringLiteral("http://user:secretpw@127.0.0.1:%1").arg(server.port);
    const QString shownUrl = QStringLiteral("http://user:***@127.0.0.1:%1").arg(server.port);
    for (const char* path : {"/login", "/book.xlsx"}) {
        SCOPED_TRACE(path);
        QFile::remove(log);
        sessionOf(path);
        const QString session = writeSession(QStringLiteral("url.xlf"), earlier, 0, 0,
                                             QStringLiteral("SourceStoreType=Url\r\nSourceUrl=%1%2\r\n").arg(secretUrl, QLatin1String(path)));
        const RunResult r = run(args(session));
        const QString logText = readFile(log);
        EXPECT_EQ(r.exitCode, QLatin1String(path) == QLatin1String("/login") ? 2 : 0) << r.err.toStdString();
        EXPECT_FALSE(logText.contains(QLatin1String("secretpw"))) << logText.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("secretpw"))) << r.err.toStdString();
        EXPECT_TRUE(logText.contains(QStringLiteral("From ") + shownUrl + QLatin1String(path))) << logText.toStdString();
        if (QLatin1String(path) == QLatin1String("/login"))
            EXPECT_TRUE(r.err.contains(QStringLiteral("The download from ") + shownUrl + QStringLiteral("/login is not an Excel workbook")))
                << r.err.toStdString();
        else
            EXPECT_TRUE(logText.contains(shownUrl + QStringLiteral("/book.xlsx"))) << logText.toStdString();
    }
    // The password went to the server each time.
    for (const HttpServer::Request& request : server.Received())
        EXPECT_EQ(request.Header(QStringLiteral("Authorization")), QStringLiteral("Basic ") + QLatin1String(QByteArray("user:secretpw").toBase64()));
}

// Everything between the scheme and the last "@" before the host is hidden, whatever it holds:
// the HTTP client sends a password with quotes or angle brackets, and one with "#", "/", "?"
// or a blank, which it refuses, is still the user's secret. (Those were shown whole, in every
// run's "From" line too.)
TEST_F(CommandLineDownload, APasswordIsHiddenWhateverItHolds)
{
    const QString shown = QStringLiteral("http://bob:***@127.0.0.1:%1/book.xlsx").arg(server.port);
    for (const char* password : {"s3cr\"tPW", "s3cr<tPW", "s3cr>tPW", "s3cr#tPW", "s3cr/tPW", "s3cr?tPW", "s3cr tPW",
                                 "s3cr%40tPW", "s3cr@tPW"}) {
        SCOPED_TRACE(password);
        QFile::remove(log);
        sessionOf("/book.xlsx");
        const QString url = QStringLiteral("http://bob:%1@127.0.0.1:%2/book.xlsx").arg(QLatin1String(password)).arg(server.port);
        const QString session =
            writeSession(QStringLiteral("url.xlf"), earlier, 0, 0, QStringLiteral("SourceStoreType=Url\r\nSourceUrl=%1\r\n").arg(url));
        const RunResult r = run(args(session));
        const QString logText = readFile(log);
        for (const QString& text : {logText, r.err, r.out})
            EXPECT_FALSE(text.contains(QLatin1String("tPW"))) << text.toStdString();
        EXPECT_TRUE(logText.contains(QStringLiteral("From ") + shown)) << logText.toStdString();
    }
}

// The saved workbook is no more open than the file it replaced: that file's mode (a private
// workbook stays private), or, where there was none, the mode of any new file of the user, 0666
// less the umask, as the bad-row file has. (It was 0644 whatever the umask: a 0600 workbook was
// replaced by one every user could read.)
TEST_F(CommandLineDownload, TheSavedWorkbookHasTheModeOfTheFileItReplacedOrOfANewFileUnderTheUmask)
{
    struct ScopedUmask {
        explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
        ~ScopedUmask() { ::umask(previous); }
        mode_t previous;
    };
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
    };
    const struct {
        mode_t umask;
        int earlier;  // the mode of the file at SourceFile before the run, -1: none
        mode_t saved;
    } cases[] = {
        {077, -1, 0600}, {077, 0600, 0600}, {077, 0664, 0664},
        {027, -1, 0640}, {027, 0600, 0600}, {027, 0664, 0664},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask << ", before: " << c.earlier);
        const QString session = sessionOf("/book.xlsx");
        if (c.earlier < 0)
            ASSERT_TRUE(QFile::remove(earlier));
        else
            ASSERT_EQ(::chmod(QFile::encodeName(earlier).constData(), mode_t(c.earlier)), 0);
        RunResult r;
        {
            ScopedUmask mask(c.umask);  // the program's, from the test's
            r = run(args(session));
        }
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(earlierBytes(), book);
        EXPECT_EQ(modeOf(earlier), c.saved) << std::oct << modeOf(earlier);
        EXPECT_EQ(downloadFiles(), QStringList{QStringLiteral("got.xlsx")});
    }
}

// A symbolic link at SourceFile is not replaced by the download (the run cannot ask), and a
// folder there is no file to save into: each is said before anything is asked for, and the link,
// the file it leads to and the table stay as they were.
TEST_F(CommandLineDownload, ALinkOrAFolderAtSourceFileIsRefusedBeforeAnythingIsAskedFor)
{
    const QString target = m_work + QStringLiteral("/kept.xlsx");
    writeFile(target, QStringLiteral("the user's own workbook"));
    const QString session = sessionOf("/book.xlsx");
    const struct {
        const char* trap;
        std::function<void()> plant;
        QString said;
    } cases[] = {
        {"a link", [&] { QFile::remove(earlier); QFile::link(target, earlier); },
         QStringLiteral("Download exception: SourceFile: %1 is a symbolic link to %2; the run writes no file through a "
                        "link: name the file itself or another one.")
             .arg(earlier, target)},
        {"a folder", [&] { QFile::remove(earlier); QDir().mkdir(earlier); },
         QStringLiteral("Download exception: The download from %1 cannot be saved as \"%2\": it is a folder, not a "
                        "file; nothing was downloaded.")
             .arg(server.url("/book.xlsx"), earlier)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        c.plant();
        const int asked = int(server.Requests().size());
        const RunResult r = run(args(session));
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        EXPECT_EQ(server.Requests().size(), asked);
        EXPECT_EQ(readFile(target), QStringLiteral("the user's own workbook"));
        EXPECT_EQ(values(QStringLiteral("select name from %1 order by id").arg(table())), QStringList{"before"});
    }
    EXPECT_EQ(QFileInfo(earlier).isDir(), true);
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// The masking reads SourceUrl as the HTTP client does: one or three slashes after the scheme,
// which the client takes and sends the credentials with, four, which it refuses, a "[" in the
// user name, and an encoded colon in it (the client sends the user name "bob:sQQret", which the
// server splits at its colon). The log, stderr and stdout hold no password; the server got the
// credentials of every download that worked. (Each was shown whole: in the "From" line of every
// run, and three times in a failed run's messages.)
TEST_F(CommandLineDownload, APasswordIsHiddenHoweverTheUrlIsSpelled)
{
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port);
    const struct {
        const char* trap;
        QString url, shown, secret;
        QByteArray sent;  // the credentials the server gets ('' for a download that fails)
    } cases[] = {
        {"one slash", QStringLiteral("http:/bob:sQQret@%1/book.xlsx"), QStringLiteral("http:/bob:***@%1/book.xlsx"), "sQQret", "bob:sQQret"},
        {"three slashes", QStringLiteral("http:///bob:sQQret@%1/book.xlsx"), QStringLiteral("http:///bob:***@%1/book.xlsx"), "sQQret", "bob:sQQret"},
        {"a [ in the user name, capitals", QStringLiteral("HTTP:///ad[min:XyQQ9@%1/book.xlsx"), QStringLiteral("HTTP:///ad[min:***@%1/book.xlsx"), "XyQQ9",
         "ad[min:XyQQ9"},
        {"a [ in the user name", QStringLiteral("http://b[ob:sQQret@%1/book.xlsx"), QStringLiteral("http://b[ob:***@%1/book.xlsx"), "sQQret", "b[ob:sQQret"},
        {"an encoded colon", QStringLiteral("http://bob%3AsQQret@%1/book.xlsx"), QStringLiteral("http://bob%3A***@%1/book.xlsx"), "sQQret", "bob:sQQret:"},
        {"four slashes: refused", QStringLiteral("http:////bob:sQQret@%1/book.xlsx"), QStringLiteral("http:////bob:***@%1/book.xlsx"), "sQQret", ""},
        {"https and one slash: no TLS here", QStringLiteral("https:/bob:sQQret@%1/book.xlsx"), QStringLiteral("https:/bob:***@%1/book.xlsx"), "sQQret", ""},
        {"no slash: the user name is \"http\", as before", QStringLiteral("http:bob:sQQret@%1/book.xlsx"), QStringLiteral("http:***@%1/book.xlsx"), "sQQret",
         "http:bob:sQQret"},
        {"two slashes, as before", QStringLiteral("http://bob:sQQret@%1/book.xlsx"), QStringLiteral("http://bob:***@%1/book.xlsx"), "sQQret", "bob:sQQret"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        QFile::remove(log);
        sessionOf("/book.xlsx");
        const qsizetype before = server.Received().size();
        const QString session = writeSession(QStringLiteral("url.xlf"), earlier, 0, 0,
                                             QStringLiteral("SourceStoreType=Url\r\nSourceUrl=%1\r\n").arg(c.url.arg(host)));
        const RunResult r = run(args(session));
        const QString logText = readFile(log);
        EXPECT_EQ(r.exitCode, c.sent.isEmpty() ? 2 : 0) << r.err.toStdString();
        for (const QString& text : {logText, r.err, r.out})
            EXPECT_FALSE(text.contains(c.secret)) << text.toStdString();
        EXPECT_TRUE(logText.contains(QStringLiteral("From ") + c.shown.arg(host))) << logText.toStdString();
        if (c.sent.isEmpty()) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("The download from ") + c.shown.arg(host))) << r.err.toStdString();
            continue;
        }
        const QList<HttpServer::Request> received = server.Received();
        ASSERT_GT(received.size(), before);
        EXPECT_EQ(received.last().Header(QStringLiteral("Authorization")), QStringLiteral("Basic ") + QLatin1String(c.sent.toBase64()));
    }
}

// A workbook package asked for under an ".xls" name is saved under that name, which the
// reader opens by its content, and no other file is touched: the user's own "<name>.xlsx"
// stays as it was. (The download went to "<name>.xlsx", replacing it.)
TEST_F(CommandLineDownload, AWorkbookPackageNamedXlsIsSavedUnderThatNameAndNoOtherFileIsTouched)
{
    const QString asked = downloads + QStringLiteral("/report.xls");
    const QString users = downloads + QStringLiteral("/report.xlsx");
    writeFile(users, QStringLiteral("precious: the user's own workbook"));
    const QString session = writeSession(QStringLiteral("url.xlf"), asked, 0, 0,
                                         QStringLiteral("SourceStoreType=Url\r\nSourceUrl=%1\r\n").arg(server.url("/book.xlsx")));
    const RunResult r = run(args(session));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(users), QStringLiteral("precious: the user's own workbook"));
    QFile got(asked);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), book);
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden), QStringList({"report.xls", "report.xlsx"}));
    EXPECT_EQ(values(QStringLiteral("select name from %1 order by id").arg(table())), QStringList({"before", "alpha", "beta"}));
}
