/*
 * Runs HTTP requests on libcurl and turns their outcome into a THttpResult. Get and PostForm go
 * through perform, which sets up one transfer, blocks until it ends and shares a Transfer object
 * with libcurl's callbacks. The header callback builds the response head, the write callback hands
 * body blocks to the sink, and the progress callback lets the caller stop. Transfer::begin ties
 * the first two together, since OnResponse has to run before the first block. The overloads that
 * fill a QByteArray use a sink with a size bound and reword the result when that bound ended the
 * transfer.
 */
#include "platform/HttpClient.h"

#include "platform/Exceptions.h"
#include "platform/UniHttp.h"
#include "platform/Version.h"

#include <QFile>
#include <QUrl>

#include <optional>

namespace {

// What one request's callbacks share.
struct Transfer {
    const THttpClient& client;
    const THttpClient::Sink& sink;
    long status = 0;                // of the response whose headers are being read
    THttpResponseHead head;         // of the same response
    bool begun = false;             // OnResponse ran
    bool aborted = false;

    // Called at the end of a final head, before each body block and after a successful transfer;
    // begun lets only the first of these calls reach OnResponse.
    void begin()
    {
        if (begun)
            return;
        begun = true;
        if (client.OnResponse)
            client.OnResponse(head);
    }

    // libcurl calls this once per header line, with bytes that have no terminating null, so the
    // line is copied by its length. Returning anything but n would fail the transfer.
    static size_t header(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
        if (line.startsWith("HTTP/")) {
            // A new response (after a redirect or a 100 Continue): its own head.
            const QList<QByteArray> parts = line.split(' ');
            // "HTTP/1.1 200 OK" splits into three parts and gives 200; a line without a second
            // part gives 0, which does not count as final below.
            t->status = parts.size() > 1 ? parts[1].toLong() : 0;
            // The whole head is replaced, so a type or length from a redirect cannot carry over
            // into the final response.
            t->head = THttpResponseHead{t->status, -1, false, {}};
        } else if (line.isEmpty()) {
            // The end of a head: the body of a final response follows.
            const bool redirect = t->status >= 300 && t->status < 400;
            // Heads with a 1xx or 3xx status are passed over because another response may follow.
            // A 3xx that turns out to be the last one is announced by write or, without a body,
            // after Perform.
            if (!redirect && t->status >= 200)
                t->begin();
        } else {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0) {
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-length")
                    t->head.ContentLength = value.toLongLong();
                else if (name == "transfer-encoding" && value.toLower().contains("chunked"))
                    t->head.Chunked = true;
                else if (name == "content-type")
                    t->head.ContentType = value;
                // Chunked wins in either header order: "Transfer-Encoding: chunked" followed by
                // "Content-Length: 10" sets 10 and then resets it to -1 here.
                if (t->head.Chunked)
                    t->head.ContentLength = -1;
            }
        }
        return n;
    }

    static size_t write(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        t->begin();
        if (!t->sink(data, qint64(n))) {
            // A short count makes libcurl report a write error, not a callback abort, so this flag
            // is what tells perform that the sink stopped the transfer.
            t->aborted = true;
            return 0;  // ends the transfer
        }
        return n;
    }

    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* t = static_cast<Transfer*>(user);
        if (t->client.Progress && !t->client.Progress()) {
            t->aborted = true;
            return 1;  // non-zero ends the transfer
        }
        return 0;
    }
};

// The settings every request shares; the form, when given, makes it a POST.
THttpResult perform(const THttpClient& client, const QString& url, const THttpClient::Sink& sink,
                    const QList<THttpFormPart>* parts)
{
    THttpResult result;
    try {
        TUniHttpTransfer transfer;
        Transfer st{client, sink};
        char errorBuffer[CURL_ERROR_SIZE] = {0};
        const QByteArray urlBytes = url.trimmed().toUtf8();
        const QByteArray agent = THttpClient::UserAgent().toUtf8();
        transfer.SetOption(CURLOPT_URL, urlBytes.constData());
        transfer.SetOption(CURLOPT_USERAGENT, agent.constData());
        transfer.SetOption(CURLOPT_FOLLOWLOCATION, 1L);
        transfer.SetOption(CURLOPT_MAXREDIRS, 20L);
        transfer.SetOption(CURLOPT_PROTOCOLS_STR, "http,https");
        transfer.SetOption(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        transfer.SetOption(CURLOPT_SSL_VERIFYPEER, 1L);
        transfer.SetOption(CURLOPT_SSL_VERIFYHOST, 2L);
        transfer.SetOption(CURLOPT_NOSIGNAL, 1L);
        transfer.SetOption(CURLOPT_FORBID_REUSE, 1L);
        transfer.SetOption(CURLOPT_CONNECTTIMEOUT_MS, long(client.ConnectTimeoutMs));
        transfer.SetOption(CURLOPT_TIMEOUT_MS, long(client.TimeoutMs));
        if (client.LowSpeedLimit > 0) {
            transfer.SetOption(CURLOPT_LOW_SPEED_LIMIT, client.LowSpeedLimit);
            transfer.SetOption(CURLOPT_LOW_SPEED_TIME, long(client.LowSpeedTimeS));
        }
        transfer.SetOption(CURLOPT_FAILONERROR, client.FailOnHttpError ? 1L : 0L);
        transfer.SetOption(CURLOPT_ERRORBUFFER, errorBuffer);
        transfer.SetOption(CURLOPT_HEADERFUNCTION, &Transfer::header);
        transfer.SetOption(CURLOPT_HEADERDATA, static_cast<void*>(&st));
        transfer.SetOption(CURLOPT_WRITEFUNCTION, &Transfer::write);
        transfer.SetOption(CURLOPT_WRITEDATA, static_cast<void*>(&st));
        transfer.SetOption(CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
        transfer.SetOption(CURLOPT_XFERINFODATA, static_cast<void*>(&st));
        transfer.SetOption(CURLOPT_NOPROGRESS, 0L);

        // Declared outside the if so that the form and the header list outlive Perform, which
        // reads them; being declared after transfer, they are destroyed before it.
        std::optional<TUniHttpForm> form;
        TUniHttpHeaders headers;
        if (parts) {
            form.emplace(transfer);
            for (const THttpFormPart& p : *parts) {
                const QByteArray name = p.Name.toUtf8();
                const QByteArray type = p.ContentType;
                const char* typeOrNull = type.isEmpty() ? nullptr : type.constData();
                if (p.FilePath.isEmpty())
                    form->AddData(name.constData(), p.Value, typeOrNull, p.Is8Bit ? "8bit" : nullptr);
                else
                    form->AddFile(name.constData(), QFile::encodeName(p.FilePath), typeOrNull);
            }
            transfer.SetOption(CURLOPT_MIMEPOST, form->Handle());
            // No "Expect: 100-continue": a server that does not answer it would cost a second.
            headers.Append("Expect:");
            transfer.SetOption(CURLOPT_HTTPHEADER, headers.Handle());
        }

        const CURLcode rc = transfer.Perform();
        long status = 0;
        transfer.GetInfo(CURLINFO_RESPONSE_CODE, &status);
        result.Status = status;
        result.Aborted = st.aborted || rc == CURLE_ABORTED_BY_CALLBACK;
        result.TimedOut = rc == CURLE_OPERATION_TIMEDOUT;
        if (rc == CURLE_OK) {
            st.begin();  // a reply without a body still had its head
            result.Ok = true;
        } else {
            // The buffer starts zeroed, so a first byte of 0 means libcurl wrote no detail, and
            // the general text for the code is used.
            result.Error = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : transfer.ErrorText(rc);
        }
    } catch (const Exception& e) {
        // An Exception from the transfer, its options or the form becomes an ordinary failed
        // result, so callers handle it like a network error.
        result.Ok = false;
        result.Error = e.message();
    }
    return result;
}

}  // namespace

THttpFormPart THttpFormPart::Text(const QString& name, const QString& value)
{
    THttpFormPart p;
    p.Name = name;
    p.Value = value.toUtf8();
    p.ContentType = QByteArrayLiteral("text/plain; charset=UTF-8");
    p.Is8Bit = true;
    return p;
}

THttpFormPart THttpFormPart::File(const QString& name, const QString& path, const QByteArray& contentType)
{
    THttpFormPart p;
    p.Name = name;
    p.FilePath = path;
    p.ContentType = contentType;
    return p;
}

THttpResult THttpClient::Get(const QString& url, const Sink& sink)
{
    return perform(*this, url, sink, nullptr);
}

namespace {

// A sink into memory that refuses to grow past the client's bound.
THttpClient::Sink memorySink(QByteArray& body, qint64 maxBytes, bool& tooLarge)
{
    body.clear();
    tooLarge = false;
    // The lambda keeps references to body and tooLarge, so both must outlive the request. With a
    // bound of 10 and 8 bytes held, a block of 3 is refused whole and body keeps its 8; a negative
    // bound means no limit.
    return [&body, maxBytes, &tooLarge](const char* data, qint64 size) {
        if (maxBytes >= 0 && body.size() + size > maxBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, size);
        return true;
    };
}

void sayTooLarge(THttpResult& r, qint64 maxBytes)
{
    r.Ok = false;
    // The refusing sink made perform set Aborted; it is cleared because the size bound, not the
    // caller, ended the request.
    r.Aborted = false;
    r.Error = QStringLiteral("The reply is larger than %1 bytes").arg(maxBytes);
}

}  // namespace

THttpResult THttpClient::Get(const QString& url, QByteArray& body)
{
    bool tooLarge = false;
    THttpResult r = perform(*this, url, memorySink(body, MaxBodyBytes, tooLarge), nullptr);
    if (tooLarge)
        sayTooLarge(r, MaxBodyBytes);
    return r;
}

THttpResult THttpClient::PostForm(const QString& url, const QList<THttpFormPart>& parts, QByteArray& body)
{
    bool tooLarge = false;
    THttpResult r = perform(*this, url, memorySink(body, MaxBodyBytes, tooLarge), &parts);
    if (tooLarge)
        sayTooLarge(r, MaxBodyBytes);
    return r;
}

QString THttpClient::UserAgent()
{
    return QStringLiteral("Morvane/" MORVANE_VERSION_TEXT);
}

QString THttpClient::Escape(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString HttpGetText(THttpClient& client, const QString& url)
{
    QByteArray body;
    const THttpResult r = client.Get(url, body);
    if (!r.Ok)
        throw Exception(r.Error);
    return r.Status == 200 ? QString::fromUtf8(body) : QString();
}

QString GetUrlFileName(const QString& url)
{
    // Without a "/" lastIndexOf gives -1, so mid starts at 0. A query stays in the result:
    // "x/a.csv?v=1" gives "a.csv?v=1".
    return url.mid(url.lastIndexOf(u'/') + 1);
}
