// The HTTP client against the loopback test server: replies of every shape, time-outs, a
// refused port, an abort the server sees, the multipart form as the server parses it.
#include "platform/Exceptions.h"
#include "platform/HttpClient.h"
#include "support/HttpTestServer.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Route = HttpServer::Route;

}  // namespace

// One server serves all rows, so its request count runs on from row to row, while each row gets a
// client of its own.
TEST(HttpClient, GetTakesEveryShapeOfReplyAndSaysWhatCame)
{
    HttpServer server;
    ASSERT_GT(server.port, 0);
    const QByteArray big(70000, 'z');
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/ok"), "2.1")));
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/error"), "broken", 500)));
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/pieces"), big).InChunks(7)));
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/hop")).RedirectTo(QStringLiteral("/ok"))));
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/loop")).RedirectTo(QStringLiteral("/loop"))));
    // The content type stands last and has a default, so the rows whose reply carries none can
    // leave it out.
    struct Case {
        const char* trap;
        const char* path;
        bool ok;
        long status;
        QByteArray body;
        qint64 length;  // the head's content length
        bool chunked;
        int requests;   // what the server saw
        const char* type = "";  // the head's content type
    };
    // A redirect counts as a request of its own: "/hop" makes 2, the redirect and its target.
    // "/loop" makes 21, the first request and the 20 hops allowed after it, and the result keeps
    // the status 302 of the last reply.
    const Case cases[] = {
        {"a plain reply with its length", "/ok", true, 200, "2.1", 3, false, 1},
        {"an error status is a reply, not a failure", "/error", true, 500, "broken", 6, false, 1},
        {"a chunked reply arrives whole, its length unknown", "/pieces", true, 200, big, -1, true, 1, "application/octet-stream"},
        {"a redirect is followed", "/hop", true, 200, "2.1", 3, false, 2},
        {"a redirect loop ends after 20 hops", "/loop", false, 302, "", 0, false, 21},
    };
    // The total the server should have seen so far. Over the five rows it goes 1, 2, 3, 5, 26.
    int seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        THttpClient client;
        QList<THttpResponseHead> heads;
        // Collects each head the client reports. Exactly one is expected per successful request,
        // so for "/hop" only the final reply's head may be passed on, not the redirect's.
        client.OnResponse = [&](const THttpResponseHead& h) { heads << h; };
        QByteArray body;
        const THttpResult r = client.Get(server.url(c.path), body);
        EXPECT_EQ(r.Ok, c.ok) << r.Error.toStdString();
        EXPECT_EQ(r.Status, c.status);
        if (c.ok) {
            EXPECT_EQ(body, c.body);
            ASSERT_EQ(heads.size(), 1);
            EXPECT_EQ(heads[0].Status, c.status);
            EXPECT_EQ(heads[0].ContentLength, c.length);
            EXPECT_EQ(heads[0].Chunked, c.chunked);
            EXPECT_EQ(heads[0].ContentType, QByteArray(c.type));
        } else {
            EXPECT_TRUE(r.Error.contains(QLatin1String("redirect"), Qt::CaseInsensitive)) << r.Error.toStdString();
        }
        seen += c.requests;
        // Checked in every row, since a wrong count would shift the expected total for all rows
        // after it.
        ASSERT_TRUE(server.WaitForRequests(seen));
    }
    // Every request names the program.
    for (const HttpServer::Request& r : server.Received())
        EXPECT_EQ(r.Header(QStringLiteral("User-Agent")), THttpClient::UserAgent());
    // Only the part up to the slash is compared, so the test does not depend on what follows it.
    EXPECT_TRUE(THttpClient::UserAgent().startsWith(QLatin1String("Morvane/")));
}

TEST(HttpClient, ATimeOutARefusedPortAndAnOversizedBodyFailInTimeNamingWhy)
{
    HttpServer server;
    ASSERT_GT(server.port, 0);
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/stall"), "late").Delay(5)));
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/big"), QByteArray(5000, 'b'))));
    RefusingPort refusing;
    ASSERT_GT(refusing.port, 0);

    THttpClient client;
    client.ConnectTimeoutMs = 2000;
    // Shorter than the delay of "/stall", so the client has to give up first. The bound of 3000 ms
    // below leaves room for a slow machine and still shows that the wait was cut short.
    client.TimeoutMs = 400;
    QElapsedTimer t;
    t.start();
    QByteArray body;
    THttpResult r = client.Get(server.url("/stall"), body);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.TimedOut);
    EXPECT_TRUE(r.Error.contains(QLatin1String("timed out"), Qt::CaseInsensitive)) << r.Error.toStdString();
    EXPECT_LT(t.elapsed(), 3000);

    // The same client is used again, so this also shows that the time-out of the request before
    // does not stick to the next result. Nobody answered, hence status 0, and the error names the
    // port.
    r = client.Get(refusing.url("/v"), body);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.TimedOut);
    EXPECT_TRUE(r.Error.contains(QString::number(refusing.port))) << r.Error.toStdString();
    EXPECT_EQ(r.Status, 0);

    // Set only now, for the last request: its body of 5000 bytes is over the limit of 1000, and
    // the message gives the limit, not the size of the body.
    client.MaxBodyBytes = 1000;
    r = client.Get(server.url("/big"), body);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, QStringLiteral("The reply is larger than 1000 bytes"));
}

TEST(HttpClient, AnAbortEndsTheTransferAndTheServerSeesTheConnectionClose)
{
    HttpServer server;
    ASSERT_GT(server.port, 0);
    THttpClient client;
    int blocks = 0;
    // The receiver's return value says whether to go on. It returns true for blocks 1 and 2 and
    // false for block 3; a count of exactly 3 shows that no further block is handed over after the
    // false.
    const THttpResult r = client.Get(server.url("/slow"), [&](const char*, qint64) { return ++blocks < 3; });
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Aborted);
    EXPECT_EQ(blocks, 3);
    // The server notices the close in its own time, so the test waits for it before it reads the
    // list of closed requests.
    EXPECT_TRUE(server.WaitForClosed(1, 5000));
    EXPECT_EQ(server.Closed(), QStringList{QStringLiteral("GET /slow")});

    // Progress ends a request that is still waiting for its reply as well.
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/held")).Held()));
    QElapsedTimer t;
    t.start();
    // A held reply brings no body, so a block receiver would never be asked. Progress has to be
    // called during the wait itself; it returns false once 200 ms have passed, which ends the
    // request as aborted, not as timed out.
    client.Progress = [&] { return t.elapsed() < 200; };
    QByteArray body;
    const THttpResult held = client.Get(server.url("/held"), body);
    EXPECT_TRUE(held.Aborted);
    EXPECT_LT(t.elapsed(), 3000);
    // Lets the held request go before the server is destroyed at the end of the test.
    server.Release(QStringLiteral("/held"));
}

TEST(HttpClient, AFormGoesAsMultipartPartsInOrderWithTheirBytesAndTypes)
{
    HttpServer server;
    ASSERT_GT(server.port, 0);
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/report"), "<p>Danke</p>")));
    QTemporaryDir dir;
    QByteArray picture("\xFF\xD8 picture \x00\x01\r\n--not a boundary\xFF\xD9", 36);
    const QString file = testenv::writeFile(dir, QStringLiteral("shot.jpg"), picture);

    THttpClient client;
    QByteArray reply;
    // Three kinds of part in one form: text with a non-ASCII letter and a line break, a file given
    // by its path, and a text from a null string.
    const THttpResult r = client.PostForm(server.url("/report"),
                                          {THttpFormPart::Text(QStringLiteral("msg"), QStringLiteral("Überlauf\r\nZeile 2")),
                                           THttpFormPart::File(QStringLiteral("screenshot"), file, "mime/jpeg"),
                                           THttpFormPart::Text(QStringLiteral("empty"), QString())},
                                          reply);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(reply, QByteArray("<p>Danke</p>"));
    ASSERT_TRUE(server.WaitForRequests(1));
    // value(0) gives a default request if the list is empty, where an index would be out of range.
    const HttpServer::Request sent = server.Received().value(0);
    EXPECT_EQ(sent.Method, QStringLiteral("POST"));
    EXPECT_TRUE(sent.Header(QStringLiteral("Content-Type")).startsWith(QLatin1String("multipart/form-data")));
    // With "Expect: 100-continue" a client may hold the body back until the server answers the
    // head. Without the header the form is sent straight away.
    EXPECT_TRUE(sent.Header(QStringLiteral("Expect")).isEmpty());
    EXPECT_EQ(sent.PartNames(), (QStringList{QStringLiteral("msg"), QStringLiteral("screenshot"), QStringLiteral("empty")}));

    const HttpServer::Part& text = sent.Parts[0];
    EXPECT_EQ(text.Data, QStringLiteral("Überlauf\r\nZeile 2").toUtf8());
    EXPECT_EQ(text.Header(QStringLiteral("Content-Type")), QStringLiteral("text/plain; charset=UTF-8"));
    EXPECT_EQ(text.Header(QStringLiteral("Content-Transfer-Encoding")), QStringLiteral("8bit"));
    // A file name is what marks a part as an upload, so a plain text field must not carry one.
    EXPECT_TRUE(text.FileName.isEmpty());

    const HttpServer::Part& shot = sent.Parts[1];
    // Compared as raw bytes: the zero byte, the line break and the dashes inside the data must not
    // end the part early.
    EXPECT_EQ(shot.Data, picture);
    EXPECT_EQ(shot.FileName, QStringLiteral("shot.jpg"));
    // The type goes out just as the caller gave it; it is not worked out from the ending ".jpg".
    EXPECT_EQ(shot.Header(QStringLiteral("Content-Type")), QStringLiteral("mime/jpeg"));
    // An empty text is still sent as a part, so the receiver can tell an empty field from one that
    // is absent.
    EXPECT_TRUE(sent.Parts[2].Data.isEmpty());

    // A file that is gone by the time of sending fails the post, naming the reason.
    QByteArray again;
    const THttpResult missing = client.PostForm(
        server.url("/report"), {THttpFormPart::File(QStringLiteral("screenshot"), dir.filePath(QStringLiteral("gone.jpg")), "mime/jpeg")},
        again);
    EXPECT_FALSE(missing.Ok);
    EXPECT_FALSE(missing.Error.isEmpty());
}

TEST(HttpClient, WebProceduresTable)
{
    // The name is what follows the last slash, or the whole text if there is none. Nothing else is
    // cut off, so "get.php?id=3" keeps its query.
    struct Case {
        const char* trap;
        const char* url;
        const char* fileName;
    } names[] = {
        {"the last segment", "http://h/x/report.xlsx", "report.xlsx"},
        {"a URL ending in a slash has none", "http://h/x/", ""},
        {"no slash at all", "report.xlsx", "report.xlsx"},
        {"a query stays", "http://h/get.php?id=3", "get.php?id=3"},
    };
    for (const Case& c : names)
        EXPECT_EQ(GetUrlFileName(QString::fromUtf8(c.url)), QString::fromUtf8(c.fileName)) << c.trap;

    // Text is escaped byte by byte in UTF-8, so "Ü" becomes two escapes, %C3 and %9C. A blank
    // becomes %20, not a plus sign, and digits and dots stay as they are.
    const std::pair<const char*, const char*> escapes[] = {
        {"0.1.0.0", "0.1.0.0"}, {"a b&c=d", "a%20b%26c%3Dd"}, {"Ü", "%C3%9C"}, {"", ""}};
    for (const auto& [text, escaped] : escapes)
        EXPECT_EQ(THttpClient::Escape(QString::fromUtf8(text)), QString::fromUtf8(escaped)) << text;

    HttpServer server;
    ASSERT_GT(server.port, 0);
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/v"), "2.2\n")));
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/v500"), "2.2", 500)));
    THttpClient client;
    // The line break at the end is kept, so a caller that compares the text has to trim it first.
    EXPECT_EQ(HttpGetText(client, server.url("/v")), QStringLiteral("2.2\n"));
    EXPECT_EQ(HttpGetText(client, server.url("/v500")), QString());  // only a 200 gives its body
    RefusingPort refusing;
    // The lambda drops the returned text, so the message can only come from an exception. A
    // connection that fails throws, unlike the status 500 above, which gives an empty string.
    EXPECT_FALSE(testenv::messageOf([&] { HttpGetText(client, refusing.url("/v")); }).isEmpty());
}
