#include "engine/excelsource/UFileDownloader.h"

#include "engine/convert/UConvertStatus.h"
#include "engine/convert/UProgressMonitor.h"
#include "foundation/UFileUtil.h"
#include "platform/Exceptions.h"
#include "platform/UniHttp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <optional>

namespace {

struct TransferState {
    TFileDownloader* self;
    QFile* file;
    qint64 received = 0;
    bool writeFailed = false;
    QByteArray head;  // the body's first bytes, to recognise a zip package
    long lastStatus = 0;
};

}  // namespace

struct TFileDownloaderCallbacks {
    static size_t header(char* data, size_t size, size_t count, void* user)
    {
        auto* st = static_cast<TransferState*>(user);
        TFileDownloader* d = st->self;
        const size_t n = size * count;
        const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
        if (line.startsWith("HTTP/")) {
            // A new response (after a redirect or a 100 Continue): forget the last headers.
            d->m_chunked = false;
            d->m_headerLength = -1;
            const QList<QByteArray> parts = line.split(' ');
            st->lastStatus = parts.size() > 1 ? parts[1].toLong() : 0;
        } else if (line.isEmpty()) {
            // End of a header block: the body of a final response follows.
            if (!(st->lastStatus >= 300 && st->lastStatus < 400) && st->lastStatus != 100)
                d->workBegin();
        } else {
            const int colon = line.indexOf(':');
            if (colon > 0) {
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-length")
                    d->m_headerLength = value.toLongLong();
                else if (name == "transfer-encoding" && value.toLower().contains("chunked"))
                    d->m_chunked = true;
            }
        }
        return n;
    }

    static size_t write(char* data, size_t size, size_t count, void* user)
    {
        auto* st = static_cast<TransferState*>(user);
        const size_t n = size * count;
        if (!st->self->m_begun)
            st->self->workBegin();
        if (st->head.size() < 4)
            st->head.append(data, qsizetype(std::min<size_t>(n, 4)));
        if (st->file->write(data, qint64(n)) != qint64(n)) {
            st->writeFailed = true;
            return 0;  // ends the transfer with a write error
        }
        st->received += qint64(n);
        st->self->work(st->received);
        return st->self->Stopped ? 0 : n;
    }

    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* st = static_cast<TransferState*>(user);
        if (st->self->ProcessMessages)
            st->self->ProcessMessages();
        return st->self->Stopped ? 1 : 0;  // non-zero aborts the transfer
    }
};

void TFileDownloader::workBegin()
{
    if (m_begun)
        return;
    m_begun = true;
    m_contentLength = (!m_chunked && m_headerLength > 0) ? m_headerLength : -1;
    if (Monitor) {
        Monitor->BeginWork(m_contentLength > 0 ? m_contentLength : 100);
        Monitor->StartTick = CurrentTickMs();
    }
}

void TFileDownloader::work(qint64 bytes)
{
    if (Monitor) {
        if (m_contentLength > 0) {
            Monitor->Work(bytes);
        } else {
            // Unknown length: creep towards the end and cycle near it (5, 10, ... 90, 95, 85, ...).
            if (m_fallbackPosition > 90)
                m_fallbackPosition = 80;
            m_fallbackPosition += 5;
            Monitor->Work(m_fallbackPosition);
        }
    }
    if (ProcessMessages)
        ProcessMessages();
}

QString TFileDownloader::Download(const QString& url, const QString& fileName)
{
    Stopped = false;
    m_begun = false;
    m_chunked = false;
    m_headerLength = -1;
    m_contentLength = -1;
    m_fallbackPosition = 0;
    if (Monitor)
        Monitor->Reset();

    auto fail = [this](const QString& message) {
        if (Monitor) {
            Monitor->Work(0);
            Monitor->SetMessage(QStringLiteral("Download Failed."));
        }
        throw Exception(message);
    };

    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("Cannot create \"") + folder + QStringLiteral("\""));
    // The body goes to a temporary file beside the target; it replaces the target at the end.
    QTemporaryFile file(folder + QStringLiteral("/.download-XXXXXX"));
    if (!file.open())
        fail(QStringLiteral("Cannot create file \"") + fileName + QStringLiteral("\": ") + file.errorString());

    // libcurl is loaded by the first transfer; a library that cannot be loaded fails the
    // download like any other reason.
    std::optional<TUniHttpTransfer> transfer;
    try {
        transfer.emplace();
    } catch (const Exception& e) {
        fail(e.message());
    }
    TransferState st{this, &file};
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    const QByteArray urlBytes = url.trimmed().toUtf8();
    transfer->SetOption(CURLOPT_URL, urlBytes.constData());
    transfer->SetOption(CURLOPT_FOLLOWLOCATION, 1L);
    transfer->SetOption(CURLOPT_MAXREDIRS, 20L);
    transfer->SetOption(CURLOPT_FAILONERROR, 1L);
    transfer->SetOption(CURLOPT_SSL_VERIFYPEER, 1L);
    transfer->SetOption(CURLOPT_SSL_VERIFYHOST, 2L);
    transfer->SetOption(CURLOPT_PROTOCOLS_STR, "http,https");
    transfer->SetOption(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    transfer->SetOption(CURLOPT_NOSIGNAL, 1L);
    transfer->SetOption(CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer slower than 1 byte/s for a minute is given up.
    transfer->SetOption(CURLOPT_LOW_SPEED_LIMIT, 1L);
    transfer->SetOption(CURLOPT_LOW_SPEED_TIME, 60L);
    transfer->SetOption(CURLOPT_ERRORBUFFER, errorBuffer);
    transfer->SetOption(CURLOPT_HEADERFUNCTION, &TFileDownloaderCallbacks::header);
    transfer->SetOption(CURLOPT_HEADERDATA, &st);
    transfer->SetOption(CURLOPT_WRITEFUNCTION, &TFileDownloaderCallbacks::write);
    transfer->SetOption(CURLOPT_WRITEDATA, &st);
    transfer->SetOption(CURLOPT_XFERINFOFUNCTION, &TFileDownloaderCallbacks::progress);
    transfer->SetOption(CURLOPT_XFERINFODATA, &st);
    transfer->SetOption(CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = transfer->Perform();
    const QString resultText = transfer->ErrorText(rc);
    transfer.reset();

    if (Stopped) {
        if (Monitor) {
            Monitor->Work(0);
            Monitor->SetMessage(QStringLiteral("Download Stopped."));
        }
        throw Exception(QStringLiteral("Download Stopped."));
    }
    if (rc != CURLE_OK) {
        QString message = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : resultText;
        if (st.writeFailed)
            message = QStringLiteral("Cannot write \"") + fileName + QStringLiteral("\": ") + file.errorString();
        fail(message);
    }
    // A workbook package saved under an ".xls" name would be taken for the binary format.
    QString target = fileName;
    if (st.head.startsWith("PK\x03\x04") && fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        target = fileName + QLatin1Char(fileName.endsWith(QLatin1String(".XLS")) ? 'X' : 'x');
    if (!file.flush())
        fail(QStringLiteral("Cannot write \"") + fileName + QStringLiteral("\": ") + file.errorString());
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        fail(QStringLiteral("Cannot write \"") + target + QStringLiteral("\""));
    file.setAutoRemove(false);
    if (Monitor) {
        Monitor->EndWork(m_contentLength > 0 ? m_contentLength : 100);
        Monitor->SetMessage(QStringLiteral("Download Complete."));
    }
    return target;
}

QString DownloadFileName(const QString& folder, const QString& url)
{
    QString segment = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    const int query = segment.indexOf(QLatin1Char('?'));
    if (query >= 0)
        segment = segment.left(query);
    if (segment.isEmpty())
        segment = QStringLiteral("a");
    const bool xlsx = segment.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    QString base = ExtractFileNameNoExt(segment);
    if (base.isEmpty())
        base = QStringLiteral("a");
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + base + (xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls"));
}
