#pragma once
// The source options of a file source: the workbook's path and, for a workbook that lives on
// the web, its URL. On the command line a URL source is downloaded into the data file before
// anything reads it. The window never downloads here: its URL page does, off the window thread
// with a Stop; a URL session opened there before its workbook was fetched loads without a
// sample (AwaitsDownload) and gets one once the page has fetched it.
#include "engine/options/USourceOptions.h"

class TFileSourceOptions : public TSourceOptions {
    MORVANE_OBJECT(TFileSourceOptions)
public:
    TFileSourceOptions() = default;

    // "SourceFile" (older "DataFile") and "SourceUrl".
    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    // For one workbook: the URL when set, else the data file; then the base comparison.
    bool SameAs(TDataConvertModel* other) override;
    // The sample (ReadSample), or none while the workbook awaits its download.
    void AfterLoad() override;
    // Downloads a URL source first, when runs download (the command line).
    void OpenSampleReader() override;
    // The command line's download; in the window a workbook never fetched raises the reader's
    // "Can not find file: <file>".
    void BeforePrepareConvert() override;
    // True in the window for a URL source whose data file is not there yet: the URL page
    // fetches it.
    bool AwaitsDownload() const;
    // A one-workbook source names its workbook: "SourceFile is missing in [Load] of a.xlf".
    void CheckSourceGiven() const;
    QString SourceText() override;
    // The URL when set, else the data file (a descendant's SourceText may add its sheet).
    QString SourceName() override { return TFileSourceOptions::SourceText(); }
    QString ItemName() override;
    void SetSourceName(const QString& name) override { SetDataFile(name); }
    void SetOption(const QString& name, const QString& value) override;
    void GetOption(const QString& name, QString& value) override;

    virtual QString DataFile() const { return m_dataFile; }
    // The path, and the display name := its file name without folder and extension.
    virtual void SetDataFile(const QString& path);
    const QString& SourceUrl() const { return m_sourceUrl; }
    void SetSourceUrl(const QString& url);

    // Downloads the URL into the data file; lines "Start download", "From ", "To ",
    // "End download" on the logger "cmdline"; raises "Download exception: " + message, or,
    // when a stop signal (TStopSignals) ended it, EDownloadStopped as it came. A symbolic link
    // at the data file is refused, nothing asked for ("Download exception: SourceFile: <f> is a
    // symbolic link to <t>; the run writes no file through a link: ..."): a run cannot ask.
    void DownloadSource();

    // True in command-line runs: a URL source is downloaded before its first read. The
    // window leaves it false: its URL page downloads.
    static bool& DownloadUrlSources();

private:
    QString m_dataFile;
    QString m_sourceUrl;
    bool m_downloaded = false;  // the URL was downloaded into the data file in this process
};
