#pragma once
// The program's one HTTP client, over libcurl (platform/UniHttp: loaded by the first request,
// never linked). It serves the download of a workbook by URL, the update check and the error
// report:
//
//   THttpClient client;                       // settings per request, below
//   client.ConnectTimeoutMs = 10000;
//   client.TimeoutMs = 30000;
//   QByteArray body;
//   const THttpResult r = client.Get(url, body);
//   if (!r.Ok) ... r.Error                      // names what failed, never raises
//
// Every request: http and https only (also after a redirect), redirects followed up to 20, TLS
// certificates and host names verified (OpenSSL), the user agent "Morvane/<version>", no
// signals (safe on any thread; one client per thread), a connection of its own that is closed
// when the request ends, so an aborted transfer really ends on the server's side too.
// Time-outs: ConnectTimeoutMs for the connection, TimeoutMs for the whole request (0: none),
// and a transfer slower than LowSpeedLimit bytes/s for LowSpeedTimeS seconds is given up.
// A request that ran to its end is Ok whatever its status, unless FailOnHttpError is set
// (a status of 400 or more then fails it, naming the status).
//
// Callbacks run on the calling thread: OnResponse once with the final response's head (after
// redirects, before its body), the sink with each block of the body, Progress after each block
// and while waiting (about once a second at least); a sink or Progress returning false ends the
// transfer at once (Aborted).
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// One part of a multipart/form-data body.
struct THttpFormPart {
    QString Name;
    QByteArray Value;       // a text part: its bytes, sent as they are
    QString FilePath;       // a file part: the file, sent under its own name (read when sent)
    QByteArray ContentType; // the part's Content-Type header as given; none when empty
    bool Is8Bit = false;    // adds "Content-Transfer-Encoding: 8bit"

    // A text part: UTF-8 with "text/plain; charset=UTF-8" and "8bit".
    static THttpFormPart Text(const QString& name, const QString& value);
    static THttpFormPart File(const QString& name, const QString& path, const QByteArray& contentType);
};

struct THttpResponseHead {
    long Status = 0;
    qint64 ContentLength = -1;  // -1: not said, or a chunked reply
    bool Chunked = false;
    QByteArray ContentType;     // as the reply said it ("text/html; charset=utf-8"); empty when not
};

struct THttpResult {
    bool Ok = false;        // the request ran to its end (see FailOnHttpError)
    long Status = 0;        // the final response's status; 0 when none came
    bool Aborted = false;   // ended by the sink or by Progress
    bool TimedOut = false;  // a time-out ended it
    QString Error;          // why it failed (libcurl's text, naming host and port); empty when Ok
};

class THttpClient {
public:
    using Sink = std::function<bool(const char* data, qint64 size)>;

    int ConnectTimeoutMs = 30000;
    int TimeoutMs = 0;
    long LowSpeedLimit = 0;  // bytes per second; 0: no limit
    int LowSpeedTimeS = 0;
    bool FailOnHttpError = false;
    // A body read into memory that grows past this fails the request ("... is larger than").
    qint64 MaxBodyBytes = 64 * 1024 * 1024;

    std::function<void(const THttpResponseHead& head)> OnResponse;
    std::function<bool()> Progress;

    THttpResult Get(const QString& url, const Sink& sink);
    THttpResult Get(const QString& url, QByteArray& body);
    // A multipart/form-data POST of the parts in their order; the reply's body into body.
    THttpResult PostForm(const QString& url, const QList<THttpFormPart>& parts, QByteArray& body);

    // "Morvane/" + the compiled-in version.
    static QString UserAgent();
    // The text percent-encoded as a value of a URL's query (UTF-8; "a b&c" -> "a%20b%26c"):
    // every byte but letters, digits and "-._~".
    static QString Escape(const QString& text);
};

// A GET of the URL: the body as UTF-8 text when the status is 200, else the empty text.
// Raises Exception with the client's reason when the request fails.
QString HttpGetText(THttpClient& client, const QString& url);
// The text after the URL's last "/" (the whole text without one; "" for a URL ending in "/").
QString GetUrlFileName(const QString& url);
