#include "engine/options/UFileSourceOptions.h"

#include "dataaccess/db/UTableStruct.h"
#include "engine/convert/UMockProgressMonitor.h"
#include "engine/excelsource/UFileDownloader.h"
#include "foundation/UFileUtil.h"
#include "foundation/ULog.h"
#include "foundation/UMyIniFile.h"
#include "foundation/UReadableText.h"
#include "foundation/UWriteTarget.h"
#include "platform/FileAccess.h"
#include "platform/IniFile.h"
#include "platform/StopSignals.h"

#include <QFileInfo>

bool& TFileSourceOptions::DownloadUrlSources()
{
    static bool value = false;
    return value;
}

void TFileSourceOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TSourceOptions::SaveToFile(fileName, section);
    TIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("SourceFile"), m_dataFile);
    ini.WriteString(section, QStringLiteral("SourceUrl"), m_sourceUrl);
}

void TFileSourceOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TSourceOptions::LoadFromFile(fileName, section);
    SetOrigin(fileName, section);
    TMyIniFile ini(AbsoluteFileName(fileName));
    QString file = ini.ReadString(section, QStringLiteral("SourceFile"), QString());
    if (file.isEmpty())
        file = ini.ReadString(section, QStringLiteral("DataFile"), QString());
    SetDataFile(file);
    SetSourceUrl(ini.ReadString(section, QStringLiteral("SourceUrl"), QString()));
}

bool TFileSourceOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TFileSourceOptions>(other);
    if (SetType == QLatin1String("SetType1To1")) {
        if (!m_sourceUrl.isEmpty()) {
            if (m_sourceUrl != o->m_sourceUrl)
                return false;
        } else if (m_dataFile != o->m_dataFile) {
            return false;
        }
    }
    return TSourceOptions::SameAs(other);
}

void TFileSourceOptions::SetDataFile(const QString& path)
{
    if (path != m_dataFile)
        m_downloaded = false;
    m_dataFile = path;
    DisplayName = ExtractFileNameNoExt(path);
}

void TFileSourceOptions::SetSourceUrl(const QString& url)
{
    if (url != m_sourceUrl)
        m_downloaded = false;
    m_sourceUrl = url;
}

void TFileSourceOptions::CheckSourceGiven() const
{
    // A folder's items get their workbooks from the folder, not from this key.
    if (m_dataFile.trimmed().isEmpty() && m_sourceUrl.trimmed().isEmpty() && SetType == QLatin1String("SetType1To1"))
        throw Exception(MissingKeyText(QStringLiteral("SourceFile")));
}

bool TFileSourceOptions::AwaitsDownload() const
{
    return !m_sourceUrl.isEmpty() && !DownloadUrlSources() && !QFileInfo(m_dataFile).isFile();
}

void TFileSourceOptions::AfterLoad()
{
    if (AwaitsDownload()) {
        // No sample until the URL page has fetched the workbook (nothing to read, no error).
        ColumnNames.clear();
        SampleRows.clear();
        TableStruct()->Reset();
        return;
    }
    TSourceOptions::AfterLoad();
}

void TFileSourceOptions::OpenSampleReader()
{
    CheckSourceGiven();
    // The command line reads a URL source only after fetching it: never a stale or missing copy.
    if (DownloadUrlSources() && !m_sourceUrl.isEmpty() && !m_downloaded)
        DownloadSource();
    TSourceOptions::OpenSampleReader();
}

void TFileSourceOptions::BeforePrepareConvert()
{
    CheckSourceGiven();
    if (DownloadUrlSources() && !m_sourceUrl.isEmpty() && !m_downloaded)
        DownloadSource();
    else if (AwaitsDownload())
        PrepareReader();  // a run of a workbook never fetched: "Can not find file: <file>"
}

QString TFileSourceOptions::SourceText()
{
    return m_sourceUrl.isEmpty() ? m_dataFile : ReadableUrl(m_sourceUrl);
}

QString TFileSourceOptions::ItemName()
{
    return QFileInfo(m_dataFile).fileName();
}

void TFileSourceOptions::SetOption(const QString& name, const QString& value)
{
    if (name.toLower() == QLatin1String("url"))
        SetSourceUrl(value);
}

void TFileSourceOptions::GetOption(const QString& name, QString& value)
{
    const QString n = name.toLower();
    if (n == QLatin1String("url"))
        value = m_sourceUrl;
    else if (n == QLatin1String("datafile"))
        value = m_dataFile;
}

void TFileSourceOptions::DownloadSource()
{
    TLogger* log = TLog::GetLogger(QStringLiteral("cmdline"));
    log->Info(QStringLiteral("Start download"));
    log->Info(QStringLiteral("From ") + ReadableUrl(m_sourceUrl));
    log->Info(QStringLiteral("To ") + m_dataFile);
    QString error;
    // A run cannot ask: a symbolic link at SourceFile is not replaced by the download (nor
    // written through), as the log file is not.
    const NameAt at = nameAt(m_dataFile);
    if (at.kind == NameAt::Kind::SymLink) {
        error = TWriteTarget::LinkRefusal(QStringLiteral("SourceFile"), m_dataFile, at.linkTarget);
    } else {
        try {
            TMockProgressMonitor monitor;
            TFileDownloader downloader;
            downloader.SetProgressMonitor(&monitor);
            // A stop signal of the command line ends the download as it ends a run.
            downloader.InterruptSource = &TStopSignals::Received;
            downloader.Download(m_sourceUrl, m_dataFile);
        } catch (const EDownloadStopped&) {
            log->Info(QStringLiteral("End download"));
            throw;  // no failure: the run ends as stopped
        } catch (const Exception& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    log->Info(QStringLiteral("End download"));
    if (!error.isEmpty())
        throw Exception(QStringLiteral("Download exception: ") + error);
    m_downloaded = true;
}
