#include "engine/excelsource/UFileDownloader.h"

#include "engine/convert/UConvertStatus.h"
#include "engine/convert/UProgressMonitor.h"
#include "foundation/UFileUtil.h"
#include "platform/Exceptions.h"
#include "platform/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

void TFileDownloader::workBegin()
{
    if (m_begun)
        return;
    m_begun = true;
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

    // The body into the file; its first bytes tell a workbook package from the binary format.
    QByteArray head;
    bool writeFailed = false;
    qint64 received = 0;
    THttpClient client;
    client.ConnectTimeoutMs = 30000;
    client.LowSpeedLimit = 1;  // a transfer slower than 1 byte/s for a minute is given up
    client.LowSpeedTimeS = 60;
    client.FailOnHttpError = true;
    client.OnResponse = [this](const THttpResponseHead& response) {
        m_contentLength = (!response.Chunked && response.ContentLength > 0) ? response.ContentLength : -1;
        workBegin();
    };
    client.Progress = [this] {
        if (ProcessMessages)
            ProcessMessages();
        return !Stopped;
    };
    const THttpResult result = client.Get(url, [&](const char* data, qint64 size) {
        if (head.size() < 4)
            head.append(data, std::min<qint64>(size, 4));
        if (file.write(data, size) != size) {
            writeFailed = true;
            return false;
        }
        received += size;
        work(received);
        return !Stopped;
    });

    if (Stopped) {
        if (Monitor) {
            Monitor->Work(0);
            Monitor->SetMessage(QStringLiteral("Download Stopped."));
        }
        throw Exception(QStringLiteral("Download Stopped."));
    }
    if (writeFailed)
        fail(QStringLiteral("Cannot write \"") + fileName + QStringLiteral("\": ") + file.errorString());
    if (!result.Ok)
        fail(result.Error);
    // A workbook package saved under an ".xls" name would be taken for the binary format.
    QString target = fileName;
    if (head.startsWith("PK\x03\x04") && fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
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
