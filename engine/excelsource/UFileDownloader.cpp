#include "engine/excelsource/UFileDownloader.h"

#include "engine/convert/UConvertStatus.h"
#include "engine/convert/UProgressMonitor.h"
#include "engine/options/UDataConvertModel.h"
#include "foundation/UConfigFile.h"
#include "foundation/UFileUtil.h"
#include "foundation/UMyIniFile.h"
#include "foundation/UReadableText.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/HttpClient.h"
#include "platform/StopSignals.h"
#include "platform/SystemError.h"
#include "spreadsheet/model/UXLSUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>

void TFileDownloader::workBegin()
{
    if (m_begun)
        return;
    m_begun = true;
    if (Monitor) {
        // Of unknown length (chunked, or no length said): the monitor is told no total.
        Monitor->BeginWork(m_contentLength > 0 ? m_contentLength : -1);
        Monitor->StartTick = CurrentTickMs();
    }
}

void TFileDownloader::work(qint64 bytes)
{
    if (Monitor)
        Monitor->Work(bytes);
    if (ProcessMessages)
        ProcessMessages();
}

namespace {

// Bytes of a body that is no workbook read (not written) after its first ones, to say its
// size; a body that keeps coming for longer than a second is left at that.
constexpr qint64 kRefusedBodyBytes = 64 * 1024;
constexpr qint64 kRefusedBodyMs = 1000;

// Why no file can be saved at the name, empty when one can: nothing there, a file, or a
// symbolic link (replaced by the file, never followed).
QString notAFileAt(const QString& fileName)
{
    const NameAt at = nameAt(fileName);
    switch (at.kind) {
    case NameAt::Kind::Other:
        return QFileInfo(fileName).isDir() ? QStringLiteral("it is a folder, not a file") : QStringLiteral("it is not a regular file");
    case NameAt::Kind::Error:
        return at.reason;
    case NameAt::Kind::Nothing:
    case NameAt::Kind::File:
    case NameAt::Kind::SymLink:
        break;
    }
    return QString();
}

// A new file ".download-<6 letters or digits>" in the folder, its name in name, open for writing
// (unbuffered) in file, created as createNewFile creates one; false with the system's reason.
bool createTemporaryBeside(QFile& file, QString& name, const QString& folder, QString* reason)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + QStringLiteral("/.download-");
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        switch (createNewFile(file, name, reason, true)) {
        case NewFileResult::Created:
            return true;
        case NewFileResult::Exists:
            continue;
        case NewFileResult::Failed:
            return false;
        }
    }
    return false;
}

// How a download ended before its body was taken.
enum class TEnd { None, Stopped, Signal, TimeLimit, SizeLimit, AnnouncedTooLarge, NotWorkbook, WriteFailed };

QString bytesText(qint64 n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

// "text/html" of "text/html; charset=utf-8"; "no content type" when the reply said none.
QString contentTypeText(const QByteArray& type)
{
    const QByteArray bare = type.split(';').value(0).trimmed();
    return bare.isEmpty() ? QStringLiteral("no content type") : QString::fromLatin1(bare);
}

// A key of [Download]: empty keeps the default; else a count as a session file's are
// (TDataConvertModel::CountOf: a whole number from 1 to 2147483647, blanks around it).
void readLimit(const TMyIniFile& ini, const QString& iniFile, const QString& key, const QString& unit, qint64& value)
{
    const QString section = QStringLiteral("Download");
    const QString text = ini.ReadString(section, key, QString());
    if (!text.trimmed().isEmpty())
        value = TDataConvertModel::CountOf(key, text, 1, iniFile, section, QStringLiteral(" (%1)").arg(unit));
}

}  // namespace

TDownloadLimits TDownloadLimits::FromFile(const QString& iniFile)
{
    TDownloadLimits limits;
    limits.Place = TDataConvertModel::KeyPlace(iniFile, QStringLiteral("Download"));
    if (!QFileInfo::exists(iniFile))
        return limits;
    const TMyIniFile ini(iniFile);
    readLimit(ini, iniFile, QStringLiteral("TimeLimit"), QStringLiteral("seconds"), limits.TimeLimitS);
    readLimit(ini, iniFile, QStringLiteral("SizeLimit"), QStringLiteral("MiB"), limits.SizeLimitMiB);
    return limits;
}

TDownloadLimits TDownloadLimits::FromConfig()
{
    return FromFile(GetConfigIniFileName());
}

QString TFileDownloader::Download(const QString& url, const QString& fileName)
{
    m_begun = false;
    m_contentLength = -1;
    if (Monitor)
        Monitor->Reset();

    auto fail = [this](const QString& message) {
        if (Monitor) {
            Monitor->Reset();
            Monitor->SetMessage(QStringLiteral("Download Failed."));
        }
        throw Exception(message);
    };
    // The end of every message: what became of the file asked for.
    const auto kept = [&fileName] {
        return QFileInfo::exists(fileName) ? QStringLiteral("; ") + fileName + QStringLiteral(" was kept.")
                                           : QStringLiteral("; nothing was saved.");
    };
    const QString from = QStringLiteral("The download from ") + ReadableUrl(url);

    TDownloadLimits limits;
    try {
        limits = m_limits ? *m_limits : TDownloadLimits::FromConfig();
    } catch (const Exception& e) {
        fail(e.message());
    }
    const auto where = [&limits](const char* key) {
        return limits.Place.isEmpty() ? QString()
                                      : QStringLiteral(" (") + QLatin1String(key) + QStringLiteral(" in ") + limits.Place + u')';
    };

    // Only a file (or a link, which the file takes the place of) is replaced: anything else at
    // the name is said before anything is asked for.
    const QString notAFile = notAFileAt(fileName);
    if (!notAFile.isEmpty())
        fail(from + QStringLiteral(" cannot be saved as \"%1\": %2; nothing was downloaded.").arg(fileName, notAFile));
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("Cannot create \"") + folder + QStringLiteral("\""));
    // The body goes to a temporary file beside the target; it replaces the target at the end.
    // Its name is renamed or removed only while it still leads to that file (held open here).
    // Made as any new file of the user (0666 less the umask), it has the bits, owner and group of
    // the file it is to replace from the start: what came is never more open than that file.
    QFile file;
    QString temporary;  // its name (a file opened by its descriptor keeps none)
    QString why;
    if (!createTemporaryBeside(file, temporary, folder, &why))
        fail(QStringLiteral("Cannot create file \"") + fileName + QStringLiteral("\": ") + why);
    auto removeTemporary = qScopeGuard([&] { removeIfStillMine(temporary, file.handle()); });
    if (!takeAttributesOf(fileName, file.handle(), &why))
        fail(from + QStringLiteral(" could not be saved: cannot set the permissions of \"%1\": %2").arg(temporary, why) + kept());

    QString writeFailure;  // the system's reason why the temporary file took no more

    QElapsedTimer clock;
    clock.start();
    QElapsedTimer refusedSince;  // valid once the body's first bytes said it is no workbook
    TEnd end = TEnd::None;
    int signal = 0;
    const auto endWith = [&end](TEnd why) {
        if (end == TEnd::None)
            end = why;
        return false;
    };
    // Whether the transfer goes on: false once anything has ended it.
    const auto goesOn = [&] {
        if (end != TEnd::None)
            return false;
        if (Stopped)
            return endWith(TEnd::Stopped);
        if (InterruptSource) {
            signal = InterruptSource();
            if (signal != 0)
                return endWith(TEnd::Signal);
        }
        if (clock.elapsed() >= limits.TimeLimitS * 1000)
            return endWith(TEnd::TimeLimit);
        if (refusedSince.isValid() && refusedSince.elapsed() >= kRefusedBodyMs)
            return endWith(TEnd::NotWorkbook);
        return true;
    };

    QByteArray head;  // the body's first bytes, which say whether it is a workbook
    qint64 received = 0;
    qint64 written = 0;  // bytes in the temporary file
    THttpResponseHead response;
    THttpClient client;
    client.ConnectTimeoutMs = 30000;
    client.LowSpeedLimit = 1;  // a transfer slower than 1 byte/s for a minute is given up
    client.LowSpeedTimeS = 60;
    client.FailOnHttpError = true;
    client.OnResponse = [&](const THttpResponseHead& reply) {
        response = reply;
        m_contentLength = (!reply.Chunked && reply.ContentLength > 0) ? reply.ContentLength : -1;
        workBegin();
        if (reply.ContentLength > limits.SizeLimitBytes())
            endWith(TEnd::AnnouncedTooLarge);
    };
    client.Progress = [&] {
        if (ProcessMessages)
            ProcessMessages();
        return goesOn();
    };
    const THttpResult result = client.Get(url, [&](const char* data, qint64 size) {
        if (!goesOn())
            return false;
        received += size;
        if (refusedSince.isValid())  // only counted, to say the size
            return received < kRefusedBodyBytes || endWith(TEnd::NotWorkbook);
        if (head.size() < WorkbookSignatureBytes) {
            head.append(data, std::min<qint64>(size, WorkbookSignatureBytes - head.size()));
            if (head.size() == WorkbookSignatureBytes && WorkbookSignatureOf(head) == TWorkbookSignature::None) {
                refusedSince.start();
                return received < kRefusedBodyBytes || endWith(TEnd::NotWorkbook);
            }
        }
        if (received > limits.SizeLimitBytes())
            return endWith(TEnd::SizeLimit);
        // Straight to the file, unbuffered: a full disk says so at the block it refused.
        writeFailure = writeToDescriptor(file.handle(), data, size);
        if (!writeFailure.isEmpty())
            return endWith(TEnd::WriteFailed);
        written += size;
        work(received);
        return goesOn();
    });

    const auto notWorkbook = [&](const QString& size) {
        fail(from + QStringLiteral(" is not an Excel workbook (HTTP %1, %2, %3)").arg(response.Status).arg(contentTypeText(response.ContentType), size) +
             kept());
    };
    switch (end) {
    case TEnd::Stopped:
    case TEnd::Signal:
        if (Monitor) {
            Monitor->Reset();
            Monitor->SetMessage(QStringLiteral("Download Stopped."));
        }
        if (end == TEnd::Stopped)
            throw EDownloadStopped(QStringLiteral("Download Stopped."));
        throw EDownloadStopped(from + QStringLiteral(" was stopped by ") + TStopSignals::Name(signal) + kept());
    case TEnd::TimeLimit:
        fail(from + QStringLiteral(" stopped after %1 s, the download time limit").arg(limits.TimeLimitS) + where("TimeLimit") + kept());
        break;
    case TEnd::SizeLimit:
        fail(from + QStringLiteral(" stopped at %1 MiB, the download size limit").arg(limits.SizeLimitMiB) + where("SizeLimit") + kept());
        break;
    case TEnd::AnnouncedTooLarge:
        fail(from + QStringLiteral(" is %1, over the download size limit of %2 MiB").arg(bytesText(response.ContentLength)).arg(limits.SizeLimitMiB) +
             where("SizeLimit") + kept());
        break;
    case TEnd::NotWorkbook:
        notWorkbook(response.ContentLength >= 0 ? bytesText(response.ContentLength)
                                                : QStringLiteral("more than ") + bytesText(received));
        break;
    case TEnd::WriteFailed:
        fail(from + QStringLiteral(" could not be saved: cannot write \"%1\", the temporary file beside %2, after %3: %4")
                        .arg(temporary, QFileInfo(fileName).fileName(), bytesText(written), writeFailure) +
             kept());
        break;
    case TEnd::None:
        break;
    }
    if (!result.Ok)
        fail(from + QStringLiteral(" failed: ") + result.Error + kept());
    if (WorkbookSignatureOf(head) == TWorkbookSignature::None)
        notWorkbook(bytesText(received));
    // Saved under the name asked for, whatever kind of workbook came: the reader goes by the
    // first bytes, not by the name, and no other file is touched. A file put at the name while
    // the body came gives its bits, owner and group too.
    if (!takeAttributesOf(fileName, file.handle(), &why))
        fail(from + QStringLiteral(" could not be saved: cannot set the permissions of \"%1\": %2").arg(temporary, why) + kept());
    switch (renameIfStillMine(temporary, fileName, file.handle(), &why)) {
    case OwnNameResult::Done:
        removeTemporary.dismiss();
        break;
    case OwnNameResult::NotMine:
        fail(from + QStringLiteral(" could not be saved: its temporary file \"%1\" was replaced by another file meanwhile")
                        .arg(temporary) +
             kept());
        break;
    case OwnNameResult::Failed:
        fail(from + QStringLiteral(" cannot replace \"%1\": %2").arg(fileName, why) + kept());
        break;
    }
    if (Monitor) {
        if (m_contentLength <= 0)
            Monitor->BeginWork(received);  // the length is known now: the display ends at 100 %
        Monitor->EndWork(received);
        Monitor->SetMessage(QStringLiteral("Download Complete."));
    }
    return fileName;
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
